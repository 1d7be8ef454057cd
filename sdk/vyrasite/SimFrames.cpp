/*
 * Draws simulated camera pictures on a BGR canvas and hands them out as bottom-up rows or as a
 * JPEG. RenderFrame limits the size and calls DrawPicture, which copies a cached background, adds
 * the moving block and then the texts; EncodeJpeg converts the canvas to YUV if a JPEG is wanted.
 * Movement and time come from the FrameSpec and not from a clock. Backgrounds and encoders are
 * shared between threads, each behind a mutex of its own, while every call draws on its own
 * canvas.
 */
#include "sdk/vyrasite/SimFrames.h"
#include "sdk/dewarp/FisheyeScene.h"
#include "sdk/vyrasite/SimFont.h"
#include "sdk/vyrasite/SimTime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace vyrasim {

namespace {

// Top-down BGR canvas.
struct Canvas {
    int w, h;
    // Three bytes per pixel in the order blue, green, red, without padding between rows; it starts
    // out black.
    std::vector<uint8_t> px;
    Canvas(int width, int height)
        : w(width)
        , h(height)
        , px(size_t(width) * height * 3)
    {
    }
    // The end coordinates are exclusive and all four are clipped to the canvas, so a block or
    // glyph may run over an edge.
    void Fill(int x0, int y0, int x1, int y1, uint8_t b, uint8_t g, uint8_t r)
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = &px[(size_t(y) * w + x0) * 3];
            for (int x = x0; x < x1; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        }
    }
    void Text(int x, int y, int scale, const std::string& text, uint8_t v)
    {
        for (char ch : text) {
            const uint8_t* rows = GlyphRows(ch);
            // A dark box behind each glyph keeps the text readable on any pattern.
            Fill(x - scale, y - scale, x + (kGlyphWidth + 1) * scale,
                y + (kGlyphHeight + 1) * scale, 0, 0, 0);
            // Bit 0x10 is the leftmost of the five columns: a row of 0x11 lights columns 0 and 4,
            // each drawn as a square of scale by scale pixels.
            for (int ry = 0; ry < kGlyphHeight; ++ry)
                for (int rx = 0; rx < kGlyphWidth; ++rx)
                    if (rows[ry] & (0x10 >> rx))
                        Fill(x + rx * scale, y + ry * scale, x + (rx + 1) * scale,
                            y + (ry + 1) * scale, v, v, v);
            x += (kGlyphWidth + 1) * scale;
            if (x >= w)
                break;
        }
    }
};

// The still part of a picture (pattern and fisheye mask) depends only on the channel and the
// size, so it is made once and copied for every frame.
void DrawBackground(const FrameSpec& s, Canvas& c)
{
    // Any mount other than 2 or 3 is drawn as a ceiling mount.
    if (s.panorama) {
        // A fisheye picture of a room for the channel's mount (bottom-up rows turned over).
        const dewarp::Mount mount = s.panoMount == 2 ? dewarp::Mount::Ground
            : s.panoMount == 3                       ? dewarp::Mount::Wall
                                                     : dewarp::Mount::Ceiling;
        const std::vector<uint8_t> room = dewarp::RenderRoom(mount, c.w, c.h);
        // A room picture of an unexpected size is not copied, and the canvas stays black.
        const size_t row = size_t(c.w) * 3;
        if (room.size() == c.px.size())
            for (int y = 0; y < c.h; ++y)
                std::copy_n(&room[size_t(c.h - 1 - y) * row], row, &c.px[size_t(y) * row]);
        return;
    }
    const uint32_t seed = s.seed;
    // The three low bytes of the seed are the base colours: 0x332211 gives red 0x11, green 0x22
    // and blue 0x33.
    const int br = int(seed & 0xff), bg = int((seed >> 8) & 0xff), bb = int((seed >> 16) & 0xff);
    // A width of 640 gives eight bands of 80 pixels; a width of 644 leaves a ninth band of 4
    // pixels. The minimum of 1 prevents a division by zero in pictures narrower than 8 pixels.
    const int band = std::max(1, c.w / 8);
    for (int y = 0; y < c.h; ++y) {
        uint8_t* p = &c.px[size_t(y) * c.w * 3];
        // Runs from 0 in the top row to 255 in the bottom row; the max keeps a picture of one row
        // from dividing by zero.
        const int gy = y * 255 / std::max(1, c.h - 1);
        for (int x = 0; x < c.w; ++x, p += 3) {
            const int bandNo = x / band;
            p[0] = uint8_t((bb + gy) / 2);
            p[1] = uint8_t((bg + bandNo * 29) & 0xff);
            p[2] = uint8_t((br + x * 128 / std::max(1, c.w)) & 0xff);
        }
    }
}

// The circle is centred and its radius is half the shorter side: in 640x360 the centre is (320,
// 180) and the radius 180. Comparing squares avoids a root.
bool OutsideFisheye(const Canvas& c, int x, int y)
{
    const int64_t cx = c.w / 2, cy = c.h / 2, r = std::min(c.w, c.h) / 2;
    const int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > r * r;
}

// Works on a rectangle so that DrawPicture can mask again just the area of the block instead of
// the whole picture.
void MaskFisheye(Canvas& c, int x0, int y0, int x1, int y1)
{
    for (int y = std::max(0, y0); y < std::min(c.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(c.w, x1); ++x)
            if (OutsideFisheye(c, x, y)) {
                uint8_t* p = &c.px[(size_t(y) * c.w + x) * 3];
                p[0] = p[1] = p[2] = 0;
            }
}

std::mutex g_bgMutex;
// The shared pointers let a thread go on copying a background after it has released the mutex,
// even if another thread clears the map meanwhile.
std::map<std::tuple<uint32_t, int, int, int>, std::shared_ptr<const std::vector<uint8_t>>> g_bg;

void CopyBackground(const FrameSpec& s, Canvas& c)
{
    // The -1 keeps a plain picture apart from the fisheye mounts of the same seed and size.
    const auto key = std::make_tuple(s.seed, c.w, c.h, s.panorama ? s.panoMount : -1);
    std::shared_ptr<const std::vector<uint8_t>> bg;
    {
        std::lock_guard<std::mutex> lock(g_bgMutex);
        auto it = g_bg.find(key);
        if (it != g_bg.end())
            bg = it->second;
    }
    if (!bg) {
        // Drawn without the lock, so slow drawing does not hold up other channels. Two threads may
        // draw the same background at once; the later one replaces an equal entry.
        DrawBackground(s, c);
        if (s.panorama)
            MaskFisheye(c, 0, 0, c.w, c.h);
        auto made = std::make_shared<const std::vector<uint8_t>>(c.px);
        std::lock_guard<std::mutex> lock(g_bgMutex);
        // Bounds the memory by dropping the whole cache at 64 entries. At 1920x1080 one entry
        // takes about 6.2 MB, so a full cache comes to about 400 MB.
        if (g_bg.size() >= 64)
            g_bg.clear();
        g_bg[key] = made;
        return;
    }
    std::copy(bg->begin(), bg->end(), c.px.begin());
}

void DrawPicture(const FrameSpec& s, Canvas& c)
{
    CopyBackground(s, c);
    const uint32_t seed = s.seed;
    const int br = int(seed & 0xff), bg = int((seed >> 8) & 0xff), bb = int((seed >> 16) & 0xff);
    // The moving block: a triangle wave across the picture, a slower one down it.
    const int size = std::max(2, std::min(c.w, c.h) / 6);
    // The spans are the block's travel, kept at 1 or more because they are used as divisors below.
    const int spanX = std::max(1, c.w - size), spanY = std::max(1, c.h - size);
    const int64_t stepX = s.frameNo * std::max(1, c.w / 40);
    const int64_t stepY = s.frameNo * std::max(1, c.h / 60);
    // The position runs to the span and back. At 640x360 the block is 60 wide, spanX is 580 and a
    // frame moves it by 16: frame 36 puts it at 576, and frame 40 reaches 640, which folds back to
    // 520.
    int bx = int(stepX % (2 * spanX));
    if (bx >= spanX)
        bx = 2 * spanX - bx;
    int by = int(stepY % (2 * spanY));
    if (by >= spanY)
        by = 2 * spanY - by;
    c.Fill(bx, by, bx + size, by + size, 255, 255, 255);
    c.Fill(bx + size / 4, by + size / 4, bx + size * 3 / 4, by + size * 3 / 4, uint8_t(bb),
        uint8_t(bg), uint8_t(br));
    // The block may have crossed the circle, so its area is masked again. This comes before the
    // texts, which would otherwise be blacked out in the corners.
    if (s.panorama)
        MaskFisheye(c, bx, by, bx + size, by + size);

    // The tighter side decides: 640x360 gives 2 and 1920x1080 gives 6.
    const int scale = std::max(1, std::min(c.h / 180, c.w / 240));
    const int margin = 2 * scale + 1;
    // Needs room for two lines of text, since the name may move up. At scale 1 the margin is 3, so
    // pictures below 24 rows get no text.
    if (c.h >= (kGlyphHeight + 2) * scale * 2 + 2 * margin && c.w > 8 * scale) {
        // Both texts along the bottom: the client writes its own name and time at the top left
        // of the picture. The name keeps to the right; where it would run into the time it
        // moves up a line.
        std::string t = FormatDateTime(s.timeSeconds);
        if (s.playback)
            t += " PB";
        const int advance = (kGlyphWidth + 1) * scale;
        const int bottom = c.h - margin - kGlyphHeight * scale;
        c.Text(margin, bottom, scale, t, 255);
        const int timeRight = margin + int(t.size()) * advance;
        // The added scale takes back the empty column after the last glyph. A name that is too
        // long starts at the left margin and is cut at the right edge.
        const int nameX = std::max(margin, c.w - margin - int(s.name.size()) * advance + scale);
        // At 640x360 a time of 19 characters ends at 233, so the name must start beyond 245 to
        // share its line. A name of 10 characters starts at 517 and stays; one of 40 would start
        // at 157 and moves up 18 pixels.
        const int nameY
            = nameX > timeRight + advance ? bottom : bottom - (kGlyphHeight + 2) * scale;
        c.Text(nameX, nameY, scale, s.name, 255);
    }
}

// One MJPEG encoder per picture size, used under the mutex.
struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0; // the encoder wants rising time stamps; they do not reach the data
    // The FFmpeg free functions accept null members, so an encoder that was only partly set up can
    // be destroyed as well.
    ~Encoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

std::mutex g_encMutex;
std::map<std::pair<int, int>, std::unique_ptr<Encoder>> g_encoders;

// The caller must hold g_encMutex. An encoder enters the map only when fully set up, so a failed
// attempt is repeated at the next call. Entries are not removed, which keeps the returned pointer
// valid.
Encoder* EncoderFor(int w, int h, std::string* error)
{
    auto key = std::make_pair(w, h);
    auto it = g_encoders.find(key);
    if (it != g_encoders.end())
        return it->second.get();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        if (error)
            *error = "no MJPEG encoder";
        return nullptr;
    }
    auto e = std::make_unique<Encoder>();
    e->ctx = avcodec_alloc_context3(codec);
    e->frame = av_frame_alloc();
    e->packet = av_packet_alloc();
    if (!e->ctx || !e->frame || !e->packet)
        return nullptr;
    e->ctx->width = w;
    e->ctx->height = h;
    e->ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    e->ctx->time_base = AVRational { 1, 25 };
    // Frame threading could delay the output, while EncodeJpeg expects a packet right after each
    // frame.
    e->ctx->thread_count = 1;
    // Asks for constant quality instead of a bit rate; FF_QP2LAMBDA converts the quantiser 4 to
    // the encoder's units.
    e->ctx->flags |= AV_CODEC_FLAG_QSCALE;
    e->ctx->global_quality = FF_QP2LAMBDA * 4;
    if (avcodec_open2(e->ctx, codec, nullptr) < 0) {
        if (error)
            *error = "cannot open the MJPEG encoder";
        return nullptr;
    }
    e->frame->format = AV_PIX_FMT_YUVJ420P;
    e->frame->width = w;
    e->frame->height = h;
    if (av_frame_get_buffer(e->frame, 0) < 0)
        return nullptr;
    Encoder* raw = e.get();
    g_encoders[key] = std::move(e);
    return raw;
}

bool EncodeJpeg(const Canvas& c, std::vector<uint8_t>& out, std::string* error)
{
    // Held for the whole encode, because the frame, the packet and the time stamp belong to the
    // shared encoder.
    std::lock_guard<std::mutex> lock(g_encMutex);
    Encoder* e = EncoderFor(c.w, c.h, error);
    if (!e)
        return false;
    // The encoder may still refer to the buffers of the last picture; this gives the frame buffers
    // of its own before they are overwritten.
    if (av_frame_make_writable(e->frame) < 0)
        return false;
    AVFrame* f = e->frame;
    // Full-range BT.601, chroma averaged over 2x2 blocks.
    for (int y = 0; y < c.h; ++y) {
        // The weights 29, 150 and 77 add up to 256 and the 128 rounds, so white stays 255 and
        // black stays 0.
        const uint8_t* p = &c.px[size_t(y) * c.w * 3];
        uint8_t* yl = f->data[0] + size_t(y) * f->linesize[0];
        for (int x = 0; x < c.w; ++x, p += 3)
            yl[x] = uint8_t((29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8);
    }
    // Odd sizes round up: 5 pixels across need 3 chroma columns.
    const int cw = (c.w + 1) / 2, chh = (c.h + 1) / 2;
    for (int y = 0; y < chh; ++y) {
        uint8_t* ul = f->data[1] + size_t(y) * f->linesize[1];
        uint8_t* vl = f->data[2] + size_t(y) * f->linesize[2];
        for (int x = 0; x < cw; ++x) {
            // n counts the pixels of the block that lie inside the picture, which is 1, 2 or 4. It
            // cannot be 0, as the top left pixel is always inside.
            int sb = 0, sg = 0, sr = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int yy = 2 * y + dy, xx = 2 * x + dx;
                    if (yy >= c.h || xx >= c.w)
                        continue;
                    const uint8_t* p = &c.px[(size_t(yy) * c.w + xx) * 3];
                    sb += p[0];
                    sg += p[1];
                    sr += p[2];
                    ++n;
                }
            sb /= n;
            sg /= n;
            sr /= n;
            // The weights of each line add up to 0 and 32768 is 128 times 256, so any grey gives
            // the neutral value 128.
            ul[x] = uint8_t(std::clamp((-43 * sr - 85 * sg + 128 * sb + 32768) >> 8, 0, 255));
            vl[x] = uint8_t(std::clamp((128 * sr - 107 * sg - 21 * sb + 32768) >> 8, 0, 255));
        }
    }
    f->pts = e->nextPts++;
    f->quality = e->ctx->global_quality;
    if (avcodec_send_frame(e->ctx, f) < 0) {
        if (error)
            *error = "MJPEG encode failed";
        return false;
    }
    if (avcodec_receive_packet(e->ctx, e->packet) < 0) {
        if (error)
            *error = "MJPEG encoder gave no packet";
        return false;
    }
    // The data is copied first because the unref below releases it.
    out.assign(e->packet->data, e->packet->data + e->packet->size);
    av_packet_unref(e->packet);
    return true;
}

} // namespace

// FNV-1a over the key, then the channel and the stream. Equal inputs give equal seeds in every
// run, so a channel keeps its colours.
uint32_t FrameSeed(const std::string& deviceKey, int channel, int stream)
{
    uint32_t h = 2166136261u;
    for (unsigned char ch : deviceKey)
        h = (h ^ ch) * 16777619u;
    h = (h ^ uint32_t(channel + 1)) * 16777619u;
    h = (h ^ uint32_t(stream + 7)) * 16777619u;
    return h;
}

bool RenderFrame(const FrameSpec& spec, SimFrame& out, std::string* error)
{
    // A size of 0 or less becomes 1 and anything above 5000 becomes 5000; out reports the size
    // really drawn, which can differ from the one asked for.
    const int w = std::clamp(spec.width, 1, 5000), h = std::clamp(spec.height, 1, 5000);
    Canvas c(w, h);
    DrawPicture(spec, c);
    out.width = w;
    out.height = h;
    out.timeSeconds = spec.timeSeconds;
    out.jpeg = spec.jpeg;
    if (spec.jpeg)
        return EncodeJpeg(c, out.bytes, error);
    // Bottom-up rows for the caller.
    const size_t row = size_t(w) * 3;
    // Rows are packed without padding to four bytes: a width of 5 gives rows of 15 bytes. The
    // canvas's top row becomes the last one.
    out.bytes.resize(row * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(&c.px[size_t(y) * row], row, &out.bytes[size_t(h - 1 - y) * row]);
    return true;
}

} // namespace vyrasim
