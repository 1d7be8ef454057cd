// The main frame object: construction, window creation, docking panes, restore of the pane
// arrangement, timers and the command entry point.
#include "mainframe/MainFrame.h"

#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "devices/FrameState.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutSelection.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "platform/core/Paths.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "sdk/vyrasite/vyrasite.h"

#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vyra {

namespace {

QPointer<CMainFrame> g_mainFrame;

} // namespace

CMainFrame* GetMainFrame()
{
    return MainWindow() ? g_mainFrame.data() : nullptr;
}

CMainFrame::CMainFrame()
    : m_codecMutex(NamedMutex("FFMPEG_CODEC_CLOSE"))
{
    setObjectName(QStringLiteral("MainFrame"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    g_mainFrame = this;
    m_controllers = std::make_unique<FrameControllers>(*this, m_links);
    AddFrameShutdownSteps();
}

CMainFrame::~CMainFrame()
{
    DetachCommands();
    CloseDocumentAndFrame();
    KillAllTimers();
    // The child widgets outlive this part of the object; they must not call back into it, nor
    // into the controllers, whose destruction may run events (the event engine's threads are
    // waited for pumping).
    if (m_paneManager) {
        m_paneManager->disconnect(this);
        m_paneManager->SetNotifyHandler({});
    }
    if (m_ribbon) {
        m_ribbon->disconnect(this);
        m_ribbon->SetUpdateHandler({});
    }
    m_controllers.reset();
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

bool CMainFrame::LoadFrame()
{
    if (!Create())
        return false;
    m_document = std::make_unique<CVyraClientDoc>();
    return m_document->OnNewDocument();
}

bool CMainFrame::Create()
{
    // Window name: the product.
    setWindowTitle(g_szProduct);

    m_statusBar = statusBar();
    RegisterCommandHandlers();
    m_controllers->RegisterCommands();
    if (!CreateRibbonBar())
        return false;
    CreateDockingPanes();
    PlaceWindow();
    m_controllers->CreateWindows();

    // The client area; the views of the live view, maps and video wall are put in it.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, QColor(0x20, 0x24, 0x2a));
    client->setPalette(pal);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(client);

    // Relative pictures (the cell background) are looked up in the program folder.
    QDir::setCurrent(Paths::ProgramFolder());

    m_nMonitorID = CreateSiteConnectionMode(Paths::ProgramFolder().toUtf8().constData(), 0);
    CFrameState::SetMonitorID(m_nMonitorID);

    const QString brand = g_szBrand;
    const QString product = g_szProduct;
    if (brand.contains(QStringLiteral("NVR"), Qt::CaseInsensitive))
        setWindowTitle(product);
    else
        setWindowTitle(QStringLiteral("%1 %2").arg(brand, product));

    // Until a layout database is read the live view starts with the 8 x 8 grid.
    g_strLayoutKey = QStringLiteral("8");
    m_links.LiveGrid().SelectLayout(kRibbonTabLiveview, 8);
    // The Video Wall tab shows one cell until a monitor is chosen.
    m_links.LiveGrid().LayoutSelection().m_nWallLayout = 1;
    g_strLiveviewCustomLayout.clear();
    g_strGroupCustomLayout.clear();
    g_strWallCustomLayout.clear();
    g_strWallSequenceCustomLayout.clear();
    m_links.Sequences().LoadLayoutDatabase();

    SetMainWindow(this, this);
    // The hot-key watch; it runs once the hot keys register their work.
    SetTimer(2, 500);

    // The ribbon shows its first tab; tell everyone which one that is.
    m_nCurrentTab = m_ribbon->CurrentTabId();
    PublishCurrentTab();
    return true;
}

void CMainFrame::PublishCurrentTab()
{
    CFrameState::SetCurrentTab(m_nCurrentTab);
}

CVyraClientDoc* CMainFrame::Document() const
{
    return CVyraClientDoc::Instance();
}

// ---------------------------------------------------------------------------------------------
// Docking panes

void CMainFrame::CreateDockingPanes()
{
    m_paneManager = new DockingPaneManager(this);
    m_paneManager->SetNotifyHandler(
        [this](int code, int paneId) { return OnDockingPaneNotify(code, paneId); });
    using D = DockingPaneManager::Direction;
    m_paneManager->CreatePane(kPaneDevice, StringTable::Load(kPaneDevice), { 200, 120 }, D::Left);
    m_paneManager->CreatePane(
        kPaneTool, StringTable::Load(kPaneTool), { 200, 120 }, D::Bottom, kPaneDevice);
    m_paneManager->CreatePane(kPaneEvent, StringTable::Load(kPaneEvent), { 150, 120 }, D::Bottom);
    m_paneManager->CreatePane(
        kPaneAdvEvent, StringTable::Load(kPaneAdvEvent), { 150, 120 }, D::Bottom);
    m_paneManager->AttachPane(kPaneAdvEvent, kPaneEvent);
    m_paneManager->ShowPane(kPaneEvent);
    connect(m_paneManager, &DockingPaneManager::PaneVisibilityChanged, this,
        [this] { UpdatePaneToggles(); });
}

int CMainFrame::OnDockingPaneNotify(int code, int paneId)
{
    switch (code) {
    case DockingPaneManager::PaneNeedsWindow:
        if (!m_paneManager->PaneWindow(paneId)) {
            if (QWidget* dialog = GetPaneDialog(paneId))
                m_paneManager->AttachWindow(paneId, dialog);
        }
        return 1;
    case DockingPaneManager::PaneClosing:
    case 4:
        return 1;
    default:
        return 0;
    }
}

void CMainFrame::SetPaneDialog(int paneId, QWidget* dialog)
{
    m_paneDialogs[paneId] = dialog;
    if (dialog && isVisible() && m_paneManager && m_paneManager->HasPane(paneId)
        && !m_paneManager->IsPaneClosed(paneId))
        m_paneManager->AttachWindow(paneId, dialog);
}

QWidget* CMainFrame::GetPaneDialog(int paneId) const
{
    auto it = m_paneDialogs.find(paneId);
    return it == m_paneDialogs.end() ? nullptr : it->second.data();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // First shown by the program (not restored from the task bar): the stored arrangement
    // applies. Full screen shows the window again; that keeps the panes and captions as they are.
    if (!event->spontaneous() && !m_dockingRestored) {
        m_dockingRestored = true;
        RestoreDockingLayout();
    }
}

// ---------------------------------------------------------------------------------------------
// Language

void CMainFrame::ReloadString()
{
    ReloadCaptions();
    update();
}

// ---------------------------------------------------------------------------------------------
// Commands and timers

void CMainFrame::OnRibbonCommand(int id)
{
    OnCommand(id, {});
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Asked once: a No keeps everything as it was; after a Yes the close goes through.
    if (!m_closeConfirmed) {
        if (!m_links.SettingsSheet().OnClose()) {
            event->ignore();
            return;
        }
        m_closeConfirmed = true;
    }
    CloseDocumentAndFrame();
    event->accept();
}

} // namespace vyra
