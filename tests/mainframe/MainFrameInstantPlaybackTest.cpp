// Instant-playback pop-ups in the real main window with the demo data on the simulator: 32892
// opens one that plays, closing its window frees it after its 32895, and a log-out closes them.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"

#include "accounts/SwitchUserDlg.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TileDewarper.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/OnePanePlayer.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/LoginDefaults.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vyra;

namespace {

class MainFrameInstantPlaybackTest : public test::ClientFrameFixture {
protected:
    MainFrameInstantPlaybackTest()
        : ClientFrameFixture(QStringLiteral("instantpb"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
        StartDemo(QSize(1200, 800), false);
    }
    // 30 s of a shown channel, an hour (or `back` seconds) back on the NVR's clock.
    static QVariant RequestOf(const QString& camera, int back = 3600)
    {
        InstantPlaybackRequest r;
        r.cameraKey = camera;
        r.time = QDateTime::currentDateTimeUtc().addSecs(-back).toString(
            QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        r.seconds = 30;
        return QVariant::fromValue(r);
    }
    // Posts 32892 for the camera and waits for the pop-up of that request.
    CInstantPBCamViewDlg* Request(const QString& camera, QVariant request = {})
    {
        if (!request.isValid())
            request = RequestOf(camera);
        PostCommand(m_frame.get(), cmd::kOpenInstantPlayback, request);
        CInstantPBCamViewDlg* popup = nullptr;
        WaitPumping(
            [&] {
                CInstantPlaybackPopups* popups
                    = m_frame->Controllers().instantPlayback->InstantPlaybackPopups();
                popup = popups
                    ? popups->FindOpenForRequest(camera, request.value<InstantPlaybackRequest>())
                    : nullptr;
                return popup && popup->isVisible();
            },
            20000);
        return popup;
    }
    bool WaitEmpty()
    {
        return WaitPumping(
            [&] {
                return m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Count()
                    == 0;
            },
            20000);
    }
    // Opens a pop-up whose close run cannot end until the close is confirmed, runs `change`
    // and confirms the close while the change waits for the pop-ups.
    void CloseConfirmedWhileClosingAll(const std::function<void()>& change)
    {
        // The pop-up's NVR answers its connect only when the engine's clock goes on; its close
        // run waits behind the open.
        constexpr int64_t kHoldMs = 3600 * 1000;
        vyrasim::SimControl::UseManualClock(vyrasim::SimControl::NowMs());
        const auto devices = vyrasim::SimControl::DeviceKeys();
        for (const std::string& key : devices)
            vyrasim::SimControl::SetConnectDelay(key, kHoldMs);
        const QPointer<CInstantPBCamViewDlg> popup = Request(m_shown[1]);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(WaitPumping([] { return vyrasim::SimControl::WaitingConnects() > 0; }, 20000));

        InstantPlaybackController& instant = *m_frame->Controllers().instantPlayback;
        bool closed = false;
        QTimer confirm;
        QObject::connect(&confirm, &QTimer::timeout, [&] {
            if (closed)
                return;
            CInstantPlaybackPopups* popups = instant.InstantPlaybackPopups();
            // Closing all: none is listed any more, none is freed yet.
            if (!popups || popups->Count() == 0 || !popups->Keys().isEmpty())
                return;
            closed = true;
            for (const std::string& key : devices)
                vyrasim::SimControl::SetConnectDelay(key, 0);
            vyrasim::SimControl::AdvanceClock(kHoldMs);
            MessageBox::SetAutoAnswer(IDYES);
            EXPECT_TRUE(m_frame->close());
        });
        confirm.start(5);
        // The confirmed close keeps the operator's tiles for the profile.
        const size_t kept = m_doc->GetViewerManager().GetCount();
        ASSERT_GT(kept, 0u);
        change();
        confirm.stop();
        ASSERT_TRUE(closed);
        EXPECT_TRUE(m_frame->IsClosing());
        EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview) << "the change ended";
        EXPECT_EQ(m_doc->GetViewerManager().StoredViewers(QStringLiteral("Liveview")).size(), kept)
            << "the tiles the close kept stay as it kept them";
        // Freed on the command its close run posts, which a loaded machine may not have
        // delivered yet when the change returns.
        EXPECT_TRUE(WaitPumping([&] { return popup.isNull(); }, 20000)) << "freed after the wait";
        EXPECT_FALSE(instant.HasInstantPlaybackPopups());
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    }
};

} // namespace

TEST_F(MainFrameInstantPlaybackTest, OpensPlaysAndIsFreedAfterItsWindowCloses)
{
    ASSERT_GE(m_shown.size(), 2);
    const QVariant request = RequestOf(m_shown[1]);
    CInstantPBCamViewDlg* popup = Request(m_shown[1], request);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isEnabled());
    ASSERT_TRUE(WaitPumping(
        [&] {
            const QImage* picture = popup->Player().Picture();
            return picture && !popup->Player().Pane().IsConnecting();
        },
        20000));
    QApplication::processEvents();
    popup->grab().save(test::ShotsDir() + QStringLiteral("/instant-playback-popup.png"));
    // The same request again opens nothing: its pop-up is raised (handled here, not queued).
    EXPECT_TRUE(m_frame->OnCommand(cmd::kOpenInstantPlayback, request));
    EXPECT_EQ(m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Count(), 1);

    popup->close();
    EXPECT_FALSE(popup->isVisible());
    ASSERT_TRUE(WaitEmpty());
}

TEST_F(MainFrameInstantPlaybackTest, LogOutAndTabChangeCloseEveryPopup)
{
    ASSERT_TRUE(Request(m_shown[0]));
    ASSERT_TRUE(Request(m_shown[1]));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
    QTest::mouseClick(m_frame->Controllers().users->SwitchUserDialog()->findChild<QPushButton*>(
                          QString::number(CSwitchUserDlg::IDC_LOGOUT)),
        Qt::LeftButton);
    EXPECT_EQ(g_bLoggedOut, 1);
    EXPECT_TRUE(m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Keys().isEmpty());
    ASSERT_TRUE(WaitEmpty());

    g_bLoggedOut = 0;
    g_UACManager.SetCurrentUser(DefaultAccountName());
    m_frame->Controllers().users->ApplyUserRights();
    ASSERT_TRUE(Request(m_shown[1]));
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback));
    EXPECT_TRUE(m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Keys().isEmpty());
    ASSERT_TRUE(WaitEmpty());
}

TEST_F(MainFrameInstantPlaybackTest, TwoEventsOfOneCameraPlayInTwoPopups)
{
    ASSERT_GE(m_shown.size(), 2);
    const QString camera = m_shown[1];
    CInstantPBCamViewDlg* hourBack = Request(camera, RequestOf(camera, 3600));
    CInstantPBCamViewDlg* twoHoursBack = Request(camera, RequestOf(camera, 7200));
    ASSERT_TRUE(hourBack && twoHoursBack);
    ASSERT_NE(hourBack, twoHoursBack);
    EXPECT_NE(hourBack->Key(), twoHoursBack->Key());
    EXPECT_EQ(m_frame->Controllers().instantPlayback->InstantPlaybackPopups()->Count(), 2);
    auto shownTime = [](CInstantPBCamViewDlg* popup) {
        return QDateTime::fromString(
            popup->Player().Pane().Display().TimeText, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    };
    ASSERT_TRUE(WaitPumping(
        [&] { return shownTime(hourBack).isValid() && shownTime(twoHoursBack).isValid(); }, 20000));
    // Each plays its own event: an hour apart (give or take the stretch and the ticks between).
    const qint64 apart = shownTime(twoHoursBack).secsTo(shownTime(hourBack));
    EXPECT_NEAR(double(apart), 3600.0, 60.0);
    m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();
    ASSERT_TRUE(WaitEmpty());
}

TEST_F(MainFrameInstantPlaybackTest, FisheyePopupDewarpsWithEnginesOfItsOwn)
{
    // The fisheye channel of the maker's NVR, dewarped in its live tile by kit 1 (ceiling, quad)
    // and then by kit 2 (wall, perimeter); the pop-up's pane has no cell of its own.
    CDeviceManager& devices = m_doc->GetDeviceManager();
    CSiteInfo* atrium = nullptr;
    for (int i = 0; i < devices.GetDeviceCount(true) && !atrium; ++i) {
        QString id;
        CDevice* d = nullptr;
        if (!devices.GetDeviceID(i, id, true) || !devices.FindDevice(id, d) || !d
            || d->GetType() != CDevice::TypeNVR)
            continue;
        for (const auto& c : *static_cast<CNVSInfo*>(d)->Channels())
            if (c->GetName() == QLatin1String("Atrium 360"))
                atrium = c.get();
    }
    ASSERT_TRUE(atrium);
    const QString key = atrium->GetFullID();
    CViewerManager& viewers = m_doc->GetViewerManager();
    QList<CViewerInfo*> tiles;
    if (!viewers.GetViewersOfDevice(key, tiles)) {
        ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout4x4)); // room for one more
        m_frame->Links().Selection().ShowDeviceInLiveview(atrium, false);
        ASSERT_TRUE(viewers.GetViewersOfDevice(key, tiles));
    }
    struct Kit {
        int sdk, lens, position, mode;
        const char* shot;
    };
    const Kit kits[] = {
        { 1, 2, 1, 2, "/instant-playback-dewarped.png" },
        { 2, CTileDewarper::kImayLensType, 3, 3, "/instant-playback-dewarped-kit2.png" },
    };
    for (const Kit& kit : kits) {
        SCOPED_TRACE(kit.sdk);
        CViewerDisplaySettings& live = tiles.front()->Display();
        live.PanoEnabled = true;
        live.PanoSdkType = kit.sdk;
        live.PanoLensType = kit.lens;
        live.PanoCamPos = kit.position;
        live.PanoDisplayMode = kit.mode;

        CInstantPBCamViewDlg* popup = Request(key, RequestOf(key, 3600 + kit.sdk));
        ASSERT_TRUE(popup);
        CViewerInfo& pane = popup->Player().Pane();
        EXPECT_TRUE(pane.Display().PanoEnabled);
        EXPECT_EQ(pane.Display().PanoSdkType, kit.sdk);
        auto dewarped = [&] {
            CPanorama* e = pane.Display().Panorama;
            void* data = nullptr;
            int w = 0, h = 0;
            if (!e || !e->IsReady() || !e->GetOutput(&data, &w, &h) || w < 8 || h < 8)
                return false;
            const auto* p = static_cast<const uint8_t*>(data);
            long long sum = 0;
            for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i)
                sum += p[i];
            return popup->Player().Picture() && sum > (long long)w * h * 3 * 20;
        };
        ASSERT_TRUE(WaitPumping(dewarped, 30000));
        // The engine is the pop-up's, not one of the live tiles'.
        CPanorama* engine = pane.Display().Panorama;
        EXPECT_EQ(engine->GetSDKType(), kit.sdk);
        EXPECT_TRUE(popup->Player().Panoramas().Holds(engine));
        EXPECT_FALSE(m_frame->Controllers().cameraControl->PanoramaManager()->Holds(engine));
        // Its picture is made for the pane (the raw circle is square, the pane is not).
        void* data = nullptr;
        int w = 0, h = 0;
        ASSERT_TRUE(engine->GetOutput(&data, &w, &h));
        EXPECT_EQ(w, pane.Surface().width() / 4 * 4);
        EXPECT_EQ(h, pane.Surface().height() / 4 * 4);
        EXPECT_NE(w, h);
        QApplication::processEvents();
        popup->grab().save(test::ShotsDir() + QLatin1String(kit.shot));

        // WM_USER+999 to the pop-up lets its engine go; the next frame makes a new one.
        const int id = popup->Player().Panoramas().IdOf(engine);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(popup->OnCommand(CInstantPBCamViewDlg::kReleasePanoramaCommand, id));
        EXPECT_FALSE(popup->Player().Panoramas().Find(id));
        ASSERT_TRUE(WaitPumping(dewarped, 30000));
        m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();
        ASSERT_TRUE(WaitEmpty());
    }
}

// A close confirmed while a tab change or a log-out waits for the pop-ups' close runs tears the
// frame down inside that wait: the pop-ups outlive the wait, and the change ends after it.
TEST_F(MainFrameInstantPlaybackTest, CloseConfirmedWhileATabChangeWaitsForThePopupsEndsIt)
{
    CloseConfirmedWhileClosingAll([&] { m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback); });
}

TEST_F(MainFrameInstantPlaybackTest, CloseConfirmedWhileALogOutWaitsForThePopupsEndsIt)
{
    CloseConfirmedWhileClosingAll([&] {
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        QTest::mouseClick(m_frame->Controllers().users->SwitchUserDialog()->findChild<QPushButton*>(
                              QString::number(CSwitchUserDlg::IDC_LOGOUT)),
            Qt::LeftButton);
    });
}

// The operator takes a camera from the signed-in account in the Account Manager: its pop-up
// closes with its live tiles, and the other camera's pop-up plays on.
TEST_F(MainFrameInstantPlaybackTest, AccountEditClosesThePopupsOfACameraTheAccountLost)
{
    ASSERT_GE(m_shown.size(), 2);
    const QPointer<CInstantPBCamViewDlg> lost = Request(m_shown[0]);
    const QPointer<CInstantPBCamViewDlg> kept = Request(m_shown[1]);
    ASSERT_TRUE(lost && kept);
    ASSERT_TRUE(test::DenyInAccountManager(
        *m_frame, DefaultAccountName(), m_shown[0], m_root + QStringLiteral("/AccountData.xml")));
    EXPECT_TRUE(!lost || (lost->IsClosed() && !lost->isVisible()));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->IsClosed());
    EXPECT_TRUE(kept->isVisible());
    CInstantPlaybackPopups* popups
        = m_frame->Controllers().instantPlayback->InstantPlaybackPopups();
    ASSERT_TRUE(WaitPumping([&] { return popups->Count() == 1; }, 20000))
        << "the closed pop-up is freed after its close run";
    m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();
    ASSERT_TRUE(WaitEmpty());
}

// Switch User to an account without a shown camera while a pop-up still connects to a silent
// NVR: the tiles refuse that camera while the switch waits for the pop-up, not after it.
TEST_F(MainFrameInstantPlaybackTest, SwitchUserRefusesTheTilesBeforeWaitingForThePopups)
{
    ASSERT_GE(m_shown.size(), 2);
    constexpr int64_t kHoldMs = 3600 * 1000;
    vyrasim::SimControl::UseManualClock(vyrasim::SimControl::NowMs());
    const auto devices = vyrasim::SimControl::DeviceKeys();
    for (const std::string& key : devices)
        vyrasim::SimControl::SetConnectDelay(key, kHoldMs);
    ASSERT_TRUE(Request(m_shown[1]));
    ASSERT_TRUE(WaitPumping([] { return vyrasim::SimControl::WaitingConnects() > 0; }, 20000));
    test::PutPowerUser(QStringLiteral("op"), {}, { m_shown[0] });

    CViewerManager& viewers = m_doc->GetViewerManager();
    InstantPlaybackController& instant = *m_frame->Controllers().instantPlayback;
    int checks = 0;
    QTimer inside;
    QObject::connect(&inside, &QTimer::timeout, [&] {
        CInstantPlaybackPopups* popups = instant.InstantPlaybackPopups();
        // Only while the switch waits for the pop-up: closing, not yet freed.
        if (!popups || popups->Count() == 0 || !popups->Keys().isEmpty() || checks > 0)
            return;
        ++checks;
        QList<CViewerInfo*> tiles;
        EXPECT_TRUE(viewers.GetViewersOfDevice(m_shown[0], tiles));
        for (const CViewerInfo* tile : tiles)
            EXPECT_FALSE(tile->IsLiveAllowed()) << "the previous user's tile still draws";
        for (const std::string& key : devices)
            vyrasim::SimControl::SetConnectDelay(key, 0);
        vyrasim::SimControl::AdvanceClock(kHoldMs);
    });
    inside.start(5);
    EXPECT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    inside.stop();
    EXPECT_EQ(checks, 1);
    ASSERT_TRUE(WaitEmpty());
}
