// A map site whose key names no device any more is looked for by its stored address and
// channel index. Two NVRs may give their cameras the same internal addresses: the site then
// stands for a camera only where one alone answers to it.
#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapManager.h"
#include "emap/GoogleMapInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/MainFrame.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DocEMapHost.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class MapSiteLookupTest : public test::ClientFrameFixture {
protected:
    MapSiteLookupTest()
        : ClientFrameFixture(QStringLiteral("map-site-lookup"))
    {
    }
};

// The map's Show in Live View of a site stored under a key that names nothing (its NVR was
// deleted and added again), with the address, index and MAC of a channel that two NVRs share.
TEST_F(MapSiteLookupTest, SiteOfAGoneKeyShowsACameraOnlyWhereOneAloneHasItsAddress)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_NE(m_frame->ClientArea()->findChild<CLiveviewView*>(), nullptr);
    test::AddTwoChannelNvr(*doc, QStringLiteral("A"), QStringLiteral("nvrA"));
    const std::shared_ptr<CNVSInfo> b
        = test::AddTwoChannelNvr(*doc, QStringLiteral("B"), QStringLiteral("nvrB"));
    CGoogleMapInfo* map = nullptr;
    QString mapID;
    doc->GetEMapManager().GetGoogleMapID(0, mapID);
    ASSERT_TRUE(doc->GetEMapManager().FindGoogleMap(mapID, map));
    const QString site = QStringLiteral("gone/ch1");
    map->AddSite(site, 121.0, 24.5);
    CViewerManager& viewers = doc->GetViewerManager();

    struct Case {
        const char* what;
        QString storedMac; // what the site stores
        QString macOfB; // B's channel 1 (A's is M1)
        bool removeB;
        QString shown; // the cell's camera; empty: nothing is shown
    } const cases[] = {
        { "both share address, index and MAC", "M1", "M1", false, {} },
        { "no MAC stored", {}, "M1", false, {} },
        { "the stored MAC names B's alone", "M9", "M9", false, "nvrB/ch1" },
        { "the stored MAC names neither", "M7", "M9", false, {} },
        { "one NVR left", "M1", "M1", true, "nvrA/ch1" },
        { "one NVR left whose camera has another MAC", "M7", "M1", true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewers.RemoveAll();
        b->GetChannelAt(0)->SetMAC(c.macOfB);
        if (c.removeB)
            doc->GetDeviceManager().RemoveDevice(QStringLiteral("nvrB"));
        map->SetSiteCamera(site, QStringLiteral("10.0.0.1"), c.storedMac, 0);
        EXPECT_EQ(doc->ShowSiteInLiveView(site), !c.shown.isEmpty());
        for (const char* key : { "nvrA/ch1", "nvrB/ch1" })
            EXPECT_EQ(viewers.HasDevice(QString::fromLatin1(key)), c.shown == QLatin1String(key))
                << key;
    }
}

// A site whose key still names its channel stands for that channel, though the index it stores
// is now another channel's place in the list and one encoder gives both channels one address.
TEST_F(MapSiteLookupTest, SiteOfAKeyThatStillNamesItsChannelShowsThatChannel)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    const std::shared_ptr<CNVSInfo> a
        = test::AddTwoChannelNvr(*doc, QStringLiteral("A"), QStringLiteral("nvrA"));
    a->GetChannelAt(1)->SetIP(QStringLiteral("10.0.0.1"));
    CGoogleMapInfo* map = nullptr;
    QString mapID;
    doc->GetEMapManager().GetGoogleMapID(0, mapID);
    ASSERT_TRUE(doc->GetEMapManager().FindGoogleMap(mapID, map));
    const QString site = QStringLiteral("nvrA/ch2");
    map->AddSite(site, 121.0, 24.5);
    map->SetSiteCamera(site, QStringLiteral("10.0.0.1"), QStringLiteral("M2"), 0);
    EXPECT_TRUE(doc->ShowSiteInLiveView(site));
    EXPECT_TRUE(doc->GetViewerManager().HasDevice(site));
    EXPECT_FALSE(doc->GetViewerManager().HasDevice(QStringLiteral("nvrA/ch1")));
}

} // namespace
