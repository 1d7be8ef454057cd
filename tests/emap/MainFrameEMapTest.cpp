// The geographic view in the real main window, with a recording page in place of the engine.
#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "devices/SiteInfo.h"
#include "emap/EMapRecord.h"
#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "mainframe/CommandIds.h"
#include "mainframe/MainFrame.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"
#include "tests/emap/FakeMapPage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameEMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("emap-frame"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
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
        m_frame.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        qunsetenv("VYRA_DOCUMENTS_DIR");
    }
    void AddCamera(const QString& id, const QString& name, const QString& ip)
    {
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetID(id);
        camera->SetName(name);
        camera->SetIP(ip);
        m_frame->Document()->GetDeviceManager().AddDevice(camera);
    }

    QString m_root;
    std::unique_ptr<CMainFrame> m_frame;
    std::shared_ptr<test::FakeMapPage> m_page = std::make_shared<test::FakeMapPage>();
    IGoogleMapViewHost* m_viewHost = nullptr;
};

TEST_F(MainFrameEMapTest, GoogleMapCommandShowsThePageAndAPlacementIsSaved)
{
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->LoadFrame());
    CVyraClientDoc* doc = m_frame->Document();
    ASSERT_NE(doc, nullptr);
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
    m_frame->OnDeviceTreeDrag(QStringLiteral("cam3"));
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
    EXPECT_FALSE(m_frame->OnCopyData(record.left(100)));

    ASSERT_TRUE(doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(
        m_root + QStringLiteral("/Documents/Kestrava/KEST-Client/setting.xml"), plain));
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

} // namespace
