/*
 * Keeps the connected ONVIF cameras in a table by id and answers the connection, play and image
 * calls from it. Connect runs the whole network exchange on the caller's thread; only a camera
 * that opened enters the table and gets a worker thread, to which later requests are posted.
 * PlayStop creates or drops the reader of the RTSP stream. To fetch a picture, Lock first picks
 * the newest one and gives out a cookie, then RowImage or JpegImage hands out its bytes for that
 * cookie, and Unlock gives the cookie back. While a cookie is out, the picture stays the same.
 */
#include "sdk/vyrasite/OnvifEngine.h"

#include "sdk/vyrasite/OnvifClient.h"
#include "sdk/vyrasite/OnvifConnection.h"
#include "sdk/vyrasite/SimReach.h"

#include "platform/core/Trace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace vyraonvif {

namespace {

// 8 << 20 is 8,388,608 bytes, the limit handed to the client when a snapshot is fetched.
constexpr size_t kMaxSnapshotBytes = 8 << 20;

// Stores the code in the out parameter and returns it too, so a failing path ends in one statement
// and both ways of reporting agree.
int Fail(int& error, int code)
{
    error = code;
    return code;
}

// Channel texts of a single camera: "" or "0" (also after a "/").
bool IsChannelZero(const std::string& text)
{
    // Only the text after the last slash counts: "3/0" leaves "0" and is accepted, "0/1" leaves
    // "1" and is not.
    const size_t slash = text.rfind('/');
    const std::string t = slash == std::string::npos ? text : text.substr(slash + 1);
    return t.empty() || t == "0";
}

} // namespace

OnvifEngine& OnvifEngine::Get()
{
    // A local static is initialised once even when several threads arrive together, and as the
    // object is never deleted, no destructor runs for it at exit.
    static OnvifEngine* engine = new OnvifEngine(); // lives to the process end, as the simulator
    return *engine;
}

// Hands out a shared_ptr copy, so the caller can go on after the table lock is gone and a
// Disconnect on another thread cannot free the connection under it. An unknown id gives null.
std::shared_ptr<OnvifConnection> OnvifEngine::Find(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second;
}

int OnvifEngine::Connect(
    const char* host, int port, const char* user, const char* password, int& error, int stream)
{
    if (!host || !*host || port < 1 || port > 65535)
        return Fail(error, VYRA_INVALIDURL);
    int reach = VYRA_INVALIDURL; // an open that was ended
    auto c = std::make_shared<OnvifConnection>();
    c->host = host;
    c->port = port;
    c->client
        = std::make_unique<OnvifClient>(host, port, user ? user : "", password ? password : "");
    // m_opening is keyed by this raw pointer. c owns the client, and there must be no return
    // between the emplace and the erase below, or AbortConnects would meet a dangling entry.
    OnvifClient* client = c->client.get();
    // An abort ends the look on the network after a failed open too, also one that begins
    // after the abort came.
    const vyrasim::ConnectScope scope;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opening.emplace(client, std::this_thread::get_id());
    }
    // The whole connect (clock, services, information, profiles, stream address) shares one.
    const int limitMs = m_connectLimitMs.load();
    const auto began = std::chrono::steady_clock::now();
    client->LimitTotal(limitMs);
    Error e = client->Open();
    if (e == Error::None) {
        c->profiles = client->Profiles();
        c->info = client->Info();
        // Stream 2 takes index 1 only when the camera has at least two profiles; with a single
        // profile it falls back to index 0. The line below needs a non-empty list after a
        // successful Open.
        const size_t index = stream == 2 && c->profiles.size() > 1 ? 1 : 0;
        c->profile = c->profiles[index];
        e = client->StreamUrl(c->profile.token, c->url);
    }
    // The limit is for the connect alone; jobs posted later use this client as well and must not
    // inherit what is left of it.
    client->LimitTotal(0);
    if (e == Error::Unreachable && !client->Aborted() && !scope.Ended()) {
        // The network says why, as for any device outside the world, within what the whole
        // connect has left: a camera that was silent all along is not waited for again.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - began)
                               .count();
        // With 8000 ms allowed and 7200 spent, 800 remain for the look. When more than the limit
        // is spent, the max passes 0 instead of a negative time.
        reach = vyrasim::ReachOutside(c->host, port, int(std::max<int64_t>(0, limitMs - spent)));
        // An abort that came during the look overrides whatever it found, so an ended connect
        // reports VYRA_INVALIDURL.
        if (client->Aborted() || scope.Ended())
            reach = VYRA_INVALIDURL;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Runs after success and failure alike, before c can go out of scope; from here on
        // AbortConnects no longer reaches this client.
        m_opening.erase(client);
    }
    // e comes from Open or, when that succeeded, from StreamUrl, so a camera that opens but gives
    // no stream address fails here as well.
    switch (e) {
    case Error::None:
        break;
    case Error::Unreachable:
        return Fail(error, reach);
    case Error::Refused:
        return Fail(error, VYRA_AUTHENTICATIONERR);
    default:
        return Fail(error, VYRA_INVALIDPLUGIN);
    }
    // Both the camera and the chosen profile must offer PTZ. It is set before c enters the table,
    // because the other calls read it without a lock.
    c->ptz = c->client->HasPtz() && c->profile.ptz;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        c->id = m_nextId++;
        m_connections[c->id] = c;
    }
    // The thread gets a plain pointer, so it does not keep its own connection alive. The pointer
    // holds because Disconnect joins the worker before it lets go of its reference.
    c->worker = std::thread([c = c.get()] { c->Work(); });
    vyra::Trace(
        QStringLiteral("vyrasite: ONVIF camera %1:%2 connected as %3, profile %4 (%5 %6x%7)")
            .arg(QString::fromStdString(c->host))
            .arg(port)
            .arg(c->id)
            .arg(QString::fromStdString(c->profile.token),
                QString::fromStdString(c->profile.encoding))
            .arg(c->profile.width)
            .arg(c->profile.height));
    error = 0;
    return c->id;
}

void OnvifEngine::AbortConnects(std::thread::id thread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [client, on] : m_opening) {
        // A default-constructed id belongs to no running thread, so it can serve as the sign for
        // every open in progress.
        if (thread == std::thread::id() || on == thread) {
            // Called with m_mutex held: Connect needs the same mutex to erase the entry, so the
            // client cannot be destroyed in the middle of this.
            client->Abort();
            vyrasim::AbortConnects(on); // the look that follows a failed open
        }
    }
}

bool OnvifEngine::Disconnect(int id)
{
    std::shared_ptr<OnvifConnection> c;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_connections.find(id);
        if (it == m_connections.end())
            return false;
        c = it->second;
        // Taken out of the table first, so new calls and a second Disconnect no longer find the
        // id, while calls already under way keep the connection alive through their own
        // shared_ptr.
        m_connections.erase(it);
    }
    std::unique_ptr<RtspReader> reader;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        // Only moved out under the lock. Destroying the reader joins its thread, and c->mutex must
        // not be held that long, as the image calls and the worker's jobs need it.
        reader = std::move(c->reader);
    }
    {
        std::lock_guard<std::mutex> lock(c->jobsMutex);
        c->closing = true;
        // Breaks off a request the worker may be in, so that the join below does not have to wait
        // for the camera.
        c->client->Abort();
    }
    c->jobsWake.notify_all();
    // Wakes a preset refresh waiting in Dome, which then sees closing and gives up.
    c->presetsChanged.notify_all();
    // The join has to come before StopBeforeLeaving, which rearms the client and uses it on this
    // thread.
    if (c->worker.joinable())
        c->worker.join();
    StopBeforeLeaving(*c);
    reader.reset(); // joins the reader thread
    return true;
}

bool OnvifEngine::ConnectionStatus(int id)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c)
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    // A connection that is not playing has no reader and counts as connected; only a reader in the
    // Lost state makes this false.
    return !c->reader || c->reader->GetState() != RtspReader::State::Lost;
}

bool OnvifEngine::Session(int id, int on)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c)
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    c->session = on != 0;
    return true;
}

unsigned OnvifEngine::PtzBits(int id)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    return c && c->ptz ? 8u | 4u : 0u;
}

bool OnvifEngine::IsPtzDome(int id, int channel)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    return c && channel == 0 && c->ptz;
}

namespace {

// On the connection's worker: the stream address the camera gives now, for the reader's next
// attempts when it differs from the one in use.
void AskStreamAgain(
    const std::weak_ptr<OnvifConnection>& weak, const std::string& token, OnvifClient& client)
{
    std::string url;
    if (client.StreamUrl(token, url) != Error::None)
        return;
    // The request ran without a lock or a strong reference, so the connection may be gone by now
    // and the answer is then dropped.
    if (auto conn = weak.lock()) {
        std::lock_guard<std::mutex> lock(conn->mutex);
        if (url != conn->url) {
            vyra::Trace(QStringLiteral("vyrasite: ONVIF camera %1:%2 streams at %3 now")
                            .arg(QString::fromStdString(conn->host))
                            .arg(conn->port)
                            .arg(QString::fromStdString(OnvifClient::TraceUrl(url))));
            // The old text is overwritten in place first, since the assignment alone could leave
            // its characters behind in memory.
            std::fill(conn->url.begin(), conn->url.end(), '\0');
            conn->url = url;
            // A stop may have dropped the reader while the camera was being asked. The new address
            // is stored all the same, and the next play starts from it.
            if (conn->reader)
                conn->reader->SetUrl(url);
        }
    }
    std::fill(url.begin(), url.end(), '\0');
}

} // namespace

bool OnvifEngine::PlayStop(int id, const char* channels, bool play)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !channels)
        return false;
    // "" is every channel of a single camera; otherwise numbers joined by "&".
    const std::string list = channels;
    bool any = list.empty();
    size_t from = 0;
    // Looks for an exact "0" among the parts. For "1&0" the first part is "1" and from becomes 2;
    // then no "&" is left, amp is the length 3, and the part is "0". Without a match from ends
    // past the length and stops the loop.
    while (!any && from <= list.size()) {
        const size_t amp = std::min(list.find('&', from), list.size());
        any = list.substr(from, amp - from) == "0";
        from = amp + 1;
    }
    if (!any)
        return false;
    // Must be declared before the guard: locals are destroyed in reverse order, so the mutex is
    // released first and the join happens without it.
    std::unique_ptr<RtspReader> old; // joined after the lock is gone
    std::lock_guard<std::mutex> lock(c->mutex);
    // Repeated calls are accepted: a second play keeps the running reader, and a stop without one
    // still returns true. c->image is left alone, so a picture under a cookie survives the stop.
    if (!play) {
        old = std::move(c->reader);
        c->snapshot.reset();
    } else if (!c->reader) {
        RtspReader::Options options;
        // A camera may move its stream (a new firmware, another profile setting): the stored
        // address then fails for ever, so after a few failures the camera is asked again.
        options.onFailed = [self = std::weak_ptr<OnvifConnection>(c), token = c->profile.token](
                               int failedInARow) {
            // With kReaskStreamAfter at 3, failures 3, 6 and 9 in a row ask the camera and those
            // in between return here.
            if (failedInARow % OnvifEngine::kReaskStreamAfter != 0)
                return;
            if (auto conn = self.lock())
                conn->Post(
                    [self, token](OnvifClient& client) { AskStreamAgain(self, token, client); });
        };
        c->reader = std::make_unique<RtspReader>(c->url, std::move(options));
        if (!c->image) {
            // Until the stream's first picture arrives, the camera's own snapshot stands in.
            std::weak_ptr<OnvifConnection> weak = c;
            const std::string token = c->profile.token;
            // Posted while c->mutex is held, so Post must not take that mutex. The job locks it
            // itself, on the worker, once the request is done.
            c->Post([weak, token](OnvifClient& client) {
                std::vector<uint8_t> jpeg;
                if (client.Snapshot(token, jpeg, kMaxSnapshotBytes) != Error::None)
                    return;
                auto p = std::make_shared<Picture>();
                // Bytes in which no JPEG size can be found are dropped here, so they never become
                // a picture.
                if (!JpegSize(jpeg.data(), jpeg.size(), p->width, p->height))
                    return;
                p->SetJpeg(jpeg.data(), jpeg.size());
                p->seq = NextPictureSeq();
                p->timeSeconds = int64_t(std::time(nullptr));
                if (auto conn = weak.lock()) {
                    std::lock_guard<std::mutex> lock(conn->mutex);
                    // Play may have ended, or the stream may have delivered its first picture,
                    // while the snapshot was on its way; in both cases it is dropped.
                    if (conn->reader && !conn->reader->Latest())
                        conn->snapshot = std::move(p);
                }
            });
        }
    }
    return true;
}

// Moves c.image on to the newest picture; the caller must hold c.mutex. When Newest has nothing to
// give, the old picture stays.
void OnvifEngine::Refresh(OnvifConnection& c)
{
    if (!c.cookies.empty())
        return; // readers hold the image
    if (std::shared_ptr<const Picture> p = c.Newest())
        c.image = std::move(p);
}

int OnvifEngine::ImageId(int id, const std::string& channel)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return 0;
    std::lock_guard<std::mutex> lock(c->mutex);
    std::shared_ptr<const Picture> p = c->Newest();
    // handedSeq is set by RowImage and JpegImage, so the same id is reported until one of them has
    // handed the picture out.
    if (!p || p->seq == c->handedSeq)
        return 0;
    // The remainder is at most 0x7ffffffd, so the id lies between 1 and 0x7ffffffe: it fits a
    // positive int and never is 0, which means no new picture. Sequence 5 gives 6, and 0x7ffffffe
    // starts again at 1.
    return int(p->seq % 0x7ffffffe) + 1;
}

bool OnvifEngine::Lock(int id, const std::string& channel, int& cookie)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    // Has to come before the cookie is inserted, because Refresh does nothing while one is out. A
    // second Lock therefore shares the first one's picture.
    Refresh(*c);
    {
        // The cookie counter belongs to the table's mutex, taken here inside c->mutex. Code that
        // holds m_mutex must therefore not lock a connection, or two threads could block each
        // other.
        std::lock_guard<std::mutex> table(m_mutex);
        cookie = m_nextCookie++;
    }
    c->cookies.insert(cookie);
    return true;
}

bool OnvifEngine::Unlock(int id, const std::string& channel, int cookie)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    // An unknown cookie, or one already given back, returns false. The picture changes only at the
    // next Refresh after the last cookie is gone.
    return c->cookies.erase(cookie) > 0;
}

int OnvifEngine::ImageGet(
    int id, const std::string& channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return 0;
    std::lock_guard<std::mutex> lock(c->mutex);
    // With a cookie out this describes the picture under it. Without one, a later call may replace
    // the picture, and the pointer put in data is then no longer good.
    Refresh(*c);
    const Picture* p = c->image.get();
    if (!p)
        return 0;
    if (bmi) {
        *bmi = BITMAPINFO {};
        bmi->bmiHeader.biWidth = p->width;
        bmi->bmiHeader.biHeight = p->height;
        bmi->bmiHeader.biCompression = p->jpeg ? BI_JPEG : BI_RGB;
        bmi->bmiHeader.biSizeImage = uint32_t(p->Size());
    }
    if (data) // asking for the bytes is what makes a decoded picture's rows
        *data = const_cast<unsigned char*>(p->Data());
    if (rect)
        *rect = RECT { 0, 0, p->width, p->height };
    // Does not touch handedSeq: asking here leaves the picture new until RowImage or JpegImage
    // delivers it.
    return p->seq != c->handedSeq ? VYRA_IMAGE_NEW : VYRA_IMAGE_SAME;
}

int64_t OnvifEngine::ImageTime(int id, const std::string& channel)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return 0;
    std::lock_guard<std::mutex> lock(c->mutex);
    // No Refresh here, so the time belongs to the picture already picked and not to a newer one.
    return c->image ? c->image->timeSeconds : 0;
}

int OnvifEngine::Codec(int id, const std::string& channel)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return 0;
    std::lock_guard<std::mutex> lock(c->mutex);
    Refresh(*c);
    // A picture that is not JPEG takes its code from the running reader: 3 for H.264, and 2 for
    // anything else or when the reader is gone.
    if (c->image)
        return c->image->jpeg ? 1 : c->reader && c->reader->Codec() == StreamCodec::H264 ? 3 : 2;
    // Before the first picture the profile's encoding text decides; "H265", for instance, gives 2.
    const std::string& e = c->profile.encoding;
    return e == "JPEG" ? 1 : e == "H264" ? 3 : 2;
}

bool OnvifEngine::RowImage(
    int id, const std::string& channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    // No Refresh is needed, as a valid cookie already pins the picture. JPEG pictures are left to
    // JpegImage, so only one of the two calls can succeed for a given picture.
    if (!c->cookies.count(cookie) || !c->image || c->image->jpeg)
        return false;
    const uint8_t* rows = c->image->Data();
    if (!rows)
        return false; // a picture that could not be converted: the next one may
    // The caller gets the picture's own memory, not a copy; the cookie is what keeps Refresh from
    // replacing it.
    if (pixels)
        *pixels = const_cast<unsigned char*>(rows);
    if (bmi) {
        *bmi = BITMAPINFO {};
        bmi->bmiHeader.biWidth = c->image->width;
        bmi->bmiHeader.biHeight = c->image->height;
        bmi->bmiHeader.biSizeImage = uint32_t(c->image->Size());
    }
    // Set only after the rows exist, so a picture that failed to convert still counts as not
    // handed over.
    c->handedSeq = c->image->seq;
    return true;
}

bool OnvifEngine::JpegImage(
    int id, const std::string& channel, unsigned char** data, int* size, int cookie)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c || !IsChannelZero(channel))
        return false;
    std::lock_guard<std::mutex> lock(c->mutex);
    if (!c->cookies.count(cookie) || !c->image || !c->image->jpeg)
        return false;
    if (data)
        *data = const_cast<unsigned char*>(c->image->Data());
    if (size)
        *size = int(c->image->Size());
    c->handedSeq = c->image->seq;
    return true;
}

bool OnvifEngine::Audio(int id, const std::string& channel)
{
    // No audio is taken from real cameras; the settings are accepted as the simulator does.
    return Find(id) && IsChannelZero(channel);
}

bool OnvifEngine::StreamProfile(int id, int index, std::string& codec, int& width, int& height)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    // The profiles are filled before the connection enters the table and only read afterwards, so
    // c->mutex is not taken. codec receives the camera's own text, such as "H264", not the numbers
    // of Codec.
    if (!c || index < 0 || index >= int(c->profiles.size()))
        return false;
    const Profile& p = c->profiles[size_t(index)];
    codec = p.encoding;
    width = p.width;
    height = p.height;
    return true;
}

std::string OnvifEngine::ModelName(int id)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    return c ? c->info.model : std::string();
}

RtspReader::Stats OnvifEngine::ReaderStats(int id)
{
    std::shared_ptr<OnvifConnection> c = Find(id);
    if (!c)
        return {};
    std::lock_guard<std::mutex> lock(c->mutex);
    return c->reader ? c->reader->GetStats() : RtspReader::Stats {};
}

} // namespace vyraonvif
