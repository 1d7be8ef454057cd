// The engine's per-connection queries and the play/stop of channels.
#include "sdk/vyrasite/SimEngine.h"

#include <cstring>
#include <sstream>
#include <string>

namespace vyrasim {

namespace {

// Turns a null pointer into "(null)", since building a std::string from null is undefined.
// PlayStop needs this because it logs its argument before checking it.
std::string Str(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}

} // namespace

bool Engine::EventProcessing(int id, bool on)
{
    // Log comes before the lookup, so a call with an unknown id reaches it too.
    Log("EventProcessing", id, { on ? "1" : "0" });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    c->eventsOn = on;
    return true;
}

bool Engine::ConnectionStatus(int id)
{
    Log("ConnectionStatus", id, {});
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    DeviceState& s = StateOf(c->key);
    // Two independent switches meet here: SetStatus sets statusUp and SetLink sets linkDropped.
    // SetStatus(key, true) therefore does not bring back a connection whose link is dropped.
    return s.statusUp && !s.linkDropped;
}

bool Engine::Session(int id, int reserved, int on)
{
    Log("S_ON_DDCH_ONE", id, { std::to_string(reserved), std::to_string(on) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    // Any non-zero value turns the session on; reserved goes into the log and has no other effect.
    c->sessionOn = on != 0;
    return true;
}

unsigned Engine::PtzBits(int id)
{
    Log("GetPTZBitSet", id, {});
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || c->kind != DeviceKind::Camera)
        return 0;
    // Only the first channel's bits are given, and 0 stands for an unknown id, a device that is no
    // camera and a camera without channels alike.
    const WorldDevice* d = DeviceOf(*c);
    return d && !d->channels.empty() ? d->channels[0].ptzCap : 0;
}

bool Engine::IsPtzDome(int id, int channel)
{
    Log("IsPTZ_Dome", id, { std::to_string(channel) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    // The lock spans both lookups and the indexing, because LoadWorld replaces the world under the
    // same mutex.
    ChannelState* ch = Channel(*c, std::to_string(channel));
    const WorldDevice* d = DeviceOf(*c);
    return ch && d && d->channels[ch->worldIndex].ptz;
}

bool Engine::IsRecord(int id, int channel)
{
    Log("IsRecord", id, { std::to_string(channel) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c)
        return false;
    ChannelState* ch = Channel(*c, std::to_string(channel));
    const WorldDevice* d = DeviceOf(*c);
    if (!ch || !d)
        return false;
    // The world must mark the channel as recording and the device state must have it connected.
    return d->channels[ch->worldIndex].recording
        && StateOf(c->key).channelConnected[ch->worldIndex];
}

// Returns the number of characters written, or the needed size with its terminator when there is
// no buffer. For a text of 10 characters a null buffer gives 11, a size of 11 gives 10, and a size
// of 4 stores 3 characters and a terminator and gives 3. A result of 0 means that there is no
// text.
int Engine::SiteText(int id, bool connectState, char* buffer, int size)
{
    Log(connectState ? "GetSiteConnectState" : "GetSiteInfo", id,
        { buffer ? "buffer" : "(null)", std::to_string(size) });
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || !c->live)
        return 0;
    const WorldDevice* d = DeviceOf(*c);
    if (!d)
        return 0;
    DeviceState& s = StateOf(c->key);
    std::string text;
    if (c->kind == DeviceKind::MollNvr)
        text = connectState ? std::string() : MollSiteXml(*d, s);
    else
        text = connectState ? KestStateText(*d, s) : KestSiteText(*d, s);
    if (text.empty())
        return 0;
    if (!buffer || size <= 0)
        return int(text.size()) + 1;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

// Returns true only if it really waited. The caller must not hold mutex_: it is recursive, so the
// single unlock below would leave it held and block the calls that advance the clock.
bool Engine::WaitStopDelay(int id)
{
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    if (!c || c->playback)
        return false;
    const int64_t delay = StateOf(c->key).stopDelayMs;
    if (delay <= 0)
        return false;
    ++waitingStops_;
    changed_.notify_all();
    const int64_t until = NowLocked() + delay;
    lock.unlock();
    WaitClock(until);
    lock.lock();
    --waitingStops_;
    return true;
}

bool Engine::PlayStop(int id, const char* channels, bool play)
{
    Log(play ? "Play" : "Stop", id, { Str(channels) });
    // The wait comes before the lock, and the connection is looked up only afterwards because it
    // may go away meanwhile.
    const bool waited = !play && WaitStopDelay(id);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::shared_ptr<Connection> c = Find(id);
    // A real engine's stop under way on a connection that its client deletes meanwhile works on
    // freed state: told in the log, so that tests can see a client let it happen.
    if (!c && waited)
        Log("StopOutlivedItsConnection", id, { Str(channels) });
    if (!c || !channels)
        return false;
    std::string list = channels;
    if (c->playback && play) {
        if (c->opened) {
            // Playing again after a pause resumes the opened playback.
            AdvancePlayback(*c);
            // Changed after AdvancePlayback, which so still sees the old pause and rate.
            c->paused = false;
            c->rate = 1;
            return true;
        }
        return PlayControl("OpenPlayback", id, channels, 0);
    }
    if (c->playback) {
        AdvancePlayback(*c);
        // With opened cleared, the next Play goes through OpenPlayback again instead of resuming.
        c->opened = false;
        c->channels.clear();
        return true;
    }
    // Live: "" is every channel of a single camera; otherwise numbers joined by "&".
    if (list.empty()) {
        if (c->kind != DeviceKind::Camera)
            return false;
        for (auto& ch : c->channels)
            ch->playing = play;
        return true;
    }
    // One known channel is enough for success: "1&99" with only channel 1 present switches channel
    // 1 and returns true.
    bool any = false;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, '&')) {
        if (ChannelState* ch = Channel(*c, item)) {
            ch->playing = play;
            any = true;
        }
    }
    return any;
}

} // namespace vyrasim
