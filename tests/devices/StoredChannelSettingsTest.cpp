#include "devices/NVSInfo.h"

#include "devices/SiteInfo.h"

#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <utility>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The NVR's answer at a connect: its cameras in the order it lists them now; the maker's NVR
// numbers its channels by that position.
bool NvrLists(CNVSInfo& nvr, const std::vector<const char*>& ids)
{
    QString xml = QStringLiteral("<NVS>");
    for (const char* id : ids)
        xml += QStringLiteral("<SITE id=\"%1\" dis=\"Cam %1\"/>").arg(QLatin1String(id));
    xml += QStringLiteral("</NVS>");
    vyra::CXmlDocument doc;
    return doc.LoadXml(xml) && nvr.LoadXml(doc.DocumentElement(), 0, -1);
}

// The volume each listed channel plays with, by channel ID.
std::map<std::string, int> Volumes(const CNVSInfo& nvr)
{
    std::map<std::string, int> out;
    for (const CNVSInfo::ChannelPtr& c : *nvr.Channels())
        out[c->GetID().toStdString()] = c->GetVolume();
    return out;
}

// What the save writes for the NVR, read into `doc`.
void LoadSavedNvr(const CNVSInfo& nvr, pugi::xml_document& doc)
{
    vyra::CXmlDocument out;
    vyra::IEnXMLDOMElement e = out.AppendRootElement(QStringLiteral("NVR"));
    EXPECT_TRUE(nvr.SaveSettingXml(out, e));
    const QByteArray text = out.SaveToBytes();
    EXPECT_TRUE(doc.load_buffer(text.constData(), size_t(text.size())));
}

// What the save writes for the NVR's "Site" entries: "ID@Index=Volume", in the file's order.
std::vector<std::string> SavedSites(const CNVSInfo& nvr)
{
    pugi::xml_document doc;
    LoadSavedNvr(nvr, doc);
    std::vector<std::string> sites;
    for (pugi::xml_node site : doc.document_element().children("Site"))
        sites.push_back(std::string(site.attribute("ID").value()) + "@"
            + site.attribute("Index").value() + "=" + site.attribute("Volume").value());
    std::sort(sites.begin(), sites.end());
    return sites;
}

} // namespace

// setting.xml keeps a volume per camera of a maker's NVR; at the next connect the NVR lists
// its cameras, maybe in another order or with one gone. Each camera gets its own stored entry,
// an entry of a camera not listed waits (and is saved) for its return, and an older file whose
// entries carry no ID goes by position as before.
TEST(StoredChannelSettings, EachCameraGetsItsOwnStoredEntryWhateverItsPositionNow)
{
    const QString withIds = QStringLiteral("<NVR ID=\"n1\" PluginName=\"MollNVRLV\">"
                                           "<Site Index=\"0\" ID=\"a\" Volume=\"10\"/>"
                                           "<Site Index=\"1\" ID=\"b\" Volume=\"20\"/>"
                                           "<Site Index=\"2\" ID=\"c\" Volume=\"30\"/></NVR>");
    const QString withoutIds = QStringLiteral("<NVR ID=\"n1\" PluginName=\"MollNVRLV\">"
                                              "<Site Index=\"0\" Volume=\"10\"/>"
                                              "<Site Index=\"1\" Volume=\"20\"/>"
                                              "<Site Index=\"2\" Volume=\"30\"/></NVR>");
    const struct {
        const char* name;
        QString file;
        std::vector<const char*> listed;
        std::map<std::string, int> volumes;
        std::vector<std::string> saved;
    } cases[] = {
        { "list unchanged", withIds, { "a", "b", "c" }, { { "a", 10 }, { "b", 20 }, { "c", 30 } },
            { "a@0=10", "b@1=20", "c@2=30" } },
        { "a camera removed from the middle", withIds, { "a", "c" }, { { "a", 10 }, { "c", 30 } },
            { "a@0=10", "b@2=20", "c@1=30" } },
        { "two cameras swapped", withIds, { "b", "a", "c" },
            { { "a", 10 }, { "b", 20 }, { "c", 30 } }, { "a@1=10", "b@0=20", "c@2=30" } },
        { "an older file without IDs", withoutIds, { "b", "a", "c" },
            { { "a", 20 }, { "b", 10 }, { "c", 30 } }, { "a@1=20", "b@0=10", "c@2=30" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        vyra::CXmlDocument doc;
        ASSERT_TRUE(doc.LoadXml(test.file));
        auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
        ASSERT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
        ASSERT_TRUE(NvrLists(*nvr, test.listed));
        EXPECT_EQ(Volumes(*nvr), test.volumes);
        EXPECT_EQ(SavedSites(*nvr), test.saved);
        // The entries are keyed by the channels' indexes now: a choice made for a channel
        // changes its own entry.
        for (const CNVSInfo::ChannelPtr& c : *nvr->Channels()) {
            const auto settings = nvr->GetChannelSettings();
            ASSERT_TRUE(settings.count(c->GetChannelIndex()));
            EXPECT_EQ(settings.at(c->GetChannelIndex()).ID, c->GetID());
        }

        // The next connect lists every camera in the first order: each has its own volume.
        ASSERT_TRUE(NvrLists(*nvr, { "a", "b", "c" }));
        const std::map<std::string, int> back = test.volumes.count("b")
            ? test.volumes
            : std::map<std::string, int> { { "a", 10 }, { "b", 20 }, { "c", 30 } };
        EXPECT_EQ(Volumes(*nvr), back);
        EXPECT_EQ(nvr->GetChannelSettings().size(), 3u);
    }
}

namespace {

// The channel a choice is made for as soon as a rebuild publishes the NVR's new list (the tile
// that shows it still holds the channel of the list before).
CNVSInfo::ChannelPtr g_chosenAtPublish;

void ChooseVolumeAtPublish(CNVSInfo&)
{
    if (const CNVSInfo::ChannelPtr chosen = std::exchange(g_chosenAtPublish, nullptr))
        CNVSInfo::SetCameraVolume(*chosen, 55);
}

} // namespace

// The operator sets a camera's volume while a reconnect of its NVR lists the cameras in another
// order: the volume goes into that camera's own entry, and every entry keeps its camera's ID,
// whatever position the camera had in the list before.
TEST(StoredChannelSettings, AVolumeSetWhileTheNvrListsItsCamerasAnewReachesThatCamerasEntry)
{
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(QStringLiteral("<NVR ID=\"n1\" PluginName=\"MollNVRLV\">"
                                           "<Site Index=\"0\" ID=\"a\" Volume=\"10\"/>"
                                           "<Site Index=\"1\" ID=\"b\" Volume=\"20\"/>"
                                           "<Site Index=\"2\" ID=\"c\" Volume=\"30\"/></NVR>")));
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    ASSERT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
    ASSERT_TRUE(NvrLists(*nvr, { "a", "b", "c" }));
    g_chosenAtPublish = nvr->FindChannelShared(QStringLiteral("c"));
    ASSERT_TRUE(g_chosenAtPublish && g_chosenAtPublish->GetChannelIndex() == 2);
    CNVSInfo::SetChannelsPublishedHook(&ChooseVolumeAtPublish);
    const bool listed = NvrLists(*nvr, { "c", "a", "b" });
    CNVSInfo::SetChannelsPublishedHook(nullptr);
    ASSERT_TRUE(listed);
    ASSERT_EQ(g_chosenAtPublish, nullptr) << "chosen when the list was published";
    nvr->ApplyChannelSettings(); // as the main window does when it hears of the reconnect
    EXPECT_EQ(Volumes(*nvr), (std::map<std::string, int> { { "a", 10 }, { "b", 20 }, { "c", 55 } }));
    EXPECT_EQ(SavedSites(*nvr), (std::vector<std::string> { "a@1=10", "b@2=20", "c@0=55" }));
    for (const auto& [index, s] : nvr->GetChannelSettings())
        EXPECT_EQ(s.ID, nvr->GetChannelAt(index)->GetID()) << index;
    // The next connect, in the first order again, gives the camera the volume chosen.
    ASSERT_TRUE(NvrLists(*nvr, { "a", "b", "c" }));
    EXPECT_EQ(Volumes(*nvr), (std::map<std::string, int> { { "a", 10 }, { "b", 20 }, { "c", 55 } }));
}

namespace {

// The save made while a reconnect lists the cameras anew, in the moment the stored entries are
// keyed by the new list and the old one is still the NVR's (the program's close, or OK in the
// settings, on the user-interface thread meanwhile).
std::vector<std::string> g_savedWhileListing;

// What the save writes per "Site": "ID=StreamType", in the file's order; "Index reused" when
// two entries share an index (the reader keeps only the last of them).
std::vector<std::string> SavedStreams(const CNVSInfo& nvr)
{
    pugi::xml_document doc;
    LoadSavedNvr(nvr, doc);
    std::vector<std::string> sites;
    std::set<std::string> indexes;
    for (pugi::xml_node site : doc.document_element().children("Site")) {
        if (!indexes.insert(site.attribute("Index").value()).second)
            sites.push_back("Index reused");
        sites.push_back(
            std::string(site.attribute("ID").value()) + "=" + site.attribute("StreamType").value());
    }
    std::sort(sites.begin(), sites.end());
    return sites;
}

void SaveWhileListing(CNVSInfo& nvr)
{
    g_savedWhileListing = SavedStreams(nvr);
}

} // namespace

// Cameras that offer one stream keep the stream choice stored for each of them: a save made
// while a reconnect lists them in another order writes each camera's own choice under an index
// of its own, never that of the camera listed at its position.
TEST(StoredChannelSettings, ASaveWhileTheNvrListsItsCamerasAnewWritesEachCamerasOwnStream)
{
    const struct {
        const char* name;
        std::vector<const char*> listedAgain;
        std::vector<std::string> saved;
    } cases[] = {
        { "two cameras swapped", { "b", "a" }, { "a=0", "b=1", "c=1" } },
        { "a camera back in front of them", { "c", "a", "b" }, { "a=0", "b=1", "c=1" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        vyra::CXmlDocument doc;
        ASSERT_TRUE(doc.LoadXml(QStringLiteral(
            "<NVR ID=\"n1\" PluginName=\"MollNVRLV\">"
            "<Site Index=\"0\" ID=\"a\" AutoSwitch=\"0\" StreamType=\"0\"/>"
            "<Site Index=\"1\" ID=\"b\" AutoSwitch=\"0\" StreamType=\"1\"/>"
            "<Site Index=\"2\" ID=\"c\" AutoSwitch=\"0\" StreamType=\"1\"/></NVR>")));
        auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
        ASSERT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
        ASSERT_TRUE(NvrLists(*nvr, { "a", "b" })); // c is away
        for (const CNVSInfo::ChannelPtr& c : *nvr->Channels())
            ASSERT_FALSE(c->HasSecondStream());
        ASSERT_EQ(SavedStreams(*nvr), test.saved);

        g_savedWhileListing.clear();
        CNVSInfo::SetChannelsMatchedHook(&SaveWhileListing);
        const bool listed = NvrLists(*nvr, test.listedAgain);
        CNVSInfo::SetChannelsMatchedHook(nullptr);
        ASSERT_TRUE(listed);
        EXPECT_EQ(g_savedWhileListing, test.saved) << "saved while the cameras were listed anew";
        EXPECT_EQ(SavedStreams(*nvr), test.saved) << "saved after";
        for (const CNVSInfo::ChannelPtr& c : *nvr->Channels())
            EXPECT_EQ(c->GetLiveStreamIndex(), 0) << "its only stream";
    }
}
