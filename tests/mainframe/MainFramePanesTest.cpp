// The panes of the real main window as a new operator meets them: how tall each pane of the left
// column opens without a stored arrangement, which tab of the event panes is in front after full
// screen and back, and the full-screen key after the way back.
#include "mainframe/MainFrame.h"

#include "mainframe/CommandIds.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

#include <string>

using namespace vyra;

namespace {

class MainFramePanesTest : public test::ClientFrameFixture {
protected:
    MainFramePanesTest()
        : ClientFrameFixture(QStringLiteral("panes"))
    {
    }

    // Whole rows of its list a pane shows without scrolling.
    int RowsShown(int pane) const
    {
        QWidget* window = m_frame->GetPaneManager()->PaneWindow(pane);
        auto* view = window ? window->findChild<QAbstractItemView*>() : nullptr;
        if (!view || !view->model() || view->model()->rowCount() == 0)
            return -1;
        const int row = view->visualRect(view->model()->index(0, 0)).height();
        return row > 0 ? view->viewport()->height() / row : -1;
    }

    // The caption of the tab in front of the event panes' tab group.
    std::string EventTabInFront() const
    {
        const QString event = m_frame->GetPaneManager()->FindPane(kPaneEvent)->windowTitle();
        for (QTabBar* bar : m_frame->findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == event)
                    return bar->tabText(bar->currentIndex()).toStdString();
        }
        return {};
    }
};

} // namespace

TEST_F(MainFramePanesTest, LeftColumnPanesOpenTallEnoughToUse)
{
    // The window sizes a first start gets: 1300 x 700 on a 1600 x 1000 screen, 1008 x 700 on a
    // 1024 x 768 one, and the whole of a 1600 x 1000 screen once maximized.
    // The event panes below span the whole width and take their 120 pixels from the column too.
    struct Case {
        QSize window;
        int deviceRows; // device tree on the Liveview tab
        int deviceRowsWithMap; // device tree on the E-map tab, with the map pane below
        int mapRows;
    };
    const Case cases[] = {
        { QSize(1300, 700), 8, 4, 3 },
        { QSize(1008, 700), 8, 4, 3 },
        { QSize(1600, 968), 14, 9, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        QDir(DockingPaneManager::LayoutFolder()).removeRecursively(); // no stored arrangement
        StartDemo(c.window);
        DockingPaneManager* panes = m_frame->GetPaneManager();
        ASSERT_FALSE(panes->IsPaneClosed(kPaneDevice));
        ASSERT_FALSE(panes->IsPaneClosed(kPaneTool));
        EXPECT_GE(RowsShown(kPaneDevice), c.deviceRows);
        EXPECT_GE(panes->FindPane(kPaneDevice)->width(), 260) << "left column too narrow";
        const int tool = panes->FindPane(kPaneTool)->height();
        EXPECT_GE(panes->FindPane(kPaneDevice)->height(), tool * 3 / 2) << "device tree first";

        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
        QApplication::processEvents();
        ASSERT_FALSE(panes->IsPaneClosed(kPaneMap));
        QDockWidget* map = panes->FindPane(kPaneMap);
        EXPECT_EQ(m_frame->dockWidgetArea(map), Qt::LeftDockWidgetArea);
        EXPECT_GE(map->width(), 260) << "the map pane narrows the left column";
        EXPECT_GE(RowsShown(kPaneMap), c.mapRows);
        EXPECT_GE(RowsShown(kPaneDevice), c.deviceRowsWithMap);
        Stop();
    }
}

// The event panes share the bottom dock as tabs; whichever is in front shows 120 pixels of its
// window (the Event Filter of the tools pane needs them), not what is left under the left
// column: in the demo world both open at the start, on fresh settings the operator opens the
// tools pane beside the event panel.
TEST_F(MainFramePanesTest, EventPanesOpenTallEnoughToUse)
{
    struct Case {
        QSize window;
        bool demo;
    };
    const Case cases[] = { { QSize(1300, 700), true }, { QSize(1008, 700), true },
        { QSize(1600, 968), true }, { QSize(1300, 700), false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << (c.demo ? " demo" : " fresh"));
        QDir(DockingPaneManager::LayoutFolder()).removeRecursively(); // no stored arrangement
        if (c.demo) {
            StartDemo(c.window);
        } else {
            StartFrameAndDocument();
            m_frame->resize(c.window);
            m_frame->show();
            QApplication::processEvents();
        }
        DockingPaneManager* panes = m_frame->GetPaneManager();
        ASSERT_FALSE(panes->IsPaneClosed(kPaneEvent));
        if (panes->IsPaneClosed(kPaneAdvEvent)) {
            ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kEventPanelTools));
            QApplication::processEvents();
        }
        ASSERT_FALSE(panes->IsPaneClosed(kPaneAdvEvent));
        for (int pane : { kPaneAdvEvent, kPaneEvent }) {
            panes->ShowPane(pane); // to the front of the tab group
            QApplication::processEvents();
            QWidget* content = panes->PaneWindow(pane);
            ASSERT_TRUE(content) << pane;
            EXPECT_TRUE(content->isVisible()) << pane;
            EXPECT_GE(content->height(), 120) << pane;
        }
        if (c.demo) { // the left column keeps its rows
            EXPECT_GE(RowsShown(kPaneDevice), 8);
        }
        Stop();
    }
}

TEST_F(MainFramePanesTest, EscOutOfFullScreenBringsBackTheTabThatWasInFront)
{
    StartDemo(QSize(1300, 700));
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    if (panes->IsPaneClosed(kPaneAdvEvent)) { // both event panes open, one tab group
        ASSERT_TRUE(ribbon->Execute(cmd::kEventPanelTools));
    }
    ASSERT_FALSE(panes->IsPaneClosed(kPaneEvent));
    ASSERT_FALSE(panes->IsPaneClosed(kPaneAdvEvent));
    for (int front : { kPaneEvent, kPaneAdvEvent, kPaneEvent }) {
        const std::string caption = panes->FindPane(front)->windowTitle().toStdString();
        SCOPED_TRACE(caption);
        panes->ShowPane(front);
        QApplication::processEvents();
        ASSERT_EQ(EventTabInFront(), caption);
        EXPECT_TRUE(panes->IsPaneInFront(front));
        EXPECT_FALSE(panes->IsPaneInFront(front == kPaneEvent ? kPaneAdvEvent : kPaneEvent));
        const int deviceHeight = panes->FindPane(kPaneDevice)->height();

        ASSERT_TRUE(ribbon->Execute(cmd::kFullScreen));
        QApplication::processEvents();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        QTest::keyClick(m_frame.get(), Qt::Key_Escape);
        QApplication::processEvents();

        ASSERT_FALSE(m_frame->IsFullScreen());
        EXPECT_FALSE(panes->IsPaneClosed(kPaneEvent));
        EXPECT_FALSE(panes->IsPaneClosed(kPaneAdvEvent));
        EXPECT_EQ(EventTabInFront(), caption);
        EXPECT_EQ(panes->FindPane(kPaneDevice)->height(), deviceHeight);
    }
}

TEST_F(MainFramePanesTest, CtrlF5WorksAgainAfterFullScreenAndBack)
{
    // Full screen and back re-create the frame's window; under a window manager QApplication's
    // record of the active window then stays empty while the frame's window has the focus.
    StartDemo(QSize(1300, 700));
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    WindowTimers* timers = m_frame.get();
    timers->OnTimer(2); // the hot-key watch sees the frame in front and registers the keys
    timers->OnTimer(3);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QGuiApplication::focusWindow(), m_frame->windowHandle());
    timers->OnTimer(2);
    timers->OnTimer(4);

    QTest::keyClick(m_frame.get(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(m_frame->IsFullScreen());
    QTest::keyClick(m_frame.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_frame->IsFullScreen());
}

TEST_F(MainFramePanesTest, EachModeShowsItsPanesAndLiveviewBringsBackTheRemembered)
{
    StartDemo(QSize(1300, 700));
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    if (panes->IsPaneClosed(kPaneAdvEvent)) {
        ASSERT_TRUE(ribbon->Execute(cmd::kEventPanelTools));
    }
    ASSERT_FALSE(panes->IsPaneClosed(kPaneTool));
    ASSERT_FALSE(panes->IsPaneClosed(kPaneEvent));

    struct Step {
        int tab;
        bool tool, event, eventTools, map, device;
    };
    const Step steps[] = {
        { kRibbonTabEmap, false, true, true, true, true },
        { kRibbonTabVideoWall, false, false, false, false, true },
        { kRibbonTabLiveview, true, true, true, false, true },
        { kRibbonTabVideoWall, false, false, false, false, true },
        { kRibbonTabEmap, false, true, true, true, true },
        { kRibbonTabLiveview, true, true, true, false, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tab);
        ASSERT_TRUE(ribbon->SelectTab(s.tab));
        QApplication::processEvents();
        EXPECT_EQ(!panes->IsPaneClosed(kPaneTool), s.tool);
        EXPECT_EQ(!panes->IsPaneClosed(kPaneEvent), s.event);
        EXPECT_EQ(!panes->IsPaneClosed(kPaneAdvEvent), s.eventTools);
        EXPECT_EQ(panes->HasPane(kPaneMap) && !panes->IsPaneClosed(kPaneMap), s.map);
        EXPECT_EQ(!panes->IsPaneClosed(kPaneDevice), s.device);
        m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tab-panes-%1.png").arg(s.tab));
        // The settings written on the Video Wall tab keep the event panes' remembered flags.
        m_frame->SaveSettings();
    }

    // A pane the operator closed on Liveview stays closed when Liveview comes back.
    ASSERT_TRUE(ribbon->Execute(cmd::kToolPanel));
    ASSERT_TRUE(panes->IsPaneClosed(kPaneTool));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    QApplication::processEvents();
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTool));
    EXPECT_FALSE(panes->IsPaneClosed(kPaneEvent));
}

// A visit to the Playback tab closes the tool pane there only: back on Liveview the panes that
// were open are open again at the sizes they had, the ribbon's "Tool Panel" ticked, and the
// Event Panel keeps its rows.
TEST_F(MainFramePanesTest, PlaybackVisitBringsBackTheToolPaneAtItsSize)
{
    StartDemo(QSize(1300, 700));
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_FALSE(panes->IsPaneClosed(kPaneTool));
    ASSERT_FALSE(panes->IsPaneClosed(kPaneEvent));
    // Sizes read at once: no animation moves the panes after the layout.
    m_frame->setDockOptions(m_frame->dockOptions() & ~QMainWindow::AnimatedDocks);
    QApplication::processEvents();
    const QSize tool = panes->FindPane(kPaneTool)->size();
    const QSize event = panes->FindPane(kPaneEvent)->size();
    const QSize device = panes->FindPane(kPaneDevice)->size();

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabPlayback));
        QApplication::processEvents();
        EXPECT_TRUE(panes->IsPaneClosed(kPaneTool));
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        QApplication::processEvents();
        EXPECT_FALSE(panes->IsPaneClosed(kPaneTool));
        m_frame->UpdatePaneToggles();
        EXPECT_TRUE(ribbon->State(cmd::kToolPanel).checked);
        for (auto [pane, size] : { std::pair { kPaneTool, tool }, std::pair { kPaneEvent, event },
                 std::pair { kPaneDevice, device } }) {
            SCOPED_TRACE(pane);
            const QSize now = panes->FindPane(pane)->size();
            EXPECT_NEAR(now.width(), size.width(), 4);
            EXPECT_NEAR(now.height(), size.height(), 4);
        }
    }
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/tool-pane-after-playback.png"));
}

// The operator enlarges the "Video Wall Device" pane on the Video Wall tab: a visit to Liveview
// (whose arrangement comes back without that pane) leaves it at that size when the Video Wall
// tab shows it again.
TEST_F(MainFramePanesTest, LiveviewVisitKeepsTheWallPaneAtItsSize)
{
    StartDemo(QSize(1300, 700));
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    m_frame->setDockOptions(m_frame->dockOptions() & ~QMainWindow::AnimatedDocks);
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabVideoWall));
    QApplication::processEvents();
    ASSERT_FALSE(panes->IsPaneClosed(kPaneVideoWall));
    QDockWidget* wall = panes->FindPane(kPaneVideoWall);
    const QSize before = wall->size();
    m_frame->resizeDocks({ wall }, { before.height() + 120 }, Qt::Vertical);
    m_frame->resizeDocks({ wall }, { before.width() + 60 }, Qt::Horizontal);
    QApplication::processEvents();
    const QSize enlarged = wall->size();
    ASSERT_GT(enlarged.height(), before.height()) << "the enlargement did not take";

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        QApplication::processEvents();
        EXPECT_TRUE(panes->IsPaneClosed(kPaneVideoWall));
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabVideoWall));
        QApplication::processEvents();
        ASSERT_FALSE(panes->IsPaneClosed(kPaneVideoWall));
        const QSize now = wall->size();
        EXPECT_NEAR(now.width(), enlarged.width(), 4);
        EXPECT_NEAR(now.height(), enlarged.height(), 4);
    }
}

// The pane commands of the ribbon decide what the settings store: each toggle, saved, is read
// back as the pane's state (the map pane's command used to leave "MapPanel" as it was read).
TEST_F(MainFramePanesTest, PaneCommandsAreStoredWithTheSettings)
{
    StartFrameAndDocument();
    m_frame->show();
    QApplication::processEvents();
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    QApplication::processEvents();
    const auto stored = [&](const char* name) {
        QByteArray xml;
        EXPECT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), xml));
        const QRegularExpression attribute(QStringLiteral(" %1=\"(\\d)\"").arg(name));
        const QRegularExpressionMatch m = attribute.match(QString::fromUtf8(xml));
        return m.hasMatch() ? m.captured(1) : QStringLiteral("none");
    };
    struct Case {
        int command;
        int pane;
        const char* attribute;
    };
    const Case cases[] = {
        { cmd::kMapPanel, kPaneMap, "MapPanel" },
        { cmd::kDevicePanel, kPaneDevice, "DevicePanel" },
    };
    for (const Case& c : cases) {
        for (int toggle = 0; toggle < 2; ++toggle) {
            SCOPED_TRACE(std::string(c.attribute) + " toggle " + std::to_string(toggle));
            const bool wasShown = panes->HasPane(c.pane) && !panes->IsPaneClosed(c.pane);
            ASSERT_TRUE(ribbon->Execute(c.command));
            QApplication::processEvents();
            const bool shown = panes->HasPane(c.pane) && !panes->IsPaneClosed(c.pane);
            ASSERT_NE(shown, wasShown);
            m_frame->SaveSettings();
            EXPECT_EQ(stored(c.attribute), shown ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

// Closed on a tab that puts the Tool pane away (E-map, Video Wall, Playback), the program stores
// Liveview's panes: the next start shows the Tool pane the operator left open there.
TEST_F(MainFramePanesTest, ClosingOnAnotherTabKeepsLiveviewsToolPane)
{
    for (int tab : { kRibbonTabEmap, kRibbonTabVideoWall, kRibbonTabPlayback }) {
        SCOPED_TRACE(tab);
        StartFrameAndDocument();
        m_frame->show();
        QApplication::processEvents();
        DockingPaneManager* panes = m_frame->GetPaneManager();
        ASSERT_TRUE(panes->HasPane(kPaneTool));
        ASSERT_FALSE(panes->IsPaneClosed(kPaneTool));
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(tab));
        QApplication::processEvents();
        ASSERT_TRUE(panes->IsPaneClosed(kPaneTool));
        Stop();

        StartFrameAndDocument();
        m_frame->show();
        QApplication::processEvents();
        panes = m_frame->GetPaneManager();
        EXPECT_TRUE(panes->HasPane(kPaneTool) && !panes->IsPaneClosed(kPaneTool));
        m_frame->SaveSettings();
        QByteArray xml;
        ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), xml));
        EXPECT_TRUE(xml.contains(" ToolPanel=\"1\"")) << xml.constData();
        Stop();
    }
}

// A right-click on a pane's title bar offers no list of panes: the map and wall panes, kept
// hidden on the other tabs, open only from the tabs and commands that ask their rights.
TEST_F(MainFramePanesTest, TitleBarRightClickOffersNoPaneList)
{
    StartFrameAndDocument();
    m_frame->resize(1280, 800);
    m_frame->show();
    QApplication::processEvents();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap)); // makes the map pane
    QApplication::processEvents();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    QApplication::processEvents();
    DockingPaneManager* panes = m_frame->GetPaneManager();
    QDockWidget* device = panes->FindPane(kPaneDevice);
    ASSERT_TRUE(device && device->isVisible());
    const QPoint title = device->mapTo(m_frame.get(), QPoint(device->width() / 2, 4));
    QContextMenuEvent click(QContextMenuEvent::Mouse, title, m_frame->mapToGlobal(title));
    QApplication::sendEvent(m_frame.get(), &click);
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, nullptr) << "a list of panes was offered";
    if (popup)
        popup->close();
    ASSERT_TRUE(panes->HasPane(kPaneMap));
    EXPECT_TRUE(panes->IsPaneClosed(kPaneMap) || !panes->FindPane(kPaneMap)->isVisible());
}

// The ribbon's E-map button on the E-map tab shows the picture map again; that waits (the map's
// cameras go to the event dispatch). Liveview clicked in the wait: the map tree pane, closed by
// that tab change, stays closed on Liveview.
TEST_F(MainFramePanesTest, EmapButtonWhoseWaitSeesLiveviewLeavesTheMapPaneClosed)
{
    StartDemo(QSize(1300, 700));
    DockingPaneManager* panes = m_frame->GetPaneManager();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    QApplication::processEvents();
    ASSERT_TRUE(panes->HasPane(kPaneMap) && !panes->IsPaneClosed(kPaneMap));

    bool clicked = false;
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (!std::exchange(clicked, true))
            ribbon->SelectTab(kRibbonTabLiveview);
    });
    ribbon->Execute(cmd::kEmap);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(false);
    QApplication::processEvents();
    ASSERT_TRUE(clicked) << "the E-map button waited for nothing";
    EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
    EXPECT_TRUE(!panes->HasPane(kPaneMap) || panes->IsPaneClosed(kPaneMap));
    EXPECT_FALSE(panes->IsPaneClosed(kPaneTool));
}
