#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace vyra;

namespace {

QString ReadGolden(const QString& name)
{
    QFile f(vyra::test::DataDir() + QStringLiteral("/mainframe/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Set VYRA_UPDATE_GOLDEN=1 to rewrite the golden files from the current output.
void CompareWithGolden(const QString& actual, const QString& name)
{
    if (qEnvironmentVariableIsSet("VYRA_UPDATE_GOLDEN")) {
        QFile f(vyra::test::DataDir() + QStringLiteral("/mainframe/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        return;
    }
    EXPECT_EQ(actual.toStdString(), ReadGolden(name).toStdString()) << name.toStdString();
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
        vyra::DockingPaneManager::SetLayoutFolder(vyra::test::MakeTempDir(QStringLiteral("dock")));
        // The build may put the playback program beside the tests; the dumps assume none.
        SetPlaybackProgramCheck([] { return false; });
    }
    void TearDown() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SetPlaybackProgramCheck({});
    }

    // An account of the grade with every permission flag set, made current.
    static void LogIn(const QString& name, int grade)
    {
        auto account = std::make_unique<CAccount>(name, QStringLiteral("pw"), grade);
        for (const auto& authority : account->Authorities())
            authority->SetAllowed(1);
        g_AccountList.push_back(std::move(account));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(name));
    }

    static std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->Create());
        frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        return frame;
    }
};

} // namespace

TEST_F(MainFrameTest, RibbonOfAnAdministrator)
{
    LogIn(QStringLiteral("admin"), kGradeAdministrator);
    auto frame = MakeFrame();
    frame->GetRibbonBar()->RunIdleUpdate();
    CompareWithGolden(frame->GetRibbonBar()->Dump(), QStringLiteral("ribbon_administrator.txt"));
    EXPECT_EQ(frame->GetRibbonBar()->State(62521).caption, QStringLiteral("Current User: admin"));
}

TEST_F(MainFrameTest, RibbonOfAnOperator)
{
    LogIn(QStringLiteral("operator"), kGradeOperator);
    auto frame = MakeFrame();
    frame->GetRibbonBar()->RunIdleUpdate();
    const QString dump = frame->GetRibbonBar()->Dump();
    CompareWithGolden(dump, QStringLiteral("ribbon_operator.txt"));
    // The rules behind the golden file, spelled out.
    for (int tab : { kRibbonTabEmap, kRibbonTabVideoWall, kRibbonTabPlayback })
        EXPECT_FALSE(dump.contains(QStringLiteral("\n%1\t").arg(tab))) << tab;
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    EXPECT_FALSE(ribbon->State(129).enabled);
    EXPECT_FALSE(ribbon->State(311).enabled);
    EXPECT_FALSE(ribbon->State(137).enabled);
    EXPECT_TRUE(ribbon->State(151).enabled); // full screen is open to operators
}

TEST_F(MainFrameTest, PlaybackButtonNeedsTheRightAndTheProgram)
{
    struct Case {
        int grade;
        bool installed;
        bool enabled;
    } cases[] = {
        { kGradeAdministrator, false, false },
        { kGradeAdministrator, true, true },
        { kGradeOperator, true, false },
    };
    for (const Case& c : cases) {
        g_AccountList.clear();
        LogIn(QStringLiteral("u"), c.grade);
        SetPlaybackProgramCheck([&] { return c.installed; });
        auto frame = MakeFrame();
        EXPECT_EQ(frame->GetRibbonBar()->State(137).enabled, c.enabled)
            << c.grade << " " << c.installed;
        for (QWidget* button : frame->GetRibbonBar()->FindControls(137))
            EXPECT_EQ(button->isEnabled(), c.enabled);
    }
}

TEST_F(MainFrameTest, WithoutACurrentUserEveryRightIsRefused)
{
    auto frame = MakeFrame();
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    EXPECT_FALSE(ribbon->FindTab(kRibbonTabEmap)->IsVisible());
    EXPECT_FALSE(ribbon->State(311).enabled);
    EXPECT_EQ(ribbon->State(62521).caption, QStringLiteral("Current User: "));
    g_bLoggedOut = 1;
    LogIn(QStringLiteral("guest"), kGradeGuest);
    frame->UpdateCurrentUserLabel();
    EXPECT_EQ(ribbon->State(62521).caption, QStringLiteral("Current User: "));
    g_bLoggedOut = 0;
}

TEST_F(MainFrameTest, DefaultPanesAndTheirArrangementSurviveARestart)
{
    LogIn(QStringLiteral("admin"), kGradeAdministrator);
    {
        auto frame = MakeFrame();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        vyra::DockingPaneManager* panes = frame->GetPaneManager();
        EXPECT_EQ(panes->PaneIds(),
            (std::vector<int> { kPaneDevice, kPaneTool, kPaneEvent, kPaneAdvEvent }));
        EXPECT_EQ(frame->dockWidgetArea(panes->FindPane(kPaneDevice)), Qt::LeftDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(panes->FindPane(kPaneEvent)), Qt::BottomDockWidgetArea);
        EXPECT_EQ(frame->tabifiedDockWidgets(panes->FindPane(kPaneEvent)).value(0),
            panes->FindPane(kPaneAdvEvent));
        EXPECT_EQ(panes->FindPane(kPaneDevice)->windowTitle(), QStringLiteral("Vyra Device"));

        panes->ClosePane(kPaneTool);
        frame->addDockWidget(Qt::RightDockWidgetArea, panes->FindPane(kPaneDevice));
        frame->OnDestroy();
    }
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    vyra::DockingPaneManager* panes = frame->GetPaneManager();
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTool));
    EXPECT_EQ(frame->dockWidgetArea(panes->FindPane(kPaneDevice)), Qt::RightDockWidgetArea);
    frame->UpdatePaneToggles();
    EXPECT_FALSE(frame->GetRibbonBar()->State(314).checked);
    EXPECT_TRUE(frame->GetRibbonBar()->State(313).checked);
}

TEST_F(MainFrameTest, PaneDialogsAreAttachedWhenThePaneIsShown)
{
    auto frame = MakeFrame();
    auto* dialog = new QLabel(QStringLiteral("devices"));
    frame->SetPaneDialog(kPaneDevice, dialog);
    EXPECT_EQ(frame->GetPaneManager()->PaneWindow(kPaneDevice), nullptr);
    frame->show();
    EXPECT_EQ(frame->GetPaneManager()->PaneWindow(kPaneDevice), dialog);
    EXPECT_EQ(frame->OnDockingPaneNotify(vyra::DockingPaneManager::PaneNeedsWindow, 4711), 1);
    EXPECT_EQ(frame->OnDockingPaneNotify(2, kPaneDevice), 0);
}

TEST_F(MainFrameTest, DevicePaneIsEnabledOnlyByExactlyOne)
{
    auto frame = MakeFrame();
    auto* dialog = new QLabel(QStringLiteral("devices"));
    frame->SetPaneDialog(kPaneDevice, dialog);
    frame->show();
    struct Case {
        int on;
        bool enabled;
    } cases[] = { { 1, true }, { 0, false }, { 2, false }, { -1, false }, { 1, true } };
    for (const Case& c : cases) {
        frame->EnableDevicePane(c.on);
        EXPECT_EQ(dialog->isEnabled(), c.enabled) << c.on;
        EXPECT_EQ(frame->GetPaneManager()->PaneEnabledState(kPaneDevice), c.enabled ? 3 : 0)
            << c.on;
    }
    // The other pane switches take any true value.
    frame->EnableEventPanel(2);
    EXPECT_EQ(frame->GetPaneManager()->PaneEnabledState(kPaneEvent), 3);
    frame->EnableEventToolsPane(0);
    EXPECT_EQ(frame->GetPaneManager()->PaneEnabledState(kPaneAdvEvent), 0);
    frame->EnableEmapTreePane(0); // no map pane yet: nothing happens
    EXPECT_FALSE(frame->GetPaneManager()->HasPane(kPaneMap));
}

TEST_F(MainFrameTest, TabStatesAreKeptForThreeTabsOnly)
{
    auto frame = MakeFrame();
    frame->SetTabState(kRibbonTabPlayback, 4);
    frame->SetTabState(kRibbonTabVideoWall, 2);
    frame->SetTabState(kRibbonTabLiveview, 9);
    frame->SetTabState(kRibbonTabEmap, 3);
    EXPECT_EQ(frame->GetTabState(kRibbonTabPlayback), 4);
    EXPECT_EQ(frame->GetTabState(kRibbonTabVideoWall), 2);
    EXPECT_EQ(frame->GetTabState(kRibbonTabLiveview), 9);
    EXPECT_EQ(frame->GetTabState(kRibbonTabEmap), 0);
}

TEST_F(MainFrameTest, WindowTitleNamesBrandAndProductUnlessTheBrandIsAnNvr)
{
    struct Case {
        const char* brand;
        const char* title;
    } cases[] = {
        { "Kestrava", "Kestrava KEST-Client" },
        { "SuperNvr", "KEST-Client" },
        { "nvr-house", "KEST-Client" },
    };
    for (const Case& c : cases) {
        g_szBrand = QString::fromUtf8(c.brand);
        g_szProduct = QStringLiteral("KEST-Client");
        auto frame = MakeFrame();
        EXPECT_EQ(frame->windowTitle(), QString::fromUtf8(c.title)) << c.brand;
    }
}

TEST_F(MainFrameTest, CodecMutexAndFirstTab)
{
    auto frame = MakeFrame();
    EXPECT_EQ(&frame->CodecMutex(), &vyra::NamedMutex("FFMPEG_CODEC_CLOSE"));
    EXPECT_EQ(frame->m_nCurrentTab, kRibbonTabLiveview);
    EXPECT_EQ(frame->GetTabLayout(kRibbonTabLiveview), 8);
}
