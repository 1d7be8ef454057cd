// The live pump's engine steps of one camera: the picture sizes a channel asks for, and the
// hand-over of the engine's newest picture (through its NVR or straight from the camera) to the
// decode workers.
#include "liveview/LivePump.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/FrameDecoder.h"
#include "liveview/LivePumpState.h"
#include "sdk/vyrasite/VyraSite_Client.h"

#include <algorithm>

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
        // The stream is lost and the engine reads it again: the tiles say "Reconnecting...",
        // as those of a lost NVR channel do, until the next picture.
        for (CViewerInfo* t : step.tiles) {
            t->SetWasConnected(true);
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
