#include "liveview/LivePump.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/DecodePool.h"
#include "liveview/FrameDecoder.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/VyraSite_Client.h"

#include <QTimeZone>

#include <algorithm>
#include <map>

namespace {

constexpr int kMaxSide = 5000;

} // namespace

// What the pump keeps of one shown channel between passes: its decoder, its converted rows
// and the picture its tiles show.
struct CLivePump::Channel {
    CFrameDecoder decoder;
    CRowConverter rows;
    const QImage* picture = nullptr; // the last picture: the decoder's or the converter's
    int fullWidth = 0;
    int fullHeight = 0;
    uint64_t seenInPass = 0;
    // The time text is made again only when the frame's time changes.
    int64_t lastTime = -1;
    int lastState = -1;
    QString timeText;
    std::string engineChannel; // UTF-8, remade when the channel text changes
    QString engineChannelText;
};

// One camera's work in a pass: collected on the walk, decoded in parallel, finished in order.
struct CLivePump::Step {
    enum Kind { None, Jpeg, Rows, DirectOff };
    CSiteInfo* camera = nullptr;
    Channel* channel = nullptr;
    QList<CViewerInfo*> tiles;
    Kind kind = None;
    bool direct = false;
    int connectionId = -1;
    bool locked = false;
    int cookie = 0;
    const uint8_t* data = nullptr;
    int size = 0;
    int width = 0;
    int height = 0;
    int outWidth = 0; // JPEG: the size the picture is converted to; 0 its decoded size
    int outHeight = 0;
    bool ok = false; // the job produced a picture
    CHANNEL_OSD_INFO info;
};

struct CLivePump::Private {
    std::map<QString, std::unique_ptr<Channel>> channels;
    std::vector<Step> steps;
    int stepCount = 0;
    uint64_t pass = 0;
    int poolWorkers = -1;
    std::unique_ptr<CDecodePool> pool;

    CDecodePool& Pool()
    {
        if (!pool)
            pool = std::make_unique<CDecodePool>(poolWorkers);
        return *pool;
    }
    Step& NewStep()
    {
        if (stepCount == int(steps.size()))
            steps.emplace_back();
        Step& s = steps[size_t(stepCount++)];
        s.camera = nullptr;
        s.channel = nullptr;
        s.tiles.clear();
        s.kind = Step::None;
        s.direct = false;
        s.connectionId = -1;
        s.locked = false;
        s.cookie = 0;
        s.data = nullptr;
        s.size = 0;
        s.width = s.height = 0;
        s.outWidth = s.outHeight = 0;
        s.ok = false;
        return s;
    }
};

CLivePump::CLivePump(CDeviceManager& devices, CViewerManager& viewers, ILiveviewHost* host)
    : m_devices(devices)
    , m_viewers(viewers)
    , m_host(host)
    , m_now([] { return QDateTime::currentDateTime(); })
    , d(std::make_unique<Private>())
{
}

CLivePump::~CLivePump() = default;

void CLivePump::SetNow(std::function<QDateTime()> now)
{
    m_now = now;
    m_drawer.SetNow(std::move(now));
}

void CLivePump::SetPoolWorkers(int workers)
{
    d->poolWorkers = workers;
    d->pool.reset();
}

int CLivePump::PoolWorkers() const
{
    return d->pool ? d->pool->WorkerCount()
                   : (d->poolWorkers < 0 ? CDecodePool::AllowedProcessors() - 1 : d->poolWorkers);
}

int CLivePump::OpenDecoders() const
{
    int n = 0;
    for (const auto& [key, c] : d->channels)
        n += c->decoder.IsOpen() ? 1 : 0;
    return n;
}

int CLivePump::ChannelLowres(const QString& fullId) const
{
    const auto it = d->channels.find(fullId);
    return it != d->channels.end() && it->second->decoder.IsOpen() ? it->second->decoder.Lowres()
                                                                   : -1;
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

    // Channels that no tile showed in this pass give up their decoders.
    std::erase_if(
        d->channels, [&](const auto& entry) { return entry.second->seenInPass != d->pass; });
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

    CDevice* parent = camera->GetParent();
    const QString nvrName = parent ? parent->GetName() : QString();
    const QString plugin = parent ? parent->GetPluginName() : QString();
    const QString name = nvrName.isEmpty()
        ? camera->GetName()
        : QStringLiteral("%1/%2").arg(nvrName, camera->GetName());

    if (!camera->IsPlaying()) {
        if (tab != kTabVideoWall) {
            camera->Play();
            if (camera->GetEnableFromRecord())
                camera->EnableStreamFromRecord();
        } else if (camera->IsConnectionLost()) {
            camera->Play();
        } else {
            for (CViewerInfo* t : step.tiles) {
                t->SetOSDName(name);
                m_drawer.DrawConnecting(*t);
                ++m_stats.connectingDrawn;
            }
            --d->stepCount;
            return;
        }
    } else if (camera->IsOffline()) {
        for (CViewerInfo* t : step.tiles) {
            t->SetOSDName(name);
            t->SetWasConnected(true);
            t->SetConnecting(false);
            m_drawer.DrawConnecting(*t);
            ++m_stats.connectingDrawn;
        }
        --d->stepCount;
        return;
    }

    if (tab != kTabVideoWall) {
        if (tab == kTabEmap) {
            // The larger stream, applied only when it is not the one in use: applying it
            // connects a direct camera again, and a pass every 20 ms would never let a picture
            // arrive.
            const int wanted = camera->IsStream1Larger() ? 0 : 1;
            if (camera->GetLiveStreamIndex() != wanted)
                camera->SetStreamIndex(wanted, true);
        } else if (camera->GetAutoSwitch()) {
            const bool few = (m_host ? m_host->CurrentCellCount() : 0) <= 12;
            const int wanted = camera->IsStream1Larger() == few ? 0 : 1;
            if (camera->GetStreamIndex() != wanted) {
                camera->SetStreamIndex(wanted, true);
                if (m_host)
                    m_host->ShowDeviceInfo(camera);
            }
        }
    }

    CHANNEL_OSD_INFO& info = step.info;
    info.Name = name;
    info.TimeText.clear();
    info.EventShown = camera->GetEventShown();
    camera->GetEventTime(info.EventTime);
    info.WasConnected = camera->IsOffline();
    info.Connecting = false;
    info.Recording = false;

    auto& slot = d->channels[fullId];
    if (!slot)
        slot = std::make_unique<Channel>();
    step.channel = slot.get();
    step.channel->seenInPass = d->pass;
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
            if (t->GetViewerID() == vyra::g_selectedViewerID && camera->IsType(2))
                m_joystickHook(camera);
    if (step.kind == Step::None && !step.locked)
        --d->stepCount;
}

void CLivePump::ChooseSizes(Step& step, int& needW, int& needH, bool& panorama)
{
    // The reduction follows the largest picture any tile of the channel draws, zoom included.
    needW = needH = 0;
    panorama = false;
    // Tiles that show the whole picture unturned take it at their own size: the conversion
    // scales it once, and the draw copies it.
    bool whole = true;
    for (CViewerInfo* t : step.tiles) {
        const CViewerDisplaySettings& disp = t->Display();
        const int z = std::max(disp.ZoomFactor, 1);
        needW = std::max(needW, t->Geometry().FitWidth * z);
        needH = std::max(needH, t->Geometry().FitHeight * z);
        panorama = panorama || disp.PanoEnabled;
        whole = whole && z == 1 && disp.Rotation % 360 == 0 && disp.ZoomLeft == 0
            && disp.ZoomTop == 0 && disp.ZoomWidth == disp.SourceWidth
            && disp.ZoomHeight == disp.SourceHeight && t->Geometry().FitWidth > 0
            && t->Geometry().FitHeight > 0;
    }
    if (whole && !panorama) {
        step.outWidth = needW;
        step.outHeight = needH;
    }
}

bool CLivePump::PrepareJpeg(Step& step, const uint8_t* data, int size)
{
    int needW, needH;
    bool panorama;
    ChooseSizes(step, needW, needH, panorama);
    const int k = panorama ? 0
                           : CFrameDecoder::ChooseLowres(step.channel->fullWidth,
                               step.channel->fullHeight, std::max(needW, 1), std::max(needH, 1));
    if (!step.channel->decoder.Open(size, k))
        return false;
    step.kind = Step::Jpeg;
    step.data = data;
    step.size = size;
    return true;
}

void CLivePump::PrepareRows(Step& step, const uint8_t* pixels, const BITMAPINFO& bmi)
{
    int needW, needH;
    bool panorama;
    ChooseSizes(step, needW, needH, panorama);
    step.kind = Step::Rows;
    step.data = pixels;
    step.width = bmi.bmiHeader.biWidth;
    step.height = bmi.bmiHeader.biHeight;
}

void CLivePump::NvrChannelStep(CSiteInfo* camera, Step& step)
{
    VyraSite_Client engine;
    step.connectionId = camera->GetConnectionID();
    CDevice* parent = camera->GetParent();
    const QString plugin = parent ? parent->GetPluginName() : QString();
    if (plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB"))
        step.connectionId = static_cast<CNVSInfo*>(parent)->GetConnectionID();
    engine.Object(step.connectionId);
    const char* ch = step.channel->engineChannel.c_str();
    const int family = parent ? parent->GetNVRFamily() : 2;

    if (family != 4) {
        if (engine.CurImageID(ch) == 0)
            return;
    } else {
        step.info.Recording = engine.IsRecord(camera->GetChannelIndex());
    }
    if (!engine.CurImageLock(ch, step.cookie))
        return;
    step.locked = true;
    BITMAPINFO bmi;
    unsigned char* pixels = nullptr;
    RECT rect;
    engine.CurImageGet(ch, &bmi, &pixels, &rect);
    const int frameState = engine.GetChFrameState(ch);
    const int64_t t = engine.CurTimeGet(ch);
    Channel& c = *step.channel;
    if (t != c.lastTime || frameState != c.lastState || t == 0) {
        c.lastTime = t;
        c.lastState = frameState;
        c.timeText = FrameTimeText(t, frameState, family == 4, m_now());
    }
    step.info.TimeText = c.timeText;

    if (engine.IsMPEG(ch) || (family == 4 && plugin == QLatin1String("KestNVRLV"))) {
        const bool got = engine.IsMPEG(ch) && engine.IsH264(ch)
            ? engine.GetH264RowImage(ch, &pixels, &bmi, step.cookie)
            : engine.GetRowImage(ch, &pixels, &bmi, step.cookie);
        if (!got || !pixels || !RowHeaderValid(bmi)) {
            ++m_stats.badRowHeaders;
            return; // the step ends after the unlock
        }
        PrepareRows(step, pixels, bmi);
    } else {
        unsigned char* data = nullptr;
        int size = 0;
        if (!engine.GetJPEGRowImage(ch, &data, &size, step.cookie) || !data || size <= 0)
            return;
        if (!PrepareJpeg(step, data, size))
            return;
    }

    // The camera's event mark ends 10 s after its event (the whole seconds of the span).
    QDateTime eventTime;
    camera->GetEventTime(eventTime);
    if (eventTime.isValid() && eventTime.secsTo(m_now()) > 10)
        camera->SetEventShown(false);
}

void CLivePump::DirectStep(CSiteInfo* camera, Step& step)
{
    VyraSite engine;
    step.direct = true;
    step.connectionId = camera->GetConnectionID();
    engine.Object(step.connectionId);
    if (!engine.CurImageLock(0, step.cookie))
        return;
    step.locked = true;
    BITMAPINFO bmi;
    unsigned char* pixels = nullptr;
    RECT rect;
    engine.CurImageGet(0, &bmi, &pixels, &rect);
    const bool connected = engine.ConnectionStatus();
    for (CViewerInfo* t : step.tiles) {
        t->SetOSDName(step.info.Name);
        t->SetOSDTimeText(QString());
        t->SetStreamConnected(connected);
    }
    if (!connected) {
        step.kind = Step::DirectOff;
        step.width = bmi.bmiHeader.biWidth;
        step.height = std::abs(bmi.bmiHeader.biHeight);
        return;
    }
    if (engine.IsMPEG(0)) {
        const bool got = engine.IsH264(0) ? engine.GetH264RowImage(0, &pixels, &bmi, step.cookie)
                                          : engine.GetRowImage(0, &pixels, &bmi, step.cookie);
        if (!got || !pixels || !RowHeaderValid(bmi)) {
            ++m_stats.badRowHeaders;
            return;
        }
        PrepareRows(step, pixels, bmi);
        return;
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (!engine.GetJPEGRowImage(0, &data, &size, step.cookie) || !data || size <= 0)
        return;
    PrepareJpeg(step, data, size);
}

// ---------------------------------------------------------------------------------------------
// After the walk: decode in parallel, then unlock and draw in order

void CLivePump::FinishSteps()
{
    const int n = d->stepCount;
    if (n > 0) {
        d->Pool().Run(
            n,
            [](void* context, int i) {
                CLivePump::Step& s = static_cast<CLivePump::Step*>(context)[i];
                if (s.kind == Step::Jpeg)
                    s.ok = s.channel->decoder.Decode(s.data, s.size, s.outWidth, s.outHeight);
                else if (s.kind == Step::Rows)
                    s.ok = s.channel->rows.Convert(
                        s.data, s.width, s.height, s.outWidth, s.outHeight);
            },
            d->steps.data());
    }
    for (int i = 0; i < n; ++i) {
        Step& s = d->steps[size_t(i)];
        const auto unlock = [&] {
            if (!s.locked)
                return;
            s.locked = false;
            VyraSite engine;
            engine.Object(s.connectionId);
            if (s.direct)
                engine.CurImageUnLock(0, s.cookie);
            else
                engine.CurImageUnLock(s.channel->engineChannel.c_str(), s.cookie);
        };
        if (s.kind == Step::Jpeg && !s.ok && !s.channel->decoder.TooLarge()) {
            ++m_stats.decodeErrors;
            vyra::TraceLive(QStringLiteral("MJPEG Decode Error\n"));
        }
        if (s.ok) {
            Channel& c = *s.channel;
            if (s.kind == Step::Jpeg) {
                const DecodedFrame& f = c.decoder.Frame();
                if (f.FullWidth < 1 || f.FullWidth > kMaxSide || f.FullHeight < 1
                    || f.FullHeight > kMaxSide) {
                    unlock();
                    continue;
                }
                c.picture = f.Image;
                c.fullWidth = f.FullWidth;
                c.fullHeight = f.FullHeight;
                ++m_stats.framesDecoded;
            } else {
                c.picture = &c.rows.Image();
                c.fullWidth = s.width;
                c.fullHeight = s.height;
                ++m_stats.rowFrames;
            }
        }
        // Channels of NVRs are released before drawing; direct cameras after it.
        if (!s.direct)
            unlock();
        if (s.kind == Step::DirectOff) {
            for (CViewerInfo* t : s.tiles) {
                m_drawer.DrawViewer(*t, nullptr, s.width, s.height);
                ++m_stats.tilesDrawn;
            }
        } else if (s.ok) {
            DrawTiles(s);
        }
        unlock();
    }
    d->stepCount = 0;
}

void CLivePump::DrawTiles(Step& s)
{
    Channel& c = *s.channel;
    for (CViewerInfo* t : s.tiles) {
        if (!s.direct) {
            t->SetOSDName(s.info.Name);
            t->SetOSDTimeText(s.info.TimeText);
            t->SetEventShown(s.info.EventShown);
            t->SetEventTime(s.info.EventTime);
            t->SetRecording(s.info.Recording);
        }
        // The first picture ends the waiting frame, a restored tile's "Reconnecting..." as well:
        // a direct camera's tiles have no other place where it ends.
        t->SetConnecting(false);
        t->SetWasConnected(s.info.WasConnected);
        const QImage* picture = c.picture;
        int fullWidth = c.fullWidth, fullHeight = c.fullHeight;
        if (m_dewarpHook && picture && t->Display().PanoEnabled) {
            if (const QImage* dewarped = m_dewarpHook(*t, *picture)) {
                picture = dewarped;
                fullWidth = dewarped->width();
                fullHeight = dewarped->height();
            }
        }
        m_drawer.DrawViewer(*t, picture, fullWidth, fullHeight);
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
        CDevice* device = nullptr;
        if (m_devices.FindDevice(t->GetDeviceID(), device) && device
            && device->GetType() == CDevice::TypeCamera) {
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
