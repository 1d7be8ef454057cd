/*
 * Takes the newest picture of one channel from the engine, stores it and draws it into a single
 * pane. Storing and drawing are separate steps: DecodeJpeg leaves a picture in the decoder,
 * CopyFrameToPane leaves raw rows in the pane, and lastJpeg tells DrawFrame which of the two to
 * draw. FetchFrame and FetchDirect use that split to store under the engine's image lock and draw
 * after releasing it, and Resize uses it to redraw without the engine. The size of each decoded
 * JPEG picture feeds back into ChooseLowres, which picks the reduction for the next one.
 */
#include "playback/OnePanePlayer.h"

#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TileDewarper.h"
#include "devices/SiteInfo.h"
#include "liveview/FrameDecoder.h"
#include "liveview/LivePump.h"
#include "liveview/TileDrawer.h"
#include "platform/core/Trace.h"
#include "sdk/vyrasite/VyraSite.h"
#include "sdk/vyrasite/VyraSite_Client.h"

#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The header of a 24-bit row image the engine handed over, for the pane's copy.
FrameHeader RowsHeader(const BITMAPINFO& bmi)
{
    FrameHeader header;
    header.Size = 40;
    header.Width = bmi.bmiHeader.biWidth;
    header.Height = bmi.bmiHeader.biHeight;
    header.Planes = 1;
    header.BitCount = 24;
    header.SizeImage = uint32_t(header.Width) * uint32_t(header.Height) * 3;
    return header;
}

} // namespace

struct COnePanePlayer::Private {
    CViewerInfo pane;
    CFrameDecoder decoder;
    CRowConverter rows;
    CTileDrawer drawer;
    // The last frame was a JPEG image: the decoder keeps it (decoded, and converted at the
    // pane's size); row frames are copied into the pane.
    bool lastJpeg = false;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(const uint8_t*, int)> jpegTap;
    // Set by the first DrawFrame that finds a picture and not cleared again; until then Resize
    // draws the connecting text and Picture returns null.
    bool drewFrame = false;
    int fullWidth = 0; // the last JPEG picture's own size
    int fullHeight = 0;
    int64_t lastTime = -1;
    int lastState = -1;
    QString timeText;
    QString engineChannelText;
    // The UTF-8 form of engineChannelText. The engine calls get a pointer into this string, so it
    // must not change between the lock and the unlock.
    std::string engineChannel;
    // This view's own dewarping engines (the pane's one, while it shows dewarping).
    CPanoramaManager engines;
    // Built from engines, so it must stay declared after it: members are constructed in the order
    // of declaration and destroyed in reverse.
    CTileDewarper dewarper { engines };
};

COnePanePlayer::COnePanePlayer()
    : d(std::make_unique<Private>())
{
    // A pane of its own window: no cell, no selection border, never in a layout.
    d->pane.SetCellIndex(-1);
    d->pane.Display().Ratio = false;
    d->pane.Display().Rotation = 0;
    d->pane.SetConnecting(true);
}

// Defaulted here, where Private is complete: unique_ptr cannot delete the type from the header,
// which only declares it.
COnePanePlayer::~COnePanePlayer() = default;

void COnePanePlayer::Attach(QWidget* window, const QString& key, int width, int height)
{
    d->pane.Attach(-1, window, key, width, height, nullptr);
    d->pane.Geometry().FitWidth = width;
    d->pane.Geometry().FitHeight = height;
}

void COnePanePlayer::Resize(QWidget* window, int width, int height)
{
    d->pane.CreateMemoryDC(window, width, height);
    d->pane.Geometry().FitWidth = width;
    d->pane.Geometry().FitHeight = height;
    if (d->drewFrame)
        DrawFrame();
    else
        DrawConnecting();
}

void COnePanePlayer::SetCameraLookup(
    std::function<bool(const QString&, CTileDewarper::CameraAccess&)> lookup)
{
    d->dewarper.SetCameraLookup(std::move(lookup));
}

CPanoramaManager& COnePanePlayer::Panoramas()
{
    return d->engines;
}

void COnePanePlayer::ReleasePanorama(int engineId)
{
    if (engineId > 0 && d->engines.Find(engineId)) {
        // When the pane still uses this engine, the dewarper lets go of it first, while the pane's
        // pointer is still valid; removing it first would leave that pointer dangling.
        if (d->pane.Display().Panorama == d->engines.Find(engineId))
            d->dewarper.Forget(d->pane);
        d->engines.RemoveById(engineId);
    }
}

CViewerInfo& COnePanePlayer::Pane()
{
    return d->pane;
}

void COnePanePlayer::SetNow(std::function<QDateTime()> now)
{
    // Copied before the move below; in the other order the player would keep an empty function,
    // and calling that throws.
    d->now = now;
    d->drawer.SetNow(std::move(now));
}

const QImage* COnePanePlayer::Picture() const
{
    if (!d->drewFrame)
        return nullptr;
    return d->lastJpeg ? d->decoder.Frame().Image : &d->rows.Image();
}

int COnePanePlayer::ChooseLowres() const
{
    // The smallest reduced decode that still covers what the pane draws of the picture (its
    // fitted size, times the zoom); dewarping wants every pixel. The first picture of a pane is
    // decoded whole: its size is not known before.
    const CViewerDisplaySettings& disp = d->pane.Display();
    const ViewerGeometry& g = d->pane.Geometry();
    if (disp.PanoEnabled || d->fullWidth <= 0 || d->fullHeight <= 0 || g.FitWidth < 1
        || g.FitHeight < 1)
        return 0;
    const int zoom = std::max(disp.ZoomFactor, 1);
    // A turned picture stands on its side in the pane.
    const bool sideways = disp.Rotation % 180 != 0;
    // With a fitted size of 400 x 300, a rotation of 90 and zoom 2, the picture must cover 600 x
    // 800: the sides swap, then both are doubled.
    const int needW = (sideways ? g.FitHeight : g.FitWidth) * zoom;
    const int needH = (sideways ? g.FitWidth : g.FitHeight) * zoom;
    return CFrameDecoder::ChooseLowres(d->fullWidth, d->fullHeight, needW, needH);
}

QSize COnePanePlayer::OutputSize() const
{
    // A pane that shows the whole picture unturned takes it at its own size, so the picture is
    // scaled once, in the colour conversion; dewarping and zoom need the decoded picture.
    const CViewerDisplaySettings& disp = d->pane.Display();
    const ViewerGeometry& g = d->pane.Geometry();
    const bool whole = !disp.PanoEnabled && disp.ZoomFactor <= 1 && disp.Rotation % 360 == 0
        && disp.ZoomLeft == 0 && disp.ZoomTop == 0 && disp.ZoomWidth == disp.SourceWidth
        && disp.ZoomHeight == disp.SourceHeight;
    // A default QSize is -1 x -1, so isEmpty is true for it; DecodeJpeg and DrawFrame hand those
    // sides on to ask for no scaling to the pane.
    if (!whole || g.FitWidth < 1 || g.FitHeight < 1)
        return QSize();
    return QSize(g.FitWidth, g.FitHeight);
}

bool COnePanePlayer::DecoderOpen() const
{
    return d->decoder.IsOpen();
}

int COnePanePlayer::DecoderLowres() const
{
    return d->decoder.IsOpen() ? d->decoder.Lowres() : 0;
}

void COnePanePlayer::DrawConnecting()
{
    d->drawer.DrawConnecting(d->pane);
    ++m_stats.connectingDrawn;
}

bool COnePanePlayer::CopyFrameToPane(const FrameHeader& header, const uint8_t* pixels)
{
    const int w = header.Width;
    const int h = header.Height < 0 ? -header.Height : header.Height;
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || !pixels)
        return false;
    std::vector<uint8_t>& buffer = d->pane.LastFrame();
    // The two sides grow separately. After 1920 x 1080, a frame of 1280 x 1200 raises the
    // remembered size to 1920 x 1200 and the buffer to 6,912,000 bytes; a later 1280 x 720 frame
    // reuses it.
    if (buffer.empty() || w > m_rememberedWidth || h > m_rememberedHeight) {
        m_rememberedWidth = std::max(w, m_rememberedWidth);
        m_rememberedHeight = std::max(h, m_rememberedHeight);
        std::vector<uint8_t> fresh;
        try {
            fresh.resize(size_t(m_rememberedWidth) * size_t(m_rememberedHeight) * 3);
        } catch (const std::bad_alloc&) {
            return false;
        }
        buffer.swap(fresh);
    }
    d->pane.StoreLastFrame(header, pixels);
    d->lastJpeg = false;
    return true;
}

void COnePanePlayer::DrawFrame()
{
    const QImage* picture = nullptr;
    int width = 0, height = 0;
    if (d->lastJpeg) {
        const DecodedFrame& f = d->decoder.Frame();
        if (!f.Image)
            return;
        // The pane changed its size or its view since the picture was converted.
        const QSize out = OutputSize();
        const QSize wanted = out.isEmpty() ? QSize(f.FullWidth, f.FullHeight) : out;
        // The decoder converted for the pane as it was at decoding time. If the pane then grew
        // from 640 x 480 to 800 x 600, the kept picture is converted again without a new JPEG
        // image.
        if (QSize(f.Width, f.Height) != wanted)
            d->decoder.Rescale(out.width(), out.height());
        picture = f.Image;
        // The drawer is given the picture's full size, although Image may already be reduced or
        // scaled to the pane.
        width = f.FullWidth;
        height = f.FullHeight;
    } else {
        const FrameHeader& h = d->pane.LastFrameHeader();
        height = h.Height < 0 ? -h.Height : h.Height;
        width = h.Width;
        if (width < 1 || height < 1 || d->pane.LastFrame().empty())
            return;
        const QSize out = OutputSize();
        // The pane keeps raw rows, so they are converted at each draw. If that fails, nothing is
        // drawn and the pane's state stays as it was.
        if (!d->rows.Convert(d->pane.LastFrame().data(), width, height, out.width(), out.height()))
            return;
        picture = &d->rows.Image();
    }
    d->drewFrame = true;
    d->pane.SetConnecting(false);
    if (d->pane.Display().PanoEnabled) {
        // Process may return null; the picture is then drawn without dewarping. A dewarped image
        // brings its own size, which replaces the camera picture's.
        if (const QImage* dewarped = d->dewarper.Process(d->pane, *picture)) {
            picture = dewarped;
            width = dewarped->width();
            height = dewarped->height();
        }
    } else if (d->pane.Display().Panorama) {
        d->dewarper.Forget(d->pane); // dewarping switched off: the engine goes
    }
    d->drawer.DrawViewer(d->pane, picture, width, height);
    ++m_stats.drawn;
}

void COnePanePlayer::SetJpegTap(std::function<void(const uint8_t*, int)> tap)
{
    d->jpegTap = std::move(tap);
}

// Decodes and records the picture but does not draw it, so a caller that holds the engine's lock
// can release it first. False leaves lastJpeg as it was, and the counters tell an ignored size, a
// picture over the pixel limit and a decode error apart.
bool COnePanePlayer::DecodeJpeg(const uint8_t* data, int size)
{
    if (d->jpegTap)
        d->jpegTap(data, size);
    if (!(size > CFrameDecoder::kMinOpenSize && size < CFrameDecoder::kMaxOpenSize)) {
        ++m_stats.jpegIgnored;
        return false;
    }
    // Opened on the first JPEG frame under the process-wide codec lock (10 tries), and again
    // when the pane comes to want another reduction.
    if (!d->decoder.Open(size, ChooseLowres()))
        return false;
    // The pictures a pane takes: at most 6,160,000 pixels, at most 5000 a side.
    d->decoder.SetPixelLimit(kImageBufferBytes / 3);
    const QSize out = OutputSize();
    if (!d->decoder.Decode(data, size, out.width(), out.height())) {
        ++(d->decoder.TooLarge() ? m_stats.dropped : m_stats.decodeErrors);
        return false;
    }
    const DecodedFrame& f = d->decoder.Frame();
    d->fullWidth = f.FullWidth;
    d->fullHeight = f.FullHeight;
    FrameHeader header;
    header.Size = 40;
    header.Width = f.FullWidth;
    header.Height = f.FullHeight;
    header.Planes = 1;
    header.BitCount = 24;
    header.SizeImage = uint32_t(f.FullWidth) * uint32_t(f.FullHeight) * 3;
    d->pane.NoteLastFrame(header);
    d->lastJpeg = true;
    ++m_stats.decoded;
    return true;
}

bool COnePanePlayer::ShowJpeg(const uint8_t* data, int size)
{
    if (!data || !DecodeJpeg(data, size))
        return false;
    DrawFrame();
    return true;
}

bool COnePanePlayer::ShowRows(const uint8_t* rows, int width, int height)
{
    FrameHeader header;
    header.Size = 40;
    header.Width = width;
    header.Height = height;
    header.Planes = 1;
    header.BitCount = 24;
    header.SizeImage = uint32_t(std::max(width, 0)) * uint32_t(std::max(height, 0)) * 3;
    if (!CopyFrameToPane(header, rows)) {
        ++m_stats.dropped;
        return false;
    }
    ++m_stats.rowFrames;
    DrawFrame();
    return true;
}

// Works in three steps: check the channel, read one picture under the engine's lock, then unlock
// and draw. Each return after a successful lock must go through unlock first. When there is no new
// picture, the pane keeps its last one with its texts.
void COnePanePlayer::FetchFrame(
    CSiteInfo* channel, int connectionId, int family, const QString& osdName)
{
    ++m_stats.ticks;
    if (!channel || channel->GetConnectionID() < 0 || connectionId < 0)
        return;
    CViewerInfo& pane = d->pane;
    if (!channel->IsPlaying()) {
        channel->Play();
    } else if (channel->IsOffline()) {
        pane.SetOSDName(osdName);
        pane.SetWasConnected(true);
        pane.SetConnecting(false);
        DrawConnecting();
        return;
    }
    if (channel->IsDirectMode()) {
        FetchDirect(channel, connectionId, osdName);
        return;
    }
    const QString engineChannel = channel->GetEngineChannel();
    if (engineChannel != d->engineChannelText) {
        d->engineChannelText = engineChannel;
        d->engineChannel = engineChannel.toUtf8().toStdString();
    }
    const char* ch = d->engineChannel.c_str();
    VyraSite_Client engine;
    engine.Object(connectionId);
    bool recording = false;
    // Family 4 asks for the recording flag and goes straight to the lock; other families stop here
    // when the image id is 0 and keep recording false.
    if (family == 4)
        recording = engine.IsRecord(channel->GetChannelIndex());
    else if (engine.CurImageID(ch) == 0)
        return;
    int cookie = 0;
    if (!engine.CurImageLock(ch, cookie))
        return;
    bool locked = true;
    const auto unlock = [&] {
        if (locked)
            engine.CurImageUnLock(ch, cookie);
        locked = false;
    };
    BITMAPINFO bmi {};
    unsigned char* pixels = nullptr;
    RECT rect {};
    const int got = engine.CurImageGet(ch, &bmi, &pixels, &rect);
    const int frameState = engine.GetChFrameState(ch);
    const int64_t t = engine.CurTimeGet(ch);
    // A time of 0 has its text rebuilt at each tick, and the shift is left out for it: with a
    // shift of 3600, time 1000 is shown as 4600 but 0 stays 0. For other times a new shift takes
    // effect when the time or the state next changes.
    if (t != d->lastTime || frameState != d->lastState || t == 0) {
        d->lastTime = t;
        d->lastState = frameState;
        const int64_t shown = t == 0 ? 0 : t + m_shift;
        d->timeText = CLivePump::FrameTimeText(shown, frameState, family == 4, d->now());
    }

    bool copied = false;
    if (engine.IsMPEG(ch)) {
        const bool rows = engine.IsH264(ch) ? engine.GetH264RowImage(ch, &pixels, &bmi, cookie)
                                            : engine.GetRowImage(ch, &pixels, &bmi, cookie);
        if (rows && pixels && CLivePump::RowHeaderValid(bmi)) {
            copied = CopyFrameToPane(RowsHeader(bmi), pixels);
            if (copied)
                ++m_stats.rowFrames;
            else
                ++m_stats.dropped;
        }
    } else {
        unsigned char* data = nullptr;
        int size = 0;
        if (engine.GetJPEGRowImage(ch, &data, &size, cookie) && data) {
            if (DecodeJpeg(data, size)) {
                copied = true;
            } else if (size > CFrameDecoder::kMinOpenSize && size < CFrameDecoder::kMaxOpenSize) {
                // The engine gave the previous image again, so a failed decode is no news: the
                // last frame is drawn once more, with its old texts, and no error is traced.
                // Without the size test above, images that DecodeJpeg ignores would be traced as
                // errors.
                if (got == kCurImageGetStale && d->drewFrame) {
                    unlock();
                    DrawFrame();
                    return;
                }
                vyra::TraceLive(QStringLiteral("================MJPEG Decode Error"));
            }
        }
    }

    QDateTime eventTime;
    channel->GetEventTime(eventTime);
    // With an event at 12:00:00 the mark stays through 12:00:10 and goes at 12:00:11. This runs
    // before GetEventShown is read below, and it does not need a new picture.
    if (eventTime.isValid() && eventTime.secsTo(d->now()) > 10)
        channel->SetEventShown(false);

    // The engine's lock is never held while drawing.
    unlock();
    if (!copied)
        return;
    pane.SetOSDName(osdName);
    pane.SetOSDTimeText(d->timeText);
    pane.SetEventShown(channel->GetEventShown());
    pane.SetEventTime(eventTime);
    pane.SetWasConnected(channel->IsOffline());
    pane.SetConnecting(false);
    pane.SetRecording(recording);
    DrawFrame();
}

// Same order as FetchFrame, lock, store, unlock and draw, but without event marks, recording flag
// or a redraw of a stale image.
void COnePanePlayer::FetchDirect(CSiteInfo* channel, int connectionId, const QString& osdName)
{
    // A camera of its own: one stream on channel 0, no frame time.
    CViewerInfo& pane = d->pane;
    VyraSite engine;
    engine.Object(connectionId);
    int cookie = 0;
    if (!engine.CurImageLock(0, cookie))
        return;
    bool locked = true;
    const auto unlock = [&] {
        if (locked)
            engine.CurImageUnLock(0, cookie);
        locked = false;
    };
    BITMAPINFO bmi {};
    unsigned char* pixels = nullptr;
    RECT rect {};
    engine.CurImageGet(0, &bmi, &pixels, &rect);
    pane.SetOSDName(osdName);
    pane.SetOSDTimeText(QString());
    const bool connected = engine.ConnectionStatus();
    pane.SetStreamConnected(connected);
    if (!connected) {
        // The stream is lost and the engine reads it again: "Reconnecting..." until the next
        // picture, over the last frame's size.
        unlock();
        pane.SetWasConnected(true);
        pane.SetConnecting(false);
        // No picture is passed, just its size; bmi starts zeroed, so the size is 0 x 0 if the
        // engine filled in nothing. abs removes the sign that a height may carry for its row
        // order.
        d->drawer.DrawViewer(
            pane, nullptr, bmi.bmiHeader.biWidth, std::abs(bmi.bmiHeader.biHeight));
        return;
    }

    bool copied = false;
    if (engine.IsMPEG(0)) {
        const bool rows = engine.IsH264(0) ? engine.GetH264RowImage(0, &pixels, &bmi, cookie)
                                           : engine.GetRowImage(0, &pixels, &bmi, cookie);
        if (rows && pixels) {
            // Sides outside 1..5000 or rows that are not 24-bit are dropped.
            if (CLivePump::RowHeaderValid(bmi)) {
                copied = CopyFrameToPane(RowsHeader(bmi), pixels);
            }
            ++(copied ? m_stats.rowFrames : m_stats.dropped);
        }
    } else {
        unsigned char* data = nullptr;
        int size = 0;
        if (engine.GetJPEGRowImage(0, &data, &size, cookie) && data) {
            copied = DecodeJpeg(data, size);
            if (!copied && size > CFrameDecoder::kMinOpenSize && size < CFrameDecoder::kMaxOpenSize)
                vyra::TraceLive(QStringLiteral("================MJPEG Decode Error"));
        }
    }
    // The engine's lock is never held while drawing.
    unlock();
    if (!copied)
        return;
    pane.SetWasConnected(channel->IsOffline());
    DrawFrame();
}
