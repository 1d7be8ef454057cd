// The device messages the devices and the device pane's workers send to the frame: connection
// changes refresh the device pane's items (and a lost or reconnected NVR the sequence layouts'
// copies of it), reconnected or changed devices are passed on to the panes that show them, a
// direct camera's stream change reconnects it, and a finished diagnosis is traced. The argument
// is the device key; an empty key or an unknown device does nothing.
#include "mainframe/devicemsg/DeviceWorkersController.h"

#include "app/VyraClientDoc.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/maps/IMaps.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/NetState.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <utility>

namespace vyra {

namespace {

constexpr int kDeviceReconnected = 32897;
constexpr int kDeviceDeleted = 32898;
constexpr int kDeviceModified = 32899;
constexpr int kUnusedDeviceMessage = 32868;
constexpr int kUnusedPump = 32894;

} // namespace

DeviceWorkersController::DeviceWorkersController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IDeviceWorkers&>(*this));
}

CDevice* DeviceWorkersController::DeviceOfMessage(const QVariant& arg)
{
    const QString key = arg.toString();
    CDeviceManager* devices = m_frame.Devices();
    CDevice* device = nullptr;
    if (key.isEmpty() || !devices || !devices->FindDevice(key, device))
        return nullptr;
    return device;
}

void DeviceWorkersController::OnDeviceMessage(int id, const QVariant& arg)
{
    const QString key = arg.toString();
    if (key.isEmpty())
        return;
    switch (id) {
    case ID_CAMERA_CONNECTION_CHANGED:
    case ID_NVR_CONNECTION_LOST:
        m_links.DeviceTab().UpdateNvrItemIcons(key);
        // A direct camera tells of its own connection (its reconnection).
        if (CDevice* camera = DeviceOfMessage(arg);
            camera && camera->GetType() == CDevice::TypeCamera && !camera->GetParent())
            m_links.DeviceTab().UpdateDeviceTreeState(camera, false);
        if (m_frame.CurrentTab() == kRibbonTabEmap)
            m_links.Maps().UpdateMapCameraIcons(key);
        // A channel on a connection of its own is told by its full key: the event tree
        // refreshes it with its NVR's item.
        m_links.Events().UpdateAdvEventIcons(key.section(QLatin1Char('/'), 0, 0));
        if (id == ID_NVR_CONNECTION_LOST)
            m_links.Sequences().RefreshSequenceDeviceStates();
        return;
    case ID_NVR_RECONNECTED: {
        CDevice* device = DeviceOfMessage(arg);
        if (!device)
            return;
        if (device->GetType() == CDevice::TypeNVR)
            static_cast<CNVSInfo*>(device)->ApplyChannelSettings();
        // The tree's refresh may wait with events running (the event set-up, the live view
        // given back): queued, so that the sender (the NVR's keep-alive or reconnect thread,
        // which a device-pane worker may be joining under the device lock) is not held by it.
        QMetaObject::invokeMethod(
            m_frame.Window(),
            [this, key] {
                const std::shared_ptr<CDevice> nvr = KeepDevice(key);
                if (nvr && !m_frame.IsClosing() && !nvr->IsReconnectPaused())
                    m_links.DeviceTab().RefreshNvrItem(key);
            },
            Qt::QueuedConnection);
        device->SetReconnectIdle(true);
        m_links.Sequences().RefreshSequenceDeviceStates();
        FollowRebuiltChannels(key);
        return;
    }
    case ID_NVR_RECONNECT_STARTING: {
        CDevice* device = DeviceOfMessage(arg);
        if (device && !device->IsReconnectPaused())
            m_links.DeviceTab().RemoveDeviceItems(key);
        return;
    }
    case kDeviceReconnected:
        if (CDevice* device = DeviceOfMessage(arg); device && device->GetType() == CDevice::TypeNVR)
            static_cast<CNVSInfo*>(device)->ApplyChannelSettings();
        FollowRebuiltChannels(key);
        [[fallthrough]];
    case kDeviceDeleted:
    case kDeviceModified:
        // The panes hear of it after the sending worker has gone on.
        QMetaObject::invokeMethod(
            m_frame.Window(),
            [this, id, key] {
                if (id != kDeviceDeleted && m_frame.CurrentTab() == kRibbonTabEmap)
                    m_links.Maps().OnMapDeviceMessage(kDeviceModified, key);
                m_links.Events().OnAdvEventDeviceMessage(id, key);
                m_links.DeviceTab().OnTreeDeviceMessage(id, key);
            },
            Qt::QueuedConnection);
        return;
    case ID_DEVICE_STREAM_CHANGED:
        // Once the exit is under way the camera is being let go: no query, no reconnect.
        if (m_frame.IsClosing())
            return;
        // The reconnect would call the engine on channels the stop's workers are stopping
        // (a device dialog or a Modify started in the stop's wait sends it): it follows the stop.
        if (m_stopsRunning > 0) {
            if (!m_streamChangesAfterStops.contains(key))
                m_streamChangesAfterStops << key;
            return;
        }
        RefreshStreamInfo(key);
        ApplyCameraStreamChange(key);
        return;
    default:
        return;
    }
}

void DeviceWorkersController::FollowRebuiltChannels(const QString& key)
{
    // A reconnect lists an NVR's channels anew (an NVR unreachable at the start had none): the
    // NVR's copy, which the event engine, the map's alarms and the set-up read, the map sites
    // and the set-up follow, as after a Modify. Queued: the set-up waits for the dispatch
    // thread, and the sender may be waiting for this handler.
    const QString top = key.section(QLatin1Char('/'), 0, 0);
    QMetaObject::invokeMethod(
        m_frame.Window(),
        [this, top] {
            const std::shared_ptr<CDevice> nvr = KeepDevice(top);
            CDeviceManager* devices = m_frame.Devices();
            if (!nvr || !devices || m_frame.IsClosing() || nvr->GetType() != CDevice::TypeNVR)
                return;
            devices->UpdateDeviceCopy(nvr->GetID(), nvr.get(), 1);
            // Map sites follow channels listed anew, as at the start (whether or not the
            // device pane rebuilds the NVR's item).
            if (CVyraClientDoc* doc = m_frame.Document())
                doc->ReconnectMapCameras();
            m_links.Events().SetupCameraEventDispatch();
        },
        Qt::QueuedConnection);
}

std::shared_ptr<CDevice> DeviceWorkersController::KeepDevice(const QString& key)
{
    CDeviceManager* devices = m_frame.Devices();
    return key.isEmpty() || !devices ? nullptr : devices->FindDeviceShared(key);
}

bool DeviceWorkersController::StillListed(const QString& key, const CDevice* device)
{
    const std::shared_ptr<CDevice> now = KeepDevice(key);
    return now && now.get() == device;
}

void DeviceWorkersController::RefreshStreamInfo(const QString& key)
{
    // The query pumps events, which may delete the camera: it is kept alive meanwhile.
    const std::shared_ptr<CDevice> device = KeepDevice(key);
    if (!device || device->GetType() != CDevice::TypeCamera
        || device->GetPluginName() != QLatin1String("Mollavex"))
        return;
    auto* camera = static_cast<CSiteInfo*>(device.get());
    const int stream = camera->GetStreamIndex();
    QString video, width, height, audio;
    const int result = camera->QueryStreamInfo(
        stream == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"), video, width, height,
        audio, 5000, true);
    // The answer replaces what is stored only when the camera gave one with a usable size: a
    // failed query would leave the stream without codec and size.
    bool okW = false, okH = false;
    const int w = width.trimmed().toInt(&okW);
    const int h = height.trimmed().toInt(&okH);
    if (result != 0 || !okW || !okH || w < 1 || h < 1 || w > 5000 || h > 5000)
        return;
    // A camera removed meanwhile keeps nothing.
    if (!StillListed(key, camera))
        return;
    camera->SetVideoCodec(stream, video.trimmed());
    camera->SetAudioCodec(stream, audio.trimmed());
    camera->SetResolution(stream, w, h);
}

void DeviceWorkersController::ApplyCameraStreamChange(const QString& key)
{
    // The disconnect waits for the camera's threads and events run meanwhile (the camera may be
    // deleted, the window closed): the camera is kept alive across it and looked up again.
    const std::shared_ptr<CDevice> device = KeepDevice(key);
    if (!device)
        return;
    if (!device->GetParent()) {
        // The engine takes a direct camera's stream only when the connection is made: stopping
        // and playing again would keep the old one. A camera that was playing plays the new
        // connection at once, so its tiles settle on it.
        auto* camera = device->GetType() == CDevice::TypeCamera
            ? static_cast<CSiteInfo*>(device.get())
            : nullptr;
        const bool playing = camera && camera->IsPlaying();
        device->Disconnect(true);
        if (m_frame.IsClosing() || !StillListed(key, device.get()))
            return;
        device->Connect(-1);
        // Played again only for a tile that still holds it: the waits may have taken them all.
        CVyraClientDoc* doc = m_frame.Document();
        if (playing && camera->IsConnected() && StillListed(key, device.get()) && doc
            && doc->GetViewerManager().HasDevice(key))
            device->Play();
    }
    if (device->GetType() == CDevice::TypeCamera
        && device->GetPluginName() == QLatin1String("Mollavex")) {
        auto* camera = static_cast<CSiteInfo*>(device.get());
        camera->SetStreamName1(
            camera->GetStreamIndex() == 1 ? QStringLiteral("Stream2") : QStringLiteral("Stream1"));
    }
}

void DeviceWorkersController::AfterStops(std::function<void()> work)
{
    if (!work || m_frame.IsClosing())
        return;
    if (m_stopsRunning > 0) {
        m_afterStops.push_back(std::move(work));
        return;
    }
    QMetaObject::invokeMethod(
        m_frame.Window(),
        [this, work = std::move(work)]() mutable {
            // A stop started before this came round holds it once more.
            if (m_stopsRunning > 0)
                AfterStops(std::move(work));
            else if (!m_frame.IsClosing())
                work();
        },
        Qt::QueuedConnection);
}

void DeviceWorkersController::OnStopsEnded()
{
    for (auto& work : std::exchange(m_afterStops, {}))
        AfterStops(std::move(work));
    // Queued: the command that ran the stop finishes first (a smaller grid drops its cells).
    for (const QString& key : std::exchange(m_streamChangesAfterStops, {}))
        QMetaObject::invokeMethod(
            m_frame.Window(),
            [this, key] {
                if (!m_frame.IsClosing())
                    OnDeviceMessage(ID_DEVICE_STREAM_CHANGED, key);
            },
            Qt::QueuedConnection);
}

void DeviceWorkersController::OnNvrDiagnosisDone(const QString& key)
{
    // No window shows a diagnosis: its figures go to the trace, and nothing else changes.
    CDevice* device = DeviceOfMessage(key);
    if (!device || device->GetType() != CDevice::TypeNVR)
        return;
    const NVR_DIAGNOSE_INFO info = static_cast<CNVSInfo*>(device)->GetDiagnoseInfo();
    QString text = QStringLiteral("CMainFrame: diagnosis of %1: total bit rate %2")
                       .arg(key, QString::fromStdString(FormatFixed(info.totalBitRate, 2)));
    for (const auto& [site, figures] : info.sites)
        text += QStringLiteral("; site %1: %2 fps, %3")
                    .arg(site)
                    .arg(figures.frameRate)
                    .arg(QString::fromStdString(FormatFixed(figures.bitRate, 2)));
    Trace(text + QLatin1Char('\n'));
}

void DeviceWorkersController::RegisterCommands()
{
    m_frame.RegisterCommand(ID_NVR_DIAGNOSE_FINISHED,
        [this](int, const QVariant& arg) { OnNvrDiagnosisDone(arg.toString()); }, {});
    for (int id : { int(ID_CAMERA_CONNECTION_CHANGED), int(ID_NVR_CONNECTION_LOST),
             int(ID_NVR_RECONNECTED), int(ID_NVR_RECONNECT_STARTING), kDeviceReconnected,
             kDeviceDeleted, kDeviceModified, int(ID_DEVICE_STREAM_CHANGED) })
        m_frame.RegisterCommand(
            id, [this](int id, const QVariant& arg) { OnDeviceMessage(id, arg); }, {});
    m_frame.RegisterCommand(ID_NVR_KEEPALIVE_FAILED,
        [this](int, const QVariant& arg) {
            if (CDevice* nvr = DeviceOfMessage(arg)) {
                m_links.DeviceTab().UpdateDeviceTreeState(nvr, false);
                m_links.Sequences().RefreshSequenceDeviceStates();
            }
        },
        {});
    m_frame.RegisterCommand(kUnusedDeviceMessage, [](int, const QVariant&) {}, {});
    m_frame.RegisterCommand(kUnusedPump, [](int, const QVariant&) { PumpMessages(100); }, {});
    // Timer 8: without a network the NVRs count as lost (and the wall links drop).
    m_frame.RegisterTimerWork(8, [this] {
        if (IsInternetConnected())
            return;
        if (CDeviceManager* devices = m_frame.Devices())
            devices->MarkAllNVRsDisconnected();
        if (m_frame.CurrentTab() == kRibbonTabVideoWall)
            m_links.Wall().DropAllOnNetworkLoss();
    });
}

} // namespace vyra
