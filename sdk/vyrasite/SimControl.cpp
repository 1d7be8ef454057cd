/*
 * Hands the simulator's test hooks on to the one process-wide engine, which holds the world,
 * clock, faults and logs. The state kept here is the list of running camera CGI servers. Those
 * servers are made from the cameras the engine knows when serving starts, so a world has to be
 * loaded first and served again after it changes. Servers on free ports are tied to their cameras
 * by an alias in the engine, which has to go when the server goes. A call watch shares its data
 * with the engine through a pointer and reads it under that data's own lock.
 */
#include "sdk/vyrasite/SimControl.h"

#include "sdk/vyrasite/SimCgiServer.h"
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "sdk/vyrasite/SimProducers.h"
#include "sdk/vyrasite/SimReach.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace vyrasim {

namespace {
Engine& E()
{
    return Engine::Get();
}
} // namespace

std::string SimCall::Text() const
{
    std::string t = name + "(" + std::to_string(id);
    // The first argument follows a semicolon, the others a comma: Play with id 3 and arguments a
    // and b gives "Play(3;a,b)", and without arguments "Play(3)".
    for (size_t i = 0; i < args.size(); ++i)
        t += (i ? "," : ";") + args[i];
    return t + ")";
}

void SimControl::Reset()
{
    E().Reset();
}

void SimControl::SetReach(bool on, int timeoutMs)
{
    // The namespace has to be named: inside the class, plain SetReach finds this member first and
    // would call itself without end.
    vyrasim::SetReach(on, timeoutMs);
}

bool SimControl::LoadWorldFile(const std::string& path, std::string* error)
{
    // Binary mode keeps CRLF line ends as they are in the file, so a world reads the same as when
    // its text is passed to LoadWorldText.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return E().LoadWorld(ss.str(), error);
}

bool SimControl::LoadWorldText(const std::string& xml, std::string* error)
{
    return E().LoadWorld(xml, error);
}

// Only returns the text; the loaded world stays as it is until the text is given to LoadWorldText.
std::string SimControl::DemoWorldText()
{
    return DemoWorldXml();
}
std::vector<std::string> SimControl::DeviceKeys()
{
    return E().Keys();
}
namespace {
std::vector<std::unique_ptr<SimCgiServer>>& CgiServers()
{
    static std::vector<std::unique_ptr<SimCgiServer>> servers;
    return servers;
}
} // namespace

int SimControl::ServeCameraCgis()
{
    // Servers of an earlier call must release their ports first, or the new ones could not bind
    // them; the count returned then covers this call alone.
    StopCameraCgis();
    for (const auto& [key, port] : E().LoopbackCameras()) {
        auto server = std::make_unique<SimCgiServer>(key, quint16(port));
        // A server that could not bind stays out of the list and is destroyed at the end of this
        // pass.
        if (server->IsListening())
            CgiServers().push_back(std::move(server));
    }
    return int(CgiServers().size());
}

std::map<std::string, int> SimControl::ServeCameraCgisOnOwnPorts()
{
    StopCameraCgis();
    std::map<std::string, int> ports;
    for (const auto& [key, fixed] : E().LoopbackCameras()) {
        auto server = std::make_unique<SimCgiServer>(key, quint16(0));
        if (!server->IsListening())
            continue;
        ports[key] = server->Port();
        E().AddAlias("127.0.0.1:" + std::to_string(server->Port()), key);
        CgiServers().push_back(std::move(server));
    }
    return ports;
}

void SimControl::StopCameraCgis()
{
    // Only the cameras' own ports go: an export server's stays.
    for (const auto& server : CgiServers())
        E().RemoveAlias("127.0.0.1:" + std::to_string(server->Port()));
    // Comes after the loop because the alias names are built from the ports of the servers, which
    // are gone once the list is cleared.
    CgiServers().clear();
}

int SimControl::ServeExportsOnOwnPort(const std::string& key)
{
    const std::vector<std::string> keys = E().Keys();
    // An unknown key returns 0 before any server is started, the same answer as when no port could
    // be bound.
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return 0;
    const int port = vyrasim::ServeExportsOnOwnPort(key);
    if (port > 0)
        E().AddAlias("127.0.0.1:" + std::to_string(port), key);
    return port;
}

std::vector<SimCall> SimControl::CallLog()
{
    return E().CallLog();
}

std::vector<std::string> SimControl::CallLogText()
{
    std::vector<std::string> out;
    for (const SimCall& c : E().CallLog())
        out.push_back(c.Text());
    return out;
}

void SimControl::ClearCallLog()
{
    E().ClearCallLog();
}
void SimControl::EnableCallLog(bool enable)
{
    E().EnableCallLog(enable);
}
uint64_t SimControl::NextCallSeq()
{
    return E().NextCallSeq();
}

SimCallWatch::SimCallWatch(std::vector<std::string> names)
    : d(std::make_shared<CallWatchData>())
{
    // The names are filled in before the engine gets the data, so no call is ever matched against
    // a half-filled set.
    d->names.insert(names.begin(), names.end());
    E().AddCallWatch(d);
}

SimCallWatch::~SimCallWatch()
{
    E().RemoveCallWatch(d);
}

std::vector<SimCall> SimCallWatch::Calls() const
{
    // The list is copied under the lock, so the caller's copy does not change while further calls
    // are recorded.
    std::lock_guard<std::mutex> lock(d->lock);
    return d->calls;
}

// The test runs with the lock held, so it must not call Calls, Count or Clear of the same watch:
// the mutex is not recursive and the thread would block on itself.
int SimCallWatch::Count(const std::function<bool(const SimCall&)>& match) const
{
    std::lock_guard<std::mutex> lock(d->lock);
    if (!match)
        return int(d->calls.size());
    return int(std::count_if(d->calls.begin(), d->calls.end(), match));
}

void SimCallWatch::Clear()
{
    std::lock_guard<std::mutex> lock(d->lock);
    d->calls.clear();
}
void SimControl::UseManualClock(int64_t wallMs)
{
    E().UseManualClock(wallMs);
}
void SimControl::AdvanceClock(int64_t ms)
{
    E().AdvanceClock(ms);
}
void SimControl::UseSystemClock()
{
    E().UseSystemClock();
}
int64_t SimControl::NowMs()
{
    return E().NowMs();
}
void SimControl::RefuseConnect(const std::string& key, int error, int times)
{
    E().Refuse(key, error, times);
}
void SimControl::SetConnectDelay(const std::string& key, int64_t ms)
{
    E().SetDelay(key, ms);
}
int SimControl::WaitingConnects()
{
    return E().WaitingConnects();
}
void SimControl::SetStopDelay(const std::string& key, int64_t ms)
{
    E().SetStopDelay(key, ms);
}
int SimControl::WaitingStops()
{
    return E().WaitingStops();
}
void SimControl::SetConnectionStatus(const std::string& key, bool up)
{
    E().SetStatus(key, up);
}
void SimControl::DropLink(const std::string& key)
{
    E().SetLink(key, false);
}
void SimControl::RestoreLink(const std::string& key)
{
    E().SetLink(key, true);
}
void SimControl::SetKeepAliveScript(const std::string& key, const std::string& script)
{
    E().SetKeepAliveScript(key, script);
}
// Writes the script out one letter per exchange: k = 2 and n = 5 give "ffooo". With k at or above
// n all n fail; with n at 0 or below the script is empty.
void SimControl::FailKeepAlive(const std::string& key, int k, int n)
{
    std::string script;
    for (int i = 0; i < n; ++i)
        script += i < k ? 'f' : 'o';
    E().SetKeepAliveScript(key, script);
}
int SimControl::KeepAliveCount(const std::string& key)
{
    return E().KeepAliveCount(key);
}
void SimControl::SetChannelConnected(
    const std::string& key, int channelIndex, bool connected, bool report)
{
    E().SetChannelConnected(key, channelIndex, connected, report);
}
int SimControl::InjectEvent(
    const std::string& key, int evtType, int siteNumber, const std::string& description)
{
    return E().InjectEvent(key, evtType, siteNumber, description);
}
int SimControl::InjectCallback(const std::string& key, int slot, const std::string& text)
{
    return E().InjectCallback(key, slot, text);
}
void SimControl::FlushCallbacks()
{
    E().FlushCallbacks();
}
int SimControl::ConnectionCount(const std::string& key)
{
    return E().ConnectionCount(key);
}
std::vector<PtzCommand> SimControl::PtzLog()
{
    return E().PtzLog();
}
void SimControl::ClearPtzLog()
{
    E().ClearPtzLog();
}
LockStats SimControl::GetLockStats()
{
    return E().GetLockStats();
}
void SimControl::ResetLockStats()
{
    E().ResetLockStats();
}
// Takes the same engine path as SimCgiServer but without HTTP, and with the caller's login instead
// of the camera's own, so a test can also pass a wrong one.
CgiReply SimControl::Cgi(const std::string& key, const std::string& pathAndQuery,
    const std::string& user, const std::string& password)
{
    return E().Cgi(key, pathAndQuery, user, password);
}
bool SimControl::RenderFrame(
    const std::string& key, int channel, int stream, int64_t frameNo, SimFrame& out)
{
    return E().Render(key, channel, stream, frameNo, out);
}

int64_t SimControl::FrameNumberAt(const std::string& key, int channel, int stream, int64_t wallMs)
{
    return E().FrameNumberAt(key, channel, stream, wallMs);
}

int64_t SimControl::PictureTime(int connectionId, const std::string& channel)
{
    return E().PictureTime(connectionId, channel);
}

} // namespace vyrasim

namespace vyrasim {

void SimControl::SetImageFault(const std::string& key, int channelIndex, const ImageFault& fault)
{
    Engine::Get().SetImageFault(key, channelIndex, fault);
}

long long SimControl::FramesReplacedUnread()
{
    return Engine::Get().FramesReplacedUnread();
}

int SimControl::ProducersFilling()
{
    return Engine::Get().ProducersFilling();
}

long long SimControl::ProducerLoopBytes()
{
    return Engine::Get().ProducerLoopBytes();
}

long long SimControl::ProducerFramesRendered()
{
    return Engine::Get().ProducerFramesRendered();
}

// Goes to the producers directly, not through the engine as the other producer hooks here do.
void SimControl::SetProducerCores(const std::vector<int>& cores)
{
    Producers::SetCores(cores);
}

void SimControl::KeepRenderedFrames(int count)
{
    Engine::Get().KeepRenderedFrames(count);
}

} // namespace vyrasim
