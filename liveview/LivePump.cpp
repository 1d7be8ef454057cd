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

// What the pump keeps of one shown channel between passes: its picture work and the texts
// made for it.
struct CLivePump::Channel {
    CLiveChannel live;
    uint64_t seenInPass = 0;
    bool waitedFirst = false; // the pass waited once for the first picture
    // The time text is made again only when the frame's time changes.
    int64_t lastTime = -1;
    int lastState = -1;
    QString timeText;
    std::string engineChannel; // UTF-8, remade when the channel text changes
    QString engineChannelText;
    QString nvrName;
    QString cameraName;
    QString name; // the on-screen name of the two above
};

// One camera's work in a pass: collected on the walk; its tiles are drawn after the walk when
// a new picture of the channel is ready.
struct CLivePump::Step {
    CSiteInfo* camera = nullptr;
    Channel* channel = nullptr;
    QList<CViewerInfo*> tiles;
    bool direct = false;
    bool offered = false; // an image was handed to the decode workers in this pass
    CLiveChannel::Input input;
};

struct CLivePump::Private {
    std::map<QString, std::unique_ptr<Channel>> channels;
    // Channels no tile shows any more whose job had not ended yet.
    std::vector<std::unique_ptr<Channel>> retired;
    std::vector<Step> steps;
    int stepCount = 0;
    uint64_t pass = 0;
    int poolWorkers = -1;
    std::unique_ptr<CDecodePool> pool; // last: its workers end before the channels go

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
        s.direct = false;
        s.offered = false;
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

    CDevice* parent = camera->GetParent();
    const QString nvrName = parent ? parent->GetName() : QString();
    const QString cameraName = camera->GetName();
    const auto nameOf = [&] {
        return nvrName.isEmpty() ? cameraName : QStringLiteral("%1/%2").arg(nvrName, cameraName);
    };

    if (!camera->IsPlaying()) {
        if (tab != kTabVideoWall) {
            camera->Play();
            if (camera->GetEnableFromRecord())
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
        const QString name = nameOf();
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
            if (t->GetViewerID() == vyra::g_selectedViewerID && camera->IsType(2))
                m_joystickHook(camera);
    // The step stays for the draw after the walk: a picture handed out in an earlier pass may
    // be ready now.
    if (!step.channel)
        --d->stepCount;
}

void CLivePump::ChooseSizes(Step& step)
{
    // The reduction follows the largest picture any tile of the channel draws, zoom included.
    int needW = 0, needH = 0;
    bool panorama = false;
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
    CLiveChannel::Input& in = step.input;
    in.outWidth = whole && !panorama ? needW : 0;
    in.outHeight = whole && !panorama ? needH : 0;
    in.lowres = panorama
        ? 0
        : CFrameDecoder::ChooseLowres(step.channel->live.FullWidth(),
            step.channel->live.FullHeight(), std::max(needW, 1), std::max(needH, 1));
}

void CLivePump::Offer(Step& step, CLiveChannel::Kind kind, const uint8_t* bytes, size_t size)
{
    ChooseSizes(step);
    step.input.kind = kind;
    step.offered = true;
    if (step.channel->live.Offer(bytes, size, step.input))
        d->Pool().Post(&CLiveChannel::WorkJob, &step.channel->live);
}

bool CLivePump::OfferRows(Step& step, const uint8_t* pixels, const BITMAPINFO& bmi)
{
    if (!pixels || !RowHeaderValid(bmi)) {
        ++m_stats.badRowHeaders;
        return false;
    }
    step.input.width = bmi.bmiHeader.biWidth;
    step.input.height = bmi.bmiHeader.biHeight;
    Offer(
        step, CLiveChannel::Rows, pixels, size_t(step.input.width) * 3 * size_t(step.input.height));
    return true;
}

namespace {

// Releases the engine's image lock of one channel when the step ends, on every path.
template <typename Engine, typename Channel> class ImageLock {
public:
    ImageLock(Engine& engine, Channel channel, int& cookie)
        : m_engine(engine)
        , m_channel(channel)
        , m_cookie(cookie)
        , m_locked(engine.CurImageLock(channel, cookie))
    {
    }
    ~ImageLock()
    {
        if (m_locked)
            m_engine.CurImageUnLock(m_channel, m_cookie);
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    bool Locked() const { return m_locked; }

private:
    Engine& m_engine;
    Channel m_channel;
    int& m_cookie;
    bool m_locked;
};

} // namespace

void CLivePump::NvrChannelStep(CSiteInfo* camera, Step& step)
{
    VyraSite_Client engine;
    int connectionId = camera->GetConnectionID();
    CDevice* parent = camera->GetParent();
    const QString plugin = parent ? parent->GetPluginName() : QString();
    if (plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB"))
        connectionId = static_cast<CNVSInfo*>(parent)->GetConnectionID();
    engine.Object(connectionId);
    const char* ch = step.channel->engineChannel.c_str();
    const int family = parent ? parent->GetNVRFamily() : 2;
    CHANNEL_OSD_INFO& info = step.input.info;

    if (family != 4) {
        if (engine.CurImageID(ch) == 0)
            return;
    } else {
        info.Recording = engine.IsRecord(camera->GetChannelIndex());
    }
    int cookie = 0;
    const ImageLock lock(engine, ch, cookie);
    if (!lock.Locked())
        return;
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
    info.TimeText = c.timeText;

    if (engine.IsMPEG(ch) || (family == 4 && plugin == QLatin1String("KestNVRLV"))) {
        const bool got = engine.IsMPEG(ch) && engine.IsH264(ch)
            ? engine.GetH264RowImage(ch, &pixels, &bmi, cookie)
            : engine.GetRowImage(ch, &pixels, &bmi, cookie);
        if (!got)
            pixels = nullptr;
        if (!OfferRows(step, pixels, bmi))
            return;
    } else {
        unsigned char* data = nullptr;
        int size = 0;
        if (!engine.GetJPEGRowImage(ch, &data, &size, cookie) || !data || size <= 0)
            return;
        Offer(step, CLiveChannel::Jpeg, data, size_t(size));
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
    engine.Object(camera->GetConnectionID());
    int cookie = 0;
    const ImageLock lock(engine, 0, cookie);
    if (!lock.Locked())
        return;
    BITMAPINFO bmi;
    unsigned char* pixels = nullptr;
    RECT rect;
    engine.CurImageGet(0, &bmi, &pixels, &rect);
    const bool connected = engine.ConnectionStatus();
    for (CViewerInfo* t : step.tiles) {
        t->SetOSDName(step.input.info.Name);
        t->SetOSDTimeText(QString());
        t->SetStreamConnected(connected);
    }
    if (!connected) {
        for (CViewerInfo* t : step.tiles) {
            m_drawer.DrawViewer(
                *t, nullptr, bmi.bmiHeader.biWidth, std::abs(bmi.bmiHeader.biHeight));
            ++m_stats.tilesDrawn;
        }
        return;
    }
    if (engine.IsMPEG(0)) {
        const bool got = engine.IsH264(0) ? engine.GetH264RowImage(0, &pixels, &bmi, cookie)
                                          : engine.GetRowImage(0, &pixels, &bmi, cookie);
        OfferRows(step, got ? pixels : nullptr, bmi);
        return;
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (!engine.GetJPEGRowImage(0, &data, &size, cookie) || !data || size <= 0)
        return;
    Offer(step, CLiveChannel::Jpeg, data, size_t(size));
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
        // a direct camera's tiles have no other place where it ends.
        t->SetConnecting(false);
        t->SetWasConnected(info.WasConnected);
        const QImage* picture = live.Picture();
        int fullWidth = live.FullWidth(), fullHeight = live.FullHeight();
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
