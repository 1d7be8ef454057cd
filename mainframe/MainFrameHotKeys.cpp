// The frame's hot keys and joystick: the hot-key table registered with the application's key
// registry while the frame is in front, the functions the keys run, the two settings pages,
// the joystick's backend with the hot-plug watch of /dev/input, and the joystick's step of the
// image pump.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/EvdevJoystick.h"
#include "cameractl/HotKeyActions.h"
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/HotKeySettingDlg.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/JoystickSetting.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/HotKeyRegistry.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/VirtualKeys.h"
#include "runtime/Globals.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QPointer>

#include <set>

namespace vyra {

namespace {

constexpr int kHotKeyPage = 238; // "HotKey Setting"
constexpr int kJoystickPage = 3220; // "Joystick"
constexpr int kPageIcon = 409;
constexpr int kPanTiltCap = 8;
// The system's device-change codes, as the hot-plug watch reports them.
constexpr int kDeviceArrival = 0x8000;
constexpr int kDeviceRemoveComplete = 0x8004;
constexpr int kDeviceInterface = 5;

QStringList EventNodes(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("event*") }, QDir::System | QDir::Files);
}

} // namespace

struct CMainFrame::KeysState {
    QPointer<HotKeyRegistry> registry;
    QPointer<QFileSystemWatcher> watcher;
    QString inputDir;
    std::set<QString> nodes;
};

void CMainFrame::RegisterHotKeyConcern()
{
    m_keys = std::make_shared<KeysState>();
    m_keys->registry = new HotKeyRegistry(
        this, [this](int id) { OnHotKey(id); }, this);

    AddSettingsPage(1, kHotKeyPage, kPageIcon, [this]() -> PropertyPage* {
        CHotKeySettingDlg::Hooks hooks;
        hooks.registerAll = [this] { RegisterHotKeys(true); };
        hooks.unregister = [this](int id) {
            if (m_keys && m_keys->registry)
                m_keys->registry->Unregister(id);
        };
        return new CHotKeySettingDlg(HotKeys(), std::move(hooks));
    });
    AddSettingsPage(2, kJoystickPage, kPageIcon, [this]() -> PropertyPage* {
        return new CJoysticksetting(Joystick(), [this] {
            Joystick().InitJoystickInput();
            Joystick().OpenJoystickDevice();
        });
    });

    AddShutdownStep(kShutdownHotKeys, QStringLiteral("hot keys"), [this] {
        RegisterHotKeys(false);
        if (m_keys && m_keys->watcher)
            delete m_keys->watcher.data();
        if (m_joystick)
            m_joystick->ShutdownJoystickInput();
    });
}

void CMainFrame::RegisterHotKeys(bool on)
{
    if (!m_keys || !m_keys->registry)
        return;
    for (HOTKEY_SET& row : HotKeys().Rows()) {
        if (on)
            row.Result
                = m_keys->registry->Register(row.ID, HotKeyFlagsToMod(row.NewModifies), row.NewVK)
                ? 0
                : -1;
        else
            m_keys->registry->Unregister(row.ID);
    }
}

bool CMainFrame::OnHotKey(int id)
{
    HotKeyContext context;
    context.live = m_keys && m_keys->registry && m_keys->registry->IsLive();
    context.snapshotRight = m_rights.snapshot;
    context.fullScreenRight = m_rights.splitterFullScreen;
    context.fullScreen = m_bFullScreen;
    const CViewerManager* viewers = Viewers();
    context.hasTiles = viewers && viewers->GetCount() > 0;
    const HotKeyAction action = DecideHotKey(id, context);

    QList<CLiveviewView*> cells;
    if (centralWidget())
        cells = centralWidget()->findChildren<CLiveviewView*>();
    switch (action.target) {
    case HotKeyAction::Frame:
        OnCommand(action.command, {});
        break;
    case HotKeyAction::FocusedCells: {
        // Cells take no keyboard focus when clicked, so the selected cell stands in for the
        // focused one when no cell holds the focus.
        QWidget* focus = QApplication::focusWidget();
        QList<CLiveviewView*> targets;
        for (CLiveviewView* cell : cells)
            if (focus && (focus == cell || cell->isAncestorOf(focus)))
                targets << cell;
        if (targets.isEmpty())
            for (CLiveviewView* cell : cells)
                if (!cell->GetViewerID().isEmpty() && cell->GetViewerID() == g_selectedViewerID)
                    targets << cell;
        for (CLiveviewView* cell : targets) {
            cell->OnCellCommand(action.command);
            cell->setFocus();
        }
        break;
    }
    case HotKeyAction::FirstCell:
        if (!cells.isEmpty()) {
            if (action.command)
                cells.front()->OnCellCommand(action.command);
            cells.front()->setFocus();
        }
        break;
    case HotKeyAction::None:
        break;
    }
    return action.handled;
}

void CMainFrame::StartHotKeysAndJoystick()
{
    RegisterHotKeys(true);
    CJoystickControl& joystick = Joystick();
    // Buttons run layout commands as the ribbon does (a command the rights disable does
    // nothing), after the pump's pass that saw the press.
    joystick.SetCommandRunner([this](int command) {
        QMetaObject::invokeMethod(
            this,
            [this, command] {
                if (m_ribbon && !m_bClosing)
                    m_ribbon->Execute(command);
            },
            Qt::QueuedConnection);
    });
    if (!joystick.Backend())
        SetJoystickBackend(std::make_unique<CEvdevJoystickBackend>());
}

void CMainFrame::SetJoystickBackend(std::unique_ptr<IJoystickBackend> backend)
{
    CJoystickControl& joystick = Joystick();
    QString dir;
    if (auto* evdev = dynamic_cast<CEvdevJoystickBackend*>(backend.get()))
        dir = evdev->Dir();
    joystick.SetBackend(std::move(backend));
    joystick.InitJoystickInput();
    joystick.OpenJoystickDevice();

    if (!m_keys)
        return;
    if (m_keys->watcher)
        delete m_keys->watcher.data();
    m_keys->inputDir = dir;
    m_keys->nodes.clear();
    if (dir.isEmpty() || !QDir(dir).exists())
        return;
    for (const QString& n : EventNodes(dir))
        m_keys->nodes.insert(n);
    auto* watcher = new QFileSystemWatcher(this);
    watcher->addPath(dir);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this,
        [this](const QString&) { OnInputNodesChanged(); });
    m_keys->watcher = watcher;
}

void CMainFrame::OnInputNodesChanged()
{
    if (!m_keys || m_bClosing)
        return;
    std::set<QString> now;
    for (const QString& n : EventNodes(m_keys->inputDir))
        now.insert(n);
    const QString prefix = QStringLiteral("\\\\?\\HID#");
    bool arrived = false;
    bool left = false;
    for (const QString& n : now)
        arrived |= m_keys->nodes.count(n) == 0;
    for (const QString& n : m_keys->nodes)
        left |= now.count(n) == 0;
    m_keys->nodes = std::move(now);
    if (left)
        OnDeviceChange(kDeviceRemoveComplete, kDeviceInterface, prefix + QStringLiteral("gone"));
    if (arrived)
        OnDeviceChange(kDeviceArrival, kDeviceInterface, prefix + QStringLiteral("new"));
}

void CMainFrame::DriveJoystick(CSiteInfo* camera)
{
    if (!camera || !m_joystick || !m_joystick->IsDeviceOpen())
        return;
    if (!(camera->GetPTZCap() & kPanTiltCap))
        return;
    // The stick moves only what the PTZ panel offers: the user's PTZ right and a tile the
    // user may watch live.
    if (!m_rights.ptz)
        return;
    CViewerManager* viewers = Viewers();
    CViewerInfo* tile = nullptr;
    if (!viewers || !viewers->FindByUUID(g_selectedViewerID, &tile) || !tile
        || !tile->IsLiveAllowed())
        return;
    m_joystick->DriveCamera(camera);
}

// Arrival: the controllers are enumerated again, so a stick plugged in after the start is
// found. Removal: the stick is dropped, and opened again when it is still attached (the
// device that left was another one).
void CMainFrame::ReopenJoystick()
{
    Joystick().InitJoystickInput();
    Joystick().OpenJoystickDevice();
}

void CMainFrame::ReleaseJoystick()
{
    CJoystickControl& joystick = Joystick();
    joystick.ReleaseDevice();
    joystick.InitJoystickInput();
    for (const JoystickDeviceInfo& d : joystick.AttachedDevices())
        if (d.name == joystick.GetDeviceName()) {
            joystick.OpenJoystickDevice();
            break;
        }
}

int CMainFrame::HidChangeOf(int event, int deviceType, const QString& interfaceName)
{
    constexpr int kArrival = 0x8000;
    constexpr int kRemoveComplete = 0x8004;
    constexpr int kDeviceInterface = 5;
    if ((event != kArrival && event != kRemoveComplete) || deviceType != kDeviceInterface)
        return 0;
    // The system's four-character path prefix is skipped.
    if (!interfaceName.mid(4).toUpper().contains(QLatin1String("HID")))
        return 0;
    return event == kArrival ? 1 : -1;
}

void CMainFrame::OnDeviceChange(int event, int deviceType, const QString& interfaceName)
{
    const int change = HidChangeOf(event, deviceType, interfaceName);
    if (change < 0)
        ReleaseJoystick();
    else if (change > 0)
        ReopenJoystick();
}

} // namespace vyra
