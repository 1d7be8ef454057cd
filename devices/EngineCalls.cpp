#include "devices/EngineCalls.h"

#include "devices/FrameState.h"

#include "platform/core/Text.h"
#include "platform/core/Waits.h"

#include "sdk/vyrasite/vyrasite.h"

#include <thread>
#include <vector>

namespace engine {

int CreateSite(const ConnectArgs& args, int& error)
{
    // The engine takes these texts in fixed 32-byte fields.
    char host[32] = {};
    char user[32] = {};
    char password[32] = {};
    vyra::CopyToField(host, sizeof host, args.host);
    vyra::CopyToField(user, sizeof user, args.user);
    vyra::CopyToField(password, sizeof password, args.password);
    VyraMonitor monitor;
    monitor.Object(CFrameState::MonitorID());
    const int id = monitor.Cr_Si(host, args.port, user, password, error, nullptr, args.siteType,
        args.stream, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 1, false);
    // Scrub the copy of the password on the stack.
    volatile char* p = password;
    for (size_t i = 0; i < sizeof password; ++i)
        p[i] = 0;
    return id;
}

bool DeleteSite(int id)
{
    VyraMonitor monitor;
    monitor.Object(CFrameState::MonitorID());
    if (!vyra::IsUiThread())
        return monitor.De_Si(id);
    // De_Si waits for the connection's running callbacks, which may be waiting to send a
    // command to this thread: release on a helper thread while this one keeps running them.
    bool result = false;
    std::thread helper([&] { result = monitor.De_Si(id); });
    vyra::WaitForThread(helper);
    return result;
}

bool PlayDirect(int id)
{
    VyraSite site;
    site.Object(id);
    site.S_ON_DDCH_ONE(0, 1);
    return site.Play("", nullptr, nullptr);
}

void StopDirect(int id)
{
    VyraSite site;
    site.Object(id);
    site.S_ON_DDCH_ONE(0, 0);
    site.Stop("");
}

bool PlayChannels(int id, const std::string& channels)
{
    VyraSite_Client client;
    client.Object(id);
    return client.Play(channels.c_str(), nullptr, nullptr);
}

bool StopChannels(int id, const std::string& channels)
{
    VyraSite_Client client;
    client.Object(id);
    return client.Stop(channels.c_str());
}

unsigned PTZBits(int id)
{
    VyraSite site;
    site.Object(id);
    return site.GetPTZBitSet();
}

bool IsPTZDome(int id)
{
    VyraSite site;
    site.Object(id);
    return site.IsPTZ_Dome(0);
}

bool SetStreamChange(int id, const std::string& channel, int stream)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetStreamChg(channel.c_str(), stream);
}

bool EnableStreamFromRecord(int id, const std::string& channel)
{
    VyraSite_Client client;
    client.Object(id);
    return client.EnableStreamFromRecord(channel.c_str());
}

bool SetChannelAudioState(int id, const std::string& channel, int state)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetChAudioState(channel.c_str(), state);
}

bool SetChannelAudioVolume(int id, const std::string& channel, int volume)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetChAudioVolume(channel.c_str(), volume);
}

bool GetPanoramaInfo(int id, int channel, PanoramaInfo& out)
{
    VyraSite_Client client;
    client.Object(id);
    return client.GetPanoramaInfo(
        channel, &out.present, &out.sdkType, &out.cameraPosition, &out.displayType, &out.lensType);
}

bool SetEnableDiagnose(int id, bool enable, unsigned long value)
{
    VyraSite_Client client;
    client.Object(id);
    return client.SetEnableDiagnose(enable, value);
}

bool SendAliveMessage(int id)
{
    std::vector<char> buffer(VYRA_ALIVE_BUFFER_SIZE);
    VyraSite_Client client;
    client.Object(id);
    return client.SendAliveMessage(buffer.data());
}

bool PlaybackKeepAlive(int id)
{
    VyraSite_RMS rms;
    rms.Object(id);
    rms.S_ON_DDCH_ONE(0, 1);
    return rms.KeepAlive();
}

} // namespace engine
