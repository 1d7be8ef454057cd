// The document's map operations against the store, a recording page and offline devices.
#include "app/VyraClientDoc.h"

#include "accounts/UACManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapRecord.h"
#include "tests/common/DocEMapHost.h"
#include "tests/common/TestEnv.h"
#include "tests/emap/FakeEMapReports.h"
#include "tests/emap/FakeMapPage.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <tuple>

using namespace vyra;

namespace {

class DocumentMapOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test::MakeTempDir(QStringLiteral("emap-doc"));
        // The page shows what the user at the window may use: an Administrator, unless a test
        // signs in another user.
        SignIn(QStringLiteral("admin"), 0);
        m_doc = std::make_unique<CVyraClientDoc>();
        m_doc->GetEMapManager().SetReports(&m_reports);
        // nvr: channels ch1 (10.0.0.1, M1, index 0) and ch2 (10.0.0.2, M2, index 1);
        // a camera of its own: cam (10.0.0.9, M9, index 0).
        m_nvr = test::AddTwoChannelNvr(*m_doc);
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetID(QStringLiteral("cam"));
        camera->SetName(QStringLiteral("Gate"));
        camera->SetIP(QStringLiteral("10.0.0.9"));
        camera->SetMAC(QStringLiteral("M9"));
        m_doc->GetDeviceManager().AddDevice(camera);
    }

    void TearDown() override
    {
        m_doc.reset();
        CsLock lock(g_csAccounts);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
    }
    static void SignIn(const QString& name, int grade, const QStringList& deniedDevices = {})
    {
        CsLock lock(g_csAccounts);
        auto account = std::make_unique<CAccount>(name, QStringLiteral("pw"), grade);
        account->SetDeviceList(deniedDevices);
        g_AccountList.push_back(std::move(account));
        g_UACManager.SetCurrentUser(name);
    }

    CEMapManager& Store() { return m_doc->GetEMapManager(); }
    QString Picture()
    {
        const QString path = m_dir + QStringLiteral("/plan.png");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    CGoogleMapInfo* ActiveGeoMap()
    {
        QString id;
        CGoogleMapInfo* map
            = Store().AddGoogleMap(QStringLiteral("G"), 16, 121.00925, 24.87212, id);
        EXPECT_TRUE(Store().SetActiveMap(id));
        return map;
    }
    std::shared_ptr<test::FakeMapPage> LoadPage()
    {
        auto page = std::make_shared<test::FakeMapPage>();
        m_doc->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), page);
        page->calls.clear();
        return page;
    }

    QString m_dir;
    test::FakeEMapReports m_reports;
    std::unique_ptr<CVyraClientDoc> m_doc;
    std::shared_ptr<CNVSInfo> m_nvr;
};

TEST_F(DocumentMapOpsTest, PageLoadedCentresTheActiveMapAndPlacesKnownCameras)
{
    CGoogleMapInfo* map = ActiveGeoMap();
    map->AddSite(QStringLiteral("nvr/ch2"), 121.5, 25.0);
    map->SetSiteCamera(
        QStringLiteral("nvr/ch2"), QStringLiteral("10.0.0.2"), QStringLiteral("M2"), 1);
    map->AddSite(QStringLiteral("gone"), 1, 2); // no such camera: skipped
    auto page = std::make_shared<test::FakeMapPage>();
    m_doc->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), page);
    EXPECT_EQ(page->calls,
        QStringList({ QStringLiteral("SetMapPosition(16|121.009250|24.872120)"),
            QStringLiteral("placeMarker1(nvr/ch2|Channel 2|121.500000|25.000000)") }));
}

TEST_F(DocumentMapOpsTest, ShowCameraOnGoogleMapSequences)
{
    EXPECT_FALSE(m_doc->ShowCameraOnGoogleMap(QStringLiteral("cam"))); // no page yet
    CGoogleMapInfo* map = ActiveGeoMap();
    map->AddSite(QStringLiteral("nvr/ch1"), 121.5, 25.0);
    map->SetSiteCamera(
        QStringLiteral("nvr/ch1"), QStringLiteral("10.0.0.1"), QStringLiteral("M1"), 0);
    QString id;
    CEMapInfo* plan = Store().AddMap(QStringLiteral("P"), Picture(), id);
    plan->AddSite(QStringLiteral("nvr/ch2"), 5, 6, 0, 1);
    plan->SetSiteCamera(
        QStringLiteral("nvr/ch2"), QStringLiteral("10.0.0.2"), QStringLiteral("M2"), 1);

    struct Case {
        QString key;
        QStringList calls;
    };
    const Case cases[] = {
        { QStringLiteral("nvr/ch1"),
            { QStringLiteral("MoveTo(121.500000|25.000000)"),
                QStringLiteral("NewCameraInfo(None|)") } },
        { QStringLiteral("cam"), { QStringLiteral("NewCameraInfo(cam|Gate)") } },
        { QStringLiteral("nvr/ch2"), { QStringLiteral("NewCameraInfo(None|)") } },
        { QStringLiteral("unknown"), { QStringLiteral("NewCameraInfo(None|)") } },
    };
    auto page = LoadPage();
    for (const Case& c : cases) {
        page->calls.clear();
        EXPECT_TRUE(m_doc->ShowCameraOnGoogleMap(c.key));
        EXPECT_EQ(page->calls, c.calls) << c.key.toStdString();
    }
}

// A camera the user may not use: no marker, no name, no live cell, whichever way asks.
TEST_F(DocumentMapOpsTest, TheGeographicPageShowsNothingOfACameraTheUserMayNotUse)
{
    CGoogleMapInfo* map = ActiveGeoMap();
    for (const auto& [key, ip, mac, index] :
        { std::tuple(
              QStringLiteral("nvr/ch1"), QStringLiteral("10.0.0.1"), QStringLiteral("M1"), 0),
            std::tuple(
                QStringLiteral("nvr/ch2"), QStringLiteral("10.0.0.2"), QStringLiteral("M2"), 1) }) {
        map->AddSite(key, 121.5, 25.0);
        map->SetSiteCamera(key, ip, mac, index);
    }
    SignIn(QStringLiteral("b"), 1, { QStringLiteral("nvr/ch1") });
    const struct {
        const char* way;
        std::function<void(test::FakeMapPage&)> ask;
        QStringList calls;
    } rows[] = {
        { "page loaded",
            [&](test::FakeMapPage& page) {
                m_doc->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"),
                    std::shared_ptr<IMapPageDocument>(&page, [](IMapPageDocument*) {}));
            },
            { QStringLiteral("SetMapPosition(16|121.009250|24.872120)"),
                QStringLiteral("placeMarker1(nvr/ch2|Channel 2|121.500000|25.000000)") } },
        { "camera shown",
            [&](test::FakeMapPage&) { m_doc->ShowCameraOnGoogleMap(QStringLiteral("nvr/ch1")); },
            { QStringLiteral("NewCameraInfo(None|)") } },
    };
    for (const auto& row : rows) {
        test::FakeMapPage page;
        m_doc->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"),
            std::shared_ptr<IMapPageDocument>(&page, [](IMapPageDocument*) {}));
        page.calls.clear();
        row.ask(page);
        EXPECT_EQ(page.calls, row.calls) << row.way;
    }
}

TEST_F(DocumentMapOpsTest, PageRecordsPlaceMoveAndAddMaps)
{
    CGoogleMapInfo* map = ActiveGeoMap();
    auto page = LoadPage();
    EMapRecordAnswer place;
    place.kind = 1;
    place.key = QStringLiteral("cam");
    place.longitude = 121.25;
    place.latitude = 24.5;
    m_doc->OnMapPageRecord(place);
    place.longitude = 121.75; // placed twice: moved, not doubled
    m_doc->OnMapPageRecord(place);
    ASSERT_EQ(map->GetSiteCount(), 1);
    double lon, lat;
    int rotate;
    ASSERT_TRUE(map->GetSitePosition(QStringLiteral("cam"), lon, lat, rotate));
    EXPECT_EQ(lon, 121.75);
    QString ip, mac;
    int index = -1;
    ASSERT_TRUE(map->GetSiteCamera(QStringLiteral("cam"), ip, mac, index));
    EXPECT_EQ(ip, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(mac, QStringLiteral("M9"));
    EXPECT_EQ(page->calls.last(), QStringLiteral("NewCameraInfo(None|)"));

    EMapRecordAnswer move = place;
    move.kind = 2;
    move.latitude = 23.0;
    m_doc->OnMapPageRecord(move);
    map->GetSitePosition(QStringLiteral("cam"), lon, lat, rotate);
    EXPECT_EQ(lat, 23.0);

    EMapRecordAnswer unknown = place;
    unknown.key = QStringLiteral("nobody");
    m_doc->OnMapPageRecord(unknown);
    EXPECT_EQ(map->GetSiteCount(), 1);

    EMapRecordAnswer add;
    add.kind = 3;
    add.zoom = 12;
    add.longitude = 10;
    add.latitude = 20;
    m_doc->OnMapPageRecord(add);
    ASSERT_EQ(Store().GetGoogleMapCount(), 2);
    QString newID;
    Store().GetGoogleMapID(1, newID);
    CGoogleMapInfo* added = nullptr;
    ASSERT_TRUE(Store().FindGoogleMap(newID, added));
    EXPECT_EQ(added->GetName(), QStringLiteral("Map 1"));
    EXPECT_EQ(added->GetZoom(), 12);
    EXPECT_EQ(added->GetLongitude(), 10);
}

TEST_F(DocumentMapOpsTest, OneCameraStandsOnOnePictureMap)
{
    QString id;
    m_doc->AddEMap(QStringLiteral("P"), Picture(), QString(), id);
    ASSERT_EQ(Store().GetActiveMapID(), id);
    EXPECT_TRUE(m_doc->AddCameraToEMap(QStringLiteral("tree1@nvr/ch1"), 10, 20, 0, 1));
    CEMapInfo* map = nullptr;
    ASSERT_TRUE(Store().FindMap(id, map));
    EXPECT_TRUE(map->HasSite(QStringLiteral("nvr/ch1")));
    // The same camera under another item prefix is already placed.
    EXPECT_FALSE(m_doc->AddCameraToEMap(QStringLiteral("tree2@nvr/ch1"), 30, 40, 0, 1));
    EXPECT_FALSE(m_doc->AddCameraToEMap(QStringLiteral("nvr/ch1"), 30, 40, 0, 1));
    EXPECT_FALSE(m_doc->AddCameraToEMap(QStringLiteral("nobody"), 30, 40, 0, 1));
    EXPECT_EQ(map->GetSiteCount(), 1);
    // The root active: no picture map to place on.
    Store().SetActiveMap(QStringLiteral("EMAP_ROOT"));
    EXPECT_FALSE(m_doc->AddCameraToEMap(QStringLiteral("cam"), 1, 1, 0, 1));
}

TEST_F(DocumentMapOpsTest, ReKeyingFollowsTheChannelByMac)
{
    QString id, childID;
    CEMapInfo* top = Store().AddMap(QStringLiteral("P"), Picture(), id);
    CEMapInfo* child = top->AddChildMap(QStringLiteral("C"), Picture(), childID);
    struct Case {
        CEMapInfo* map;
        QString key, ip, mac;
        QString keyAfter, ipAfter, macAfter;
        int indexAfter; // the channel's place in its NVR's list now; 4 as stored when unbound
    };
    const Case cases[] = {
        // no MAC yet: learns it from the channel with the same ID
        { top, QStringLiteral("nvr/ch1"), QString(), QString(), QStringLiteral("nvr/ch1"),
            QStringLiteral("10.0.0.1"), QStringLiteral("M1"), 0 },
        // the NVR renumbered: follows the MAC, on a sub-map too
        { child, QStringLiteral("nvr/old"), QStringLiteral("1.1.1.1"), QStringLiteral("M2"),
            QStringLiteral("nvr/ch2"), QStringLiteral("10.0.0.2"), QStringLiteral("M2"), 1 },
        // a MAC no channel has: unchanged
        { top, QStringLiteral("nvr/lost"), QStringLiteral("1.1.1.2"), QStringLiteral("MX"),
            QStringLiteral("nvr/lost"), QStringLiteral("1.1.1.2"), QStringLiteral("MX"), 4 },
        // a camera of its own is never re-bound
        { top, QStringLiteral("cam"), QStringLiteral("old-ip"), QString(), QStringLiteral("cam"),
            QStringLiteral("old-ip"), QString(), 4 },
    };
    for (const Case& c : cases) {
        c.map->AddSite(c.key, 1, 2, 0, 1);
        c.map->SetSiteCamera(c.key, c.ip, c.mac, 4);
    }
    m_doc->ReconnectMapCameras();
    for (const Case& c : cases) {
        QString ip, mac;
        int index = -1;
        ASSERT_TRUE(c.map->GetSiteCamera(c.keyAfter, ip, mac, index)) << c.key.toStdString();
        EXPECT_EQ(ip, c.ipAfter) << c.key.toStdString();
        EXPECT_EQ(mac, c.macAfter) << c.key.toStdString();
        EXPECT_EQ(index, c.indexAfter) << c.key.toStdString();
    }
}

// One encoder gives its four channels one MAC: each placed channel keeps its own key at every
// re-binding. A site follows the MAC only when its channel is gone and one channel has it.
TEST_F(DocumentMapOpsTest, ReKeyingKeepsEachChannelOfAnEncoderSharingOneMac)
{
    auto encoder = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    encoder->SetID(QStringLiteral("enc"));
    CNVSInfo::ChannelList channels;
    for (int i = 1; i <= 4; ++i) {
        auto c = std::make_shared<CSiteInfo>(encoder.get());
        c->SetID(QString::number(i));
        c->SetIP(QStringLiteral("10.0.1.%1").arg(i));
        c->SetMAC(QStringLiteral("ME"));
        c->SetChannelIndex(i - 1);
        c->SetNVRMode();
        channels.push_back(c);
    }
    encoder->ReplaceChannels(channels);
    m_doc->GetDeviceManager().AddDevice(encoder);
    QString id;
    CEMapInfo* map = Store().AddMap(QStringLiteral("P"), Picture(), id);
    const struct {
        QString key, mac, keyAfter;
    } cases[] = {
        { QStringLiteral("enc/2"), QStringLiteral("ME"), QStringLiteral("enc/2") },
        { QStringLiteral("enc/3"), QStringLiteral("ME"), QStringLiteral("enc/3") },
        { QStringLiteral("enc/4"), QString(), QStringLiteral("enc/4") },
        // gone, and its MAC names four channels: left as it is
        { QStringLiteral("enc/9"), QStringLiteral("ME"), QStringLiteral("enc/9") },
        // gone, and its MAC names one channel: follows it
        { QStringLiteral("nvr/7"), QStringLiteral("M2"), QStringLiteral("nvr/ch2") },
        // there, though another channel has its MAC: stays
        { QStringLiteral("nvr/ch1"), QStringLiteral("M2"), QStringLiteral("nvr/ch1") },
    };
    for (const auto& c : cases) {
        map->AddSite(c.key, 1, 2, 0, 1);
        map->SetSiteCamera(c.key, QStringLiteral("old"), c.mac, 0);
    }
    for (int round = 0; round < 2; ++round) // at one start and the next
        m_doc->ReconnectMapCameras();
    QStringList keys;
    for (int i = 0; i < map->GetSiteCount(); ++i) {
        QString key;
        map->GetSiteID(i, key);
        keys << key;
    }
    QStringList expected;
    for (const auto& c : cases)
        expected << c.keyAfter;
    EXPECT_EQ(
        keys.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
    QString ip, mac;
    int index = -1;
    ASSERT_TRUE(map->GetSiteCamera(QStringLiteral("enc/4"), ip, mac, index));
    EXPECT_EQ(ip, QStringLiteral("10.0.1.4"));
    EXPECT_EQ(mac, QStringLiteral("ME"));
}

// A gone channel's site follows its MAC only onto a key no map holds yet: never onto a placed
// channel (on this map or another), and two gone sites of one MAC do not become one.
TEST_F(DocumentMapOpsTest, ReKeyingNeverMovesASiteOntoAPlacedKey)
{
    QString id, childID;
    CEMapInfo* top = Store().AddMap(QStringLiteral("P"), Picture(), id);
    CEMapInfo* child = top->AddChildMap(QStringLiteral("C"), Picture(), childID);
    const struct {
        CEMapInfo* map;
        QString key, mac, keyAfter;
    } cases[] = {
        // placed while the channel had another MAC; ch2 now has M2
        { top, QStringLiteral("nvr/ch2"), QStringLiteral("MA"), QStringLiteral("nvr/ch2") },
        { top, QStringLiteral("nvr/5"), QStringLiteral("M2"), QStringLiteral("nvr/5") },
        { child, QStringLiteral("nvr/6"), QStringLiteral("M2"), QStringLiteral("nvr/6") },
        // two gone sites of M1: the first follows it, the second stays
        { top, QStringLiteral("nvr/7"), QStringLiteral("M1"), QStringLiteral("nvr/ch1") },
        { top, QStringLiteral("nvr/8"), QStringLiteral("M1"), QStringLiteral("nvr/8") },
    };
    for (const auto& c : cases) {
        c.map->AddSite(c.key, 1, 2, 0, 1);
        c.map->SetSiteCamera(c.key, QStringLiteral("old"), c.mac, 0);
    }
    for (int round = 0; round < 2; ++round) // at one start and the next
        m_doc->ReconnectMapCameras();
    auto keys = [](const CEMapInfo* map) {
        QStringList out;
        for (int i = 0; i < map->GetSiteCount(); ++i) {
            QString key;
            map->GetSiteID(i, key);
            out << key;
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(keys(top), "nvr/ch2 nvr/5 nvr/ch1 nvr/8");
    EXPECT_EQ(keys(child), "nvr/6");
}

// The NVR gave a placed camera a new channel ID (same address and index). After the re-binding
// the geographic marker is the camera's: its drag is kept and placing the camera again moves
// it instead of adding a second one; its floor-plan icon follows too.
TEST_F(DocumentMapOpsTest, AGeographicMarkerFollowsItsChannelToItsNewKey)
{
    CGoogleMapInfo* geo = ActiveGeoMap();
    QString planID;
    CEMapInfo* plan = Store().AddMap(QStringLiteral("P"), Picture(), planID);
    const QString old = QStringLiteral("nvr/old");
    const QString now = QStringLiteral("nvr/ch2");
    geo->AddSite(old, 121.5, 25.0);
    geo->SetSiteCamera(old, QStringLiteral("10.0.0.2"), QString(), 1);
    plan->AddSite(old, 5, 6, 0, 1);
    plan->SetSiteCamera(old, QStringLiteral("10.0.0.2"), QString(), 1);

    m_doc->ReconnectMapCameras(); // the device tab, after the NVR was modified
    ASSERT_EQ(geo->GetSiteCount(), 1);
    QString key;
    geo->GetSiteID(0, key);
    EXPECT_EQ(key.toStdString(), now.toStdString());
    EXPECT_TRUE(plan->HasSite(now));
    QString ip, mac;
    int index = -1;
    ASSERT_TRUE(geo->GetSiteCamera(now, ip, mac, index));
    EXPECT_EQ(mac, QStringLiteral("M2"));

    auto page = std::make_shared<test::FakeMapPage>();
    m_doc->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), page);
    EXPECT_TRUE(page->calls.contains(
        QStringLiteral("placeMarker1(nvr/ch2|Channel 2|121.500000|25.000000)")));
    // The marker dragged.
    EMapRecordAnswer move;
    move.kind = 2;
    move.key = now;
    move.longitude = 122.0;
    move.latitude = 23.5;
    m_doc->OnMapPageRecord(move);
    double lon = 0, lat = 0;
    int rotate = 0;
    ASSERT_TRUE(geo->GetSitePosition(now, lon, lat, rotate));
    EXPECT_EQ(lon, 122.0);
    EXPECT_EQ(lat, 23.5);
    // The camera placed again from the device tree: the page is told where it stands.
    page->calls.clear();
    EXPECT_TRUE(m_doc->ShowCameraOnGoogleMap(now));
    EXPECT_EQ(page->calls,
        QStringList({ QStringLiteral("MoveTo(122.000000|23.500000)"),
            QStringLiteral("NewCameraInfo(None|)") }));
    EMapRecordAnswer place = move;
    place.kind = 1;
    m_doc->OnMapPageRecord(place);
    EXPECT_EQ(geo->GetSiteCount(), 1);
}

// Which channel a geographic site follows when its own is gone: only one of the same NVR, named
// alone by the MAC or else by address and index; never a placed key, never another camera.
TEST_F(DocumentMapOpsTest, GeographicSitesFollowOnlyTheOneChannelOfTheirNvr)
{
    auto encoder = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    encoder->SetID(QStringLiteral("enc"));
    CNVSInfo::ChannelList channels;
    for (int i = 1; i <= 4; ++i) {
        auto c = std::make_shared<CSiteInfo>(encoder.get());
        c->SetID(QString::number(i));
        c->SetIP(QStringLiteral("10.0.1.1"));
        c->SetMAC(QStringLiteral("ME"));
        c->SetChannelIndex(i - 1);
        c->SetNVRMode();
        channels.push_back(c);
    }
    encoder->ReplaceChannels(channels);
    m_doc->GetDeviceManager().AddDevice(encoder);
    CGoogleMapInfo* geo = ActiveGeoMap();
    QString otherID;
    CGoogleMapInfo* other
        = Store().AddGoogleMap(QStringLiteral("H"), 16, 121.0, 24.0, otherID);
    const struct {
        CGoogleMapInfo* map;
        QString key, ip, mac;
        int index;
        QString keyAfter;
    } cases[] = {
        // its MAC names one channel
        { geo, QStringLiteral("nvr/a"), QStringLiteral("1.1.1.1"), QStringLiteral("M1"), 7,
            QStringLiteral("nvr/ch1") },
        // the encoder's MAC names four: its address and index name one
        { geo, QStringLiteral("enc/9"), QStringLiteral("10.0.1.1"), QStringLiteral("ME"), 2,
            QStringLiteral("enc/3") },
        // the place of another NVR's channel: stays
        { geo, QStringLiteral("nvr/b"), QStringLiteral("10.0.1.1"), QString(), 0,
            QStringLiteral("nvr/b") },
        // a camera of another MAC at that place: stays
        { geo, QStringLiteral("nvr/c"), QStringLiteral("10.0.0.2"), QStringLiteral("MZ"), 1,
            QStringLiteral("nvr/c") },
        // its channel is there: stays (and learns its address)
        { geo, QStringLiteral("enc/2"), QStringLiteral("old"), QStringLiteral("ME"), 0,
            QStringLiteral("enc/2") },
        // the key it would take is placed on another geographic map: stays
        { other, QStringLiteral("enc/4"), QStringLiteral("x"), QString(), 0,
            QStringLiteral("enc/4") },
        { geo, QStringLiteral("enc/8"), QStringLiteral("10.0.1.1"), QString(), 3,
            QStringLiteral("enc/8") },
    };
    for (const auto& c : cases) {
        c.map->AddSite(c.key, 1, 2);
        c.map->SetSiteCamera(c.key, c.ip, c.mac, c.index);
    }
    for (int round = 0; round < 2; ++round) // at one start and the next
        m_doc->ReconnectMapCameras();
    for (const auto& c : cases)
        EXPECT_TRUE(c.map->HasSite(c.keyAfter)) << c.key.toStdString();
    QString ip, mac;
    int index = -1;
    ASSERT_TRUE(geo->GetSiteCamera(QStringLiteral("enc/2"), ip, mac, index));
    EXPECT_EQ(ip, QStringLiteral("10.0.1.1"));
    EXPECT_EQ(index, 1);
}

} // namespace
