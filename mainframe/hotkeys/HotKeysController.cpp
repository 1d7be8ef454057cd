// The frame's hot keys and joystick: the hot-key table registered with the application's key
// registry while the frame is in front, the functions the keys run, the two settings pages,
// the joystick's backend with the hot-plug watch of /dev/input, and the joystick's step of the
// image pump.
#include "mainframe/hotkeys/HotKeysController.h"

#include "app/VyraClientDoc.h"
#include "cameractl/EvdevJoystick.h"
#include "cameractl/HotKeyActions.h"
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/HotKeySettingDlg.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/JoystickSetting.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameServices.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "platform/ui/HotKeyRegistry.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/VirtualKeys.h"
#include "runtime/Globals.h"
#include "settings/SettingsFiles.h"
#include "xml/EnXMLDOMElement.h"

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
// The hot keys' place in the frame's shutdown order.
// The in-front watch (2) and the registration (3) or release (4) it arms.
constexpr int kFrontWatchTimer = 2;
constexpr int kFrontWatchMs = 500;
constexpr int kRegisterTimer = 3;
constexpr int kUnregisterTimer = 4;
constexpr int kRegisterDelayMs = 100;

QStringList EventNodes(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("event*") }, QDir::System | QDir::Files);
}

} // namespace

struct HotKeysController::KeysState {
    QPointer<HotKeyRegistry> registry;
    QPointer<QFileSystemWatcher> watcher;
    QString inputDir;
    std::set<QString> nodes;
};

HotKeysController::HotKeysController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IHotKeys&>(*this));
    m_frame.AddShutdownStep(IFrameServices::kShutdownHotKeys, QStringLiteral("hot keys"), [this] {
        RegisterHotKeys(false);
        if (m_keys && m_keys->watcher)
            delete m_keys->watcher.data();
        // The live pump that would stop it is off by now, and a continuous move has no end
        // of its own: the camera would turn on after the exit.
        LetGoOfStickCamera();
        if (m_joystick)
            m_joystick->ShutdownJoystickInput();
    });
}

HotKeysController::~HotKeysController() = default;

void HotKeysController::RegisterCommands()
{
    m_keys = std::make_unique<KeysState>();
    m_keys->registry = new HotKeyRegistry(
        m_frame.Window(), [this](int id) { OnHotKey(id); }, this);

    ISettingsSheet& sheet = m_links.SettingsSheet();
    sheet.AddSettingsPage(1, kHotKeyPage, kPageIcon, [this]() -> PropertyPage* {
        CHotKeySettingDlg::Hooks hooks;
        hooks.registerAll = [this] { RegisterHotKeys(true); };
        hooks.unregister = [this](int id) {
            if (m_keys && m_keys->registry)
                m_keys->registry->Unregister(id);
        };
        return new CHotKeySettingDlg(HotKeys(), std::move(hooks));
    });
    sheet.AddSettingsPage(2, kJoystickPage, kPageIcon, [this]() -> PropertyPage* {
        return new CJoysticksetting(Joystick(), [this] {
            Joystick().InitJoystickInput();
            Joystick().OpenJoystickDevice();
        });
    });
    RegisterFrontWatch();
}

// Timer 2 watches whether the frame is in front; 3 and 4 register or unregister the hot keys
// once each time it comes to the front or leaves it. The frame counts as in front while its
// window has the focus even when QApplication lost track of it (full screen and back re-create
// the window).
void HotKeysController::RegisterFrontWatch()
{
    auto inFront = [this] { return m_frame.IsFrameActive(); };
    m_frame.RegisterTimerWork(kFrontWatchTimer, [this, inFront] {
        if (inFront()) {
            m_bFrameInFront = true;
            m_frame.SetTimer(kRegisterTimer, kRegisterDelayMs);
            m_bHotKeysUnregistered = false;
        } else {
            m_bFrameInFront = false;
            m_frame.SetTimer(kUnregisterTimer, kRegisterDelayMs);
            m_bHotKeysRegistered = false;
        }
    });
    m_frame.RegisterTimerWork(kRegisterTimer, [this, inFront] {
        m_frame.KillTimer(kRegisterTimer);
        if (inFront() && m_bFrameInFront && !m_bHotKeysRegistered) {
            RegisterHotKeys(true);
            m_bHotKeysRegistered = true;
        }
    });
    m_frame.RegisterTimerWork(kUnregisterTimer, [this, inFront] {
        m_frame.KillTimer(kUnregisterTimer);
        if (!inFront() && !m_bFrameInFront && !m_bHotKeysUnregistered) {
            RegisterHotKeys(false);
            m_bHotKeysUnregistered = true;
        }
    });
}

void HotKeysController::StopFrontWatch()
{
    m_frame.KillTimer(kFrontWatchTimer);
    m_bFrameInFront = false;
    m_bHotKeysRegistered = false;
    m_bHotKeysUnregistered = false;
}

void HotKeysController::StartFrontWatch()
{
    m_frame.SetTimer(kFrontWatchTimer, kFrontWatchMs);
}

CHotKeySettingControl& HotKeysController::HotKeys()
{
    if (!m_hotKeys) {
        m_hotKeys = std::make_unique<CHotKeySettingControl>();
        m_hotKeys->AddDefault();
    }
    return *m_hotKeys;
}

CJoystickControl& HotKeysController::Joystick()
{
    if (!m_joystick)
        m_joystick = std::make_unique<CJoystickControl>();
    return *m_joystick;
}

void HotKeysController::RegisterSettingsSections(CSettingsFiles& files)
{
    files.SetSectionReader(QStringLiteral("HotKeySettings"),
        [this](CXmlDocument&, const IEnXMLDOMElement& e) { HotKeys().ReadXml(e); });
    files.SetSectionWriter(QStringLiteral("HotKeySettings"),
        [this](CXmlDocument& doc, IEnXMLDOMElement& e) { HotKeys().WriteXml(doc, e); });
    files.SetSectionReader(QStringLiteral("JoystickSettings"),
        [this](CXmlDocument&, const IEnXMLDOMElement& e) { Joystick().ReadXml(e); });
    files.SetSectionWriter(QStringLiteral("JoystickSettings"),
        [this](CXmlDocument& doc, IEnXMLDOMElement& e) { Joystick().WriteXml(doc, e); });
}

void HotKeysController::RegisterHotKeys(bool on)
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

bool HotKeysController::OnHotKey(int id)
{
    HotKeyContext context;
    context.live = m_keys && m_keys->registry && m_keys->registry->IsLive();
    const CFrameRights& rights = m_frame.Rights();
    context.snapshotRight = rights.snapshot;
    context.fullScreenRight = rights.splitterFullScreen;
    context.fullScreen = m_frame.IsFullScreen();
    const CViewerManager* viewers = m_frame.Viewers();
    context.hasTiles = viewers && viewers->GetCount() > 0;
    const HotKeyAction action = DecideHotKey(id, context);

    QList<CLiveviewView*> cells;
    if (QWidget* client = m_frame.ClientArea())
        cells = client->findChildren<CLiveviewView*>();
    switch (action.target) {
    case HotKeyAction::Frame:
        m_frame.ExecuteCommand(action.command, {});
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
        // A cell command may wait (a snapshot's pause), and the grid may be made anew meanwhile.
        QList<QPointer<CLiveviewView>> guarded;
        for (CLiveviewView* cell : targets)
            guarded << cell;
        for (const QPointer<CLiveviewView>& cell : guarded) {
            if (cell)
                cell->OnCellCommand(action.command);
            if (cell)
                cell->setFocus();
        }
        break;
    }
    case HotKeyAction::FirstCell:
        if (!cells.isEmpty()) {
            const QPointer<CLiveviewView> first = cells.front();
            if (action.command)
                first->OnCellCommand(action.command);
            if (first)
                first->setFocus();
        }
        break;
    case HotKeyAction::None:
        break;
    }
    return action.handled;
}

void HotKeysController::StartHotKeysAndJoystick()
{
    RegisterHotKeys(true);
    CJoystickControl& joystick = Joystick();
    // Buttons run layout commands as the ribbon does (a command the rights disable does
    // nothing), after the pump's pass that saw the press.
    joystick.SetCommandRunner([this](int command) {
        QMetaObject::invokeMethod(
            this,
            [this, command] {
                RibbonBar* ribbon = m_frame.Ribbon();
                // Not while a modal dialog is open (the layout editor, a settings sheet), as the
                // ribbon can do nothing then: a second "User Defined..." would start the open
                // editor over and lose its edits.
                if (!ribbon || m_frame.IsClosing() || QApplication::activeModalWidget())
                    return;
                // Nor while a device dialog keeps the interface off (Modify, event settings):
                // the ribbon can do nothing then either.
                if (!m_frame.IsUserInterfaceOn())
                    return;
                // "User Defined..." is a drop-down on the ribbon, which no press reaches: a
                // button set to it opens the layout editor directly, while the ribbon offers it.
                if (command == cmd::kUserDefinedLayout) {
                    const RibbonCommandState& state = ribbon->State(command);
                    if (state.enabled && state.visible)
                        m_frame.ExecuteCommand(command, {});
                    return;
                }
                ribbon->Execute(command);
            },
            Qt::QueuedConnection);
    });
    if (!joystick.Backend())
        SetJoystickBackend(std::make_unique<CEvdevJoystickBackend>());
}

void HotKeysController::SetJoystickBackend(std::unique_ptr<IJoystickBackend> backend)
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

void HotKeysController::OnInputNodesChanged()
{
    if (!m_keys || m_frame.IsClosing())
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

void HotKeysController::LetGoOfStickCamera()
{
    if (!m_joystick || m_stickCamera.isEmpty())
        return;
    CDeviceManager* devices = m_frame.Devices();
    const CDeviceManager::DevicePtr left
        = devices ? devices->FindDeviceShared(m_stickCamera) : nullptr;
    m_stickCamera.clear();
    m_joystick->LetGo(dynamic_cast<CSiteInfo*>(left.get()));
}

void HotKeysController::DriveJoystick(CSiteInfo* camera)
{
    if (!m_joystick)
        return;
    CSiteInfo* steered = JoystickMay(camera) ? camera : nullptr;
    const QString key = steered ? steered->GetFullID() : QString();
    // A camera the stick left while moving it gets its stop: nothing else would send one.
    if (!m_stickCamera.isEmpty() && m_stickCamera != key)
        LetGoOfStickCamera();
    if (!steered)
        return;
    m_joystick->DriveCamera(steered);
    if (m_joystick->OffCentre())
        m_stickCamera = key;
}

bool HotKeysController::JoystickMay(CSiteInfo* camera)
{
    if (!camera || !m_joystick->IsDeviceOpen())
        return false;
    if (!(camera->GetPTZCap() & kPanTiltCap))
        return false;
    // The stick moves only what the PTZ panel offers: the user's PTZ right and a tile the
    // user may watch live.
    if (!m_frame.Rights().ptz)
        return false;
    CViewerManager* viewers = m_frame.Viewers();
    CViewerInfo* tile = nullptr;
    return viewers && viewers->FindByUUID(g_selectedViewerID, &tile) && tile
        && tile->IsLiveAllowed();
}

// Arrival: the controllers are enumerated again, so a stick plugged in after the start is
// found. Removal: the stick is dropped, and opened again when it is still attached (the
// device that left was another one).
void HotKeysController::ReopenJoystick()
{
    Joystick().InitJoystickInput();
    Joystick().OpenJoystickDevice();
}

void HotKeysController::ReleaseJoystick()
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

int HotKeysController::HidChangeOf(int event, int deviceType, const QString& interfaceName)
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

void HotKeysController::OnDeviceChange(int event, int deviceType, const QString& interfaceName)
{
    const int change = HidChangeOf(event, deviceType, interfaceName);
    if (change < 0)
        ReleaseJoystick();
    else if (change > 0)
        ReopenJoystick();
}

} // namespace vyra
