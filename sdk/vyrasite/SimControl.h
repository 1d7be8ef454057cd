#pragma once

// Test hooks of the simulator backend of the streaming engine. Product code never includes
// this header; tests, tools and the local CGI responder do. Every function may be called
// from any thread except FlushCallbacks (not from inside an engine callback).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyrasim {

// One engine API call as the engine received it. Passwords are recorded as "<secret:N>"
// (N = byte length), never in clear.
struct SimCall {
    std::string name; // "Cr_Si", "Play", "CurImageLock", ...
    int id = -1; // the id the handle was bound to
    std::vector<std::string> args;
    uint64_t seq = 0; // the order of the call among all calls since the process began
    std::string Text() const; // "Name(id;arg1,arg2)"
};

struct CallWatchData;

// Keeps every call of the named kinds (of every kind when none is named) from its creation on,
// apart from the call log, which lets its oldest calls go once it holds 50,000: what a test
// counts after many passes stays, however many picture and keep-alive calls a slow machine
// makes meanwhile. Reset() leaves it as it is. Any thread.
class SimCallWatch {
public:
    explicit SimCallWatch(std::vector<std::string> names = {});
    ~SimCallWatch();
    SimCallWatch(const SimCallWatch&) = delete;
    SimCallWatch& operator=(const SimCallWatch&) = delete;

    std::vector<SimCall> Calls() const;
    // The calls kept that match (all of them without a test).
    int Count(const std::function<bool(const SimCall&)>& match = {}) const;
    void Clear();

private:
    std::shared_ptr<CallWatchData> d;
};

struct PtzCommand {
    std::string device; // host:port
    int connectionId = -1;
    unsigned channel = 0;
    std::string command; // DOME_CONTROL word, or "GO_PRESET:name", "SET_PRESET:name", ...
    int x = 0, y = 0, z = 0;
};

struct LockStats {
    long long locks = 0; // successful CurImageLock calls
    long long unlocks = 0; // CurImageUnLock calls that released a held cookie
    long long badUnlocks = 0; // unlocks with a cookie that was not held
    long long badCookies = 0; // image reads with a cookie that was not held
    long long outstanding = 0; // cookies held right now
};

// Answer of a simulated camera CGI for the local HTTP responder.
struct CgiReply {
    int status = 404; // 200, 401, 404, ...
    std::string body; // exact bytes, line ends as the world gives them
    bool silent = false; // the camera accepts the request and never answers
};

// One frame as the engine would hand it over.
struct SimFrame {
    bool jpeg = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // JPEG data, or BGR24 rows bottom-up
    int64_t timeSeconds = 0; // the time burnt into the frame
};

// A fault of one channel's live images (cleared by Reset or by a default fault).
struct ImageFault {
    bool refuseLock = false; // CurImageLock answers false
    bool corruptJpeg = false; // the JPEG data is not a picture
    int bitCount = 0; // > 0: the row header says this many bits a pixel
    int compression = -1; // >= 0: the row header says this compression
    int width = -1; // >= 0 with height: rows of this size (0: an empty header)
    int height = -1;
};

class SimControl {
public:
    // Disconnects everything (callbacks drained), reloads the world (VYRA_SIM_WORLD or the
    // built-in demo world), clears the logs, the counters and every fault, system clock.
    static void Reset();
    static bool LoadWorldFile(const std::string& path, std::string* error = nullptr);
    static bool LoadWorldText(const std::string& xml, std::string* error = nullptr);
    static std::string DemoWorldText();
    static std::vector<std::string> DeviceKeys(); // "host:port" in world order
    // Serves the CGIs of every camera of the world on 127.0.0.1 on the camera's own port, so
    // the program's camera probe gets answers; a port that is taken is skipped. Returns how
    // many listen. StopCameraCgis ends them (also at process end).
    static int ServeCameraCgis();
    // The same for tests, each camera on a free port of 127.0.0.1 instead, where it then also
    // answers Cr_Si: another program (the client itself) may hold the fixed ports. Returns the
    // port of each camera's world key.
    static std::map<std::string, int> ServeCameraCgisOnOwnPorts();
    static void StopCameraCgis();
    // Tests: the export server of the second-family NVR of this world key on a free port of
    // 127.0.0.1 instead of the NVR's own, where the NVR then also answers Cr_Si, so that a
    // program that names the NVR by that port downloads its exports there: another program
    // (the client itself) may hold the NVR's port. Until Reset. Returns the port, 0 when the
    // key names no device of the world or no port could be bound.
    static int ServeExportsOnOwnPort(const std::string& key);

    // --- Call log ---
    static std::vector<SimCall> CallLog();
    static std::vector<std::string> CallLogText(); // SimCall::Text() of each call
    static void ClearCallLog();
    static void EnableCallLog(bool enable); // on after Reset()
    // The seq the next call gets: a mark that no number of calls moves (see SimCallWatch).
    static uint64_t NextCallSeq();

    // --- Clock --- (wall time in ms since 1970; frames and record dates follow it)
    static void UseManualClock(int64_t wallMs); // waits in the engine follow AdvanceClock
    static void AdvanceClock(int64_t ms);
    static void UseSystemClock();
    static int64_t NowMs();

    // --- Faults --- (key = "host:port")
    // Cr_Si to the device answers error (one of the VYRA_ values); times < 0: until cleared
    // with error 0.
    static void RefuseConnect(const std::string& key, int error, int times = -1);
    static void SetConnectDelay(const std::string& key, int64_t ms); // clock time
    static int WaitingConnects(); // Cr_Si calls waiting for their delay right now
    // A live stream's stop (Stop of a live connection) waits this long on the clock before it
    // acts; WaitingStops counts the stops waiting right now.
    static void SetStopDelay(const std::string& key, int64_t ms);
    static int WaitingStops();
    // A device outside the world is looked for on the network (SimReach.h) with this time-out
    // for connect and first answer; off in the test runs until a test turns it on (Reset: off).
    static void SetReach(bool on, int timeoutMs = 5000);
    static void SetConnectionStatus(const std::string& key, bool up); // ConnectionStatus()
    // Drops the link: ConnectionStatus false, keep-alives fail, no new images, new connects
    // refused (VYRA_INVALIDURL); the maker's live NVRs report OnNVSDisconnected.
    static void DropLink(const std::string& key);
    static void RestoreLink(const std::string& key);
    // Keep-alive answers from now on: 'f' fails, anything else answers; after the script
    // every exchange answers. FailKeepAlive(k, n): the first k of the next n fail.
    static void SetKeepAliveScript(const std::string& key, const std::string& script);
    static void FailKeepAlive(const std::string& key, int k, int n);
    static int KeepAliveCount(const std::string& key); // exchanges made

    // --- Channels, events and callbacks ---
    // Changes a channel's camera link on an NVR and (report) sends a "CONN" report.
    static void SetChannelConnected(
        const std::string& key, int channelIndex, bool connected, bool report = true);
    // Event XML (EVT_TYPE, SITE_ID = site number counted from 1) to the live connections of
    // the NVR whose event delivery is on. Returns the number of connections it went to.
    static int InjectEvent(
        const std::string& key, int evtType, int siteNumber, const std::string& description = "%s");
    // Raw callback text on a slot (1 event, 2 CONN, 3 system, 4 disk, 5 diagnose,
    // 9 disconnected) to every live connection of the device.
    static int InjectCallback(const std::string& key, int slot, const std::string& text);
    // Waits until every callback queued so far has been delivered.
    static void FlushCallbacks();
    static int ConnectionCount(const std::string& key = std::string()); // open connections

    // --- PTZ ---
    static std::vector<PtzCommand> PtzLog();
    static void ClearPtzLog();

    // --- Image faults and producers ---
    static void SetImageFault(const std::string& key, int channelIndex, const ImageFault& fault);
    // Produced live frames that the next one replaced before any reader took them.
    static long long FramesReplacedUnread();
    // Live producers still rendering their frame loop (a benchmark waits for 0).
    static int ProducersFilling();
    // Bytes of the frames the running producers' loops hold (part of the process's memory).
    static long long ProducerLoopBytes();
    // Frames the producers rendered so far (a benchmark checks none were rendered while it
    // measured).
    static long long ProducerFramesRendered();
    // The processor cores the producer threads run on, from their next start (empty: wherever
    // the process runs). A benchmark keeps the cameras' work off the client's cores this way.
    static void SetProducerCores(const std::vector<int>& cores);
    // Keeps the last `count` frames rendered on demand (playback, manual clock), so a benchmark
    // that replays the same stretch measures the reader and not the renderer. 0: none (default).
    static void KeepRenderedFrames(int count);

    // --- Image locks ---
    static LockStats GetLockStats();
    static void ResetLockStats();

    // --- Camera CGI texts ("cgi-bin/system.cgi?action=get", "cgi-bin/channels.cgi...") ---
    static CgiReply Cgi(const std::string& key, const std::string& pathAndQuery,
        const std::string& user, const std::string& password);

    // --- Frames --- (deterministic for device, channel, stream and frame number)
    static bool RenderFrame(
        const std::string& key, int channel, int stream, int64_t frameNo, SimFrame& out);
    // The live frame number of a stream at a wall time (ms since 1970); -1 when unknown.
    static int64_t FrameNumberAt(const std::string& key, int channel, int stream, int64_t wallMs);
    // The time burnt into the picture a connection's channel holds now (seconds since 1970);
    // 0 when it holds none.
    static int64_t PictureTime(int connectionId, const std::string& channel);
};

} // namespace vyrasim
