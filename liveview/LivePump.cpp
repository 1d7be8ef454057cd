#include "liveview/LivePump.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/DecodePool.h"
#include "liveview/LivePumpState.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/VyraSite_Client.h"

#include <QTimeZone>

#include <map>
#include <utility>

namespace {

constexpr int kMaxSide = 5000;

} // namespace

CLivePump::CLivePump(CDeviceManager& devices, CViewerManager& viewers, ILiveviewHost* host)
    : m_devices(devices)
    , m_viewers(viewers)
    , m_host(host)
    , m_now([] { return QDateTime::currentDateTime(); })
    , d(std::make_unique<Private>())
{
    // Every tile gets a new viewer ID: the texts cached for one that goes would never be used.
    std::weak_ptr<bool> alive = m_alive;
    m_viewers.SetReleaseHook(this, [this, alive](CViewerInfo& tile) {
        if (alive.lock())
            m_drawer.ForgetTile(tile.GetViewerID());
    });
}

CLivePump::~CLivePump() = default;

void CLivePump::SetNow(std::function<QDateTime()> now)
{
    m_now = now;
    m_drawer.SetNow(std::move(now));
}

void CLivePump::SetPoolWorkers(int workers)
{
    if (d->pool)
        d->pool->WaitIdle();
    d->poolWorkers = workers;
    d->pool.reset();
}

int CLivePump::PoolWorkers() const
{
    return d->pool ? d->pool->WorkerCount()
                   : (d->poolWorkers < 0 ? CDecodePool::AllowedProcessors() : d->poolWorkers);
}

void CLivePump::Flush()
{
    if (d->pool)
        d->pool->WaitIdle();
    DrawReady();
}

int CLivePump::OpenDecoders() const
{
    int n = 0;
    for (const auto& [key, c] : d->channels)
        n += c->live.Lowres() >= 0 ? 1 : 0;
    return n;
}

int CLivePump::ChannelLowres(const QString& fullId) const
{
    const auto it = d->channels.find(fullId);
    return it != d->channels.end() ? it->second->live.Lowres() : -1;
}

int CLivePump::Tab() const
{
    return m_host ? m_host->CurrentTab() : kTabLiveview;
}

bool CLivePump::RowHeaderValid(const BITMAPINFO& bmi)
{
    const BITMAPINFOHEADER& h = bmi.bmiHeader;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB)
        return false;
    if (h.biWidth < 1 || h.biWidth > kMaxSide || h.biHeight < 1 || h.biHeight > kMaxSide)
        return false;
    return h.biSizeImage == 0 || uint64_t(h.biSizeImage) >= uint64_t(h.biWidth) * 3 * h.biHeight;
}

QString CLivePump::FrameTimeText(int64_t t, int frameState, bool localTime, const QDateTime& now)
{
    if (t == 0)
        t = now.toSecsSinceEpoch();
    if (frameState & 1)
        t += 3600;
    static const QTimeZone utc = QTimeZone::utc();
    const QDateTime when
        = localTime ? QDateTime::fromSecsSinceEpoch(t) : QDateTime::fromSecsSinceEpoch(t, utc);
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// ---------------------------------------------------------------------------------------------
// The pass

void CLivePump::Pass()
{
    if (m_inPass || CPumpGuard::Active()) {
        ++m_stats.skippedPasses;
        return;
    }
    m_inPass = true;
    ++m_stats.passes;
    ++d->pass;
    d->stepCount = 0;
    d->joystickDriven = false;
    m_drawer.View().tab = Tab();
    m_drawer.View().fullScreen = m_host && m_host->IsFullScreen();
    m_drawer.View().selectedViewerId = vyra::g_selectedViewerID;

    if (m_tourHook)
        m_tourHook();

    QString key;
    for (int i = 0; i < m_devices.GetDeviceCount(false); ++i) {
        CDevice* device = nullptr;
        if (!m_devices.GetDeviceID(i, key, false) || !m_devices.FindDevice(key, device) || !device)
            continue;
        if (device->GetType() == CDevice::TypeNVR)
            UpdateNVRChannels(static_cast<CNVSInfo*>(device));
        else if (device->GetType() == CDevice::TypeCamera)
            UpdateLiveImages(static_cast<CSiteInfo*>(device));
    }
    FinishSteps();
    ConnectingSweep();
    // No camera for the stick this pass: what it moved until now is let go.
    if (m_joystickHook && !d->joystickDriven)
        m_joystickHook(nullptr);

    // Channels that no tile showed in this pass give up their decoders; one whose job still
    // runs goes once the job has ended.
    std::erase_if(d->retired, [](const auto& c) { return !c->live.Busy(); });
    for (auto it = d->channels.begin(); it != d->channels.end();) {
        if (it->second->seenInPass == d->pass) {
            ++it;
            continue;
        }
        if (it->second->live.Busy())
            d->retired.push_back(std::move(it->second));
        it = d->channels.erase(it);
    }
    m_inPass = false;
}

void CLivePump::UpdateNVRChannels(CNVSInfo* nvr)
{
    for (int i = 0; i < nvr->GetChildCount(); ++i) {
        QString id;
        CNVSInfo* child = nullptr;
        if (nvr->GetChildID(i, id) && nvr->FindChild(id, child) && child)
            UpdateNVRChannels(child);
    }
    const auto channels = nvr->Channels();
    if (!channels)
        return;
    for (const auto& channel : *channels)
        if (channel)
            UpdateLiveImages(channel.get());
}

void CLivePump::UpdateLiveImages(CSiteInfo* camera)
{
    const int tab = Tab();
    if (camera->IsConnectionLost() && tab != kTabVideoWall && !camera->IsOffline())
        return;
    Step& step = d->NewStep();
    const QString fullId = camera->GetFullID();
    if (!m_viewers.GetViewersOfDevice(fullId, step.tiles)) {
        --d->stepCount;
        return;
    }
    for (CViewerInfo* t : step.tiles)
        if (!t->IsLiveAllowed()) {
            --d->stepCount;
            return;
        }
    step.camera = camera;
    // A direct camera takes the record stream by connecting again: once it plays with the flag
    // on (asked by the cell's command or by a play below), it is not asked again.
    if (camera->GetEnableFromRecord()) {
        if (camera->IsDirectMode() && camera->IsPlaying())
            d->recordAsked.insert(fullId);
    } else if (!d->recordAsked.empty()) {
        d->recordAsked.erase(fullId);
    }

    CDevice* parent = camera->GetParent();
    const QString nvrName = parent ? parent->GetName() : QString();
    const QString cameraName = camera->GetName();
    const auto nameOf = [&] {
        return nvrName.isEmpty() ? cameraName : QStringLiteral("%1/%2").arg(nvrName, cameraName);
    };

    // An offline camera's tiles say "Reconnecting..." until it is back.
    const auto drawOffline = [&] {
        const QString name = nameOf();
        for (CViewerInfo* t : step.tiles) {
            t->SetOSDName(name);
            t->SetWasConnected(true);
            t->SetConnecting(false);
            m_drawer.DrawConnecting(*t);
            ++m_stats.connectingDrawn;
        }
        --d->stepCount;
    };
    if (!camera->IsPlaying()) {
        if (tab != kTabVideoWall) {
            const bool played = camera->Play();
            if (!played && camera->IsOffline()) {
                // Not connected yet (a direct camera being reconnected): no stream to choose.
                drawOffline();
                return;
            }
            if (camera->GetEnableFromRecord()
                && (!camera->IsDirectMode() || d->recordAsked.insert(fullId).second))
                camera->EnableStreamFromRecord();
        } else if (camera->IsConnectionLost()) {
            camera->Play();
        } else {
            const QString name = nameOf();
            for (CViewerInfo* t : step.tiles) {
                t->SetOSDName(name);
                m_drawer.DrawConnecting(*t);
                ++m_stats.connectingDrawn;
            }
            --d->stepCount;
            return;
        }
    } else if (camera->IsOffline()) {
        drawOffline();
        return;
    }

    if (tab != kTabVideoWall) {
        if (tab == kTabEmap) {
            // The larger stream, applied only when it is not the one in use: applying it
            // connects a direct camera again, and a pass every 20 ms would never let a picture
            // arrive. It never becomes the live choice, which the settings keep.
            const int wanted = camera->IsStream1Larger() ? 0 : 1;
            if (camera->StreamInUse() != wanted)
                camera->ApplyMapStream(wanted);
        } else if (camera->GetAutoSwitch()) {
            // The larger stream up to 12 cells, the smaller above; a camera that offers no
            // second stream (none, or one it has disabled) stays on its first.
            const bool few = (m_host ? m_host->CurrentCellCount() : 0) <= 12;
            const int wanted
                = !camera->HasSecondStream() || camera->IsStream1Larger() == few ? 0 : 1;
            if (camera->GetStreamIndex() != wanted) {
                camera->SetStreamIndex(wanted, true);
                if (m_host)
                    m_host->ShowDeviceInfo(camera);
            }
        }
    }

    auto& slot = d->channels[fullId];
    if (!slot)
        slot = std::make_unique<Channel>();
    step.channel = slot.get();
    step.channel->seenInPass = d->pass;
    // The name is made again only when a name changed.
    Channel& c = *step.channel;
    if (c.name.isNull() || c.nvrName != nvrName || c.cameraName != cameraName) {
        c.nvrName = nvrName;
        c.cameraName = cameraName;
        c.name = nameOf();
    }

    CHANNEL_OSD_INFO& info = step.input.info;
    info.Name = c.name;
    info.TimeText.clear();
    info.EventShown = camera->GetEventShown();
    camera->GetEventTime(info.EventTime);
    info.WasConnected = camera->IsOffline();
    info.Connecting = false;
    info.Recording = false;
    const QString engineChannel = camera->GetEngineChannel();
    if (engineChannel != step.channel->engineChannelText) {
        step.channel->engineChannelText = engineChannel;
        step.channel->engineChannel = engineChannel.toUtf8().toStdString();
    }

    if (!camera->IsDirectMode())
        NvrChannelStep(camera, step);
    else
        DirectStep(camera, step);

    if (m_joystickHook)
        for (CViewerInfo* t : step.tiles)
            if (t->GetViewerID() == vyra::g_selectedViewerID && camera->IsType(2)) {
                d->joystickDriven = true;
                m_joystickHook(camera);
            }
    // The step stays for the draw after the walk: a picture handed out in an earlier pass may
    // be ready now.
    if (!step.channel)
        --d->stepCount;
}

// ---------------------------------------------------------------------------------------------
// After the walk: draw the pictures the workers finished

void CLivePump::FinishSteps()
{
    // A channel's first picture is waited for once, so that a tile shows it in the pass that
    // fetched it; later pictures are drawn by the first pass that finds them ready.
    bool waitFirst = false;
    for (int i = 0; i < d->stepCount; ++i) {
        Channel& c = *d->steps[size_t(i)].channel;
        if (d->steps[size_t(i)].offered && !c.waitedFirst && !c.live.Picture()) {
            c.waitedFirst = true;
            waitFirst = true;
        }
    }
    if (waitFirst && d->pool)
        d->pool->WaitIdle();
    DrawReady();
}

void CLivePump::DrawReady()
{
    for (int i = 0; i < d->stepCount; ++i) {
        Step& s = d->steps[size_t(i)];
        CLiveChannel& live = s.channel->live;
        for (int e = live.TakeErrors(); e > 0; --e) {
            ++m_stats.decodeErrors;
            vyra::TraceLive(QStringLiteral("MJPEG Decode Error\n"));
        }
        m_stats.picturesReplaced += live.TakeDropped();
        if (!live.Take())
            continue;
        if (live.Resume())
            d->Pool().Post(&CLiveChannel::WorkJob, &live);
        ++(live.PictureKind() == CLiveChannel::Jpeg ? m_stats.framesDecoded : m_stats.rowFrames);
        DrawTiles(s);
    }
}

void CLivePump::DrawTiles(Step& s)
{
    const CLiveChannel& live = s.channel->live;
    const CHANNEL_OSD_INFO& info = live.Info();
    for (CViewerInfo* t : s.tiles) {
        if (!s.direct) {
            t->SetOSDName(info.Name);
            t->SetOSDTimeText(info.TimeText);
            t->SetEventShown(info.EventShown);
            t->SetEventTime(info.EventTime);
            t->SetRecording(info.Recording);
        }
        // The first picture ends the waiting frame, a restored tile's "Reconnecting..." as well:
        // a direct camera's tiles have no other place where it ends. A picture decoded before
        // the direct camera's stream was lost keeps it.
        t->SetConnecting(false);
        t->SetWasConnected(info.WasConnected || (s.direct && !t->IsStreamConnected()));
        const QImage* picture = live.Picture();
        int fullWidth = live.FullWidth(), fullHeight = live.FullHeight();
        bool turn = true;
        if (m_dewarpHook && picture && (t->Display().PanoEnabled || t->Display().Panorama)) {
            // The engine is handed the turned frame, so a turned fisheye's views stay upright;
            // its view is drawn as it comes.
            const int rotation = t->Display().Rotation;
            const QImage* turned = m_drawer.Rotated(*picture, rotation);
            if (turned != picture && rotation % 180 != 0)
                std::swap(fullWidth, fullHeight);
            picture = turned;
            turn = false;
            if (const QImage* dewarped = m_dewarpHook(*t, *picture)) {
                picture = dewarped;
                fullWidth = dewarped->width();
                fullHeight = dewarped->height();
            }
        }
        m_drawer.DrawViewer(*t, picture, fullWidth, fullHeight, turn);
        ++m_stats.tilesDrawn;
    }
}

void CLivePump::ConnectingSweep()
{
    for (int i = 0; i < m_viewers.GetCount(); ++i) {
        CViewerInfo* t = nullptr;
        if (!m_viewers.GetAt(i, &t) || !t || !t->HasSurface())
            continue;
        if (!(t->IsConnecting() || t->WasConnected()) || !t->IsLiveAllowed())
            continue;
        // Held while read: an NVR's reconnect may rebuild its channels meanwhile.
        const CDeviceManager::DevicePtr device = m_devices.FindDeviceShared(t->GetDeviceID());
        if (device && device->GetType() == CDevice::TypeCamera) {
            CDevice* parent = device->GetParent();
            const QString parentName = parent ? parent->GetName() : QString();
            t->SetOSDName(parentName.isEmpty()
                    ? device->GetName()
                    : QStringLiteral("%1/%2").arg(parentName, device->GetName()));
        }
        m_drawer.DrawConnecting(*t);
        ++m_stats.connectingDrawn;
    }
}
