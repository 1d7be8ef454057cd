/*
 * Turns each camera operation into one blocking SOAP request and sorts the outcome into an Error.
 * Open has to succeed first: it learns the clock offset that goes into every later token, the
 * service addresses the media and PTZ calls are sent to, and the profiles. PTZ calls go through
 * Ptz and media address lookups through MediaUri, both ending in Call; Snapshot fetches its
 * picture with a plain HTTP request of its own. Addresses reported by the camera contribute a
 * path, and for media a port, but never a host. The budget from LimitTotal and the abort flag are
 * shared by all requests of a client.
 */
#include "sdk/vyrasite/OnvifClient.h"

#include "platform/core/Clock.h"
#include "platform/core/HttpClient.h"
#include "platform/core/HttpUrl.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vyraonvif {

namespace {

constexpr const char* kDevicePath = "/onvif/device_service";

std::atomic<vyra::Clock*> g_testClock { nullptr };

// Milliseconds of the clock LimitTotal's bound is measured on.
int64_t BoundNowMs()
{
    // Loaded once into a local, so a SetClockForTests on another thread cannot turn the pointer
    // null between the test and the use.
    if (vyra::Clock* clock = g_testClock.load())
        return int64_t(clock->NowMs());
    // The steady clock keeps a running bound from moving when the system time is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time, unlike BoundNowMs, because it is compared with the date the camera reports.
int64_t NowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The path and query of an address the camera gave; the host and port are always the ones we
// connected to, so a camera cannot send our credentials elsewhere (and NAT'd cameras work).
QByteArray TargetOf(const std::string& address, const char* fallback)
{
    if (auto url = vyra::ParseHttpUrl(QString::fromStdString(address)))
        return url->target;
    return fallback;
}

struct MediaAddress {
    int port = 0;
    std::string target; // starts with "/"
};

// "scheme://[user@]host[:port][/target]" of the expected scheme; the host is dropped.
bool SplitAddress(const std::string& uri, const char* scheme, int defaultPort, MediaAddress& out)
{
    const std::string prefix = std::string(scheme) + "://";
    if (uri.size() < prefix.size() || strncasecmp(uri.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    const size_t start = prefix.size();
    size_t slash = uri.find('/', start);
    if (slash == std::string::npos)
        slash = uri.size();
    std::string authority = uri.substr(start, slash - start);
    // The last '@' ends the user part, so a raw '@' inside a password does not leave a piece of it
    // in the host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    out.port = defaultPort;
    const size_t close = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    // A colon counts as the port separator only after a closing bracket: "[::1]:8554" gives 8554,
    // while in "[::1]" the last colon lies inside the brackets and the default port stays.
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        out.port = vyra::ParseHttpPort(QString::fromStdString(authority.substr(colon + 1)));
        if (out.port == 0)
            return false;
    }
    const auto target = vyra::NormaliseHttpTarget(QByteArray::fromStdString(uri.substr(slash)));
    if (!target)
        return false;
    out.target = target->toStdString();
    return true;
}

// Percent-encodes everything outside the unreserved characters, so "p@s/1" becomes "p%40s%2F1".
// TraceUrl depends on this: a raw '/' in a password would end its search for the '@' too early.
std::string Encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

OnvifClient::OnvifClient(std::string host, int port, std::string user, std::string password)
    : m_host(std::move(host))
    , m_port(port)
    , m_user(std::move(user))
    , m_password(std::move(password))
{
}

OnvifClient::~OnvifClient()
{
    std::fill(m_password.begin(), m_password.end(), '\0');
}

void OnvifClient::SetTimeouts(int connectMs, int callMs)
{
    m_connectMs = connectMs;
    m_callMs = callMs;
}

// Stores an end time rather than a duration, so consecutive calls use up one allowance: 6000 at
// clock 10000 ends at 16000, and a call starting at 14500 has 1500 left. Zero or less removes the
// bound.
void OnvifClient::LimitTotal(int ms)
{
    m_untilMs = ms > 0 ? BoundNowMs() + ms : -1;
}

// An end time already stored by LimitTotal is not converted, so the clock has to be switched
// before the bound is set.
void OnvifClient::SetClockForTests(vyra::Clock* clock)
{
    g_testClock = clock;
}

int OnvifClient::CallBudgetMs() const
{
    if (m_untilMs < 0)
        return m_callMs;
    // Clamped at 0 once the end has passed; callers take 0 as "do not send" and report
    // Unreachable.
    return int(std::clamp<int64_t>(m_untilMs - BoundNowMs(), 0, m_callMs));
}

// Connecting may not outlast the whole call: with 1500 ms left, the default connect limit of 3000
// becomes 1500. The request gets a pointer to the abort flag, not a copy, so an Abort from another
// thread is visible while the request runs.
void OnvifClient::Bound(vyra::HttpRequest& request, int budgetMs) const
{
    request.connectTimeoutMs = std::min(m_connectMs, budgetMs);
    request.sendTimeoutMs = budgetMs;
    request.receiveTimeoutMs = budgetMs;
    request.totalTimeoutMs = budgetMs;
    request.abort = &m_abort;
}

Error OnvifClient::Call(const std::string& address, const char* ns, const char* operation,
    const std::string& body, bool secured, std::string& answer)
{
    vyra::HttpRequest request;
    request.method = "POST";
    request.url.host = QString::fromStdString(m_host);
    request.url.port = m_port;
    request.url.target = TargetOf(address, kDevicePath);
    if (!vyra::IsValidHttpHost(request.url.host) || m_port < 1 || m_port > 65535)
        return Error::Unreachable;
    const int budgetMs = CallBudgetMs();
    // Checked before anything is built or sent, so after an Abort or a spent bound a chain of
    // calls ends without touching the network.
    if (budgetMs <= 0 || m_abort)
        return Error::Unreachable;
    // The token is made for each call with the current offset, so its time is meant to match the
    // camera's clock even when that is wrong. An unsecured call leaves it out of the envelope.
    const UsernameToken token = MakeToken(m_user, m_password, m_clockOffset);
    request.body = QByteArray::fromStdString(Envelope(body, secured ? &token : nullptr));
    request.headers << QByteArray("Content-Type: application/soap+xml; charset=utf-8; action=\"")
            + ns + "/" + operation + "\"";
    // A camera that wants HTTP digest as well asks for it with a challenge.
    request.user = QString::fromStdString(m_user);
    request.password = QString::fromStdString(m_password);
    request.auth = vyra::HttpAuth::BasicOrDigest;
    Bound(request, budgetMs);
    request.maxBodyBytes = kMaxAnswerBytes;
    const vyra::HttpResponse response = vyra::HttpClient::Perform(request);
    // No usable exchange, an abort included, means Unreachable; the remaining errors mean that
    // something answered, but not in a usable way.
    switch (response.error) {
    case vyra::HttpError::None:
        break;
    case vyra::HttpError::Timeout:
    case vyra::HttpError::Connect:
    case vyra::HttpError::Tls:
    case vyra::HttpError::InvalidRequest:
    case vyra::HttpError::Aborted:
        return Error::Unreachable;
    default:
        return Error::NotOnvif;
    }
    if (response.truncated)
        return Error::NotOnvif;
    // Decided on the status before the body is looked at, since a 401 or 403 need not carry SOAP.
    if (response.status == 401 || response.status == 403)
        return Error::Refused;
    // Filled before the answer is classified, so the caller also gets the text of a fault.
    answer = response.body.toStdString();
    switch (Classify(answer)) {
    case Answer::Ok:
        return response.status / 100 == 2 ? Error::None : Error::NotOnvif;
    case Answer::NotAuthorized:
        return Error::Refused;
    case Answer::Fault:
        return Error::Failed;
    case Answer::NotSoap:
        break;
    }
    return Error::NotOnvif;
}

Error OnvifClient::Open()
{
    std::string answer;
    // The time asks for no credentials; it also tells whether an ONVIF device answers at all.
    Error e = Call(kDevicePath, kDeviceNs, "GetSystemDateAndTime",
        Request(kDeviceNs, "GetSystemDateAndTime", {}), false, answer);
    // Refused and Failed do not end the attempt: a device did answer, and only the clock offset is
    // lost, which then keeps its previous value (0 at first).
    if (e == Error::Unreachable || e == Error::NotOnvif)
        return e;
    int64_t cameraTime = 0;
    // A camera at 1000 s while we are at 940 s gives an offset of +60.
    if (e == Error::None && ParseSystemTime(answer, cameraTime))
        m_clockOffset = cameraTime - NowSeconds();

    m_services = {};
    e = Call(kDevicePath, kDeviceNs, "GetCapabilities",
        Request(kDeviceNs, "GetCapabilities", { { "Category", "All", {} } }), true, answer);
    // Only a fault leads to the second query; a refusal or a lost connection would not improve by
    // asking differently.
    if (e == Error::Failed)
        e = Call(kDevicePath, kDeviceNs, "GetServices",
            Request(kDeviceNs, "GetServices", { { "IncludeCapability", "false", {} } }), true,
            answer);
    if (e != Error::None)
        return e == Error::Failed ? Error::NotOnvif : e;
    // The media service is required, because the profiles come from it. PTZ may be missing, and
    // HasPtz then reports false.
    if (!ParseServices(answer, m_services) || m_services.media.empty())
        return Error::NotOnvif;
    const std::string device = m_services.device.empty() ? kDevicePath : m_services.device;

    e = Call(device, kDeviceNs, "GetDeviceInformation",
        Request(kDeviceNs, "GetDeviceInformation", {}), true, answer);
    // Device information is optional: a fault or an unusable answer leaves m_info empty and Open
    // goes on, but a refusal or lost connection ends it.
    if (e == Error::Refused || e == Error::Unreachable)
        return e;
    m_info = {};
    if (e == Error::None)
        ParseDeviceInformation(answer, m_info);

    e = Call(m_services.media, kMediaNs, "GetProfiles", Request(kMediaNs, "GetProfiles", {}), true,
        answer);
    if (e != Error::None)
        return e == Error::Failed ? Error::NotOnvif : e;
    if (!ParseProfiles(answer, m_profiles))
        return Error::NotOnvif;
    return Error::None;
}

Error OnvifClient::MediaUri(
    const char* operation, const std::string& profileToken, std::string& uri)
{
    std::vector<Field> fields;
    // Only the stream request carries a transport setup, and ONVIF's schema places it before the
    // profile token; a snapshot request has the token alone.
    if (std::strcmp(operation, "GetStreamUri") == 0) {
        fields.push_back({ "StreamSetup/Stream", "RTP-Unicast", kSchemaNs });
        fields.push_back({ "StreamSetup/Transport/Protocol", "RTSP", kSchemaNs });
    }
    fields.push_back({ "ProfileToken", profileToken, {} });
    std::string answer;
    const Error e = Call(
        m_services.media, kMediaNs, operation, Request(kMediaNs, operation, fields), true, answer);
    if (e != Error::None)
        return e;
    return ParseMediaUri(answer, uri) ? Error::None : Error::NotOnvif;
}

Error OnvifClient::StreamUrl(const std::string& profileToken, std::string& url)
{
    std::string uri;
    if (const Error e = MediaUri("GetStreamUri", profileToken, uri); e != Error::None)
        return e;
    MediaAddress a;
    if (!SplitAddress(uri, "rtsp", 554, a))
        return Error::NotOnvif;
    url = "rtsp://";
    if (!m_user.empty())
        url += Encoded(m_user) + ":" + Encoded(m_password) + "@";
    // The port and path come from the camera's answer, the host from the constructor, so a camera
    // that reports an internal address stays reachable.
    url += vyra::HttpHostForUrl(QString::fromStdString(m_host)).toStdString() + ":"
        + std::to_string(a.port) + a.target;
    return Error::None;
}

std::string OnvifClient::TraceUrl(const std::string& url)
{
    const size_t start = url.find("://");
    if (start == std::string::npos)
        return url;
    const size_t slash = url.find('/', start + 3);
    // Searching backwards from the first slash of the path keeps an '@' in the path or query from
    // being taken for the end of the credentials.
    const size_t at = url.rfind('@', slash);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start + 3) + url.substr(at + 1);
}

Error OnvifClient::Snapshot(
    const std::string& profileToken, std::vector<uint8_t>& jpeg, size_t maxBytes)
{
    std::string uri;
    if (const Error e = MediaUri("GetSnapshotUri", profileToken, uri); e != Error::None)
        return e;
    MediaAddress a;
    if (!SplitAddress(uri, "http", 80, a))
        return Error::NotOnvif;
    vyra::HttpRequest request;
    request.url.host = QString::fromStdString(m_host);
    request.url.port = a.port;
    request.url.target = QByteArray::fromStdString(a.target);
    request.user = QString::fromStdString(m_user);
    request.password = QString::fromStdString(m_password);
    // Taken after MediaUri, so under LimitTotal the time spent asking for the address is already
    // deducted.
    const int budgetMs = CallBudgetMs();
    if (budgetMs <= 0 || m_abort)
        return Error::Unreachable;
    Bound(request, budgetMs);
    request.maxBodyBytes = qint64(maxBytes);
    const vyra::HttpResponse response = vyra::HttpClient::Perform(request);
    if (!response.Ok())
        return Error::Unreachable;
    if (response.status == 401 || response.status == 403)
        return Error::Refused;
    if (response.status != 200 || response.truncated || response.body.size() < 4)
        return Error::Failed;
    // The caller's buffer is replaced only on success; every earlier return leaves it as it was.
    jpeg.assign(response.body.begin(), response.body.end());
    return Error::None;
}

Error OnvifClient::Ptz(const char* operation, const std::string& body, std::string* answer)
{
    // A camera without a PTZ service gets no request; the caller sees the same Failed as for a
    // fault.
    if (m_services.ptz.empty())
        return Error::Failed;
    std::string a;
    const Error e = Call(m_services.ptz, kPtzNs, operation, body, true, a);
    if (answer)
        *answer = std::move(a);
    return e;
}

Error OnvifClient::ContinuousMove(
    const std::string& profileToken, double pan, double tilt, double zoom)
{
    return Ptz("ContinuousMove", ContinuousMoveRequest(profileToken, pan, tilt, zoom));
}

Error OnvifClient::Stop(const std::string& profileToken)
{
    // Both axes are named, so one call ends pan, tilt and zoom together.
    return Ptz("Stop",
        Request(kPtzNs, "Stop",
            { { "ProfileToken", profileToken, {} }, { "PanTilt", "true", {} },
                { "Zoom", "true", {} } }));
}

Error OnvifClient::GotoHomePosition(const std::string& profileToken)
{
    return Ptz("GotoHomePosition",
        Request(kPtzNs, "GotoHomePosition", { { "ProfileToken", profileToken, {} } }));
}

Error OnvifClient::GetPresets(const std::string& profileToken, std::vector<Preset>& presets)
{
    std::string answer;
    const Error e = Ptz("GetPresets",
        Request(kPtzNs, "GetPresets", { { "ProfileToken", profileToken, {} } }), &answer);
    if (e != Error::None)
        return e;
    return ParsePresets(answer, presets) ? Error::None : Error::NotOnvif;
}

Error OnvifClient::GotoPreset(const std::string& profileToken, const std::string& presetToken)
{
    return Ptz("GotoPreset",
        Request(kPtzNs, "GotoPreset",
            { { "ProfileToken", profileToken, {} }, { "PresetToken", presetToken, {} } }));
}

Error OnvifClient::SetPreset(const std::string& profileToken, const std::string& name,
    const std::string& presetToken, std::string& newToken)
{
    std::vector<Field> fields { { "ProfileToken", profileToken, {} }, { "PresetName", name, {} } };
    // With a token the existing preset is overwritten; leaving the field out asks the camera to
    // create one.
    if (!presetToken.empty())
        fields.push_back({ "PresetToken", presetToken, {} });
    std::string answer;
    const Error e = Ptz("SetPreset", Request(kPtzNs, "SetPreset", fields), &answer);
    if (e != Error::None)
        return e;
    // An answer without a token still counts as success, and newToken then repeats the token
    // passed in.
    if (!ParsePresetToken(answer, newToken))
        newToken = presetToken;
    return Error::None;
}

Error OnvifClient::RemovePreset(const std::string& profileToken, const std::string& presetToken)
{
    return Ptz("RemovePreset",
        Request(kPtzNs, "RemovePreset",
            { { "ProfileToken", profileToken, {} }, { "PresetToken", presetToken, {} } }));
}

} // namespace vyraonvif
