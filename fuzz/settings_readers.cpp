// The settings readers on arbitrary text: the frame of setting.xml with the basic-settings and
// both map readers registered, the start-up login reader, and the saved-password decoder.
#include "emap/EMapManager.h"
#include "emap/EMapSections.h"
#include "settings/BasicSettingsSection.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsFiles.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    static vyra::CSettingsFiles files(QStringLiteral("/nonexistent-vyra-fuzz"));
    static vyra::BasicSettingValues values;
    static std::unique_ptr<vyra::CEMapManager> maps;
    static vyra::EMapPopupFlags mapFlags;
    static bool registered = false;
    if (!registered) {
        files.SetSectionReader(
            QStringLiteral("GoogleMaps"), [](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::ReadGoogleMapsSection(e, *maps);
            });
        files.SetSectionReader(
            QStringLiteral("EMaps"), [](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::ReadEMapsSection(e, *maps, mapFlags);
            });
        files.SetSectionReader(vyra::CBasicSettingsSection::kSectionName,
            [](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::CBasicSettingsSection::Read(e, values);
            });
        registered = true;
    }
    values = vyra::BasicSettingValues();
    maps = std::make_unique<vyra::CEMapManager>();
    files.ReadSettingsFromText(text);
    // What was read is written back without a failure.
    {
        vyra::CXmlDocument out;
        vyra::IEnXMLDOMElement root = out.AppendRootElement(QStringLiteral("R"));
        vyra::IEnXMLDOMElement g = root.AppendChildElement(out, QStringLiteral("GoogleMaps"));
        vyra::WriteGoogleMapsSection(out, g, *maps);
        vyra::IEnXMLDOMElement e = root.AppendChildElement(out, QStringLiteral("EMaps"));
        vyra::WriteEMapsSection(out, e, *maps, mapFlags);
    }
    if (values.password.toUtf8().size() > 312)
        std::abort();

    QString account, password;
    vyra::CBasicSettingsSection::ReadSavedLoginFromText(text, account, password);
    if (password.toUtf8().size() > 312)
        std::abort();

    if (vyra::DecodeSavedPassword(text).toUtf8().size() > 312)
        std::abort();
    return 0;
}
