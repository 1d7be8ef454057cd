// The geographic view in the real main window, with a recording page in place of the engine.
#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapRecord.h"
#include "emap/EMapSections.h"
#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/devicetab/DeviceTabController.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DocEMapHost.h"
#include "tests/common/UserSwitch.h"
#include "tests/emap/FakeMapPage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameEMapTest : public test::ClientFrameFixture {
protected:
    MainFrameEMapTest()
        : ClientFrameFixture(QStringLiteral("emap-frame"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        // The view the engine would make: it hands its page over once "loaded".
        SetGoogleMapViewFactory([this](QWidget* parent, IGoogleMapViewHost* host) -> QWidget* {
            m_viewHost = host;
            auto* view = new QLabel(parent);
            view->setObjectName(QString::fromLatin1(kGoogleMapViewName));
            QTimer::singleShot(0, view, [this, host] {
                host->OnGoogleMapPageLoaded(QStringLiteral("file:///getlatlng.html"), m_page);
            });
            return view;
        });
    }
    void TearDown() override
    {
        SetGoogleMapViewFactory({});
        ClientFrameFixture::TearDown();
    }
    void AddCamera(const QString& id, const QString& name, const QString& ip)
    {
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetID(id);
        camera->SetName(name);
        camera->SetIP(ip);
        m_frame->Document()->GetDeviceManager().AddDevice(camera);
    }

    std::shared_ptr<test::FakeMapPage> m_page = std::make_shared<test::FakeMapPage>();
    IGoogleMapViewHost* m_viewHost = nullptr;
};

TEST_F(MainFrameEMapTest, GoogleMapCommandShowsThePageAndAPlacementIsSaved)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    CEMapManager& store = doc->GetEMapManager();
    // A fresh start made the first geographic map.
    ASSERT_EQ(store.GetGoogleMapCount(), 1);
    QString mapID;
    store.GetGoogleMapID(0, mapID);
    CGoogleMapInfo* map = nullptr;
    ASSERT_TRUE(store.FindGoogleMap(mapID, map));
    EXPECT_EQ(map->GetName(), QStringLiteral("Map1"));

    AddCamera(QStringLiteral("cam1"), QStringLiteral("Lobby"), QStringLiteral("10.0.0.1"));
    AddCamera(QStringLiteral("cam2"), QStringLiteral("Gate"), QStringLiteral("10.0.0.2"));
    AddCamera(QStringLiteral("cam3"), QStringLiteral("Yard"), QStringLiteral("10.0.0.3"));
    int i = 0;
    for (const char* id : { "cam1", "cam2" }) {
        const QString key = QString::fromLatin1(id);
        map->AddSite(key, 121.0 + i, 24.5);
        map->SetSiteCamera(key, QStringLiteral("10.0.0.%1").arg(++i), QString(), 0);
    }

    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return m_page->calls.size() >= 3; }, 5000));
    EXPECT_EQ(store.GetActiveMapID(), mapID);
    EXPECT_EQ(m_page->calls,
        QStringList({ QStringLiteral("SetMapPosition(16|121.009250|24.872120)"),
            QStringLiteral("placeMarker1(cam1|Lobby|121.000000|24.500000)"),
            QStringLiteral("placeMarker1(cam2|Gate|122.000000|24.500000)") }));

    // The third camera dragged from the device tree, then the click on the page.
    m_page->calls.clear();
    m_frame->Controllers().maps->OnDeviceTreeDrag(QStringLiteral("cam3"));
    EXPECT_EQ(m_page->calls, QStringList({ QStringLiteral("NewCameraInfo(cam3|Yard)") }));
    EMapRecordTexts click;
    click.kind = 1;
    click.longitude = QStringLiteral("121.500000");
    click.latitude = QStringLiteral("25.000000");
    click.key = QStringLiteral("cam3");
    QByteArray record;
    ASSERT_TRUE(PackEMapRecord(click, record));
    ASSERT_NE(m_viewHost, nullptr);
    m_viewHost->OnMapPageRecord(record);
    EXPECT_TRUE(map->HasSite(QStringLiteral("cam3")));
    EXPECT_EQ(m_page->calls.last(), QStringLiteral("NewCameraInfo(None|)"));
    // Any other size is not ours.
    EXPECT_FALSE(m_frame->Controllers().maps->OnCopyData(record.left(100)));

    ASSERT_TRUE(doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    const QString text = QString::fromUtf8(plain);
    const qsizetype google = text.indexOf(QStringLiteral("<GoogleMaps"));
    const qsizetype site = text.indexOf(QStringLiteral(
        "<Site ID=\"cam3\" Longitude=\"121.50000\" Latitude=\"25.00000\" SiteName=\"Map1\" "
        "SiteIP=\"10.0.0.3\""));
    EXPECT_GE(google, 0);
    EXPECT_GT(site, google) << text.toStdString();

    // A device deleted by the device tab: its sites leave every map.
    EXPECT_TRUE(m_frame->OnCommand(cmd::kRemoveMapSitesOfDevice, QStringLiteral("cam3")));
    EXPECT_FALSE(map->HasSite(QStringLiteral("cam3")));
    EXPECT_TRUE(map->HasSite(QStringLiteral("cam1")));
}

// Two web maps stored with one ID: each keeps its own cameras on the page, and the first keeps
// the ID (the second gets one of its own).
TEST_F(MainFrameEMapTest, WebMapsSharingAnIdEachPlaceTheirOwnMarkers)
{
    const auto map = [](const char* name, const char* site, const char* ip, const char* lon) {
        return QByteArray("<GoogleMap ID=\"m\" Name=\"") + name
            + "\" Zoom=\"5\" Longitude=\"121.00000\" Latitude=\"24.00000\"><Site ID=\"" + site
            + "\" Longitude=\"" + lon + "\" Latitude=\"24.50000\" SiteIP=\"" + ip
            + "\" MAC=\"\" CameraIndex=\"0\"/></GoogleMap>";
    };
    QDir().mkpath(DataFolder());
    ASSERT_TRUE(WriteEncipheredSettingsFile(DataPath(QStringLiteral("setting.xml")),
        "<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><GoogleMaps>"
            + map("North", "cam1", "10.0.0.1", "121.00000")
            + map("South", "cam2", "10.0.0.2", "122.00000")
            + "</GoogleMaps></Vyra_Client_Setting>\n"));
    LoadFrame();
    AddCamera(QStringLiteral("cam1"), QStringLiteral("Lobby"), QStringLiteral("10.0.0.1"));
    AddCamera(QStringLiteral("cam2"), QStringLiteral("Gate"), QStringLiteral("10.0.0.2"));

    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return m_page->calls.size() >= 3; }, 5000));
    EXPECT_EQ(m_page->calls,
        QStringList({ QStringLiteral("SetMapPosition(5|121.000000|24.000000)"),
            QStringLiteral("placeMarker1(cam1|Lobby|121.000000|24.500000)"),
            QStringLiteral("placeMarker1(cam2|Gate|122.000000|24.500000)") }));
    const CEMapManager& store = m_frame->Document()->GetEMapManager();
    ASSERT_EQ(store.GetGoogleMapCount(), 2);
    EXPECT_EQ(store.GetGoogleMap(0)->GetID(), QStringLiteral("m"));
    EXPECT_NE(store.GetGoogleMap(1)->GetID(), QStringLiteral("m"));
    EXPECT_EQ(store.GetActiveMapID(), QStringLiteral("m"));
}

} // namespace

namespace {

// A map site's camera shown in the live grid: a placed site is found by its stored address and
// channel index, so a site whose key is stale still reaches the camera; an unplaced key by
// itself; an unknown key shows nothing.
// The page on screen at a change of user is made anew: the markers are the new user's.
TEST_F(MainFrameEMapTest, AfterASwitchTheGeographicPageShowsOnlyTheNewUsersCameras)
{
    LoadFrame();
    CEMapManager& store = m_frame->Document()->GetEMapManager();
    QString mapID;
    store.GetGoogleMapID(0, mapID);
    CGoogleMapInfo* map = nullptr;
    ASSERT_TRUE(store.FindGoogleMap(mapID, map));
    AddCamera(QStringLiteral("cam1"), QStringLiteral("Lobby"), QStringLiteral("10.0.0.1"));
    AddCamera(QStringLiteral("cam2"), QStringLiteral("Gate"), QStringLiteral("10.0.0.2"));
    int i = 0;
    for (const char* id : { "cam1", "cam2" }) {
        const QString key = QString::fromLatin1(id);
        map->AddSite(key, 121.0 + i, 24.5);
        map->SetSiteCamera(key, QStringLiteral("10.0.0.%1").arg(++i), QString(), 0);
    }
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return m_page->calls.size() >= 3; }, 5000));

    test::AddPowerUser(QStringLiteral("b"), { {}, { QStringLiteral("cam1") } });
    m_page->calls.clear();
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    const auto markers = [this] { return m_page->calls.filter(QStringLiteral("placeMarker1")); };
    ASSERT_TRUE(WaitPumping([&] { return !markers().isEmpty(); }, 5000));
    EXPECT_EQ(
        markers(), QStringList { QStringLiteral("placeMarker1(cam2|Gate|122.000000|24.500000)") });
}

// A record from the page names its camera by a key; one with more "/" fields than a channel's
// key reaches the same channel. It is checked and stored as that channel: a channel the user may
// not use is neither placed nor moved, whatever the key adds.
TEST_F(MainFrameEMapTest, APageRecordIsCheckedAndStoredAsTheChannelItReaches)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    test::AddTwoChannelNvr(*doc);
    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return !m_page->calls.isEmpty(); }, 5000));
    ASSERT_NE(m_viewHost, nullptr);
    CGoogleMapInfo* map = nullptr;
    ASSERT_TRUE(doc->GetEMapManager().GetActiveGoogleMap(map) && map);
    const auto send = [this](int kind, const QString& key, const QString& longitude) {
        EMapRecordTexts texts;
        texts.kind = kind;
        texts.longitude = longitude;
        texts.latitude = QStringLiteral("24.000000");
        texts.key = key;
        QByteArray record;
        ASSERT_TRUE(PackEMapRecord(texts, record));
        m_viewHost->OnMapPageRecord(record);
    };
    const auto longitudeOf = [map](const QString& key) {
        double longitude = 0;
        double latitude = 0;
        int rotate = 0;
        return map->GetSitePosition(key, longitude, latitude, rotate) ? longitude : -1.0;
    };
    // The administrator places the first channel.
    send(1, QStringLiteral("nvr/ch1"), QStringLiteral("121.000000"));
    ASSERT_EQ(longitudeOf(QStringLiteral("nvr/ch1")), 121.0);

    test::AddPowerUser(QStringLiteral("b"), { {}, { QStringLiteral("nvr/ch1") } });
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("b")));
    send(2, QStringLiteral("nvr/ch1/x"), QStringLiteral("130.000000"));
    EXPECT_EQ(longitudeOf(QStringLiteral("nvr/ch1")), 121.0) << "moved for a denied user";
    map->RemoveSite(QStringLiteral("nvr/ch1"));
    send(1, QStringLiteral("nvr/ch1/x"), QStringLiteral("122.000000"));
    EXPECT_EQ(map->GetSiteCount(), 0) << "placed for a denied user";
    // An allowed channel reached the same way is stored under its own key.
    send(1, QStringLiteral("nvr/ch2/x"), QStringLiteral("123.000000"));
    EXPECT_EQ(longitudeOf(QStringLiteral("nvr/ch2")), 123.0);
    EXPECT_FALSE(map->HasSite(QStringLiteral("nvr/ch2/x")));
}

TEST_F(MainFrameEMapTest, ShowSiteInLiveViewFindsTheCameraOfTheSite)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_NE(m_frame->ClientArea()->findChild<CLiveviewView*>(), nullptr);
    AddCamera(QStringLiteral("cam1"), QStringLiteral("Lobby"), QStringLiteral("10.0.0.1"));
    AddCamera(QStringLiteral("cam2"), QStringLiteral("Gate"), QStringLiteral("10.0.0.2"));
    CGoogleMapInfo* map = nullptr;
    QString mapID;
    doc->GetEMapManager().GetGoogleMapID(0, mapID);
    ASSERT_TRUE(doc->GetEMapManager().FindGoogleMap(mapID, map));
    map->AddSite(QStringLiteral("old-key"), 121.0, 24.5);
    map->SetSiteCamera(QStringLiteral("old-key"), QStringLiteral("10.0.0.2"), QString(), 0);

    CViewerManager& viewers = doc->GetViewerManager();
    EXPECT_TRUE(doc->ShowSiteInLiveView(QStringLiteral("old-key")));
    EXPECT_TRUE(viewers.HasDevice(QStringLiteral("cam2")));
    EXPECT_FALSE(viewers.HasDevice(QStringLiteral("old-key")));
    EXPECT_TRUE(doc->ShowSiteInLiveView(QStringLiteral("cam1")));
    EXPECT_TRUE(viewers.HasDevice(QStringLiteral("cam1")));
    EXPECT_FALSE(doc->ShowSiteInLiveView(QStringLiteral("nobody")));

    // A user who may not use the camera gets no cell of it.
    viewers.RemoveAll();
    test::AddPowerUser(QStringLiteral("b"), { {}, { QStringLiteral("cam1") } });
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("b")));
    EXPECT_FALSE(doc->ShowSiteInLiveView(QStringLiteral("cam1")));
    EXPECT_FALSE(viewers.HasDevice(QStringLiteral("cam1")));
    EXPECT_TRUE(doc->ShowSiteInLiveView(QStringLiteral("old-key")));
}

// The pop-up combos of the E-map tab: filled from the two settings when the tab is entered,
// and a choice sets the setting; no choice leaves it.
TEST_F(MainFrameEMapTest, PopoutCombosFollowAndSetThePopupSettings)
{
    g_emapPopupLimit = 4;
    g_emapPopupDuration = 25;
    LoadFrame();
    RibbonBar* ribbon = m_frame->findChild<RibbonBar*>();
    ASSERT_NE(ribbon, nullptr);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    const RibbonCommandState& limit = ribbon->State(cmd::kPopoutLimit);
    const RibbonCommandState& duration = ribbon->State(cmd::kPopoutDuration);
    EXPECT_EQ(limit.items.size(), 10);
    EXPECT_EQ(limit.currentIndex, 3);
    EXPECT_EQ(duration.items, QStringList({ "10", "15", "20", "25", "30", "40", "50", "60" }));
    EXPECT_EQ(duration.currentIndex, 3);

    ribbon->SetCurrentIndex(cmd::kPopoutLimit, 6);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPopoutLimit, 6));
    EXPECT_EQ(g_emapPopupLimit, 7);
    ribbon->SetCurrentIndex(cmd::kPopoutDuration, 7);
    EXPECT_TRUE(m_frame->OnCommand(cmd::kPopoutDuration, 7));
    EXPECT_EQ(g_emapPopupDuration, 60);
    ribbon->SetCurrentIndex(cmd::kPopoutLimit, -1);
    m_frame->OnCommand(cmd::kPopoutLimit, -1);
    EXPECT_EQ(g_emapPopupLimit, 7);

    // A duration not offered: the entry chosen before stays.
    g_emapPopupDuration = 12;
    m_frame->Controllers().maps->FillPopoutDurationCombo();
    EXPECT_EQ(ribbon->State(cmd::kPopoutDuration).currentIndex, 7);
    g_emapPopupLimit = 4;
    g_emapPopupDuration = 10;
}

} // namespace

// The operator drags a camera or an NVR's channel out of the device tree while the web map is
// shown: the page is asked to place that camera (a channel was looked up by its bare site ID,
// found nothing and the page was told "None").
TEST_F(MainFrameEMapTest, CameraOrChannelDraggedFromTheDeviceTreeIsOfferedToTheWebMap)
{
    LoadFrame();
    m_frame->resize(1300, 700);
    m_frame->show();
    CVyraClientDoc* doc = m_frame->Document();
    AddCamera(QStringLiteral("cam4"), QStringLiteral("Door"), QStringLiteral("10.0.0.4"));
    std::shared_ptr<CNVSInfo> nvr = test::AddTwoChannelNvr(*doc, QStringLiteral("Recorder"));
    // The geographic map is shown from the E-map tab, whose device tree drags only onto a map.
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return !m_page->calls.isEmpty(); }, 5000));
    struct Case {
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        { "cam4", "NewCameraInfo(cam4|Door)" },
        { "nvr/ch2", "NewCameraInfo(nvr/ch2|Channel 2)" },
    };
    CDeviceDlg* tab = m_frame->Controllers().deviceTab->DeviceTab();
    ASSERT_NE(tab, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        CSiteInfo* camera = nullptr;
        ASSERT_TRUE(doc->GetDeviceManager().FindChannel(key, camera));
        camera->SetConnectionID(7); // playing: only those are dragged
        tab->BuildDeviceTree();
        CDevicePanel* tree = tab->Tree();
        QTreeWidgetItem* item = tab->FindDeviceItem(key);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QApplication::processEvents();
        const QPoint at = tree->visualItemRect(item).center();
        m_page->calls.clear();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        const QPoint to = at + QPoint(0, 3 * QApplication::startDragDistance());
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(tree->viewport()->mapToGlobal(to)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // The first move with the button held arms the drag, the second starts it.
        QApplication::sendEvent(tree->viewport(), &move);
        QApplication::sendEvent(tree->viewport(), &move);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);
        EXPECT_EQ(m_page->calls.join(QLatin1Char(' ')).toStdString(), c.shown);
    }
}

namespace {

// Two NVRs give their channels the same IDs, internal addresses, indexes and MACs. The
// geographic map tells them apart by their keys: the second NVR's channel is offered for
// placing although the first's stands on the map, gets its own marker, and is the one shown in
// the live grid.
TEST_F(MainFrameEMapTest, ChannelsOfTwoNvrsSharingAddressesArePlacedAndShownEachAsItself)
{
    LoadFrame();
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_NE(m_frame->ClientArea()->findChild<CLiveviewView*>(), nullptr);
    for (const char* id : { "nvrA", "nvrB" }) {
        const std::shared_ptr<CNVSInfo> nvr
            = test::AddTwoChannelNvr(*doc, QString::fromLatin1(id), QString::fromLatin1(id));
        nvr->GetChannelAt(0)->SetName(QStringLiteral("%1 Door").arg(id));
    }
    // Both placed (as a stored map holds them): B's site is shown in the live grid as B's
    // channel, not A's.
    CGoogleMapInfo* map = nullptr;
    QString mapID;
    doc->GetEMapManager().GetGoogleMapID(0, mapID);
    ASSERT_TRUE(doc->GetEMapManager().FindGoogleMap(mapID, map));
    for (const char* key : { "nvrA/ch1", "nvrB/ch1" }) {
        map->AddSite(QString::fromLatin1(key), 120.0, 24.0);
        map->SetSiteCamera(
            QString::fromLatin1(key), QStringLiteral("10.0.0.1"), QStringLiteral("M1"), 0);
    }
    CViewerManager& viewers = doc->GetViewerManager();
    EXPECT_TRUE(doc->ShowSiteInLiveView(QStringLiteral("nvrB/ch1")));
    EXPECT_TRUE(viewers.HasDevice(QStringLiteral("nvrB/ch1")));
    EXPECT_FALSE(viewers.HasDevice(QStringLiteral("nvrA/ch1")));
    viewers.RemoveAll();
    map->RemoveSite(QStringLiteral("nvrA/ch1"));
    map->RemoveSite(QStringLiteral("nvrB/ch1"));

    ASSERT_TRUE(m_frame->OnCommand(121, {}));
    ASSERT_TRUE(WaitPumping([this] { return !m_page->calls.isEmpty(); }, 5000));
    ASSERT_NE(m_viewHost, nullptr);
    const auto place = [this](const QString& key, const QString& longitude) {
        EMapRecordTexts click;
        click.kind = 1;
        click.longitude = longitude;
        click.latitude = QStringLiteral("24.000000");
        click.key = key;
        QByteArray record;
        ASSERT_TRUE(PackEMapRecord(click, record));
        m_viewHost->OnMapPageRecord(record);
    };
    place(QStringLiteral("nvrA/ch1"), QStringLiteral("121.000000"));

    // The device tree's drag of B's channel: not taken for A's, which is placed.
    m_page->calls.clear();
    m_frame->Controllers().maps->OnDeviceTreeDrag(QStringLiteral("nvrB/ch1"));
    EXPECT_EQ(
        m_page->calls.join(QLatin1Char(' ')).toStdString(), "NewCameraInfo(nvrB/ch1|nvrB Door)");
    place(QStringLiteral("nvrB/ch1"), QStringLiteral("122.000000"));
    ASSERT_TRUE(doc->GetEMapManager().GetActiveGoogleMap(map) && map);
    EXPECT_EQ(map->GetSiteCount(), 2);

    // Each marker carries its own camera's name.
    m_page->calls.clear();
    doc->PlaceGoogleMapMarkers();
    EXPECT_EQ(m_page->calls.join(QLatin1Char(' ')).toStdString(),
        "placeMarker1(nvrA/ch1|nvrA Door|121.000000|24.000000) "
        "placeMarker1(nvrB/ch1|nvrB Door|122.000000|24.000000)");
}

} // namespace
