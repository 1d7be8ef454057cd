// The settings readers on arbitrary text: the frame of setting.xml with the basic-settings,
// both map readers and the sequence groups registered, the start-up login reader, and the
// saved-password decoder. What the frame writes back from the text must read again to the same
// document (nothing it kept is lost or changed by a second save, the map sections read and written
// twice included).
#include "emap/EMapManager.h"
#include "emap/EMapSections.h"
#include "liveview/SeqManager.h"
#include "settings/BasicSettingsSection.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsFiles.h"
#include "videowall/MatrixDeviceList.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>

namespace {

// Map and sequence readers and writers over their own stores.
struct MapSections {
    vyra::CEMapManager maps;
    vyra::EMapPopupFlags flags;
    CSeqManager sequences;

    void RegisterWith(vyra::CSettingsFiles& files)
    {
        files.SetSectionReader(QStringLiteral("SeqManagerSetting"),
            [this](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) { sequences.ReadXml(e); });
        files.SetSectionWriter(QStringLiteral("SeqManagerSetting"),
            [this](vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& e) {
                sequences.WriteXml(doc, e);
            });
        files.SetSectionReader(QStringLiteral("GoogleMaps"),
            [this](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::ReadGoogleMapsSection(e, maps);
            });
        files.SetSectionWriter(QStringLiteral("GoogleMaps"),
            [this](vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& e) {
                vyra::WriteGoogleMapsSection(doc, e, maps);
            });
        files.SetSectionReader(
            QStringLiteral("EMaps"), [this](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& e) {
                vyra::ReadEMapsSection(e, maps, flags);
            });
        files.SetSectionWriter(
            QStringLiteral("EMaps"), [this](vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& e) {
                vyra::WriteEMapsSection(doc, e, maps, flags);
            });
    }
};

} // namespace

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
    auto mapSections = std::make_unique<MapSections>();
    mapSections->RegisterWith(files);
    if (files.ReadSettingsFromText(text)) {
        if (values.password.toUtf8().size() > 312)
            std::abort();
        // Saved, read again and saved again: the same text.
        const QByteArray first = files.SettingsXml();
        vyra::CSettingsFiles again(QStringLiteral("/nonexistent-vyra-fuzz"));
        MapSections againMaps;
        againMaps.RegisterWith(again);
        if (first.isEmpty() || !again.ReadSettingsFromText(QString::fromUtf8(first))
            || again.SettingsXml() != first)
            std::abort();
    }

    // The video-wall servers: "MatrixsNode" of MatrixSetting.xml and the old "Servers" section.
    {
        CMatrixDeviceList servers;
        const auto readServers = [&servers](vyra::CXmlDocument&, const vyra::IEnXMLDOMElement& node) {
            for (const vyra::IEnXMLDOMElement& child : node.ChildElements()) {
                QString id;
                if (child.TagName() == QLatin1String("Matrix"))
                    static_cast<CMatrixInfo*>(servers.Add(CMatrixDevice::kKindServer, id))->ReadXml(child);
            }
        };
        vyra::CSettingsFiles matrix(QStringLiteral("/nonexistent-vyra-fuzz"));
        matrix.SetMatrixServersReader(readServers);
        matrix.SetSectionReader(vyra::CSettingsFiles::kLegacyServersSection, readServers);
        matrix.ReadMatrixSettingFromText(text);
        matrix.ReadSettingsFromText(text);
        for (int i = 0; i < servers.GetCount(); ++i) {
            if (servers.At(i)->GetName().isEmpty() && !servers.At(i)->GetIP().isEmpty())
                std::abort();
        }
    }

    QString account, password;
    vyra::CBasicSettingsSection::ReadSavedLoginFromText(text, account, password);
    if (password.toUtf8().size() > 312)
        std::abort();

    if (vyra::DecodeSavedPassword(text).toUtf8().size() > 312)
        std::abort();
    return 0;
}
