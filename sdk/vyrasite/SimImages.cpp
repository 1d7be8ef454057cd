/*
 * Serves the pictures of simulated channels and answers the per-channel calls around them. A
 * reader takes a cookie with Lock, fetches pixels with RowImage or JpegImage, and gives the cookie
 * back with Unlock. In between, the picture in the channel's ImageSlot stays frozen, because
 * RefreshImage replaces it only while no cookie is out. A new picture comes from a producer thread
 * or is rendered on the spot, and gets any configured fault before it is stored. Helpers such as
 * FrameAvailable and RenderKept take no lock themselves and rely on their caller holding mutex_.
 */
#include "sdk/vyrasite/NameCopy.h"
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimFrames.h"

#include <algorithm>
#include <cstring>

namespace vyrasim {

namespace {

// Resets the whole header first, so bit depth or compression values that ApplyFrameFault forced
// onto the previous picture do not leak into the next one. The image size is the actual byte
// count, which for a JPEG frame is the compressed length.
void FillHeader(BITMAPINFO& bmi, const SimFrame& f)
{
    bmi = BITMAPINFO {};
    bmi.bmiHeader.biWidth = f.width;
    bmi.bmiHeader.biHeight = f.height;
    bmi.bmiHeader.biCompression = f.jpeg ? BI_JPEG : BI_RGB;
    bmi.bmiHeader.biSizeImage = uint32_t(f.bytes.size());
}

} // namespace

// Decides whether the channel has a picture at this moment, and which one, without rendering it.
// Live numbers come from the clock and playback numbers from the position in the requested period.
// The output arguments are meaningful only after a true result, since wc and stream may already be
// set when a later test fails.
bool Engine::FrameAvailable(const Connection& c, const ChannelState& ch, int64_t& frameNo,
    int64_t& timeSec, const WorldStream*& stream, const WorldChannel*& wc)
{
    const WorldDevice* d = DeviceOf(c);
    if (!d || ch.worldIndex < 0 || ch.worldIndex >= int(d->channels.size()))
        return false;
    DeviceState& s = StateOf(c.key);
    if (s.linkDropped || !s.statusUp)
        return false;
    wc = &d->channels[ch.worldIndex];
    if (!c.playback) {
        if (!s.channelConnected[ch.worldIndex] || !ch.playing)
            return false;
        // An index beyond the last stream falls back to the last one: index 3 on a channel with
        // two streams picks stream 1.
        stream = &wc->streams[std::min<size_t>(ch.streamIndex, wc->streams.size() - 1)];
        if (!stream->enabled)
            return false;
        // The frame number follows from the clock alone, so all connections to a stream agree on
        // it. At 10500 ms and 10 fps this gives frame 105, and the time 105 / 10 = 10 seconds.
        frameNo = NowLocked() * stream->fps / 1000;
        timeSec = frameNo / stream->fps;
        return true;
    }
    // Playback uses the first stream whatever streamIndex says; SpecOf picks its seed by the same
    // rule, and the two have to stay in step.
    stream = &wc->streams[0];
    int64_t posMs = ch.pbStart * 1000 + c.offsetMs;
    // The offset is shared by the whole connection but limited by the first channel's period, so
    // it is clamped again to the period of this channel.
    posMs = std::clamp<int64_t>(posMs, ch.pbStart * 1000, ch.pbEnd * 1000);
    const int64_t sec = posMs / 1000;
    bool recorded = false;
    // A picture exists only if a recording of this channel touches the current second. With
    // pbStart 100 and an offset of 2500 ms the position is 102500 ms, so the span asked for is 102
    // to 103.
    for (const WorldSpan& sp : SpansOf(*d, sec, sec + 1))
        if (sp.channel == ch.worldIndex)
            recorded = true;
    if (!recorded)
        return false;
    frameNo = posMs * stream->fps / 1000;
    timeSec = sec;
    return true;
}

namespace {

// The second NVR family hands its live JPEG streams over as decoded rows.
bool DeliversJpeg(const Connection& c, const WorldStream& stream)
{
    return stream.codec == "JPEG" && !(c.kind == DeviceKind::KestNvr && !c.playback);
}

// Builds the name under which the producers know this stream and keeps it in the channel, so that
// frequent polling does not assemble the string each time. For channel index 2, stream 0 and JPEG
// it is the connection key followed by "/2/0/J". Only a change of stream or format rebuilds it;
// worldIndex is not compared and must stay fixed for the life of a ChannelState.
const std::string& StreamKey(const Connection& c, ChannelState& ch, bool jpeg)
{
    if (ch.producerKeyStream != ch.streamIndex || ch.producerKeyJpeg != jpeg
        || ch.producerKey.empty()) {
        ch.producerKey = c.key + "/" + std::to_string(ch.worldIndex) + "/"
            + std::to_string(ch.streamIndex) + (jpeg ? "/J" : "/R");
        ch.producerKeyStream = ch.streamIndex;
        ch.producerKeyJpeg = jpeg;
    }
    return ch.producerKey;
}

} // namespace

// RefreshImage and ImageId must both go by this answer. Producer frames are counted by their own
// sequence and rendered ones by the clock, so numbers from the two routes cannot be compared.
bool Engine::UsesProducers(const Connection& c) const
{
    return world_.producers && !manualClock_ && !c.playback;
}

// Collects everything that determines the look of a picture. A field added here that changes the
// pixels also has to go into the key in RenderKept, or stale pictures would be reused.
FrameSpec Engine::SpecOf(const Connection& c, const ChannelState& ch, const WorldStream& stream,
    const WorldChannel& wc, int64_t frameNo, int64_t timeSec)
{
    FrameSpec spec;
    spec.width = stream.width;
    spec.height = stream.height;
    spec.jpeg = DeliversJpeg(c, stream);
    spec.seed = FrameSeed(c.key, ch.worldIndex, c.playback ? 0 : ch.streamIndex);
    spec.name = wc.name;
    spec.timeSeconds = timeSec;
    spec.frameNo = frameNo;
    spec.panorama = wc.panorama;
    spec.panoMount = wc.panoPos;
    spec.playback = c.playback;
    return spec;
}

// Brings the slot up to date unless a reader holds it. When no picture is available it returns
// false and leaves the former picture in place, which ImageGet can still hand out.
bool Engine::RefreshImage(Connection& c, ChannelState& ch)
{
    // The playback position has to move first, because FrameAvailable derives the frame from
    // offsetMs.
    if (c.playback)
        AdvancePlayback(c);
    int64_t fn = 0, t = 0;
    const WorldStream* stream = nullptr;
    const WorldChannel* wc = nullptr;
    if (!FrameAvailable(c, ch, fn, t, stream, wc))
        return false;
    ImageSlot& img = ch.image;
    if (!img.cookies.empty())
        return true; // readers hold the image
    // Frame number and time are passed as zero on this route, since both are taken from what the
    // producer returns.
    if (UsesProducers(c)) {
        // The producer has the frame ready; nothing is rendered on this thread.
        const FrameSpec spec = SpecOf(c, ch, *stream, *wc, 0, 0);
        const ProducedFrame pf
            = producers_.Latest(StreamKey(c, ch, spec.jpeg), spec, stream->fps, true);
        // Before the producer's first frame there is nothing to store, so the result tells whether
        // an older picture is still there.
        if (!pf.frame)
            return img.hasFrame;
        // The same sequence number means the same picture. Leaving early keeps a fault already
        // applied to it and avoids doing that work twice.
        if (img.hasFrame && img.frameNo == pf.seq)
            return true;
        img.frame = pf.frame;
        img.frameNo = pf.seq;
        img.timeSeconds = pf.frame->timeSeconds; // the camera's clock in the picture
    } else {
        if (img.hasFrame && img.frameNo == fn)
            return true;
        auto frame = RenderKept(SpecOf(c, ch, *stream, *wc, fn, t));
        if (!frame)
            return false;
        img.frame = std::move(frame);
        img.frameNo = fn;
        img.timeSeconds = t;
    }
    img.hasFrame = true;
    // The order matters: the header is filled from the true frame, then the fault may override it.
    // ApplyFrameFault has to run for frames without a fault too, because it also resets jpegSize.
    FillHeader(img.bmi, *img.frame);
    ApplyFrameFault(c, ch);
    return true;
}

// A count of zero or less switches the cache off. Shrinking drops the oldest entries first; a
// picture still held by an ImageSlot survives through its shared pointer.
void Engine::KeepRenderedFrames(int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    keepFrames_ = size_t(std::max(count, 0));
    while (kept_.size() > keepFrames_)
        kept_.pop_front();
}

// Renders a picture or returns a kept one with an identical key. Connections can therefore share
// one frame object, which must not be modified after it is stored.
std::shared_ptr<const SimFrame> Engine::RenderKept(const FrameSpec& spec)
{
    std::string key;
    if (keepFrames_ > 0) {
        // For seed 7, 640x480 JPEG, name "Door", second 10, frame 105, no panorama and live, the
        // key reads "7/640x480J/Door/10/105/-/L".
        key = std::to_string(spec.seed) + '/' + std::to_string(spec.width) + 'x'
            + std::to_string(spec.height) + (spec.jpeg ? "J/" : "R/") + spec.name + '/'
            + std::to_string(spec.timeSeconds) + '/' + std::to_string(spec.frameNo) + '/'
            + (spec.panorama ? std::to_string(spec.panoMount) : "-")
            + (spec.playback ? "/P" : "/L");
        for (const auto& [k, f] : kept_)
            if (k == key)
                return f;
    }
    auto frame = std::make_shared<SimFrame>();
    if (!RenderFrame(spec, *frame))
        return nullptr;
    if (keepFrames_ > 0) {
        // Making room before the append keeps the list within keepFrames_. A hit does not move an
        // entry, so the one rendered first goes first.
        if (kept_.size() >= keepFrames_)
            kept_.pop_front();
        kept_.emplace_back(std::move(key), frame);
    }
    return frame;
}

// Looks the state up with find so that a mere query adds no entry. Faults belong to the device key
// and channel index, so they hit every connection to that device.
const ImageFault* Engine::FaultOf(const Connection& c, const ChannelState& ch)
{
    auto s = states_.find(c.key);
    if (s == states_.end())
        return nullptr;
    auto f = s->second.imageFaults.find(ch.worldIndex);
    return f == s->second.imageFaults.end() ? nullptr : &f->second;
}

// Applies the channel's fault to the picture just stored in the slot. The steps build on each
// other: damaged JPEG data first, then replacement by grey rows, and last the header overrides,
// which FillHeader would otherwise wipe out.
void Engine::ApplyFrameFault(const Connection& c, ChannelState& ch)
{
    ImageSlot& img = ch.image;
    // A negative value makes JpegImage report the real byte count.
    img.jpegSize = -1;
    const ImageFault* f = FaultOf(c, ch);
    if (!f)
        return;
    if (f->corruptJpeg && img.frame->jpeg) {
        // The frame may be shared with the cache or a producer, so the damage goes into a private
        // copy.
        auto bad = std::make_shared<SimFrame>(*img.frame);
        // The markers stay, the entropy-coded data is noise.
        for (size_t i = 200; i + 2 < bad->bytes.size(); ++i)
            bad->bytes[i] = uint8_t(i * 131u);
        img.frame = std::move(bad);
    }
    if (f->width >= 0 && f->height >= 0) {
        auto rows = std::make_shared<SimFrame>();
        rows->width = f->width;
        rows->height = f->height;
        // Three bytes per pixel without row padding, all mid-grey: a fault of 4 by 2 gives 24
        // bytes. Zero is a valid size here and gives an empty buffer; a negative width or height
        // turns the replacement off.
        rows->bytes.assign(size_t(f->width) * size_t(f->height) * 3, 0x80);
        img.frame = std::move(rows);
        FillHeader(img.bmi, *img.frame);
    }
    if (f->bitCount > 0)
        img.bmi.bmiHeader.biBitCount = uint16_t(f->bitCount);
    if (f->compression >= 0)
        img.bmi.bmiHeader.biCompression = uint32_t(f->compression);
}

// Replaces the channel's former fault as a whole. A refused lock takes effect at once, but changes
// to the picture show only when RefreshImage stores the next frame.
void Engine::SetImageFault(const std::string& key, int channelIndex, const ImageFault& fault)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StateOf(key).imageFaults[channelIndex] = fault;
}

// Lets a client poll for a new picture without touching the slot. Zero means no picture, or one
// that RowImage or JpegImage has already handed out.
int Engine::ImageId(int id, const std::string& chText)
{
    Log("CurImageID", id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return 0;
    if (c->playback)
        AdvancePlayback(*c);
    int64_t fn = 0, t = 0;
    const WorldStream* stream = nullptr;
    const WorldChannel* wc = nullptr;
    if (!FrameAvailable(*c, *ch, fn, t, stream, wc))
        return 0;
    if (UsesProducers(*c)) {
        const FrameSpec spec = SpecOf(*c, *ch, *stream, *wc, 0, 0);
        fn = producers_.Latest(StreamKey(*c, *ch, spec.jpeg), spec, stream->fps, false).seq;
        if (fn < 0)
            return 0;
    }
    if (fn == ch->image.handedFrameNo)
        return 0;
    // Folds the number into 1 to 0x7ffffffe, so it fits an int and cannot collide with the zero
    // that means nothing new. Frame 105 is reported as 106.
    return int(fn % 0x7ffffffe) + 1;
}

bool Engine::Lock(int id, const std::string& chText, int& cookie)
{
    Log("CurImageLock", id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return false;
    if (const ImageFault* f = FaultOf(*c, *ch); f && f->refuseLock)
        return false;
    // The refresh has to come before the cookie is added, since RefreshImage leaves a held slot
    // alone. If another reader already holds the slot, both share its picture. The lock succeeds
    // even without a picture; the fetch then fails.
    RefreshImage(*c, *ch);
    cookie = nextCookie_++;
    ch->image.cookies.insert(cookie);
    ++locks_.locks;
    ++locks_.outstanding;
    return true;
}

bool Engine::Unlock(int id, const std::string& chText, int cookie)
{
    Log("CurImageUnLock", id, { chText, std::to_string(cookie) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    // Erasing the cookie makes it good for one unlock. A repeated or unknown one counts as a bad
    // unlock and leaves the outstanding count untouched.
    if (!ch || ch->image.cookies.erase(cookie) == 0) {
        ++locks_.badUnlocks;
        return false;
    }
    ++locks_.unlocks;
    --locks_.outstanding;
    return true;
}

// Reads the picture without needing a cookie. The data pointer is borrowed from the frame in the
// slot and has to be treated as read-only, as that frame may be shared; without a lock, a later
// refresh can release it. This call does not mark the picture as handed out, so it keeps answering
// VYRA_IMAGE_NEW until RowImage or JpegImage does.
int Engine::ImageGet(
    int id, const std::string& chText, BITMAPINFO* bmi, unsigned char** data, RECT* rect)
{
    Log("CurImageGet", id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return 0;
    if (ch->image.cookies.empty())
        RefreshImage(*c, *ch);
    ImageSlot& img = ch->image;
    if (!img.hasFrame)
        return 0;
    if (bmi)
        *bmi = img.bmi;
    if (data)
        *data = const_cast<unsigned char*>(img.frame->bytes.data());
    if (rect)
        *rect = RECT { 0, 0, img.frame->width, img.frame->height };
    return img.frameNo != img.handedFrameNo ? VYRA_IMAGE_NEW : VYRA_IMAGE_SAME;
}

int Engine::FrameState(int id, const std::string& chText)
{
    Log("GetChFrameState", id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!ch || !d)
        return 0;
    // The answer is the channel's dst flag; no picture needs to exist.
    return d->channels[ch->worldIndex].dst ? 1 : 0;
}

int64_t Engine::ImageTime(int id, const std::string& chText)
{
    Log("CurTimeGet", id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch || !ch->image.hasFrame)
        return 0;
    return ch->image.timeSeconds;
}

// Takes the time from the frame object, where ImageTime takes it from the slot. The two can differ
// after a size fault, because the grey replacement frame gets no time copied while the slot keeps
// its own.
int64_t Engine::PictureTime(int id, const std::string& chText)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch || !ch->image.hasFrame || !ch->image.frame)
        return 0;
    return ch->image.frame->timeSeconds;
}

int Engine::Codec(const char* name, int id, const std::string& chText)
{
    Log(name, id, { chText });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!ch || !d)
        return 0;
    const WorldChannel& wc = d->channels[ch->worldIndex];
    const std::string& codec
        = wc.streams[c->playback ? 0 : std::min<size_t>(ch->streamIndex, wc.streams.size() - 1)]
              .codec;
    // This is the codec of the configured stream, not the form of delivery: a live KestNvr stream
    // answers 1 for JPEG although DeliversJpeg has it handed over as rows.
    return codec == "JPEG" ? 1 : codec == "H264" ? 3 : 2;
}

// Hands out decoded rows to the holder of a valid cookie. It does not refresh, so the caller gets
// the picture that was in the slot when the lock was taken.
bool Engine::RowImage(const char* name, int id, const std::string& chText, unsigned char** pixels,
    BITMAPINFO* bmi, int cookie)
{
    Log(name, id, { chText, std::to_string(cookie) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return false;
    ImageSlot& img = ch->image;
    if (!img.cookies.count(cookie)) {
        ++locks_.badCookies;
        return false;
    }
    if (!img.hasFrame || img.frame->jpeg)
        return false;
    if (pixels)
        *pixels = const_cast<unsigned char*>(img.frame->bytes.data());
    if (bmi)
        *bmi = img.bmi;
    // From here on ImageId answers 0 and ImageGet VYRA_IMAGE_SAME until a frame with another
    // number turns up.
    img.handedFrameNo = img.frameNo;
    return true;
}

// Counterpart of RowImage for compressed frames; each refuses the format of the other, so a client
// has to pick the call that fits the stream.
bool Engine::JpegImage(
    int id, const std::string& chText, unsigned char** data, int* size, int cookie)
{
    Log("GetJPEGRowImage", id, { chText, std::to_string(cookie) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return false;
    ImageSlot& img = ch->image;
    if (!img.cookies.count(cookie)) {
        ++locks_.badCookies;
        return false;
    }
    if (!img.hasFrame || !img.frame->jpeg)
        return false;
    if (data)
        *data = const_cast<unsigned char*>(img.frame->bytes.data());
    if (size)
        *size = img.jpegSize >= 0 ? img.jpegSize : int(img.frame->bytes.size());
    img.handedFrameNo = img.frameNo;
    return true;
}

bool Engine::Audio(const char* name, int id, const std::string& chText, int value)
{
    Log(name, id, { chText, std::to_string(value) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, chText) : nullptr;
    if (!ch)
        return false;
    // Only this name sets the volume; any other stores the value as the audio state.
    if (std::strcmp(name, "SetChAudioVolume") == 0)
        ch->volume = value;
    else
        ch->audioState = value;
    return true;
}

int Engine::Dome(const char* name, int id, unsigned channel, const std::string& command, int x,
    int y, int z, unsigned index, char* buffer, int size)
{
    Log(name, id,
        { command, std::to_string(channel), std::to_string(x), std::to_string(y), std::to_string(z),
            std::to_string(index) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, std::to_string(channel)) : nullptr;
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!ch || !d || !d->channels[ch->worldIndex].ptz)
        return 0;
    // Presets are kept per device and channel, so connections to the same device see each other's
    // changes.
    std::vector<std::string>& presets = StateOf(c->key).presets[ch->worldIndex];
    const std::string n = name;
    auto record = [&](const std::string& word) {
        ptz_.push_back(PtzCommand { c->key, id, channel, word, x, y, z });
    };
    if (n == "DOME_CONTROL") {
        record(command);
        return 1;
    }
    if (n == "DOME_CONTROL_REFRESH_PRESET")
        return 1;
    if (n == "DOME_CONTROL_GET_PRESET_COUNT")
        return int(presets.size());
    if (n == "DOME_CONTROL_GET_PRESET_NAME") {
        // The index counts from zero: with three presets, 0 to 2 are valid and 3 gives 0.
        if (index >= presets.size())
            return 0;
        return CopyNameOut(presets[index], buffer, size);
    }
    auto it = std::find(presets.begin(), presets.end(), command);
    if (n == "DOME_CONTROL_GO_PRESET") {
        // The command is recorded before the preset is checked, so ptz_ also shows attempts that
        // fail.
        record("GO_PRESET:" + command);
        return it != presets.end() ? 1 : 0;
    }
    if (n == "DOME_CONTROL_SET_PRESET") {
        record("SET_PRESET:" + command);
        if (command.empty())
            return 0;
        // Setting an existing preset succeeds without a second entry, which keeps the names
        // unique.
        if (it == presets.end())
            presets.push_back(command);
        return 1;
    }
    if (n == "DOME_CONTROL_REMOVE_PRESET") {
        record("REMOVE_PRESET:" + command);
        if (it == presets.end())
            return 0;
        // Later presets move down by one, so indexes a client read earlier no longer match.
        presets.erase(it);
        return 1;
    }
    return 0;
}

bool Engine::ChannelCall(const char* name, int id, const std::string& chText, int value)
{
    Log(name, id, { chText, std::to_string(value) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    const std::string n = name;
    // Handled before the channel lookup, because the text is stored whole and need not name a
    // single channel.
    if (n == "SetReceiveChannels") {
        c->receiveChannels = chText;
        return c->live;
    }
    ChannelState* ch = Channel(*c, chText);
    const WorldDevice* d = DeviceOf(*c);
    if (!ch || !d)
        return false;
    if (n == "SetStreamChg") {
        const int streams = int(d->channels[ch->worldIndex].streams.size());
        if (value < 0 || value >= streams)
            return false;
        // The next FrameAvailable picks the new stream, and StreamKey notices the change and
        // rebuilds its key.
        ch->streamIndex = value;
        return true;
    }
    return true; // EnableStreamFromRecord
}

bool Engine::Panorama(int id, int channel, bool* present, int* sdk, int* pos, int* disp, int* lens)
{
    Log("GetPanoramaInfo", id, { std::to_string(channel) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    ChannelState* ch = c ? Channel(*c, std::to_string(channel)) : nullptr;
    const WorldDevice* d = c ? DeviceOf(*c) : nullptr;
    if (!ch || !d)
        return false;
    const WorldChannel& wc = d->channels[ch->worldIndex];
    if (present)
        *present = wc.panorama;
    if (sdk)
        *sdk = wc.panoSdk;
    if (pos)
        *pos = wc.panoPos;
    if (disp)
        *disp = wc.panoDisp;
    if (lens)
        *lens = wc.panoLens;
    return true;
}

bool Engine::Diagnose(int id, bool enable, unsigned long value)
{
    Log("SetEnableDiagnose", id, { enable ? "1" : "0", std::to_string(value) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || !c->live)
        return false;
    c->diagnoseOn = enable;
    const WorldDevice* d = DeviceOf(*c);
    // Only switching on, and only for this kind of device, queues a report; otherwise just the
    // flag changes.
    if (enable && d && c->kind == DeviceKind::KestNvr)
        Enqueue(*c, 5, DiagnoseXml(*d, StateOf(c->key)), NowLocked());
    return true;
}

// Renders a given frame straight from the world data, without connection, cache or faults. Channel
// and stream are copied under the lock and the rendering runs after this call has released it, so
// other callers need not wait for it.
bool Engine::Render(const std::string& key, int channel, int stream, int64_t frameNo, SimFrame& out)
{
    WorldChannel wc;
    WorldStream st;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const WorldDevice* d = world_.Find(key);
        if (!d || channel < 0 || channel >= int(d->channels.size()))
            return false;
        wc = d->channels[channel];
        if (stream < 0 || stream >= int(wc.streams.size()))
            return false;
        st = wc.streams[stream];
    }
    FrameSpec spec;
    spec.width = st.width;
    spec.height = st.height;
    spec.jpeg = st.codec == "JPEG";
    spec.seed = FrameSeed(key, channel, stream);
    spec.name = wc.name;
    spec.frameNo = frameNo;
    spec.timeSeconds = frameNo / st.fps;
    spec.panorama = wc.panorama;
    spec.panoMount = wc.panoPos;
    return RenderFrame(spec, out);
}

int64_t Engine::FrameNumberAt(const std::string& key, int channel, int stream, int64_t wallMs)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const WorldDevice* d = world_.Find(key);
    if (!d || channel < 0 || channel >= int(d->channels.size()) || stream < 0
        || stream >= int(d->channels[channel].streams.size()))
        return -1;
    // Uses the same formula as FrameAvailable, so Render can reproduce the picture a clock-driven
    // live channel shows at that time. At 12 fps, 2500 ms gives frame 30. Unknown devices,
    // channels or streams give -1.
    return wallMs * d->channels[channel].streams[stream].fps / 1000;
}

} // namespace vyrasim
