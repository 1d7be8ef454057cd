// The event panel's rows in the real main window on the demo world, across a change of user: the
// rows of a camera the new user may not use leave the list (and come back for a user who may),
// and none of a row's playback paths (the icon, a double click, the menu) plays that camera's
// recording, also when the request was on its way at the change. A request on its way at a
// change of tab opens nothing either: the change closed the pop-ups of the tab it left.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include "controls/BasicListCtrl.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventPanelDlg.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/InstantPBCamViewDlg.h"
#include "playback/InstantPlaybackPopups.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>

using namespace vyra;

namespace {

class EventRightsEndToEndTest : public test::ClientFrameFixture {
protected:
    EventRightsEndToEndTest()
        : ClientFrameFixture(QStringLiteral("event-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
        StartDemo(QSize(1200, 800), false);
        ASSERT_TRUE(m_shown.size() >= 2);
        m_denied = m_shown[1];
        m_allowed = m_shown[0];
        ASSERT_TRUE(m_denied.contains('/') && m_allowed.contains('/'));
        test::AddPowerUser(QStringLiteral("b"), { {}, { m_denied } });
        ASSERT_TRUE(Panel());
        // An event of each camera, an hour back, listed for the Administrator.
        for (const QString& key : { m_denied, m_allowed })
            Alarm(key);
        Panel()->ProcessPendingEvents();
        ASSERT_EQ(Panel()->List()->RowCount(), 2);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();
        ClientFrameFixture::TearDown();
    }

    CEventPanelDlg* Panel() const
    {
        return qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    }
    void Alarm(const QString& key)
    {
        CSiteInfo* camera = nullptr;
        ASSERT_TRUE(m_frame->Document()->GetDeviceManager().FindChannel(key, camera) && camera);
        NVR_EVENT_INFO event;
        event.EVT_TYPE = 13;
        event.TIME = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(
            QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        camera->SetLastEvent(event);
        camera->SetAdvEventCheck(true);
        camera->SetAlarm(true);
        CsLock lock(g_alarmedSitesForPanelLock);
        g_alarmedSitesForPanel.push_back(key);
    }
    int RowOf(const QString& key) const
    {
        CBasicListCtrl* list = Panel()->List();
        for (int row = 0; row < list->RowCount(); ++row)
            if (key.endsWith(
                    QLatin1Char('/') + list->GetCellText(row, CEventPanelDlg::kCellCameraId)))
                return row;
        return -1;
    }
    bool Listed(const QString& key) const
    {
        const int row = RowOf(key);
        return row >= 0 && !Panel()->List()->topLevelItem(row)->isHidden();
    }
    CInstantPlaybackPopups* Popups() const
    {
        return m_frame->Controllers().instantPlayback->InstantPlaybackPopups();
    }
    // The frame ran what the row's path asked for: a pop-up of the camera, or none.
    bool PlaysBack(const QString& key)
    {
        // A path's request goes from the list to the frame in two queued steps; the frame opens
        // the pop-up while handling the second.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        const bool open = Popups() && Popups()->FindOpenForCamera(key);
        m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();
        return open;
    }

public:
    // A row's playback paths, as the list's handlers get them.
    void ClickIcon(int row) { Panel()->OnListClick(row, 0); }
    void DoubleClick(int row) { Panel()->OnListDoubleClick(row, 2); }
    void MenuThirtySeconds(int row)
    {
        Panel()->List()->setCurrentItem(Panel()->List()->topLevelItem(row));
        if (QMenu* menu = Panel()->BuildRowMenu())
            if (QAction* a = menu->findChild<QAction*>(QStringLiteral("32901")))
                a->trigger();
    }

protected:
    QString m_denied;
    QString m_allowed;
};

TEST_F(EventRightsEndToEndTest, ARowOfADeniedCameraIsNeitherListedNorPlayedBack)
{
    using Path = void (EventRightsEndToEndTest::*)(int);
    const struct {
        const char* name;
        Path path;
    } paths[] = {
        { "playback icon", &EventRightsEndToEndTest::ClickIcon },
        { "double click", &EventRightsEndToEndTest::DoubleClick },
        { "menu", &EventRightsEndToEndTest::MenuThirtySeconds },
    };
    const struct {
        QString user;
        QString password;
        bool deniedShown;
    } users[] = { { DefaultAccountName(), QStringLiteral("root"), true },
        { QStringLiteral("b"), QStringLiteral("pw"), false } };
    for (const auto& user : users) {
        test::SwitchUser(*m_frame, user.user, user.password);
        EXPECT_EQ(Listed(m_denied), user.deniedShown) << user.user.toStdString();
        EXPECT_TRUE(Listed(m_allowed));
        for (const auto& path : paths) {
            SCOPED_TRACE(testing::Message() << user.user.toStdString() << ", " << path.name);
            (this->*path.path)(RowOf(m_denied));
            EXPECT_EQ(PlaysBack(m_denied), user.deniedShown);
            (this->*path.path)(RowOf(m_allowed));
            EXPECT_TRUE(PlaysBack(m_allowed));
        }
    }
    // After a logout no row is listed.
    test::LogOut(*m_frame);
    EXPECT_FALSE(Listed(m_denied));
    EXPECT_FALSE(Listed(m_allowed));
}

// The Administrator clicks the icon and the user changes before the frame handles the request.
TEST_F(EventRightsEndToEndTest, ARequestOnItsWayAtTheSwitchPlaysNothingForTheNewUser)
{
    ClickIcon(RowOf(m_denied)); // the request is posted, not yet handled
    test::SwitchUser(*m_frame, QStringLiteral("b"), QStringLiteral("pw"));
    EXPECT_FALSE(PlaysBack(m_denied));
}

// The operator clicks a row's playback icon and then the Playback tab: whether the tab change
// comes inside the frame's wait before it opens the pop-up, or before the frame takes the
// request at all, no pop-up opens once the change has closed them. Back on Liveview a click
// plays back again.
TEST_F(EventRightsEndToEndTest, ARequestOnItsWayAtATabChangeOpensNoPopup)
{
    RibbonBar& ribbon = *m_frame->GetRibbonBar();
    const struct {
        const char* name;
        bool insideTheWait;
    } cases[] = { { "the tab clicked in the frame's wait", true },
        { "the tab clicked before the frame took the request", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ribbon.SelectTab(kRibbonTabLiveview));
        ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
        const int row = RowOf(m_allowed);
        ASSERT_GE(row, 0);
        bool clicked = false;
        const bool wasHostile = HostileWaits();
        int hook = 0;
        if (c.insideTheWait) {
            SetHostileWaits(true);
            hook = AddHostileWaitHook([&] {
                if (!std::exchange(clicked, true))
                    ribbon.SelectTab(kRibbonTabPlayback);
            });
        }
        ClickIcon(row);
        if (!c.insideTheWait)
            clicked = ribbon.SelectTab(kRibbonTabPlayback);
        const bool opened = PlaysBack(m_allowed);
        if (hook)
            RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(clicked);
        EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabPlayback);
        EXPECT_FALSE(opened);
    }
    ASSERT_TRUE(ribbon.SelectTab(kRibbonTabLiveview));
    ClickIcon(RowOf(m_allowed));
    EXPECT_TRUE(PlaysBack(m_allowed));
}

} // namespace
