// The real main window on the screen: full screen and back, a window that fits a small screen,
// and the placement and panes a restart brings back.
#include "mainframe/MainFrame.h"

#include "mainframe/CommandIds.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <set>

using namespace vyra;

namespace {

const int kAllPanes[] = { kPaneDevice, kPaneTool, kPaneEvent, kPaneAdvEvent };

class MainWindowPlacementTest : public test::ClientFrameFixture {
protected:
    MainWindowPlacementTest()
        : ClientFrameFixture(QStringLiteral("placement"))
    {
    }

    std::set<int> OpenPanes() const
    {
        std::set<int> open;
        DockingPaneManager* panes = m_frame->GetPaneManager();
        for (int id : panes->PaneIds())
            if (!panes->IsPaneClosed(id))
                open.insert(id);
        return open;
    }
    void Activate()
    {
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
};

} // namespace

TEST_F(MainWindowPlacementTest, EscOutOfFullScreenBringsBackExactlyThePanesOpenBefore)
{
    StartDemo(QSize(1600, 1000));
    Activate();
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    for (int id : kAllPanes)
        ASSERT_FALSE(panes->IsPaneClosed(id)) << id;
    const QRect window = m_frame->geometry();

    struct Case {
        const char* what;
        int toggleFirst; // a pane command run before full screen (0: none)
    };
    const Case cases[] = {
        { "device, tool and both event panes", 0 },
        { "the event panel closed by its command", cmd::kEventPanel },
        { "the tool pane closed by its command", cmd::kToolPanel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.toggleFirst) {
            ASSERT_TRUE(ribbon->Execute(c.toggleFirst));
        }
        const std::set<int> before = OpenPanes();
        const bool eventInFront = panes->FindPane(kPaneEvent)->isVisible();

        ASSERT_TRUE(ribbon->Execute(cmd::kFullScreen));
        EXPECT_TRUE(m_frame->IsFullScreen());
        EXPECT_TRUE(OpenPanes().empty()) << "no pane stays over the picture";
        EXPECT_FALSE(ribbon->isVisible());

        Activate();
        QTest::keyClick(m_frame.get(), Qt::Key_Escape);
        EXPECT_FALSE(m_frame->IsFullScreen());
        EXPECT_EQ(OpenPanes(), before);
        EXPECT_TRUE(ribbon->isVisible());
        EXPECT_EQ(m_frame->geometry(), window);
        if (before.count(kPaneEvent)) {
            EXPECT_EQ(panes->FindPane(kPaneEvent)->isVisible(), eventInFront)
                << "the tab in front stays in front";
        }
        if (c.toggleFirst) { // open again for the next case
            ASSERT_TRUE(ribbon->Execute(c.toggleFirst));
        }
    }
}

TEST_F(MainWindowPlacementTest, WindowFitsTheScreenItOpensOn)
{
    // The first rectangle is 1300 x 700 at (30, 30); the frame around it must fit too.
    struct Case {
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        { QRect(0, 0, 1600, 1000), QRect(30, 32, 1300, 700) }, // room for the title bar
        { QRect(0, 0, 1024, 768), QRect(8, 32, 1008, 700) },
        { QRect(0, 0, 800, 600), QRect(8, 32, 784, 560) },
        { QRect(1600, 24, 1024, 744), QRect(1608, 56, 1008, 700) }, // second screen, top panel
        { QRect(), QRect(30, 30, 1300, 700) }, // no screen known: as wanted
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::FitToScreen(QRect(30, 30, 1300, 700), c.available), c.expected)
            << c.available.width() << "x" << c.available.height();

    // The real window on the test screen, smaller than 1300 x 700: every command of the ribbon's
    // tab row (user, Switch User, About) lies inside the window.
    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    const QRect available = m_frame->screen()->availableGeometry();
    ASSERT_LT(available.width(), 1300);
    EXPECT_TRUE(available.contains(m_frame->geometry())) << "window runs off the screen";
    for (int id : { cmd::kCurrentUserLabel, cmd::kSwitchUser, cmd::kAbout }) {
        QWidget* control = m_frame->GetRibbonBar()->FindControl(id);
        ASSERT_TRUE(control) << id;
        EXPECT_TRUE(control->isVisible()) << id;
        const QRect inFrame(control->mapTo(m_frame.get(), QPoint()), control->size());
        EXPECT_TRUE(m_frame->rect().contains(inFrame)) << id << " is cut off";
    }
}

TEST_F(MainWindowPlacementTest, RestartBringsBackTheMaximizedWindowAndItsPanes)
{
    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kToolPanel)); // closed by the operator: stays closed
    // A first start shows the event panel; its tools pane is opened by the operator.
    DockingPaneManager* panes = m_frame->GetPaneManager();
    ASSERT_TRUE(panes->IsPaneClosed(kPaneAdvEvent));
    ASSERT_TRUE(ribbon->Execute(cmd::kEventPanelTools));
    ASSERT_FALSE(panes->IsPaneClosed(kPaneAdvEvent));
    m_frame->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(m_frame->isMaximized());
    // Closing in full screen stores the window, not full screen.
    m_frame->OnFullScreen();
    const std::set<int> expected = { kPaneDevice, kPaneEvent, kPaneAdvEvent };
    Stop();

    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    EXPECT_TRUE(m_frame->isMaximized());
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_EQ(OpenPanes(), expected) << "the event panes come back although the shutdown "
                                        "closes them before it stores the arrangement";

    // Back to a normal window: the next start opens it normal again.
    m_frame->showNormal();
    QApplication::processEvents();
    Stop();
    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    EXPECT_FALSE(m_frame->isMaximized());
}

// A pane the operator floated comes back floating at the next start, as a tool window of the
// main window (kept above it) raised after the window the program shows maximized, never
// behind it.
TEST_F(MainWindowPlacementTest, RestoredFloatingPaneLiesAboveTheMaximizedWindow)
{
    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    QDockWidget* tool = m_frame->GetPaneManager()->FindPane(kPaneTool);
    ASSERT_TRUE(tool && tool->isVisible());
    tool->setFloating(true);
    m_frame->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(tool->isFloating());
    Stop();

    StartFrameAndDocument();
    // The z-order as the program's start leaves it: each raise of a window, in order.
    QStringList raised;
    struct Watch : QObject {
        QStringList* log = nullptr;
        QObject* frame = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::ZOrderChange)
                log->append(o == frame ? QStringLiteral("frame") : QStringLiteral("tool"));
            return false;
        }
    } watch;
    watch.log = &raised;
    watch.frame = m_frame.get();
    tool = m_frame->GetPaneManager()->FindPane(kPaneTool);
    ASSERT_TRUE(tool);
    m_frame->installEventFilter(&watch);
    tool->installEventFilter(&watch);
    m_frame->show();
    m_frame->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    QApplication::processEvents();
    ASSERT_TRUE(m_frame->isMaximized());
    ASSERT_TRUE(tool->isFloating() && tool->isVisible());
    EXPECT_TRUE(tool->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(tool->parentWidget(), m_frame.get());
    ASSERT_TRUE(tool->windowHandle());
    EXPECT_EQ(tool->windowHandle()->transientParent(), m_frame->windowHandle())
        << "owned by the main window";
    ASSERT_FALSE(raised.isEmpty());
    EXPECT_EQ(raised.back(), QStringLiteral("tool")) << raised.join(' ').toStdString();
    m_frame->removeEventFilter(&watch);
    tool->removeEventFilter(&watch);
}

// Starts and exits with nothing changed in between store the same arrangement every time: the
// event panes that the shutdown closes before storing and the start opens again move no other
// pane (they used to take the tool pane's height a quarter at a time). The first start has no
// stored arrangement: from the first one stored on, every exit stores it again byte for byte,
// whether or not a pane's window was ever asked for during the run.
TEST_F(MainWindowPlacementTest, StartsAndExitsStoreTheSameArrangementEveryTime)
{
    DemoSeedResult seeded;
    QString error;
    ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
    const QString stored = m_root + QStringLiteral("/layouts/")
        + QString::fromLatin1(kDockingLayoutName) + QStringLiteral(".layout");
    QByteArray restored;
    QStringList heights;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        StartFrameAndDocument();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        QApplication::processEvents();
        DockingPaneManager* panes = m_frame->GetPaneManager();
        heights << QStringLiteral("%1/%2")
                       .arg(panes->FindPane(kPaneDevice)->height())
                       .arg(panes->FindPane(kPaneTool)->height());
        EXPECT_EQ(heights.back(), heights.front()) << "start " << cycle;
        Stop();
        const QByteArray bytes = test::ReadFileBytes(stored);
        ASSERT_FALSE(bytes.isEmpty());
        if (cycle == 1)
            restored = bytes;
        else
            EXPECT_EQ(bytes, restored) << "exit " << cycle;
    }
    // Device and tool pane heights, start after start.
    RecordProperty("PaneHeights", heights.join(QLatin1Char(' ')).toStdString());
    std::printf("device/tool pane heights: %s\n", qPrintable(heights.join(QLatin1Char(' '))));
}
