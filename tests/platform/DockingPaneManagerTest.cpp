/*
 * Drives DockingPaneManager inside a real QMainWindow and checks pane windows, tabs, closing,
 * enabling and stored arrangements. Frame builds the default panes and answers the manager's
 * request for a pane's content by attaching a label, while recording the notifications it
 * receives. Most content is requested only once the window is shown, so tests that look at it show
 * the frame first. The fixture gives every test its own layout folder, which keeps saved
 * arrangements from leaking between tests.
 */
#include "platform/ui/DockingPaneManager.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

using namespace vyra;

namespace {

// A frame with the default arrangement of the main window: device and tool panes on the
// left, the two event panes tabbed at the bottom.
struct Frame {
    QMainWindow window;
    DockingPaneManager* panes;
    std::vector<std::pair<int, int>> notes; // (code, pane)
    std::map<int, QLabel*> created;

    Frame()
    {
        window.setCentralWidget(new QWidget);
        window.resize(1000, 700);
        panes = new DockingPaneManager(&window);
        // Installed before the first pane is created so that no notification is missed. The
        // content is attached from within the callback itself, while the manager is still asking
        // for it.
        panes->SetNotifyHandler([this](int code, int id) {
            notes.emplace_back(code, id);
            if (code == DockingPaneManager::PaneNeedsWindow) {
                auto* label = new QLabel(QString::number(id));
                created[id] = label;
                panes->AttachWindow(id, label);
            }
            return 1;
        });
        panes->CreatePane(
            127, QStringLiteral("Vyra Device"), { 200, 120 }, DockingPaneManager::Direction::Left);
        // The last argument names a neighbour: this pane goes below pane 127 and therefore ends up
        // in the left area, not at the bottom of the frame.
        panes->CreatePane(
            159, QStringLiteral("Tool"), { 200, 120 }, DockingPaneManager::Direction::Bottom, 127);
        panes->CreatePane(402, QStringLiteral("Event Panel"), { 150, 120 },
            DockingPaneManager::Direction::Bottom);
        panes->CreatePane(429, QStringLiteral("Event Panel Tools"), { 150, 120 },
            DockingPaneManager::Direction::Bottom);
        // Moves 429 into the tab container of 402. Showing 402 afterwards puts that tab in front.
        panes->AttachPane(429, 402);
        panes->ShowPane(402);
    }
    int Count(int code, int id) const
    {
        // Counts exact (code, pane) pairs, so a test can tell one notification from a repeated
        // one.
        return int(std::count(notes.begin(), notes.end(), std::make_pair(code, id)));
    }
};

class DockingPaneManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DockingPaneManager::SetLayoutFolder(test::MakeTempDir(QStringLiteral("layouts")));
    }
};

} // namespace

TEST_F(DockingPaneManagerTest, PaneWindowsAreMadeOnFirstShowAndOnlyOnce)
{
    Frame f;
    // Creating the pane does not create its content; that waits for the first show.
    EXPECT_EQ(f.panes->PaneWindow(127), nullptr);
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    EXPECT_EQ(f.Count(DockingPaneManager::PaneNeedsWindow, 127), 1);
    EXPECT_EQ(f.panes->PaneWindow(127), f.created[127]);
    // Closing only hides the pane. Its content survives, so showing it again must neither ask for
    // a window nor swap the label.
    f.panes->ClosePane(127);
    f.panes->ShowPane(127);
    EXPECT_EQ(f.Count(DockingPaneManager::PaneNeedsWindow, 127), 1);
    EXPECT_EQ(f.panes->PaneWindow(127), f.created[127]);
    // A pane created after the frame is shown gets its window at once.
    f.panes->CreatePane(
        61449, QStringLiteral("Map"), { 200, 120 }, DockingPaneManager::Direction::Left);
    EXPECT_EQ(f.Count(DockingPaneManager::PaneNeedsWindow, 61449), 1);
    // Creating a pane under an id that exists returns the existing one, whatever size and
    // direction are passed.
    EXPECT_EQ(f.panes->CreatePane(
                  61449, QStringLiteral("Map"), { 1, 1 }, DockingPaneManager::Direction::Right),
        f.panes->FindPane(61449));
}

TEST_F(DockingPaneManagerTest, AttachedPanesShareOneTabContainer)
{
    Frame f;
    f.window.show();
    // Qt lists only the other docks that share the tabs, not the one asked about, so two tabbed
    // panes give a size of 1.
    const auto tabbed = f.window.tabifiedDockWidgets(f.panes->FindPane(402));
    ASSERT_EQ(tabbed.size(), 1);
    EXPECT_EQ(tabbed.front(), f.panes->FindPane(429));
    EXPECT_EQ(f.window.dockWidgetArea(f.panes->FindPane(402)), Qt::BottomDockWidgetArea);
    EXPECT_EQ(f.window.dockWidgetArea(f.panes->FindPane(159)), Qt::LeftDockWidgetArea);

    // One tab of the container is in front; the other stays open behind it.
    QApplication::processEvents();
    EXPECT_TRUE(f.panes->IsPaneInFront(402));
    EXPECT_FALSE(f.panes->IsPaneInFront(429));
    EXPECT_FALSE(f.panes->IsPaneClosed(429));
    f.panes->ShowPane(429);
    // Which tab is in front settles only when Qt has handled its pending events, so they are
    // processed before asking.
    QApplication::processEvents();
    EXPECT_TRUE(f.panes->IsPaneInFront(429));
    EXPECT_FALSE(f.panes->IsPaneInFront(402));
    EXPECT_TRUE(f.panes->IsPaneInFront(127)); // alone in its place
    f.panes->ClosePane(127);
    EXPECT_FALSE(f.panes->IsPaneInFront(127));
}

TEST_F(DockingPaneManagerTest, ClosingNotifiesAndShowingBringsThePaneBack)
{
    Frame f;
    f.window.show();
    f.panes->ClosePane(159);
    EXPECT_TRUE(f.panes->IsPaneClosed(159));
    EXPECT_EQ(f.Count(DockingPaneManager::PaneClosing, 159), 1);
    f.panes->ClosePane(159); // already closed: no second notice
    EXPECT_EQ(f.Count(DockingPaneManager::PaneClosing, 159), 1);
    f.panes->ShowPane(159);
    EXPECT_FALSE(f.panes->IsPaneClosed(159));
    // An id that was never created counts as closed.
    EXPECT_TRUE(f.panes->IsPaneClosed(4711));
}

TEST_F(DockingPaneManagerTest, EnabledStateSplitsIntoClientAndActions)
{
    Frame f;
    f.window.show();
    // The state is a pair of bits: 1 enables the content and 2 allows closing. So 3 gives both, 0
    // neither, 1 a usable pane that cannot be closed, and 2 a disabled one that can. The order 3,
    // 0, 1, 2 makes the loop both clear and set each bit.
    struct Case {
        int state;
        bool client;
        bool closable;
    } cases[] = { { 3, true, true }, { 0, false, false }, { 1, true, false }, { 2, false, true } };
    for (const Case& c : cases) {
        f.panes->SetPaneEnabled(127, c.state);
        EXPECT_EQ(f.panes->PaneEnabledState(127), c.state);
        EXPECT_EQ(f.panes->PaneWindow(127)->isEnabled(), c.client) << c.state;
        EXPECT_EQ(
            bool(f.panes->FindPane(127)->features() & QDockWidget::DockWidgetClosable), c.closable)
            << c.state;
    }
}

TEST_F(DockingPaneManagerTest, ArrangementRoundTripsUnderItsName)
{
    const QString name = QStringLiteral("VyraLayout_201410");
    {
        Frame f;
        f.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
        EXPECT_FALSE(f.panes->HasLayout(name));
        // Three changes make the saved arrangement differ from the default: 159 is closed, 127
        // moves to the right, and the map pane moves to the top although it was created on the
        // left.
        f.panes->ClosePane(159);
        f.window.addDockWidget(Qt::RightDockWidgetArea, f.panes->FindPane(127));
        f.panes->CreatePane(
            61449, QStringLiteral("Map"), { 200, 120 }, DockingPaneManager::Direction::Left);
        // A place counts as stored only through a layout; merely creating the pane does not give
        // it one.
        EXPECT_FALSE(f.panes->HasStoredPlace(61449));
        f.window.addDockWidget(Qt::TopDockWidgetArea, f.panes->FindPane(61449));
        ASSERT_TRUE(f.panes->SaveLayout(name));
    }
    Frame g;
    // Loaded before the window is shown, so pane 159 is already closed by then and its content is
    // never requested, as the zero count below confirms.
    EXPECT_TRUE(g.panes->LoadLayout(name));
    g.window.show();
    EXPECT_TRUE(g.panes->IsPaneClosed(159));
    EXPECT_FALSE(g.panes->IsPaneClosed(127));
    EXPECT_EQ(g.window.dockWidgetArea(g.panes->FindPane(127)), Qt::RightDockWidgetArea);
    EXPECT_EQ(g.Count(DockingPaneManager::PaneNeedsWindow, 159), 0);
    // The map pane is created later than the restore and still takes its stored place.
    g.panes->CreatePane(
        61449, QStringLiteral("Map"), { 200, 120 }, DockingPaneManager::Direction::Left);
    // The stored top area wins over the Left direction passed at creation.
    EXPECT_EQ(g.window.dockWidgetArea(g.panes->FindPane(61449)), Qt::TopDockWidgetArea);
    EXPECT_TRUE(g.panes->HasStoredPlace(61449));
}

TEST_F(DockingPaneManagerTest, LayoutNamesNeverLeaveTheStore)
{
    Frame f;
    // Rejected are an empty name, a climb to the parent folder, a slash, a space and a name of 65
    // letters. Loading must refuse them just as saving does.
    for (const QString& bad : { QString(), QStringLiteral("../escape"), QStringLiteral("a/b"),
             QStringLiteral("x y"), QString(65, QLatin1Char('a')) }) {
        EXPECT_FALSE(f.panes->SaveLayout(bad)) << bad.toStdString();
        EXPECT_FALSE(f.panes->LoadLayout(bad)) << bad.toStdString();
    }
    // This name is well formed but was never saved, so loading fails for lack of a layout rather
    // than because of its spelling.
    EXPECT_FALSE(f.panes->LoadLayout(QStringLiteral("Missing")));
    EXPECT_FALSE(f.panes->RestoreState(QByteArray("not a state")));
}
