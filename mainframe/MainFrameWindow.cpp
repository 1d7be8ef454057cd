// The main window itself: where it opens on the screen, full screen and the way back, and the
// stored placement and pane arrangement that a restart brings back.
#include "mainframe/MainFrame.h"

#include "mainframe/CommandIds.h"
#include "mainframe/live/ILiveGrid.h"

#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace vyra {

namespace {

// Room the window manager's frame takes around the client area (title bar, borders); the
// window is placed so that the frame fits too.
constexpr QMargins kWindowFrame(8, 32, 8, 8);
// How long the line about a snapshot stays in the status bar.
constexpr int kSnapshotStatusMs = 15000;

} // namespace

QRect CMainFrame::FitToScreen(const QRect& wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    const QRect room = available.marginsRemoved(kWindowFrame);
    const QSize size = wanted.size().boundedTo(room.size());
    // The wanted offset from the screen's corner, moved left and up as far as the size needs.
    const int x = std::clamp(available.left() + wanted.left(), room.left(),
        std::max(room.left(), room.right() + 1 - size.width()));
    const int y = std::clamp(available.top() + wanted.top(), room.top(),
        std::max(room.top(), room.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

void CMainFrame::PlaceWindow()
{
    // The program's first rectangle, kept inside the screen it opens on (a small screen gets a
    // smaller window, never one that runs off its edge); a stored placement replaces it.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    setGeometry(FitToScreen(QRect(30, 30, 1300, 700), available));
    if (m_paneManager)
        m_paneManager->RestoreFrameGeometry(QString::fromLatin1(kDockingLayoutName));
}

void CMainFrame::ApplyDefaultPaneSizes()
{
    if (!m_paneManager)
        return;
    QDockWidget* device = m_paneManager->FindPane(kPaneDevice);
    if (!device)
        return;
    // The left column is wide enough for the device information's values (names such as
    // "S-NVR East" and full addresses).
    resizeDocks({ device }, { 260 }, Qt::Horizontal);
    SplitLeftColumn();
}

void CMainFrame::ApplyDefaultEventPaneHeight()
{
    // The event panes share the bottom dock as tabs; the one in front shows 120 pixels of its
    // window (the Event Filter's rows), with its title and the tabs on top of that. The dock
    // layout takes the height of the whole bottom area, tabs included: what a height gives the
    // window is measured and the shortfall added, until the window has its 120.
    constexpr int kEventPaneHeight = 120;
    if (!m_paneManager || !layout())
        return;
    layout()->activate();
    for (int id : { kPaneEvent, kPaneAdvEvent }) {
        QDockWidget* dock = m_paneManager->FindPane(id);
        if (!dock || !dock->isVisible() || dock->isFloating() || !dock->widget()
            || dockWidgetArea(dock) != Qt::BottomDockWidgetArea)
            continue;
        int height = dock->height();
        for (int pass = 0; pass < 3; ++pass) {
            const int shortfall = kEventPaneHeight - dock->widget()->height();
            if (shortfall <= 0)
                break;
            height += shortfall;
            resizeDocks({ dock }, { height }, Qt::Vertical);
            layout()->activate();
        }
        return;
    }
}

void CMainFrame::SplitLeftColumn()
{
    if (!m_paneManager)
        return;
    // Device tree 5, tool pane 3 (its groups and a few rows of the device information), map
    // tree 5: on the E-map tab the map and the device tree are what the operator works with.
    const std::pair<int, int> shares[] = { { kPaneDevice, 5 }, { kPaneTool, 3 }, { kPaneMap, 5 } };
    QList<QDockWidget*> docks;
    QList<int> sizes;
    int room = 0;
    int weight = 0;
    // A pane docked a moment ago has no height yet: lay the column out first.
    if (isVisible() && layout())
        layout()->activate();
    for (auto [id, share] : shares) {
        QDockWidget* dock = m_paneManager->FindPane(id);
        if (!dock || m_paneManager->IsPaneClosed(id) || dock->isFloating()
            || dockWidgetArea(dock) != Qt::LeftDockWidgetArea)
            continue;
        docks.append(dock);
        sizes.append(share);
        room += dock->height();
        weight += share;
    }
    if (docks.size() < 2)
        return;
    // Heights in pixels that fill the column exactly; the dock layout takes the room a pane
    // lacks equally from all the others, which would squeeze the small ones to nothing.
    if (room > weight * 20)
        for (int& size : sizes)
            size = room * size / weight;
    resizeDocks(docks, sizes, Qt::Vertical);
}

void CMainFrame::NoteEventPaneFlags()
{
    // The Video Wall tab closes the event panes whatever their flags say.
    if (!m_paneManager || m_nCurrentTab == kRibbonTabVideoWall)
        return;
    const std::pair<int, int> flags[] = { { kPaneEvent, 2 }, { kPaneAdvEvent, 4 } };
    for (auto [pane, flag] : flags) {
        if (!m_paneManager->HasPane(pane))
            continue;
        bool open = !m_paneManager->IsPaneClosed(pane);
        if (m_bFullScreen)
            open = std::any_of(m_fullScreenPanes.begin(), m_fullScreenPanes.end(),
                [pane = pane](const auto& p) { return p.first == pane; });
        m_paneVisible[size_t(flag)] = open;
    }
}

void CMainFrame::ShowSnapshotStatus(const QStringList& files, const QString& folder) const
{
    if (!m_statusBar)
        return;
    QString text;
    if (!files.isEmpty()) {
        QStringList names;
        for (const QString& path : files)
            names.append(QFileInfo(path).fileName());
        text = QStringLiteral("Snapshot saved in %1: %2")
                   .arg(QDir::toNativeSeparators(QFileInfo(files.first()).path()),
                       names.join(QStringLiteral(", ")));
    } else if (!folder.isEmpty()) {
        text = QStringLiteral("No snapshot saved: no picture to save or no file format chosen "
                              "(%1)")
                   .arg(QDir::toNativeSeparators(folder));
    } else {
        text = QStringLiteral("No snapshot saved: the snapshot folder cannot be created");
    }
    m_statusBar->showMessage(text, kSnapshotStatusMs);
}

// Command 151 sits among the grid buttons and rests when they rest.
void CMainFrame::RegisterWindowCommands()
{
    RegisterCommand(
        cmd::kFullScreen,
        [this](int, const QVariant&) {
            // The ribbon and the hot key both come here: the right is asked now.
            if (CFrameRights::OfCurrentUser().splitterFullScreen)
                OnFullScreen();
        },
        [this](RibbonCommandUpdate& u) {
            m_links.LiveGrid().UpdateDisplayModeButton(u, FrameRight::SplitterFullScreen);
        });
}

void CMainFrame::OnFullScreen()
{
    // Once in full screen the saved rectangle and panes are those of the normal window.
    if (m_bFullScreen)
        return;
    if (m_ribbon)
        m_ribbon->hide();
    m_savedGeometry = geometry();
    m_savedMaximized = isMaximized();
    setWindowFlag(Qt::FramelessWindowHint, true);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1600, 1000);
    setWindowState(windowState() & ~Qt::WindowMaximized);
    setGeometry(area.adjusted(-1, -1, 1, 1));
    show();
    m_bFullScreen = true;
    // Full screen shows the picture only: every open pane closes (the event panel's tabbed
    // tools pane too) and the way back opens exactly these again.
    m_fullScreenPanes.clear();
    if (m_paneManager) {
        for (int pane : m_paneManager->PaneIds()) {
            if (!m_paneManager->IsPaneClosed(pane))
                m_fullScreenPanes.push_back({ pane, m_paneManager->IsPaneInFront(pane) });
        }
        for (const auto& [pane, front] : m_fullScreenPanes)
            m_paneManager->ClosePane(pane);
    }
    // Esc leaves full screen: the mode is never a trap.
    if (!m_escShortcut) {
        m_escShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        m_escShortcut->setContext(Qt::ApplicationShortcut);
        connect(m_escShortcut, &QShortcut::activated, this, [this] { LeaveFullScreen(); });
    }
    m_escShortcut->setEnabled(true);
}

void CMainFrame::LeaveFullScreen()
{
    if (!m_bFullScreen)
        return;
    m_bFullScreen = false;
    setWindowFlag(Qt::FramelessWindowHint, false);
    setGeometry(m_savedGeometry);
    if (m_savedMaximized)
        showMaximized();
    else
        show();
    if (m_ribbon)
        m_ribbon->show();
    if (m_escShortcut)
        m_escShortcut->setEnabled(false);
    if (!m_paneManager)
        return;
    // The panes open before come back; showing raises a pane, so the tabs that were behind
    // come first and the one that was in front of its tabs is in front again.
    for (bool inFront : { false, true })
        for (const auto& [pane, front] : m_fullScreenPanes)
            if (front == inFront && m_paneManager->IsPaneClosed(pane))
                m_paneManager->ShowPane(pane);
    m_fullScreenPanes.clear();
}

void CMainFrame::RestoreDockingLayout()
{
    if (!m_paneManager)
        return;
    // Without a stored arrangement the default one of CreateDockingPanes stays, with the device
    // and tool panes as setting.xml's flags say (a settings folder brought from another
    // machine has no arrangement file beside it).
    const bool stored = m_paneManager->LoadLayout(QString::fromLatin1(kDockingLayoutName));
    if (!stored) {
        ApplyDefaultPaneSizes();
        const std::pair<int, int> stored[] = { { kPaneDevice, 0 }, { kPaneTool, 1 } };
        for (auto [pane, flag] : stored) {
            if (!m_paneManager->HasPane(pane))
                continue;
            if (!m_paneVisible[size_t(flag)] && !m_paneManager->IsPaneClosed(pane))
                m_paneManager->ClosePane(pane);
            else if (m_paneVisible[size_t(flag)] && m_paneManager->IsPaneClosed(pane))
                m_paneManager->ShowPane(pane);
        }
    }
    // The captions, and the tool and event panes as their remembered flags say: the shutdown
    // closes the event panes before it stores the arrangement.
    ReloadCaptions();
    if (!stored)
        ApplyDefaultEventPaneHeight();
    // The room the event panes took back from the others goes back to where it was.
    m_paneManager->ApplyShownSizes();
}

void CMainFrame::SaveDockingLayout()
{
    if (m_paneManager)
        m_paneManager->SaveLayout(QString::fromLatin1(kDockingLayoutName));
}

QMenu* CMainFrame::createPopupMenu()
{
    return nullptr;
}

} // namespace vyra
