#include "sdk/vyrasite/RtspReader.h"

#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/RtspRowConverter.h"

#include "platform/core/Trace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <time.h>

namespace vyraonvif {

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

StreamCodec CodecOf(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MJPEG:
        return StreamCodec::Jpeg;
    case AV_CODEC_ID_MPEG4:
        return StreamCodec::Mpeg4;
    case AV_CODEC_ID_H264:
        return StreamCodec::H264;
    case AV_CODEC_ID_HEVC:
        return StreamCodec::H265;
    default:
        return StreamCodec::None;
    }
}

int64_t ThreadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr int kMaxSide = RowConverter::kMaxSide;

// Pictures a reader keeps for use again: the newest, the one a client holds, one being filled
// and one spare. Pictures beyond that (clients holding many) are freed when let go.
constexpr size_t kKeptPictures = 4;

// A stream counts as shown while a client took one of its last few pictures (a client that
// polls slower than the stream's rate skips some).
constexpr int64_t kShownWindow = 4;

// Pictures come back here when the last holder lets go, on that holder's thread; the pool
// outlives the reader while any picture is held.
struct PicturePool : std::enable_shared_from_this<PicturePool> {
    std::mutex mutex;
    std::vector<std::unique_ptr<Picture>> free;

    std::shared_ptr<Picture> Take()
    {
        std::unique_ptr<Picture> p;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!free.empty()) {
                p = std::move(free.back());
                free.pop_back();
            }
        }
        if (!p)
            p = std::make_unique<Picture>();
        return std::shared_ptr<Picture>(p.release(), [pool = shared_from_this()](Picture* q) {
            q->Clear(); // the decoder's buffer goes back at once
            std::lock_guard<std::mutex> lock(pool->mutex);
            if (pool->free.size() < kKeptPictures)
                pool->free.emplace_back(q);
            else
                delete q;
        });
    }
};

} // namespace

int64_t NextPictureSeq()
{
    static std::atomic<int64_t> seq { 0 };
    return ++seq;
}

bool JpegSize(const uint8_t* data, size_t size, int& width, int& height)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= size) {
        if (data[i] != 0xFF)
            return false;
        const uint8_t marker = data[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const size_t length = size_t(data[i + 2]) << 8 | data[i + 3];
        if (length < 2)
            return false;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC;
        if (sof) {
            if (i + 9 > size || length < 7)
                return false;
            height = int(data[i + 5]) << 8 | data[i + 6];
            width = int(data[i + 7]) << 8 | data[i + 8];
            return width > 0 && height > 0;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        i += 2 + length;
    }
    return false;
}

struct RtspReader::Private {
    std::string url; // the reader's thread's own
    std::string nextUrl; // with mutex: set by SetUrl, taken before the next attempt
    Options options;
    std::function<void(State)> onState;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Picture> latest;
    std::shared_ptr<PicturePool> pool = std::make_shared<PicturePool>();
    std::shared_ptr<RowConverter> converter = std::make_shared<RowConverter>();
    State state = State::Connecting;
    StreamCodec codec = StreamCodec::None;
    Stats stats;

    std::atomic<bool> stop { false };
    std::atomic<int64_t> deadlineNs { 0 }; // steady clock; a blocking call past it ends
    std::thread thread;

    // Per open stream; used on the reader's thread only.
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    int64_t handedOver = 0; // decoded pictures published
    int64_t takenSeen = 0; // converter->Taken() at the last look
    int64_t takenAt = -kShownWindow - 1; // handedOver when a take was last seen
    int64_t preparedNs = 0; // conversions on this thread, apart from decoding

    static int Interrupt(void* opaque)
    {
        auto* p = static_cast<Private*>(opaque);
        if (p->stop.load())
            return 1;
        const int64_t deadline = p->deadlineNs.load();
        return deadline != 0 && Clock::now().time_since_epoch().count() > deadline;
    }

    void Arm(int ms)
    {
        deadlineNs = (Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
    }

    void SetState(State s)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state == s)
                return;
            state = s;
        }
        if (onState)
            onState(s);
    }

    bool Open();
    void Close();
    void Run();
    void ReadLoop();
    void Publish(std::shared_ptr<Picture> picture);
    bool Decode(const AVPacket* pkt);
    bool HandOver();
};

void RtspReader::Private::Publish(std::shared_ptr<Picture> picture)
{
    picture->seq = NextPictureSeq();
    picture->timeSeconds = NowSeconds();
    std::shared_ptr<Picture> old; // let go after the lock: it may go back to the pool
    std::lock_guard<std::mutex> lock(mutex);
    old = std::move(latest);
    latest = std::move(picture);
    ++stats.pictures;
}

bool RtspReader::Private::Open()
{
    format = avformat_alloc_context();
    if (!format)
        return false;
    format->interrupt_callback.callback = &Private::Interrupt;
    format->interrupt_callback.opaque = this;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    av_dict_set(&opts, "rtsp_flags", "prefer_tcp", 0);
    av_dict_set_int(&opts, "timeout", int64_t(options.readTimeoutMs) * 1000, 0);
    // Bounds what a camera can make us hold in the jitter and reordering buffers.
    av_dict_set_int(&opts, "reorder_queue_size", 64, 0);
    av_dict_set_int(&opts, "buffer_size", 1 << 20, 0);
    Arm(options.openTimeoutMs);
    const int r = avformat_open_input(&format, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        format = nullptr; // freed by a failed open
        return false;
    }
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return false;
    const AVCodecParameters* par = format->streams[streamIndex]->codecpar;
    const StreamCodec c = CodecOf(par->codec_id);
    if (c == StreamCodec::None)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        codec = c;
    }
    if (c == StreamCodec::Jpeg)
        return true; // handed over compressed
    const AVCodec* dec = avcodec_find_decoder(par->codec_id);
    decoder = dec ? avcodec_alloc_context3(dec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, par) < 0)
        return false;
    // One thread per decoder and no frame threading: every packet is decoded in order, now.
    decoder->thread_count = 1;
    decoder->thread_type = 0;
    if (avcodec_open2(decoder, dec, nullptr) < 0)
        return false;
    frame = av_frame_alloc();
    return frame != nullptr;
}

void RtspReader::Private::Close()
{
    av_frame_free(&frame);
    avcodec_free_context(&decoder);
    if (format) {
        Arm(1000); // TEARDOWN to a dead peer must not hold us
        avformat_close_input(&format);
    }
    streamIndex = -1;
}

// The decoded picture in frame goes out as the newest, by reference.
bool RtspReader::Private::HandOver()
{
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide
        || !RowConverter::CanConvert(frame->format))
        return false;
    std::shared_ptr<Picture> p = pool->Take();
    p->SetDecoded(frame, converter);
    const int64_t taken = converter->Taken();
    if (taken != takenSeen) {
        takenSeen = taken;
        takenAt = handedOver;
    }
    ++handedOver;
    // A shown stream's rows are made here, while the decoded planes are still in this core's
    // cache and off the client's thread, which would otherwise convert every shown stream in
    // turn. Pictures of streams nobody takes wait to be asked for and are mostly never made.
    if (handedOver - takenAt <= kShownWindow) {
        const auto start = Clock::now();
        p->Prepare();
        preparedNs
            += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    }
    Publish(std::move(p));
    return true;
}

bool RtspReader::Private::Decode(const AVPacket* pkt)
{
    const auto start = Clock::now();
    const int64_t preparedBefore = preparedNs;
    bool ok = true;
    int64_t streamUs = AV_NOPTS_VALUE;
    if (avcodec_send_packet(decoder, pkt) < 0)
        ok = false;
    for (;;) {
        const int r = avcodec_receive_frame(decoder, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0) {
            ok = false;
            break;
        }
        const int64_t pts = frame->best_effort_timestamp;
        if (!HandOver())
            ok = false;
        else if (pts != AV_NOPTS_VALUE)
            streamUs = av_rescale_q(
                pts, format->streams[streamIndex]->time_base, AVRational { 1, 1000000 });
        av_frame_unref(frame);
    }
    std::lock_guard<std::mutex> lock(mutex);
    stats.decodeNs
        += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()
        - (preparedNs - preparedBefore); // counted with the conversions
    if (!ok)
        ++stats.decodeErrors;
    if (streamUs != AV_NOPTS_VALUE)
        stats.lastStreamUs = streamUs;
    return true; // a bad packet costs its picture, not the stream
}

void RtspReader::Private::ReadLoop()
{
    packet = av_packet_alloc();
    if (!packet)
        return;
    bool streaming = false;
    while (!stop) {
        Arm(options.readTimeoutMs);
        if (av_read_frame(format, packet) < 0)
            break; // ended, broken, silent for too long or stopped
        if (packet->stream_index == streamIndex && packet->size > 0) {
            {
                const int64_t cpu = ThreadCpuNs();
                std::lock_guard<std::mutex> lock(mutex);
                ++stats.packets;
                stats.threadCpuNs = cpu;
            }
            if (decoder) {
                Decode(packet);
            } else {
                int w = 0, h = 0;
                if (JpegSize(packet->data, size_t(packet->size), w, h) && w <= kMaxSide
                    && h <= kMaxSide) {
                    std::shared_ptr<Picture> p = pool->Take();
                    p->width = w;
                    p->height = h;
                    p->SetJpeg(packet->data, size_t(packet->size));
                    Publish(std::move(p));
                }
            }
            if (!streaming) {
                streaming = true;
                SetState(State::Streaming);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

void RtspReader::Private::Run()
{
    int pauseMs = options.firstRetryMs;
    int failedInARow = 0;
    while (!stop) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!nextUrl.empty()) {
                std::fill(url.begin(), url.end(), '\0');
                url = std::move(nextUrl);
                nextUrl.clear();
            }
        }
        bool pictured = false;
        const bool opened = Open();
        if (opened) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++stats.opens;
            }
            auto pictures = [this] {
                std::lock_guard<std::mutex> lock(mutex);
                return stats.pictures;
            };
            const int64_t before = pictures();
            ReadLoop();
            if (pictures() > before) {
                pauseMs = options.firstRetryMs; // it worked for a while: retry soon
                pictured = true;
            }
        }
        Close();
        if (stop)
            break;
        vyra::Trace(QStringLiteral("vyrasite: RTSP stream %1 %2; trying again in %3 ms")
                        .arg(QString::fromStdString(OnvifClient::TraceUrl(url)),
                            opened ? QStringLiteral("lost") : QStringLiteral("not opened"))
                        .arg(pauseMs));
        SetState(State::Lost);
        failedInARow = pictured ? 0 : failedInARow + 1;
        if (failedInARow > 0 && options.onFailed)
            options.onFailed(failedInARow);
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return stop.load(); });
        pauseMs = std::min(pauseMs * 2, options.maxRetryMs);
    }
}

RtspReader::RtspReader(std::string url, Options options, std::function<void(State)> onState)
    : d(std::make_unique<Private>())
{
    d->url = std::move(url);
    d->options = options;
    d->onState = std::move(onState);
    d->thread = std::thread([p = d.get()] { p->Run(); });
}

RtspReader::~RtspReader()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stop = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
    std::fill(d->url.begin(), d->url.end(), '\0');
    std::fill(d->nextUrl.begin(), d->nextUrl.end(), '\0');
}

void RtspReader::SetUrl(std::string url)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    std::fill(d->nextUrl.begin(), d->nextUrl.end(), '\0');
    d->nextUrl = std::move(url);
}

std::shared_ptr<const Picture> RtspReader::Latest() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->latest;
}

RtspReader::State RtspReader::GetState() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

StreamCodec RtspReader::Codec() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->codec;
}

RtspReader::Stats RtspReader::GetStats() const
{
    const RowConverter::Stats converted = d->converter->GetStats();
    std::lock_guard<std::mutex> lock(d->mutex);
    Stats s = d->stats;
    s.conversions = converted.conversions;
    s.convertNs = converted.ns;
    s.taken = converted.taken;
    return s;
}

} // namespace vyraonvif
