#pragma once

// The in-process simulator behind the engine API. One instance per process.
//
// Locking: one re-entrant mutex guards everything (world, device states, connections,
// images, logs, callback queues). It is never held while a callback runs or while a connect
// waits, so a callback may call the engine again.

#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/SimFrames.h"
#include "sdk/vyrasite/SimProducers.h"
#include "sdk/vyrasite/SimWorld.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CBaseCallback;

namespace vyrasim {

// What a SimCallWatch keeps: offered every call under the engine's lock.
struct CallWatchData {
    std::set<std::string> names; // empty: every kind
    mutable std::mutex lock;
    std::vector<SimCall> calls;

    void Offer(const SimCall& call)
    {
        if (!names.empty() && names.count(call.name) == 0)
            return;
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
};

struct DeviceState {
    int refuseError = 0;
    int refuseTimes = 0; // < 0: until cleared
    int64_t extraDelayMs = 0;
    int64_t stopDelayMs = 0; // a live stream's stop takes this long (clock time)
    bool statusUp = true;
    bool linkDropped = false;
    std::string keepAliveScript;
    int keepAliveCount = 0;
    std::vector<bool> channelConnected;
    std::vector<std::vector<std::string>> presets;
    std::map<int, ImageFault> imageFaults; // by channel index
};

// The cookies of an image's readers: a few at a time, kept in a vector that only grows, so a
// lock and its unlock allocate nothing.
class CookieSet {
public:
    void insert(int cookie) { cookies_.push_back(cookie); }
    size_t erase(int cookie)
    {
        for (size_t i = 0; i < cookies_.size(); ++i)
            if (cookies_[i] == cookie) {
                cookies_[i] = cookies_.back();
                cookies_.pop_back();
                return 1;
            }
        return 0;
    }
    size_t count(int cookie) const
    {
        return std::find(cookies_.begin(), cookies_.end(), cookie) != cookies_.end() ? 1 : 0;
    }
    bool empty() const { return cookies_.empty(); }
    size_t size() const { return cookies_.size(); }
    void clear() { cookies_.clear(); }

private:
    std::vector<int> cookies_;
};

// Image state of one channel of one connection.
struct ImageSlot {
    CookieSet cookies; // held by readers
    bool hasFrame = false;
    int64_t frameNo = -1;
    int64_t handedFrameNo = -1; // last frame handed over by a Get*RowImage call
    std::shared_ptr<const SimFrame> frame;
    int64_t timeSeconds = 0; // the image's time
    int jpegSize = -1; // >= 0: the size handed out instead of the data's own
    BITMAPINFO bmi {};
};

struct ChannelState {
    int worldIndex = 0; // channel of the world device
    int streamIndex = 0; // 0 first stream, 1 second
    bool playing = false;
    int audioState = 0;
    int volume = 0;
    // Playback channels: the recording asked for.
    std::string slot;
    int64_t pbStart = 0, pbEnd = 0;
    ImageSlot image;
    // The producer key of the live stream, made once per stream and format.
    std::string producerKey;
    int producerKeyStream = -1;
    bool producerKeyJpeg = false;
};

struct PlaybackRequest {
    std::string slot;
    int worldIndex = -1;
    int64_t start = 0, end = 0;
    std::string type;
};

struct CallbackItem {
    int64_t dueMs = 0;
    int slot = 1;
    std::string text;
    int64_t everyMs = 0, spreadMs = 0; // queued again after delivery (0: once)
    // An event of the world without a text of its own: its text is written when it is raised,
    // so that each delivery carries its own moment and request number.
    bool worldEvent = false;
    int evtType = 0, site = 0;
};

struct Connection {
    int id = -1;
    std::string key;
    DeviceKind kind = DeviceKind::Camera;
    int siteType = 0; // plugin code for cameras
    bool playback = false;
    bool live = false; // an NVR live connection (site type 18 or 22)
    bool eventsOn = false;
    bool sessionOn = false;
    bool diagnoseOn = false;
    CBaseCallback* callback = nullptr;
    std::vector<std::unique_ptr<ChannelState>> channels;
    // Playback.
    std::vector<PlaybackRequest> requests;
    bool opened = false;
    bool paused = false;
    int rate = 1;
    int64_t offsetMs = 0; // position from the requested start
    int64_t lastTickMs = 0;
    std::string guid;
    int timeZoneBias = 0;
    std::string receiveChannels;
    // Texts handed out through char**.
    std::string monthText, dayText, fileText, exportText;
    std::vector<uint8_t> previewPixels;
    // Callback delivery.
    std::deque<CallbackItem> queue;
    std::thread worker;
    std::thread::id workerId;
    bool closing = false;
    bool busy = false;
};

int64_t SystemMs(); // wall clock, ms since 1970
// The world text: the file VYRA_SIM_WORLD names, else the demo world (error says why).
std::string ReadWorldSource(std::string& error);

class Engine {
public:
    static Engine& Get();

    // --- API entry points (id = the handle's bound id) ---
    int CreateMode(const char* folder, int mode);
    int Connect(int monitorId, const char* host, int port, const char* user, const char* password,
        int& error, int siteType, int stream, const std::vector<std::string>& reserved);
    bool Disconnect(int monitorId, int id);
    bool RegisterCallback(int id, CBaseCallback* cb);
    bool EventProcessing(int id, bool on);
    bool ConnectionStatus(int id);
    bool Session(int id, int reserved, int on);
    unsigned PtzBits(int id);
    bool IsPtzDome(int id, int channel);
    bool IsRecord(int id, int channel);
    int SiteText(int id, bool connectState, char* buffer, int size);
    bool PlayStop(int id, const char* channels, bool play);

    int ImageId(int id, const std::string& chText);
    bool Lock(int id, const std::string& chText, int& cookie);
    bool Unlock(int id, const std::string& chText, int cookie);
    int ImageGet(
        int id, const std::string& chText, BITMAPINFO* bmi, unsigned char** data, RECT* rect);
    int FrameState(int id, const std::string& chText);
    int64_t ImageTime(int id, const std::string& chText);
    // 0 none, 1 JPEG, 2 MPEG4, 3 H264; name is the API call that asks (IsMPEG, IsH264).
    int Codec(const char* name, int id, const std::string& chText);
    bool RowImage(const char* name, int id, const std::string& chText, unsigned char** pixels,
        BITMAPINFO* bmi, int cookie);
    bool JpegImage(int id, const std::string& chText, unsigned char** data, int* size, int cookie);

    bool Audio(const char* name, int id, const std::string& chText, int value);
    int Dome(const char* name, int id, unsigned channel, const std::string& command, int x, int y,
        int z, unsigned index, char* buffer, int size);

    bool Alive(const char* name, int id, char* buffer);
    bool ChannelCall(const char* name, int id, const std::string& chText, int value);
    bool Panorama(int id, int channel, bool* present, int* sdk, int* pos, int* disp, int* lens);
    bool Diagnose(int id, bool enable, unsigned long value);

    bool MonthRecords(int id, int year, int month, char** text, int* length);
    bool DayRecords(int id, const char* day, char** text, int* length);
    bool Preview(int id, const char* siteName, const char* mac, const char* type, int64_t time,
        unsigned char** pixels, BITMAPINFO* bmi, const char* siteText);
    bool RecordFiles(int id, bool exportList, int kind, char** text, int* length);
    bool SetTimeStamp(int id, const char* slot, const char* name, const char* mac, const char* type,
        int64_t start, int64_t end, const std::string& siteId);
    bool SetText(const char* name, int id, const char* text);
    int MaxChannels(int id);
    bool PlayChInfo(int id, const char* ch, char* name, char* second, int* value);
    bool PlayControl(const char* name, int id, const char* ch, int64_t value);
    int64_t PlayTime(int id, unsigned channel);
    bool PlayPeriod(int id, const char* ch, int* seconds);
    bool TimeZone(int id, int bias);

    // --- Test hooks ---
    void Reset();
    bool LoadWorld(const std::string& xml, std::string* error);
    std::vector<std::string> Keys();
    // The world's key of host:port, as written or by the address the name resolves to
    // ("localhost" finds the devices on 127.0.0.1); false, with the network's answer in error
    // (SimReach.h), for a device outside the world.
    bool WorldKey(const char* host, int port, std::string& key, int& error);
    // host:port (alias) also names the device of key, until RemoveAlias or Reset.
    void AddAlias(const std::string& alias, const std::string& key);
    void RemoveAlias(const std::string& alias);
    // Keys of the cameras on 127.0.0.1, with their ports.
    std::vector<std::pair<std::string, int>> LoopbackCameras();
    std::vector<SimCall> CallLog();
    void ClearCallLog();
    void EnableCallLog(bool on);
    void AddCallWatch(const std::shared_ptr<CallWatchData>& watch);
    void RemoveCallWatch(const std::shared_ptr<CallWatchData>& watch);
    uint64_t NextCallSeq();
    void UseManualClock(int64_t wallMs);
    void AdvanceClock(int64_t ms);
    void UseSystemClock();
    int64_t NowMs();
    void Refuse(const std::string& key, int error, int times);
    void SetDelay(const std::string& key, int64_t ms);
    void SetStopDelay(const std::string& key, int64_t ms);
    void SetStatus(const std::string& key, bool up);
    void SetLink(const std::string& key, bool up);
    void SetKeepAliveScript(const std::string& key, const std::string& script);
    int KeepAliveCount(const std::string& key);
    void SetChannelConnected(const std::string& key, int index, bool connected, bool report);
    int InjectEvent(const std::string& key, int evtType, int site, const std::string& desc);
    int InjectCallback(const std::string& key, int slot, const std::string& text);
    void FlushCallbacks();
    int ConnectionCount(const std::string& key);
    int WaitingConnects();
    // Lets the connects waiting for their delay look again whether they were ended.
    void WakeConnects();
    int WaitingStops();
    std::vector<PtzCommand> PtzLog();
    void ClearPtzLog();
    LockStats GetLockStats();
    void ResetLockStats();
    bool CameraLogin(const std::string& key, std::string& user, std::string& password);
    CgiReply Cgi(const std::string& key, const std::string& path, const std::string& user,
        const std::string& password);
    bool Render(const std::string& key, int channel, int stream, int64_t frameNo, SimFrame& out);
    int64_t FrameNumberAt(const std::string& key, int channel, int stream, int64_t wallMs);
    int64_t PictureTime(int id, const std::string& chText);
    long long FramesReplacedUnread() { return producers_.ReplacedUnread(); }
    int ProducersFilling() const { return producers_.Filling(); }
    long long ProducerLoopBytes() const { return producers_.LoopBytes(); }
    long long ProducerFramesRendered() const { return producers_.Rendered(); }
    void KeepRenderedFrames(int count);
    void SetImageFault(const std::string& key, int channelIndex, const ImageFault& fault);

private:
    Engine();
    ~Engine();

    void Log(const char* name, int id, std::vector<std::string> args);
    // The same, with the texts copied only while the log is on (image calls run every pass).
    void Log(const char* name, int id, std::initializer_list<std::string_view> args);
    std::shared_ptr<Connection> Find(int id);
    ChannelState* Channel(Connection& c, const std::string& chText);
    const WorldDevice* DeviceOf(const Connection& c) const;
    DeviceState& StateOf(const std::string& key);
    void Enqueue(Connection& c, int slot, const std::string& text, int64_t dueMs,
        int64_t everyMs = 0, int64_t spreadMs = 0);
    void Enqueue(Connection& c, CallbackItem item);
    void StartWorker(const std::shared_ptr<Connection>& c);
    void WorkerLoop(std::shared_ptr<Connection> c);
    void CloseConnection(const std::shared_ptr<Connection>& c);
    void WaitClock(int64_t untilMs);
    // A live stop of the connection waits for its device's stop delay.
    bool WaitStopDelay(int id); // true when it waited
    int64_t NowLocked() const;
    void AdvancePlayback(Connection& c);
    bool FrameAvailable(const Connection& c, const ChannelState& ch, int64_t& frameNo,
        int64_t& timeSec, const WorldStream*& stream, const WorldChannel*& wc);
    bool RefreshImage(Connection& c, ChannelState& ch);
    bool UsesProducers(const Connection& c) const;
    FrameSpec SpecOf(const Connection& c, const ChannelState& ch, const WorldStream& stream,
        const WorldChannel& wc, int64_t frameNo, int64_t timeSec);
    void ApplyFrameFault(const Connection& c, ChannelState& ch);
    std::shared_ptr<const SimFrame> RenderKept(const FrameSpec& spec);
    const ImageFault* FaultOf(const Connection& c, const ChannelState& ch);
    std::vector<WorldSpan> SpansOf(const WorldDevice& d, int64_t from, int64_t to);
    std::string MollSiteXml(const WorldDevice& d, const DeviceState& s);
    std::string KestSiteText(const WorldDevice& d, const DeviceState& s);
    std::string KestStateText(const WorldDevice& d, const DeviceState& s);
    std::string ConnXml(const WorldDevice& d, const DeviceState& s);
    std::string EventXml(const WorldDevice& d, int evtType, int site, const std::string& desc);
    std::string DiagnoseXml(const WorldDevice& d, const DeviceState& s);

    mutable std::recursive_mutex mutex_;
    std::condition_variable_any changed_; // queue progress, clock moves
    std::minstd_rand eventRandom_ { 55 }; // the spread of repeated events (under mutex_)
    World world_;
    std::map<std::string, DeviceState> states_;
    std::map<std::string, std::string> aliases_; // host:port -> world key
    std::map<int, std::shared_ptr<Connection>> connections_;
    int nextId_ = 1;
    int waitingConnects_ = 0;
    int waitingStops_ = 0;
    int busyWorkers_ = 0; // callbacks running now, also of released connections
    int nextCookie_ = 1000;
    int requestNo_ = 1;
    bool manualClock_ = false;
    int64_t manualMs_ = 0;
    bool logOn_ = true;
    std::deque<SimCall> log_;
    std::vector<std::shared_ptr<CallWatchData>> watches_;
    uint64_t nextSeq_ = 0;
    std::vector<PtzCommand> ptz_;
    LockStats locks_;
    // Frames rendered outside the producers, kept for benchmarks that replay the same stretch.
    size_t keepFrames_ = 0;
    std::deque<std::pair<std::string, std::shared_ptr<const SimFrame>>> kept_;
    // Declared last: its threads stop before the rest goes.
    Producers producers_;
};

} // namespace vyrasim
