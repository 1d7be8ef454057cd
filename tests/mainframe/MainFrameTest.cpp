/*
 * Builds the main frame for users of different grades and compares its ribbon with golden dumps,
 * then checks the rules behind them one by one. Other tests cover docking panes, tab states, the
 * window title, command and timer registration and the ribbon's fit in a narrow window. Where
 * rights matter a test calls LogIn() before MakeFrame(), because the frame is built for the user
 * who is current at that time. Accounts, current user, login flag and playback check are
 * process-wide, so SetUp puts them into a known state before each test.
 */
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace vyra;

namespace {

QString ReadGolden(const QString& name)
{
    QFile f(vyra::test::DataDir() + QStringLiteral("/mainframe/") + name);
    // A file that cannot be opened gives the same empty string as an empty one;
    // CompareWithGolden() stops on either.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The golden files are only read here; tools/vyra-ribbon-dump writes them (see its main.cpp)
// after a deliberate change of the ribbon tables.
void CompareWithGolden(const QString& actual, const QString& name)
{
    const QString golden = ReadGolden(name);
    ASSERT_FALSE(golden.isEmpty()) << name.toStdString();
    EXPECT_EQ(actual.toStdString(), golden.toStdString()) << name.toStdString();
}

// Ids of the controls of one tab in the dump ("tab<TAB>group<TAB>id<TAB>...").
std::vector<int> DumpIds(const QString& dump, int tab, int group = -1)
{
    std::vector<int> ids;
    for (const QString& line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // A group of -1 accepts every group of the tab. value() yields an empty string for a
        // missing column, which toInt() turns into 0, so a short line needs no length check. Lines
        // keep their order, so callers that compare with a vector check the sequence of the
        // controls too.
        if (f.value(0).toInt() == tab && (group == -1 || f.value(1).toInt() == group))
            ids.push_back(f.value(2).toInt());
    }
    return ids;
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
        // With all flags set, users made here differ only in grade. An operator still lacks the
        // kRibbonTabEmap controls, for example, so that refusal comes from the grade.
        for (const auto& authority : account->Authorities())
            authority->SetAllowed(1);
        g_AccountList.push_back(std::move(account));
        // ASSERT returns from LogIn() only; the calling test is marked as failed but goes on.
        ASSERT_TRUE(g_UACManager.SetCurrentUser(name));
    }

    static std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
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
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    // Brings the control states up to date at a known moment, so the dump does not depend on
    // timing.
    ribbon->RunIdleUpdate();
    const QString dump = ribbon->Dump();
    CompareWithGolden(dump, QStringLiteral("ribbon_administrator.txt"));
    // The rules behind the golden file, spelled out.
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption, QStringLiteral("Current User: admin"));
    for (int tab : { kRibbonTabLiveview, kRibbonTabEmap, kRibbonTabPlayback, kRibbonTabVideoWall })
        EXPECT_FALSE(DumpIds(dump, tab).empty()) << tab;
    // Device buttons wait for a selection; search, settings and delete-all follow the rights.
    for (int id : { cmd::kAddNvr, cmd::kDeleteDevice, cmd::kModifyDevice })
        EXPECT_FALSE(ribbon->State(id).enabled) << id;
    for (int id : { cmd::kSearchDevice, cmd::kSettings, cmd::kDeleteAllLiveviews })
        EXPECT_TRUE(ribbon->State(id).enabled) << id;
    // No playback program in the tests: the button stays off even for an administrator.
    EXPECT_FALSE(ribbon->State(cmd::kPlayback).enabled);
    // The pane toggles show which panes are open; the time line only on the Playback tab.
    EXPECT_TRUE(ribbon->State(cmd::kDevicePanel).checked);
    EXPECT_FALSE(ribbon->State(cmd::kTimelinePanel).enabled);
    EXPECT_EQ(DumpIds(dump, kRibbonTabEmap, grp::kPopout),
        (std::vector<int> {
            cmd::kAutoPopEvent, cmd::kAutoPopDI, cmd::kAutoPopNVRDI, cmd::kAutoRelieveAlarm }));
    for (int id : { cmd::kAutoPopEvent, cmd::kAutoPopDI, cmd::kAutoPopNVRDI })
        EXPECT_TRUE(ribbon->State(id).enabled && ribbon->State(id).manualUpdate) << id;
    // 9X9 has its button after 8X8; "Direct Connection" waits for a connected server.
    EXPECT_TRUE(ribbon->FindControl(cmd::kLayout9x9));
    EXPECT_TRUE(ribbon->FindControl(cmd::kDirectConnection));
    EXPECT_FALSE(ribbon->State(cmd::kDirectConnection).enabled);
    // The monitor group is filled per server and hidden until then.
    EXPECT_FALSE(ribbon->FindGroup(grp::kMonitors)->IsVisible());
    EXPECT_EQ(DumpIds(dump, kRibbonTabRow),
        (std::vector<int> {
            cmd::kCurrentUserLabel, cmd::kSwitchUser, cmd::kAccountManage, cmd::kAbout }));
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
        EXPECT_TRUE(DumpIds(dump, tab).empty()) << tab;
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    EXPECT_FALSE(DumpIds(dump, kRibbonTabLiveview).empty());
    EXPECT_FALSE(ribbon->State(129).enabled);
    EXPECT_FALSE(ribbon->State(311).enabled);
    // Off here for two reasons, as SetUp also reports no playback program;
    // PlaybackButtonNeedsTheRightAndTheProgram tries an operator with the program present.
    EXPECT_FALSE(ribbon->State(137).enabled);
    EXPECT_TRUE(ribbon->State(151).enabled); // full screen is open to operators
}

TEST_F(MainFrameTest, PlaybackButtonNeedsTheRightAndTheProgram)
{
    // Right and program are both needed: an administrator gets the button only with the program
    // installed, and an operator does not get it even then.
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
        // Every case logs in as "u"; without clearing, accounts of the earlier cases would stay in
        // the list under the same name.
        g_AccountList.clear();
        LogIn(QStringLiteral("u"), c.grade);
        // Replaces the check from SetUp before the frame exists, so its first ribbon state already
        // reflects the case.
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
    // With the logged-out flag set the label shows no name, although LogIn() has made a guest the
    // current user.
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
        // This frame lives in its own block, so it is destroyed before the second one is made.
        // Both use the layout folder from SetUp, which is how the arrangement passes from one to
        // the other.
        auto frame = MakeFrame();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        vyra::DockingPaneManager* panes = frame->GetPaneManager();
        EXPECT_EQ(panes->PaneIds(),
            (std::vector<int> { kPaneDevice, kPaneTool, kPaneEvent, kPaneAdvEvent }));
        EXPECT_EQ(frame->dockWidgetArea(panes->FindPane(kPaneDevice)), Qt::LeftDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(panes->FindPane(kPaneEvent)), Qt::BottomDockWidgetArea);
        // value(0) is null when nothing is tabbed with the event pane, so the comparison fails and
        // nothing reads past the list.
        EXPECT_EQ(frame->tabifiedDockWidgets(panes->FindPane(kPaneEvent)).value(0),
            panes->FindPane(kPaneAdvEvent));
        EXPECT_EQ(panes->FindPane(kPaneDevice)->windowTitle(), QStringLiteral("Vyra Device"));

        // Two changes from the defaults, a closed pane and a moved one, so the second frame cannot
        // pass by merely creating its default arrangement.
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
    // Refreshes the toggles from the restored panes: 314 follows the closed tool pane, 313 the
    // open device pane.
    frame->UpdatePaneToggles();
    EXPECT_FALSE(frame->GetRibbonBar()->State(314).checked);
    EXPECT_TRUE(frame->GetRibbonBar()->State(313).checked);
}

TEST_F(MainFrameTest, PaneDialogsAreAttachedWhenThePaneIsShown)
{
    auto frame = MakeFrame();
    auto* dialog = new QLabel(QStringLiteral("devices"));
    frame->SetPaneDialog(kPaneDevice, dialog);
    // SetPaneDialog() only stores the dialog. The pane asks for its window when it is shown, and
    // the frame hands it over then.
    EXPECT_EQ(frame->GetPaneManager()->PaneWindow(kPaneDevice), nullptr);
    frame->show();
    EXPECT_EQ(frame->GetPaneManager()->PaneWindow(kPaneDevice), dialog);
    // A window request is answered with 1 even for a pane id that has no dialog; a different
    // notification gives 0.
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
        // Values other than 1 switch the pane off, so 2 and -1 act like 0. The closing 1 shows
        // that a disabled pane can be enabled again.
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
    frame->Links().LiveGrid().SetTabState(kRibbonTabPlayback, 4);
    frame->Links().LiveGrid().SetTabState(kRibbonTabVideoWall, 2);
    frame->Links().LiveGrid().SetTabState(kRibbonTabLiveview, 9);
    // Of the four tabs set here, only this one's state is not kept: the 3 is dropped and reads
    // back as 0 below. The other values differ from each other, so a mix-up between tabs would
    // show.
    frame->Links().LiveGrid().SetTabState(kRibbonTabEmap, 3);
    EXPECT_EQ(frame->Links().LiveGrid().GetTabState(kRibbonTabPlayback), 4);
    EXPECT_EQ(frame->Links().LiveGrid().GetTabState(kRibbonTabVideoWall), 2);
    EXPECT_EQ(frame->Links().LiveGrid().GetTabState(kRibbonTabLiveview), 9);
    EXPECT_EQ(frame->Links().LiveGrid().GetTabState(kRibbonTabEmap), 0);
}

TEST_F(MainFrameTest, WindowTitleNamesBrandAndProductUnlessTheBrandIsAnNvr)
{
    // A brand that contains "nvr", in upper or lower case and at either end, is left out of the
    // title and only the product remains.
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
    // Comparing addresses shows that asking for the same name gives the same mutex object, so
    // other users of that name lock against the frame.
    EXPECT_EQ(&frame->CodecMutex(), &vyra::NamedMutex("FFMPEG_CODEC_CLOSE"));
    EXPECT_EQ(frame->m_nCurrentTab, kRibbonTabLiveview);
    EXPECT_EQ(frame->Links().LiveGrid().GetTabLayout(kRibbonTabLiveview), 8);
}

TEST_F(MainFrameTest, CommandsRunTheHandlerTheirOwnerRegistered)
{
    LogIn(QStringLiteral("admin"), kGradeAdministrator);
    auto frame = MakeFrame();
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    ribbon->FindGroup(grp::kSettings)
        ->Add(vyra::RibbonControlKind::LargeButton, 4711, QStringLiteral("Test"));
    std::vector<std::pair<int, QVariant>> calls;
    auto record = [&](int id, const QVariant& arg) { calls.emplace_back(id, arg); };
    ASSERT_TRUE(frame->RegisterCommand(4711, record));
    ASSERT_TRUE(frame->RegisterCommandRange(4800, 4809, record));
    // One owner per id: a second is refused and reported.
    int reported = 0;
    // The reaction is static and refers to the local counter, so it has to be cleared before the
    // test returns.
    vyra::CommandHandlers::SetSecondOwnerReaction([&](int, int) { ++reported; });
    EXPECT_FALSE(frame->RegisterCommand(4711, record));
    // Overlaps the range above in 4805 to 4809, and is refused as a whole: 4810, free until now,
    // is still unhandled further down.
    EXPECT_FALSE(frame->RegisterCommandRange(4805, 4820, record));
    vyra::CommandHandlers::SetSecondOwnerReaction({});
    EXPECT_EQ(reported, 2);

    EXPECT_TRUE(ribbon->Execute(4711)); // a click on the control
    EXPECT_TRUE(vyra::SendCommand(frame.get(), 4803, QStringLiteral("key")));
    EXPECT_FALSE(frame->OnCommand(4810, {})); // no owner: not handled
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 4711);
    EXPECT_EQ(calls[1].first, 4803);
    EXPECT_EQ(calls[1].second.toString(), QStringLiteral("key"));

    // A combo box reports its new index as the argument.
    ribbon->FindGroup(grp::kSettings)
        ->Add(vyra::RibbonControlKind::ComboBox, 4712, QStringLiteral("Test combo"));
    ASSERT_TRUE(frame->RegisterCommand(4712, record));
    ribbon->SetItems(4712, { QStringLiteral("1"), QStringLiteral("2") });
    auto* combo = qobject_cast<QComboBox*>(ribbon->FindControl(4712));
    ASSERT_TRUE(combo);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test emits
    // it itself. Index 1 is the item "2", and the handler must get the index and not the text.
    emit combo->activated(1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], std::make_pair(4712, QVariant(1)));
}

TEST_F(MainFrameTest, OnlyTimersWithWorkRunAndShutdownStopsThemAll)
{
    auto frame = MakeFrame();
    // Asked for before anyone does the work: nothing runs.
    frame->SetTimer(0, 5);
    frame->SetTimer(1, 3000);
    // (The live view registers the work of its own timers with the frame: those run.)
    for (int id = 0; id <= 9; ++id)
        if (!frame->HasTimerWork(id)) {
            EXPECT_FALSE(frame->IsTimerSet(id)) << id;
        }

    int passes = 0;
    frame->RegisterTimerWork(0, [&] { ++passes; });
    EXPECT_TRUE(frame->IsTimerSet(0)); // the earlier request arms it now
    EXPECT_FALSE(frame->IsTimerSet(1));
    // qWaitFor() processes events, without which the timer could not fire. Two passes show that it
    // repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes >= 2; }));

    // A killed timer forgets its request: later work does not start it.
    frame->KillTimer(7);
    frame->SetTimer(7, 5);
    frame->KillTimer(7);
    // Unlike timer 0, whose request was still pending when its work came, timer 7 has no request
    // left here.
    frame->RegisterTimerWork(7, [] {});
    EXPECT_FALSE(frame->IsTimerSet(7));

    // Request and work in one call, so the timer is set at once.
    frame->SetTimerWork(5, 1000, [] {});
    EXPECT_TRUE(frame->IsTimerSet(5));
    frame->OnDestroy();
    // (The live view registers the work of its own timers with the frame: those run.)
    for (int id = 0; id <= 9; ++id)
        if (!frame->HasTimerWork(id)) {
            EXPECT_FALSE(frame->IsTimerSet(id)) << id;
        }
    frame->SetTimer(0, 5); // nothing starts again once the frame is going down
    EXPECT_FALSE(frame->IsTimerSet(0));
}

TEST_F(MainFrameTest, TheLiveviewTabFitsA1024PixelWindowWithoutCutLabels)
{
    LogIn(QStringLiteral("admin"), kGradeAdministrator);
    auto frame = MakeFrame();
    frame->resize(1024, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    vyra::RibbonBar* ribbon = frame->GetRibbonBar();
    auto* scroller = ribbon->findChild<QScrollArea*>(QStringLiteral("pages"));
    ASSERT_TRUE(scroller);
    // Groups collapse from the right until the tab fits: nothing needs scrolling.
    vyra::RibbonGroup* modes = ribbon->FindGroup(grp::kDisplayMode, kRibbonTabLiveview);
    // Collapsing happens as layout events are handled, so the test waits for it and does not check
    // right after show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return modes->IsCollapsed(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->horizontalScrollBar()->maximum() == 0; }));
    EXPECT_FALSE(ribbon->FindGroup(grp::kDevice, kRibbonTabLiveview)->IsCollapsed());
    // Every shown text gets the room it asks for.
    QWidget* page = scroller->widget();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Hidden widgets, such as those of collapsed groups, have no useful size and are skipped;
        // only buttons and labels carry the text checked here.
        if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
            continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(frame->grab().save(vyra::test::ShotsDir() + QStringLiteral("/ribbon-1024.png")));
    // A collapsed group drops its controls down, all of them usable.
    modes->CollapseButton()->click();
    ASSERT_TRUE(modes->DropDown()->isVisible());
    EXPECT_TRUE(ribbon->FindControl(cmd::kLayout4x4)->isVisible());
    EXPECT_TRUE(modes->DropDown()->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/ribbon-1024-display-mode.png")));
    modes->DropDown()->hide();
}
