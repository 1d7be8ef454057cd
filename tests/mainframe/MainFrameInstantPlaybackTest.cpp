// Instant-playback pop-ups in the real main window with the demo data on the simulator: 32892
// opens one that plays, closing its window frees it after its 32895, and a log-out closes them.
#include "mainframe/MainFrame.h"

#include "accounts/SwitchUserDlg.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/OnePanePlayer.h"
#include "runtime/Globals.h"
#include "settings/LoginDefaults.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTest>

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
    // 30 s of a shown channel, an hour back on the NVR's clock.
    static QVariant RequestOf(const QString& camera)
    {
        InstantPlaybackRequest r;
        r.cameraKey = camera;
        r.time = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(
            QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        r.seconds = 30;
        return QVariant::fromValue(r);
    }
    // Posts 32892 for the camera and waits for its pop-up.
    CInstantPBCamViewDlg* Request(const QString& camera)
    {
        PostCommand(m_frame.get(), cmd::kOpenInstantPlayback, RequestOf(camera));
        CInstantPBCamViewDlg* popup = nullptr;
        WaitPumping(
            [&] {
                CInstantPlaybackPopups* popups = m_frame->InstantPlaybackPopups();
                popup = popups ? popups->FindOpenForCamera(camera) : nullptr;
                return popup && popup->isVisible();
            },
            20000);
        return popup;
    }
    bool WaitEmpty()
    {
        return WaitPumping([&] { return m_frame->InstantPlaybackPopups()->Count() == 0; }, 20000);
    }
};

} // namespace

TEST_F(MainFrameInstantPlaybackTest, OpensPlaysAndIsFreedAfterItsWindowCloses)
{
    ASSERT_GE(m_shown.size(), 2);
    CInstantPBCamViewDlg* popup = Request(m_shown[1]);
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
    // A second request for the same camera opens nothing (handled here, not left queued).
    EXPECT_TRUE(m_frame->OnCommand(cmd::kOpenInstantPlayback, RequestOf(m_shown[1])));
    EXPECT_EQ(m_frame->InstantPlaybackPopups()->Count(), 1);

    popup->close();
    EXPECT_FALSE(popup->isVisible());
    ASSERT_TRUE(WaitEmpty());
}

TEST_F(MainFrameInstantPlaybackTest, LogOutAndTabChangeCloseEveryPopup)
{
    ASSERT_TRUE(Request(m_shown[0]));
    ASSERT_TRUE(Request(m_shown[1]));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
    QTest::mouseClick(m_frame->SwitchUserDialog()->findChild<QPushButton*>(
                          QString::number(CSwitchUserDlg::IDC_LOGOUT)),
        Qt::LeftButton);
    EXPECT_EQ(g_bLoggedOut, 1);
    EXPECT_TRUE(m_frame->InstantPlaybackPopups()->Keys().isEmpty());
    ASSERT_TRUE(WaitEmpty());

    g_bLoggedOut = 0;
    g_UACManager.SetCurrentUser(DefaultAccountName());
    m_frame->ApplyUserRights();
    ASSERT_TRUE(Request(m_shown[1]));
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback));
    EXPECT_TRUE(m_frame->InstantPlaybackPopups()->Keys().isEmpty());
    ASSERT_TRUE(WaitEmpty());
}
