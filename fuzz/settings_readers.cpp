// The settings readers on arbitrary text: the frame of setting.xml with the basic-settings
// reader registered, the start-up login reader, and the saved-password decoder. What the frame
// writes back from the text must read again to the same document (nothing it kept is lost or
// changed by a second save).
#include "settings/BasicSettingsSection.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsFiles.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    static vyra::CSettingsFiles files(QStringLiteral("/nonexistent-vyra-fuzz"));
    static vyra::BasicSettingValues values;
    static bool registered = false;
    if (!registered) {
        files.SetSectionReader(vyra::CBasicSettingsSection::kSectionName,
            [](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::CBasicSettingsSection::Read(e, values);
            });
        registered = true;
    }
    values = vyra::BasicSettingValues();
    if (files.ReadSettingsFromText(text)) {
        if (values.password.toUtf8().size() > 312)
            std::abort();
        // Saved, read again and saved again: the same text.
        const QByteArray first = files.SettingsXml();
        vyra::CSettingsFiles again(QStringLiteral("/nonexistent-vyra-fuzz"));
        if (first.isEmpty() || !again.ReadSettingsFromText(QString::fromUtf8(first))
            || again.SettingsXml() != first)
            std::abort();
    }

    QString account, password;
    vyra::CBasicSettingsSection::ReadSavedLoginFromText(text, account, password);
    if (password.toUtf8().size() > 312)
        std::abort();

    if (vyra::DecodeSavedPassword(text).toUtf8().size() > 312)
        std::abort();
    return 0;
}
