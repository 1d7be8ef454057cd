/*
 * Gives tests control over the engine's world, clock, faults and logs, and also resolves device
 * keys and answers keep-alive and CGI requests. Most methods take the recursive mutex_ and read or
 * change one piece of shared state. What the setters store per device takes effect when later
 * calls read it: SetLink, for example, makes Alive fail and Cgi fall silent. Closing connections,
 * stopping producers and asking the network happen outside the lock. Changes of the clock notify
 * changed_, so that waiting threads look at the time again.
 */
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "sdk/vyrasite/SimReach.h"

#include <cstring>

namespace vyrasim {

// --- Test hooks ---

void Engine::Reset()
{
    ResetExports();
    ResetReach();
    // The connections leave the map under the lock but are closed after it, so new lookups no
    // longer find them while they close.
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (auto& [id, c] : connections_)
            all.push_back(c);
        connections_.clear();
    }
    for (auto& c : all)
        CloseConnection(c);
    // Producers stop before the world is replaced; LoadWorld keeps the same order.
    producers_.StopAll();
    producers_.ResetCounters();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string error;
    World w;
    // A source that does not parse falls back to the built-in demo world.
    if (!ParseWorld(ReadWorldSource(error), w, error))
        ParseWorld(DemoWorldXml(), w, error);
    world_ = std::move(w);
    states_.clear();
    aliases_.clear();
    kept_.clear();
    keepFrames_ = 0;
    // Only the entries go: watches_ and nextSeq_ are not touched here, so registered watches
    // outlast a reset.
    log_.clear();
    ptz_.clear();
    locks_ = LockStats();
    logOn_ = true;
    manualClock_ = false;
    changed_.notify_all();
}

bool Engine::LoadWorld(const std::string& xml, std::string* error)
{
    // Parsed into a local world first, so faulty XML leaves the old world and its producers as
    // they were.
    World w;
    std::string e;
    if (!ParseWorld(xml, w, e)) {
        if (error)
            *error = e;
        return false;
    }
    producers_.StopAll();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    world_ = std::move(w);
    // Drops the refusals, delays and link states set for every device; connections, aliases and
    // the clock stay.
    states_.clear();
    return true;
}

// Tries the key as written, then the aliases, then each numeric address of the host. On success
// key holds the key to use. On failure it keeps the host and port as asked, and error comes from
// ReachOutside. A null host counts as an empty name.
bool Engine::WorldKey(const char* host, int port, std::string& key, int& error)
{
    const std::string name = host ? host : "";
    key = name + ":" + std::to_string(port);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (world_.Find(key))
            return true;
        if (const auto alias = aliases_.find(key); alias != aliases_.end()) {
            key = alias->second;
            return true;
        }
    }
    // The network is asked outside the lock: a silent peer holds this call for its time-out.
    for (const std::string& numeric : ResolveNumeric(name)) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (world_.Find(numeric + ":" + std::to_string(port))) {
            key = numeric + ":" + std::to_string(port);
            return true;
        }
    }
    error = ReachOutside(name, port);
    return false;
}

void Engine::AddAlias(const std::string& alias, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    aliases_[alias] = key;
}

void Engine::RemoveAlias(const std::string& alias)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    aliases_.erase(alias);
}

std::vector<std::string> Engine::Keys()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> keys;
    for (const WorldDevice& d : world_.devices)
        keys.push_back(d.Key());
    return keys;
}

std::vector<std::pair<std::string, int>> Engine::LoopbackCameras()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::pair<std::string, int>> out;
    for (const WorldDevice& d : world_.devices) {
        // Devices with a port outside 1 to 65535 are left out, since nothing could listen there.
        if (d.kind == DeviceKind::Camera && d.host == "127.0.0.1" && d.port > 0 && d.port < 65536)
            out.emplace_back(d.Key(), d.port);
    }
    return out;
}

std::vector<SimCall> Engine::CallLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return std::vector<SimCall>(log_.begin(), log_.end());
}

void Engine::ClearCallLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

void Engine::EnableCallLog(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    logOn_ = on;
}

void Engine::AddCallWatch(const std::shared_ptr<CallWatchData>& watch)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    watches_.push_back(watch);
}

void Engine::RemoveCallWatch(const std::shared_ptr<CallWatchData>& watch)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Compares pointers, not contents; a watch that is not registered is ignored.
    std::erase(watches_, watch);
}

uint64_t Engine::NextCallSeq()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nextSeq_;
}

void Engine::UseManualClock(int64_t wallMs)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    manualClock_ = true;
    manualMs_ = wallMs;
    changed_.notify_all();
}

void Engine::AdvanceClock(int64_t ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The first advance freezes the system time and counts on from there: at 1000 ms, an advance
    // of 500 gives 1500, and the clock then stands still until the next call. A negative step adds
    // nothing but still freezes the clock.
    if (!manualClock_) {
        manualClock_ = true;
        manualMs_ = SystemMs();
    }
    manualMs_ += std::max<int64_t>(0, ms);
    changed_.notify_all();
}

void Engine::UseSystemClock()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    manualClock_ = false;
    changed_.notify_all();
}

void Engine::Refuse(const std::string& key, int error, int times)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DeviceState& s = StateOf(key);
    s.refuseError = error;
    // An error of 0 ends the refusing, whatever count is passed.
    s.refuseTimes = error == 0 ? 0 : times;
}

void Engine::SetDelay(const std::string& key, int64_t ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StateOf(key).extraDelayMs = std::max<int64_t>(0, ms);
}

void Engine::SetStopDelay(const std::string& key, int64_t ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Read by WaitStopDelay when a stop begins, so a stop already waiting keeps its old deadline.
    // Negative values become 0, which means no wait.
    StateOf(key).stopDelayMs = std::max<int64_t>(0, ms);
}

void Engine::SetStatus(const std::string& key, bool up)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StateOf(key).statusUp = up;
}

void Engine::SetLink(const std::string& key, bool up)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DeviceState& s = StateOf(key);
    const bool wasDropped = s.linkDropped;
    s.linkDropped = !up;
    // Only the change from up to down queues an event: dropping a link twice in a row reports it
    // once to each matching connection.
    if (!up && !wasDropped) {
        const int64_t now = NowLocked();
        for (auto& [id, c] : connections_)
            if (c->key == key && c->siteType == VYRA_SITE_MOLL_LIVE)
                Enqueue(*c, 9, std::string(), now);
    }
}

void Engine::SetKeepAliveScript(const std::string& key, const std::string& script)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StateOf(key).keepAliveScript = script;
}

int Engine::KeepAliveCount(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return StateOf(key).keepAliveCount;
}

// Each call uses up one character of the script. 'f' or 'F' makes it fail, and any other character
// leaves the result to the link: with "fo" the first call fails and the second succeeds if the
// link is up. An empty script leaves it to the link as well.
bool Engine::Alive(const char* name, int id, char* buffer)
{
    Log(name, id, {});
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    // Cameras are refused before the count, so their calls do not show in KeepAliveCount.
    if (!c || c->kind == DeviceKind::Camera)
        return false;
    DeviceState& s = StateOf(c->key);
    ++s.keepAliveCount;
    bool ok = !s.linkDropped;
    if (!s.keepAliveScript.empty()) {
        if (s.keepAliveScript[0] == 'f' || s.keepAliveScript[0] == 'F')
            ok = false;
        s.keepAliveScript.erase(0, 1);
    }
    if (ok && buffer) {
        static const char answer[] = "<ALIVE result=\"OK\"/>";
        // sizeof includes the terminator, so the caller's buffer must hold at least 21 bytes. On
        // failure the buffer is not touched.
        std::memcpy(buffer, answer, sizeof answer);
    }
    return ok;
}

std::vector<PtzCommand> Engine::PtzLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ptz_;
}

void Engine::ClearPtzLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ptz_.clear();
}

LockStats Engine::GetLockStats()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return locks_;
}

void Engine::ResetLockStats()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Locks still held will be given back later, so their count has to survive the reset to stay
    // in balance.
    const long long held = locks_.outstanding;
    locks_ = LockStats();
    locks_.outstanding = held;
}

bool Engine::CameraLogin(const std::string& key, std::string& user, std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const WorldDevice* d = world_.Find(key);
    if (!d || d->kind != DeviceKind::Camera)
        return false;
    user = d->user;
    password = d->password;
    return true;
}

CgiReply Engine::Cgi(const std::string& asked, const std::string& path, const std::string& user,
    const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CgiReply r;
    // A camera served on a port of its own answers there as at its world key.
    const auto alias = aliases_.find(asked);
    // The reference points to the alias entry or the argument; holding the lock keeps the entry in
    // place while it is used.
    const std::string& key = alias != aliases_.end() ? alias->second : asked;
    const WorldDevice* d = world_.Find(key);
    if (!d || d->kind != DeviceKind::Camera)
        return r;
    // Comes before the login check, so a dropped link stays silent even for a wrong password.
    if (StateOf(key).linkDropped) {
        r.silent = true;
        return r;
    }
    // Reduces the path to its file name: "/a/b/system.cgi?x=1" becomes "system.cgi". The query
    // goes first, so that a slash inside it is not taken for a folder.
    std::string file = path;
    size_t q = file.find('?');
    if (q != std::string::npos)
        file = file.substr(0, q);
    size_t slash = file.rfind('/');
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    // Other names leave with the default reply before the login is checked, so they do not get a
    // 401.
    if (file != "system.cgi" && file != "channels.cgi")
        return r;
    if (user != d->user || password != d->password) {
        r.status = 401;
        return r;
    }
    // An answer written in the world wins over the generated default, including its status and
    // silence.
    auto it = d->cgi.find(file);
    if (it != d->cgi.end()) {
        r.status = it->second.status;
        r.silent = it->second.silent;
        r.body = it->second.body;
        return r;
    }
    r.status = 200;
    r.body = file == "system.cgi" ? DefaultSystemCgi(*d) : DefaultChannelsCgi(*d);
    return r;
}

} // namespace vyrasim
