#pragma once

// The engine's ONVIF client: the device, media and PTZ calls it needs of a Profile S camera,
// as SOAP over HTTP with a WS-Security password digest (and HTTP digest when the camera asks).
// Every request has time-outs, a total deadline and a bounded answer, so a camera that trickles
// its answer or never answers holds no caller for more than a few seconds. Blocking; one client
// serves one thread at a time (the engine gives each its own). Credentials are never traced.

#include "sdk/vyrasite/OnvifSoap.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vyra {
class Clock;
struct HttpRequest;
}

namespace vyraonvif {

enum class Error {
    None,
    Unreachable, // nobody answers at host:port, or too late
    Refused, // the camera refused the user name or password
    NotOnvif, // something answered, but not as an ONVIF device
    Failed, // the camera answered this call with a fault
};

class OnvifClient {
public:
    OnvifClient(std::string host, int port, std::string user, std::string password);
    ~OnvifClient();
    OnvifClient(const OnvifClient&) = delete;
    OnvifClient& operator=(const OnvifClient&) = delete;

    // Clock, service addresses, device information and profiles. None: Info() and Profiles()
    // are filled.
    Error Open();
    const DeviceInfo& Info() const { return m_info; }
    const std::vector<Profile>& Profiles() const { return m_profiles; }
    bool HasPtz() const { return !m_services.ptz.empty(); }

    // The profile's RTSP address with the camera's own host put in and the credentials added
    // (percent-encoded). Never trace it: use TraceUrl.
    Error StreamUrl(const std::string& profileToken, std::string& url);
    // The same address without credentials, for trace lines.
    static std::string TraceUrl(const std::string& url);
    // One JPEG from the profile's snapshot address (at most maxBytes).
    Error Snapshot(const std::string& profileToken, std::vector<uint8_t>& jpeg, size_t maxBytes);

    // PTZ of one profile. Velocities in -1..1.
    Error ContinuousMove(const std::string& profileToken, double pan, double tilt, double zoom);
    Error Stop(const std::string& profileToken);
    Error GotoHomePosition(const std::string& profileToken);
    Error GetPresets(const std::string& profileToken, std::vector<Preset>& presets);
    Error GotoPreset(const std::string& profileToken, const std::string& presetToken);
    // An empty presetToken makes a new preset.
    Error SetPreset(const std::string& profileToken, const std::string& name,
        const std::string& presetToken, std::string& newToken);
    Error RemovePreset(const std::string& profileToken, const std::string& presetToken);

    // Ends a running request and fails every later one at once. Any thread.
    void Abort() { m_abort = true; }
    bool Aborted() const { return m_abort.load(); }
    // Lets requests run again after an Abort; only once no request runs.
    void Rearm() { m_abort = false; }

    // Milliseconds for connecting and for a whole call (request sent, answer read).
    void SetTimeouts(int connectMs, int callMs);
    // Bounds every call from now on to end within ms milliseconds of now, whatever each call's
    // own deadline leaves (0: no such bound). Open and the stream address of a connect share one.
    void LimitTotal(int ms);
    // Tests only: the clock LimitTotal's bound is measured on (nullptr: the steady clock). It
    // must outlive every client that uses it.
    static void SetClockForTests(vyra::Clock* clock);

    // SOAP answers are cut here; a longer answer is an error.
    static constexpr int64_t kMaxAnswerBytes = 1 << 20;
    static constexpr int kConnectMs = 3000;
    static constexpr int kCallMs = 4000;

private:
    // What the next call may take: its own deadline, or less where LimitTotal ends first.
    int CallBudgetMs() const;
    void Bound(vyra::HttpRequest& request, int budgetMs) const;
    Error Call(const std::string& address, const char* ns, const char* operation,
        const std::string& body, bool secured, std::string& answer);
    Error Ptz(const char* operation, const std::string& body, std::string* answer = nullptr);
    Error MediaUri(const char* operation, const std::string& profileToken, std::string& uri);

    std::string m_host;
    int m_port;
    std::string m_user;
    std::string m_password;
    int m_connectMs = kConnectMs;
    int m_callMs = kCallMs;
    int64_t m_untilMs = -1; // LimitTotal's end on the bound's clock; -1: none
    int64_t m_clockOffset = 0; // camera time minus ours, seconds
    ServiceAddresses m_services;
    DeviceInfo m_info;
    std::vector<Profile> m_profiles;
    std::atomic<bool> m_abort { false };
};

} // namespace vyraonvif
