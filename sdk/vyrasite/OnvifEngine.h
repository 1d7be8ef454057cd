#pragma once

// The engine's back end for real ONVIF cameras (plugin code 13 at an address the simulator
// does not know). It serves the same calls as the simulator for a single camera: connection,
// play and stop, the image calls with their lock and cookies, and PTZ. One instance per
// process. Its connection ids never meet the simulator's (they start at kFirstId).
//
// Threads: every entry point may be called from any thread. Connect blocks for the ONVIF
// exchange (bounded by time-outs); Disconnect and Stop wait for the connection's threads,
// which end within about 100 ms; Disconnect first tells a camera that may still be turning on a
// continuous move to stop, which may take kLeavingStopMs. The other calls never wait for the
// network, except DOME_CONTROL_REFRESH_PRESET, which waits for the camera's preset list (at
// most a few seconds).
//
// Locking: one mutex for the table of connections, then one per connection, then the
// reader's own; never held while a request runs.

#include "sdk/vyrasite/RtspReader.h"
#include "sdk/vyrasite/VyraTypes.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vyraonvif {

struct OnvifConnection;
class OnvifClient;

class OnvifEngine {
public:
    static constexpr int kFirstId = 0x40000000;
    static bool Owns(int id) { return id >= kFirstId; }
    static OnvifEngine& Get();

    // Returns the new id, or a negative error (also written to error): VYRA_INVALIDURL when
    // nobody answers, VYRA_AUTHENTICATIONERR for refused credentials, VYRA_INVALIDPLUGIN when
    // what answers is no ONVIF camera. stream 2 uses the camera's second profile.
    int Connect(
        const char* host, int port, const char* user, const char* password, int& error, int stream);
    bool Disconnect(int id);
    // Ends every Connect in progress at once (they fail as VYRA_INVALIDURL), or only those
    // running on the thread given. Any thread.
    void AbortConnects(std::thread::id thread = {});

    bool ConnectionStatus(int id);
    bool Session(int id, int on);
    unsigned PtzBits(int id);
    bool IsPtzDome(int id, int channel);
    bool PlayStop(int id, const char* channels, bool play);

    int ImageId(int id, const std::string& channel);
    bool Lock(int id, const std::string& channel, int& cookie);
    bool Unlock(int id, const std::string& channel, int cookie);
    int ImageGet(
        int id, const std::string& channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect);
    int64_t ImageTime(int id, const std::string& channel);
    // 0 none, 1 JPEG, 2 MPEG-4 (and H.265), 3 H.264: of the picture handed over next.
    int Codec(int id, const std::string& channel);
    bool RowImage(
        int id, const std::string& channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie);
    bool JpegImage(int id, const std::string& channel, unsigned char** data, int* size, int cookie);
    bool Audio(int id, const std::string& channel);
    int Dome(const char* name, int id, unsigned channel, const std::string& command, unsigned speed,
        unsigned index, char* buffer, int size);
    // DOME_CONTROL: a word with its speed (0..100), or a joystick's continuous move
    // ("CON_PAN" x, y; "CON_ZOOMMOVE" z; speeds -100..100, all 0 to stop).
    int DomeControl(
        int id, unsigned channel, const std::string& command, unsigned speed, int x, int y, int z);

    // The camera's model name and its first two profiles, as read at connect time.
    bool StreamProfile(int id, int index, std::string& codec, int& width, int& height);
    std::string ModelName(int id);
    // The reader's counters of a playing connection (zero otherwise).
    RtspReader::Stats ReaderStats(int id);

    // What a whole connect may take (ms), however the camera paces its answers.
    static constexpr int kConnectTotalMs = 8000;
    // Tests only: another bound for the connects begun from now on (0: kConnectTotalMs again).
    void SetConnectLimitForTests(int ms) { m_connectLimitMs = ms > 0 ? ms : kConnectTotalMs; }
    // Failed attempts in a row of a stream before the camera is asked for its address again
    // (a camera may move its stream, and the stored address then answers 404 for ever).
    static constexpr int kReaskStreamAfter = 3;
    // What the stop that Disconnect sends a camera still turning may take (ms): short, as the
    // exit waits for it.
    static constexpr int kLeavingStopMs = 1000;

private:
    OnvifEngine() = default;
    std::shared_ptr<OnvifConnection> Find(int id);
    void Refresh(OnvifConnection& c);
    static void StopBeforeLeaving(OnvifConnection& c);

    std::mutex m_mutex;
    std::map<int, std::shared_ptr<OnvifConnection>> m_connections;
    // Clients of the connects in progress, with the thread each runs on.
    std::map<OnvifClient*, std::thread::id> m_opening;
    int m_nextId = kFirstId;
    int m_nextCookie = 1;
    std::atomic<int> m_connectLimitMs { kConnectTotalMs };
};

} // namespace vyraonvif
