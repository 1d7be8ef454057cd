/*
 * Parses a world text at construction, then opens simulated connections to its devices, logs the
 * calls and delivers callbacks. Connect checks the device and the login and puts a Connection with
 * its queue into connections_; RegisterCallback starts that connection's worker thread, and
 * WorkerLoop hands over queued items as they fall due on the engine clock. That clock is the
 * system's or a manual one, so waits run in short slices and look at it again. Disconnect takes
 * the connection out of the table before it joins the worker. Find, DeviceOf, StateOf, Channel,
 * Enqueue, StartWorker and NowLocked take no lock themselves: their callers hold mutex_.
 */
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "sdk/vyrasite/SimReach.h"
#include "sdk/vyrasite/VyraCallback.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vyrasim {

namespace {

constexpr size_t kMaxLog = 50000; // the oldest calls go first

// Building a std::string from a null pointer is undefined, so null gets a visible text of its own.
std::string Str(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}

// Only the length reaches the log: "admin" becomes <secret:5>. Null and an empty text both give 0.
std::string Secret(const char* s)
{
    return "<secret:" + std::to_string(s ? std::strlen(s) : 0) + ">";
}

} // namespace

int64_t SystemMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A file that cannot be opened sets error and still yields the demo text; an unset or empty
// variable yields it with error untouched.
std::string ReadWorldSource(std::string& error)
{
    const char* path = std::getenv("VYRA_SIM_WORLD");
    if (path && *path) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
        error = std::string("cannot read the world file ") + path;
    }
    return DemoWorldXml();
}

Engine& Engine::Get()
{
    // Lives to the process end; workers may outlive main. Its frame producers do not: they read
    // the frame makers' statics, so they are stopped and joined by a handler that exit() runs
    // before it destroys those (they were made before this handler was registered).
    static Engine* engine = [] {
        auto* made = new Engine();
        // Get() is usable in the handler: the static is set by then, and a plain pointer has no
        // destructor that could have run earlier.
        std::atexit([] { Engine::Get().producers_.Shutdown(); });
        return made;
    }();
    return *engine;
}

Engine::Engine()
{
    std::string error;
    std::string xml = ReadWorldSource(error);
    // No lock is needed here, since other threads can reach the engine only after Get() has
    // finished building it.
    if (!ParseWorld(xml, world_, error)) {
        std::fprintf(stderr, "vyrasite: %s; using the demo world\n", error.c_str());
        ParseWorld(DemoWorldXml(), world_, error);
    }
}

Engine::~Engine() = default;

void Engine::Log(const char* name, int id, std::vector<std::string> args)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The number is taken and the watches are served before logOn_ is tested, so both go on while
    // the log is off.
    SimCall call { name, id, std::move(args), nextSeq_++ };
    for (const auto& watch : watches_)
        watch->Offer(call);
    if (!logOn_)
        return;
    if (log_.size() >= kMaxLog)
        log_.pop_front();
    log_.push_back(std::move(call));
}

void Engine::Log(const char* name, int id, std::initializer_list<std::string_view> args)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The short way out still uses up a sequence number, so numbering does not depend on
        // whether anyone listens.
        if (!logOn_ && watches_.empty()) {
            ++nextSeq_;
            return;
        }
    }
    std::vector<std::string> copy;
    copy.reserve(args.size());
    for (std::string_view a : args)
        copy.emplace_back(a);
    // The vector overload locks and tests logOn_ afresh, so the log may be switched between the
    // two locks.
    Log(name, id, std::move(copy));
}

int64_t Engine::NowLocked() const
{
    return manualClock_ ? manualMs_ : SystemMs();
}

int64_t Engine::NowMs()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return NowLocked();
}

// Call it without holding mutex_: the wait unlocks the re-entrant mutex only once, so an outer
// lock would keep everyone else out. The slices limit how late an ended connect is noticed; with
// 120 ms left on the system clock they are about 50, 50 and 20 ms.
void Engine::WaitClock(int64_t untilMs)
{
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    while (NowLocked() < untilMs && !ConnectScope::Ended()) {
        // Manual time does not pass by itself, so the time left says nothing about how long to
        // sleep.
        if (manualClock_)
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        else
            changed_.wait_for(
                lock, std::chrono::milliseconds(std::min<int64_t>(50, untilMs - NowLocked())));
    }
}

// The shared pointer keeps the connection alive for the caller even if it is erased from the table
// meanwhile.
std::shared_ptr<Connection> Engine::Find(int id)
{
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second;
}

const WorldDevice* Engine::DeviceOf(const Connection& c) const
{
    return world_.Find(c.key);
}

DeviceState& Engine::StateOf(const std::string& key)
{
    DeviceState& s = states_[key];
    if (const WorldDevice* d = world_.Find(key)) {
        // Only the number of channels is compared, so connection flags and presets changed at run
        // time stay until that number differs from the world's.
        if (s.channelConnected.size() != d->channels.size()) {
            s.channelConnected.clear();
            s.presets.clear();
            for (const WorldChannel& c : d->channels) {
                s.channelConnected.push_back(c.connected);
                s.presets.push_back(c.presets);
            }
        }
    }
    return s;
}

ChannelState* Engine::Channel(Connection& c, const std::string& chText)
{
    // The number after the last "/" names the channel; an empty text is channel 0.
    std::string_view t = chText;
    const size_t slash = t.rfind('/');
    if (slash != std::string_view::npos)
        t = t.substr(slash + 1);
    int n = 0;
    if (!t.empty()) {
        // At most four digits, so n stays below 10000 and cannot overflow. "a/3" gives 3, and "a/"
        // gives 0 like an empty text.
        if (t.size() > 4)
            return nullptr;
        for (char ch : t) {
            if (ch < '0' || ch > '9')
                return nullptr;
            n = n * 10 + (ch - '0');
        }
    }
    if (n < 0 || n >= int(c.channels.size()))
        return nullptr;
    return c.channels[n].get();
}

// --- Connections ---

int Engine::CreateMode(const char* folder, int mode)
{
    Log("CreateSiteConnectionMode", -1, { Str(folder), std::to_string(mode) });
    return 1;
}

// Returns the new id with error 0, or the error code both as result and in error. The order of the
// checks decides which error is seen when several apply: refusal, delay, dropped link, site type,
// login, then the connection limit.
int Engine::Connect(int monitorId, const char* host, int port, const char* user,
    const char* password, int& error, int siteType, int stream,
    const std::vector<std::string>& reserved)
{
    std::vector<std::string> args { Str(host), std::to_string(port), Str(user), Secret(password),
        std::to_string(siteType), std::to_string(stream) };
    args.insert(args.end(), reserved.begin(), reserved.end());
    Log("Cr_Si", monitorId, args);
    const ConnectScope scope;

    std::string key;
    if (!WorldKey(host, port, key, error))
        return error;
    int64_t delay = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const WorldDevice* d = world_.Find(key);
        if (!d) // the world was loaded again meanwhile
            return error = VYRA_INVALIDURL;
        DeviceState& s = StateOf(key);
        if (s.refuseError != 0 && s.refuseTimes != 0) {
            // With refuseTimes 2 the next two connects fail, and the second one clears the error
            // so that the third gets through. A negative count is not counted down.
            if (s.refuseTimes > 0 && --s.refuseTimes == 0) {
                int e = s.refuseError;
                s.refuseError = 0;
                error = e;
                return e;
            }
            error = s.refuseError;
            return error;
        }
        delay = d->connectDelayMs + s.extraDelayMs;
    }
    if (delay > 0) {
        std::unique_lock<std::recursive_mutex> lock(mutex_);
        // The count rises and the end time is fixed under one lock, so whoever sees the count
        // through WaitingConnects can move a manual clock without shifting this connect's end
        // time.
        ++waitingConnects_;
        changed_.notify_all();
        const int64_t until = NowLocked() + delay;
        lock.unlock();
        WaitClock(until);
        lock.lock();
        --waitingConnects_;
        if (ConnectScope::Ended())
            return error = VYRA_NOANSWER;
    }

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The device is looked up again because the lock was free during the delay: the world may have
    // been replaced or the link dropped.
    const WorldDevice* d = world_.Find(key);
    if (!d)
        return error = VYRA_INVALIDURL;
    DeviceState& s = StateOf(key);
    if (s.linkDropped) {
        error = VYRA_INVALIDURL;
        return error;
    }
    bool typeOk = false;
    switch (d->kind) {
    case DeviceKind::Camera:
        typeOk = siteType == d->plugin || (d->onvif && siteType == VYRA_PLUGIN_ONVIF);
        break;
    case DeviceKind::MollNvr:
        typeOk = siteType == VYRA_SITE_MOLL_LIVE || siteType == VYRA_SITE_MOLL_PLAYBACK;
        break;
    case DeviceKind::KestNvr:
        typeOk = siteType == VYRA_SITE_KEST_LIVE || siteType == VYRA_SITE_KEST_PLAYBACK;
        break;
    }
    if (!typeOk) {
        error = VYRA_INVALIDPLUGIN;
        return error;
    }
    // The null tests come first, as comparing a std::string with a null pointer is undefined.
    if (!user || !password || d->user != user || d->password != password) {
        error = VYRA_AUTHENTICATIONERR;
        return error;
    }
    // Counting and adding happen under the same lock, so two connects cannot both take the last
    // place. With a limit of 4, the fifth is refused.
    if (ConnectionCount(key) >= d->maxConnections) {
        error = VYRA_CONNECT_MAX;
        return error;
    }

    auto c = std::make_shared<Connection>();
    c->id = nextId_++;
    c->key = key;
    c->kind = d->kind;
    c->siteType = siteType;
    c->playback = siteType == VYRA_SITE_MOLL_PLAYBACK || siteType == VYRA_SITE_KEST_PLAYBACK;
    c->live = siteType == VYRA_SITE_MOLL_LIVE || siteType == VYRA_SITE_KEST_LIVE;
    c->timeZoneBias = d->tzBias;
    // A playback connection starts with no channels, so Channel() finds none in it yet.
    if (!c->playback) {
        for (size_t i = 0; i < d->channels.size(); ++i) {
            auto ch = std::make_unique<ChannelState>();
            ch->worldIndex = int(i);
            const int streams = int(d->channels[i].streams.size());
            // A camera uses its second stream only when stream 2 is asked for; an NVR channel uses
            // it whenever it has one.
            if (d->kind == DeviceKind::Camera)
                ch->streamIndex = stream == 2 && streams > 1 ? 1 : 0;
            else
                ch->streamIndex = streams > 1 ? 1 : 0;
            c->channels.push_back(std::move(ch));
        }
    }
    const int64_t now = NowLocked();
    if (c->live) {
        for (const WorldEvent& ev : d->events) {
            CallbackItem item { now + ev.afterMs, ev.slot, ev.text, ev.everyMs, ev.spreadMs };
            item.worldEvent = ev.slot == 1 && ev.text.empty();
            item.evtType = ev.evtType;
            item.site = ev.site;
            Enqueue(*c, std::move(item));
        }
        // Due at once, but they stay queued until RegisterCallback starts the worker.
        if (d->kind == DeviceKind::KestNvr) {
            if (!d->systemInfo.empty())
                Enqueue(*c, 3, d->systemInfo, now);
            if (!d->diskInfo.empty())
                Enqueue(*c, 4, d->diskInfo, now);
        }
    }
    connections_[c->id] = c;
    error = 0;
    return c->id;
}

bool Engine::Disconnect(int monitorId, int id)
{
    Log("De_Si", monitorId, { std::to_string(id) });
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        c = Find(id);
        if (!c)
            return false;
        // Gone from the table and closed in one step: no queued callback is delivered after
        // this point, only the one that may be running.
        connections_.erase(id);
        c->closing = true;
        c->queue.clear();
    }
    // Called with the lock released, because the worker being joined needs the mutex to finish.
    CloseConnection(c);
    if (c->playback)
        StopExportFiles(c->key);
    return true;
}

void Engine::CloseConnection(const std::shared_ptr<Connection>& c)
{
    std::thread worker;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        c->closing = true;
        c->queue.clear();
        // Cookies still held can no longer be unlocked through this connection, so they leave the
        // outstanding count here.
        for (auto& ch : c->channels)
            locks_.outstanding -= static_cast<long long>(ch->image.cookies.size());
        changed_.notify_all();
        if (!c->worker.joinable())
            return;
        // A thread cannot join itself. The detached worker's own shared pointer keeps the
        // connection alive until its loop ends.
        if (c->workerId == std::this_thread::get_id()) {
            // Released from inside one of its own callbacks: the running callback is the
            // last; the worker ends by itself when it returns.
            c->worker.detach();
            return;
        }
        worker = std::move(c->worker);
    }
    worker.join();
}

bool Engine::RegisterCallback(int id, CBaseCallback* cb)
{
    Log("RegisterCallback", id, { cb ? std::to_string(cb->GetCallbackKind()) : "(null)" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    c->callback = cb;
    // One worker serves the connection for life: assigning to a joinable std::thread would end the
    // process. A null callback leaves the worker running.
    if (cb && !c->worker.joinable())
        StartWorker(c);
    changed_.notify_all();
    return true;
}

void Engine::StartWorker(const std::shared_ptr<Connection>& c)
{
    c->worker = std::thread(&Engine::WorkerLoop, this, c);
    // The caller's lock holds the new thread at its first step until workerId is set, so
    // CloseConnection can rely on it.
    c->workerId = c->worker.get_id();
}

void Engine::Enqueue(Connection& c, int slot, const std::string& text, int64_t dueMs,
    int64_t everyMs, int64_t spreadMs)
{
    Enqueue(c, CallbackItem { dueMs, slot, text, everyMs, spreadMs });
}

void Engine::Enqueue(Connection& c, CallbackItem item)
{
    // Keep the queue ordered by due time; equal times keep their order.
    auto it = c.queue.end();
    while (it != c.queue.begin() && std::prev(it)->dueMs > item.dueMs)
        --it;
    c.queue.insert(it, std::move(item));
    changed_.notify_all();
}

void Engine::WorkerLoop(std::shared_ptr<Connection> c)
{
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    while (!c->closing) {
        // The system clock reaches a due time without notifying anyone, hence the short timed
        // wait.
        if (c->queue.empty() || c->queue.front().dueMs > NowLocked()) {
            changed_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        CallbackItem item = c->queue.front();
        c->queue.pop_front();
        if (item.everyMs > 0) { // again from now on: a clock that jumped gives one, no burst
            CallbackItem again = item;
            // An item due at 30000 but taken at 31000, with everyMs and spreadMs both 30000, comes
            // again between 61000 and 91000.
            again.dueMs = std::max(item.dueMs, NowLocked()) + item.everyMs
                + std::uniform_int_distribution<int64_t>(0, item.spreadMs)(eventRandom_);
            Enqueue(*c, std::move(again));
        }
        CBaseCallback* cb = c->callback;
        // The item is dropped, not kept for later; a repeating one is already queued again above,
        // so it goes on once a callback is set or events are switched on.
        if (!cb || (item.slot == 1 && c->kind == DeviceKind::MollNvr && !c->eventsOn))
            continue;
        if (item.worldEvent) {
            const WorldDevice* d = DeviceOf(*c);
            if (!d)
                continue;
            item.text = EventXml(*d, item.evtType, item.site, "%s");
        }
        // Marked busy before the unlock, so FlushCallbacks cannot take the gap between removing
        // the item and calling back for idleness.
        c->busy = true;
        ++busyWorkers_;
        lock.unlock();
        const char* text = item.text.c_str();
        switch (item.slot) {
        case 1:
            cb->OnEvent(text);
            break;
        case 2:
            cb->OnCameraConnectionChanged(text);
            break;
        case 3:
            cb->OnSystemInfo(text);
            break;
        case 4:
            cb->OnDiskInfo(text);
            break;
        case 5:
            cb->OnDiagnose(text);
            break;
        case 9:
            // The kind is tested first because the static_cast checks nothing; callbacks of
            // another kind get no call for this slot.
            if (cb->GetCallbackKind() == CBaseCallback::KindPNVR)
                static_cast<CPNVRCallback*>(cb)->OnNVSDisconnected();
            break;
        default:
            break;
        }
        lock.lock();
        c->busy = false;
        --busyWorkers_;
        changed_.notify_all();
    }
}

// Returns once no callback runs and none is due for a connection that has a callback; later items
// are not waited for. Never call it from inside a callback: that worker counts as busy, so the
// wait would not end.
void Engine::FlushCallbacks()
{
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    for (;;) {
        bool idle = busyWorkers_ == 0;
        const int64_t now = NowLocked();
        for (auto& [id, c] : connections_) {
            if (c->busy || (c->callback && !c->queue.empty() && c->queue.front().dueMs <= now))
                idle = false;
        }
        if (idle)
            return;
        changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

int Engine::WaitingConnects()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return waitingConnects_;
}

void Engine::WakeConnects()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    changed_.notify_all();
}

int Engine::WaitingStops()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return waitingStops_;
}

// An empty key counts the connections of all devices. Connect calls this with the lock already
// held, which the re-entrant mutex allows.
int Engine::ConnectionCount(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int n = 0;
    for (auto& [id, c] : connections_)
        if (key.empty() || c->key == key)
            ++n;
    return n;
}

} // namespace vyrasim
