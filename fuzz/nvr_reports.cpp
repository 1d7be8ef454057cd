// The texts an NVR and its cameras report, on arbitrary input: the channel lists of both NVR
// families, camera connection states, the second family's system, disk, diagnosis and stream
// status texts, the device lists that layouts and the video wall keep, and an NVR's entries of
// setting.xml and ConnectionInfo.xml with the channels rebuilt after them. The first byte picks
// the reader.
#include "devices/KestNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "xml/XmlDocument.h"

#include <QString>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int which = data[0] % 10;
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Fresh objects each run: a report may add, replace or drop channels.
    auto moll = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    auto kest = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    switch (which) {
    case 0:
        moll->ParseChannelList(text, 1);
        moll->ParseConnectionStateXml(text);
        break;
    case 1:
        kest->ParseChannelList(text, 1);
        break;
    case 2:
        kest->ParseChannelList(QStringLiteral("IPCamNumber=2##IPCamName_01=a##IPCamName_02=b"), 1);
        static_cast<CKestNVRLV*>(kest.get())->ApplyConnectState(text);
        break;
    case 3:
        kest->ParseSystemInfo(text);
        kest->ParseDiskInfo(text);
        break;
    case 4:
        kest->ParseDiagnoseXml(text);
        break;
    case 5: {
        auto camera = std::make_shared<CSiteInfo>(kest.get());
        camera->LoadKestChannelInfo(text, 1 + int(size % 64));
        camera->ParseStreamStatus(text, 1 + int(size % 64));
        break;
    }
    case 6:
    case 7:
    case 8:
    case 9: {
        vyra::CXmlDocument doc;
        if (!doc.LoadXml(text))
            break;
        const vyra::IEnXMLDOMElement root = doc.DocumentElement();
        if (which == 6) {
            auto camera = std::make_shared<CSiteInfo>(nullptr);
            camera->LoadSitesXml(root);
            camera->LoadEngineSiteXml(root);
        } else if (which == 9) {
            moll->LoadSettingXml(root);
            moll->LoadConnectionXml(root);
            moll->ParseChannelList(QStringLiteral("<R><NVS><SITE id=\"1\" dis=\"a\"/>"
                                                  "<SITE id=\"2\" dis=\"b\"/></NVS></R>"),
                1);
        } else {
            kest->LoadSiteXml(root);
            kest->LoadSitesXml(root, which == 7);
        }
        break;
    }
    }
    return 0;
}
