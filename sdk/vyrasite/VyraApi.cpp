// The engine API: thin handles that forward to the simulator.

#include "sdk/vyrasite/OnvifEngine.h"
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimReach.h"
#include "sdk/vyrasite/VyraMonitor.h"
#include "sdk/vyrasite/VyraOnvif.h"
#include "sdk/vyrasite/VyraSite.h"
#include "sdk/vyrasite/VyraSite_Client.h"
#include "sdk/vyrasite/VyraSite_RMS.h"

#include <algorithm>
#include <string>

using vyraonvif::OnvifEngine;
using vyrasim::Engine;

// Routes calls on small handles to one of two engine singletons: the simulator, or the engine for
// real ONVIF cameras. Cr_Si makes the choice once, from address and plugin code, and the
// connection id it returns carries that choice; later site calls ask who owns the id bound with
// Object(). The handles keep nothing but that id, so images, locks and playback state live in the
// engines. NVR operations and connection modes go straight to the simulator. The expected order is
// create a mode, connect, bind the new id to a site handle, call, then De_Si.
const int VYRA_INVALIDID = -1;
const int VYRA_INVALIDPLUGIN = -4;
const int VYRA_INVALIDURL = -5;
const int VYRA_AUTHENTICATIONERR = -6;
const int VYRA_CONNECT_MAX = -8;
const int VYRA_HOSTNOTFOUND = -11;
const int VYRA_CONNECTREFUSED = -12;
const int VYRA_NOANSWER = -13;

namespace {

Engine& E()
{
    return Engine::Get();
}
// Building a std::string from a null pointer is undefined, so null becomes an empty text here. The
// engine that receives it can no longer tell null from "".
std::string T(const char* s)
{
    return s ? std::string(s) : std::string();
}
// Lets the int overloads share the text path of the engines: channel 3 becomes "3", exactly what
// the text overload passes for "3". A negative number keeps its sign, so -1 becomes "-1".
std::string N(int n)
{
    return std::to_string(n);
}
// Used for the reserved connect arguments, which are only recorded. Unlike T(), it keeps a null
// argument apart from an empty one by writing "(null)".
std::string R(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}

// Connections to real ONVIF cameras have ids of their own; every other id is the simulator's.
bool Real(int id)
{
    // Ownership is asked anew at each call and not kept in the handle, so rebinding a handle to
    // another id also switches the engine.
    return OnvifEngine::Owns(id);
}
OnvifEngine& O()
{
    return OnvifEngine::Get();
}

// A camera asked for with the ONVIF plugin code is a real one unless the simulated world has
// a device at that address (the demo world's cameras answer code 13 too).
bool RealCamera(const char* host, int port, int plugin)
{
    // The null test must come before the key is built below, since std::string(host) needs a valid
    // pointer. A null host therefore counts as not real and goes on to the simulator.
    if (plugin != VYRA_PLUGIN_ONVIF || !host)
        return false;
    // Keys have the form "host:port", so host "cam" and port 80 are looked up as "cam:80". The
    // match is exact, including letter case, and the port counts: a simulated "cam:80" does not
    // keep "cam:81" from being treated as a real camera.
    const std::vector<std::string> keys = E().Keys();
    return std::find(keys.begin(), keys.end(), std::string(host) + ":" + std::to_string(port))
        == keys.end();
}

} // namespace

// The id returned here is what a VyraMonitor is bound to; Cr_Si and De_Si hand it to the simulator
// together with the connection data.
int CreateSiteConnectionMode(const char* programFolder, int mode)
{
    return E().CreateMode(programFolder, mode);
}

// Whichever engine is chosen writes error and supplies the return value, so both must follow the
// same convention: an id of 0 or more, or a negative error value. Their ids must also not overlap,
// because later calls pick the engine from the id alone.
int VyraMonitor::Cr_Si(const char* host, int port, const char* user, const char* password,
    int& error, const char* reserved6, int siteTypeOrPlugin, int stream, const char* reserved9,
    const char* reserved10, const char* reserved11, const char* reserved12, int reserved13,
    int reserved14, const char* reserved15, const char* reserved16, int reserved17, bool reserved18)
{
    // A real camera's connection is made without the monitor id, the plugin code or the reserved
    // arguments, so it is not tied to the mode this handle is bound to.
    if (RealCamera(host, port, siteTypeOrPlugin))
        return O().Connect(host, port, user, password, error, stream);
    // The eleven reserved arguments are flattened to texts in parameter order, with host, stream
    // and plugin code passed separately. A null text becomes "(null)", a number 0 becomes "0" and
    // a true flag becomes "1".
    return E().Connect(m_nObjectID, host, port, user, password, error, siteTypeOrPlugin, stream,
        { R(reserved6), R(reserved9), R(reserved10), R(reserved11), R(reserved12), N(reserved13),
            N(reserved14), R(reserved15), R(reserved16), N(reserved17), reserved18 ? "1" : "0" });
}

// The test is on the parameter, because m_nObjectID holds a monitor id here and not a connection
// id. The simulator receives both ids, the ONVIF engine just the connection.
bool VyraMonitor::De_Si(int connectionId)
{
    if (Real(connectionId))
        return O().Disconnect(connectionId);
    return E().Disconnect(m_nObjectID, connectionId);
}

// Callbacks belong to NVR drivers. For a real camera the object is passed to neither engine and
// false tells the driver that no events will come.
bool VyraSite::RegisterCallback(CBaseCallback* callback)
{
    if (Real(m_nObjectID))
        return false;
    return E().RegisterCallback(m_nObjectID, callback);
}
bool VyraSite::EventProcessing(bool enable)
{
    if (Real(m_nObjectID))
        return false;
    return E().EventProcessing(m_nObjectID, enable);
}
bool VyraSite::ConnectionStatus()
{
    if (Real(m_nObjectID))
        return O().ConnectionStatus(m_nObjectID);
    return E().ConnectionStatus(m_nObjectID);
}
// The reserved value reaches the simulator alone; a real camera's session depends on the on
// argument.
bool VyraSite::S_ON_DDCH_ONE(int reserved, int on)
{
    if (Real(m_nObjectID))
        return O().Session(m_nObjectID, on);
    return E().Session(m_nObjectID, reserved, on);
}
unsigned VyraSite::GetPTZBitSet()
{
    if (Real(m_nObjectID))
        return O().PtzBits(m_nObjectID);
    return E().PtzBits(m_nObjectID);
}
bool VyraSite::IsPTZ_Dome(int channel)
{
    if (Real(m_nObjectID))
        return O().IsPtzDome(m_nObjectID, channel);
    return E().IsPtzDome(m_nObjectID, channel);
}
// False for a real camera means the same to the caller as a channel that is not recording.
bool VyraSite::IsRecord(int channelIndex)
{
    if (Real(m_nObjectID))
        return false;
    return E().IsRecord(m_nObjectID, channelIndex);
}
// The flag passed to SiteText selects the text: false for this one, true for the connect state
// below. For a real camera 0 is returned and the buffer stays untouched, without even a
// terminator, so callers must check the result before reading it.
int VyraSite::GetSiteInfo(char* buffer, int size)
{
    if (Real(m_nObjectID))
        return 0;
    return E().SiteText(m_nObjectID, false, buffer, size);
}
int VyraSite::GetSiteConnectState(char* buffer, int size)
{
    if (Real(m_nObjectID))
        return 0;
    return E().SiteText(m_nObjectID, true, buffer, size);
}
// Play and Stop are one engine call with a different last flag. The channel list is forwarded as
// given, without the null replacement that T() does for single channels.
bool VyraSite::Play(const char* channels, void*, void*)
{
    if (Real(m_nObjectID))
        return O().PlayStop(m_nObjectID, channels, true);
    return E().PlayStop(m_nObjectID, channels, true);
}
bool VyraSite::Stop(const char* channels)
{
    if (Real(m_nObjectID))
        return O().PlayStop(m_nObjectID, channels, false);
    return E().PlayStop(m_nObjectID, channels, false);
}

int VyraSite::CurImageID(int channel)
{
    if (Real(m_nObjectID))
        return O().ImageId(m_nObjectID, N(channel));
    return E().ImageId(m_nObjectID, N(channel));
}
int VyraSite::CurImageID(const char* channel)
{
    if (Real(m_nObjectID))
        return O().ImageId(m_nObjectID, T(channel));
    return E().ImageId(m_nObjectID, T(channel));
}
// The cookie comes from the engine that owns the connection and must go back to that same
// connection and channel, in the row or JPEG calls and in the unlock. The int and text forms can
// be mixed: locking 3 and unlocking "3" reach the engine as the same channel text.
bool VyraSite::CurImageLock(int channel, int& cookie)
{
    if (Real(m_nObjectID))
        return O().Lock(m_nObjectID, N(channel), cookie);
    return E().Lock(m_nObjectID, N(channel), cookie);
}
bool VyraSite::CurImageLock(const char* channel, int& cookie)
{
    if (Real(m_nObjectID))
        return O().Lock(m_nObjectID, T(channel), cookie);
    return E().Lock(m_nObjectID, T(channel), cookie);
}
bool VyraSite::CurImageUnLock(int channel, int cookie)
{
    if (Real(m_nObjectID))
        return O().Unlock(m_nObjectID, N(channel), cookie);
    return E().Unlock(m_nObjectID, N(channel), cookie);
}
bool VyraSite::CurImageUnLock(const char* channel, int cookie)
{
    if (Real(m_nObjectID))
        return O().Unlock(m_nObjectID, T(channel), cookie);
    return E().Unlock(m_nObjectID, T(channel), cookie);
}
int VyraSite::CurImageGet(int channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect)
{
    if (Real(m_nObjectID))
        return O().ImageGet(m_nObjectID, N(channel), bmi, data, rect);
    return E().ImageGet(m_nObjectID, N(channel), bmi, data, rect);
}
int VyraSite::CurImageGet(const char* channel, BITMAPINFO* bmi, unsigned char** data, RECT* rect)
{
    if (Real(m_nObjectID))
        return O().ImageGet(m_nObjectID, T(channel), bmi, data, rect);
    return E().ImageGet(m_nObjectID, T(channel), bmi, data, rect);
}
// A real camera reports 0, which callers read as an image time outside daylight saving time.
int VyraSite::GetChFrameState(int channel)
{
    if (Real(m_nObjectID))
        return 0;
    return E().FrameState(m_nObjectID, N(channel));
}
int VyraSite::GetChFrameState(const char* channel)
{
    if (Real(m_nObjectID))
        return 0;
    return E().FrameState(m_nObjectID, T(channel));
}
int64_t VyraSite::CurTimeGet(int channel)
{
    if (Real(m_nObjectID))
        return O().ImageTime(m_nObjectID, N(channel));
    return E().ImageTime(m_nObjectID, N(channel));
}
int64_t VyraSite::CurTimeGet(const char* channel)
{
    if (Real(m_nObjectID))
        return O().ImageTime(m_nObjectID, T(channel));
    return E().ImageTime(m_nObjectID, T(channel));
}
// Codec gives a number that grows with the kind of stream: 3 is H.264, and 2 or more counts as
// MPEG. A result of 3 thus makes both IsMPEG and IsH264 true, 2 makes just IsMPEG true, and 1 or 0
// neither. The name text tells the simulator which API call was made.
bool VyraSite::IsMPEG(int channel)
{
    if (Real(m_nObjectID))
        return O().Codec(m_nObjectID, N(channel)) >= 2;
    return E().Codec("IsMPEG", m_nObjectID, N(channel)) >= 2;
}
bool VyraSite::IsMPEG(const char* channel)
{
    if (Real(m_nObjectID))
        return O().Codec(m_nObjectID, T(channel)) >= 2;
    return E().Codec("IsMPEG", m_nObjectID, T(channel)) >= 2;
}
bool VyraSite::IsH264(int channel)
{
    if (Real(m_nObjectID))
        return O().Codec(m_nObjectID, N(channel)) == 3;
    return E().Codec("IsH264", m_nObjectID, N(channel)) == 3;
}
bool VyraSite::IsH264(const char* channel)
{
    if (Real(m_nObjectID))
        return O().Codec(m_nObjectID, T(channel)) == 3;
    return E().Codec("IsH264", m_nObjectID, T(channel)) == 3;
}
bool VyraSite::GetRowImage(int channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie)
{
    if (Real(m_nObjectID))
        return O().RowImage(m_nObjectID, N(channel), pixels, bmi, cookie);
    return E().RowImage("GetRowImage", m_nObjectID, N(channel), pixels, bmi, cookie);
}
bool VyraSite::GetRowImage(const char* channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie)
{
    if (Real(m_nObjectID))
        return O().RowImage(m_nObjectID, T(channel), pixels, bmi, cookie);
    return E().RowImage("GetRowImage", m_nObjectID, T(channel), pixels, bmi, cookie);
}
// For a real camera this is the same request as GetRowImage. On the simulator the two differ by
// the name passed, so that text must match the method.
bool VyraSite::GetH264RowImage(int channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie)
{
    if (Real(m_nObjectID))
        return O().RowImage(m_nObjectID, N(channel), pixels, bmi, cookie);
    return E().RowImage("GetH264RowImage", m_nObjectID, N(channel), pixels, bmi, cookie);
}
bool VyraSite::GetH264RowImage(
    const char* channel, unsigned char** pixels, BITMAPINFO* bmi, int cookie)
{
    if (Real(m_nObjectID))
        return O().RowImage(m_nObjectID, T(channel), pixels, bmi, cookie);
    return E().RowImage("GetH264RowImage", m_nObjectID, T(channel), pixels, bmi, cookie);
}
bool VyraSite::GetJPEGRowImage(int channel, unsigned char** data, int* size, int cookie)
{
    if (Real(m_nObjectID))
        return O().JpegImage(m_nObjectID, N(channel), data, size, cookie);
    return E().JpegImage(m_nObjectID, N(channel), data, size, cookie);
}
bool VyraSite::GetJPEGRowImage(const char* channel, unsigned char** data, int* size, int cookie)
{
    if (Real(m_nObjectID))
        return O().JpegImage(m_nObjectID, T(channel), data, size, cookie);
    return E().JpegImage(m_nObjectID, T(channel), data, size, cookie);
}

// For a real camera the audio calls pass just the connection and channel, so neither the state nor
// the volume influences the result. The simulator gets the value and the name of the call.
bool VyraSite::SetChAudioState(int channel, int state)
{
    if (Real(m_nObjectID))
        return O().Audio(m_nObjectID, N(channel));
    return E().Audio("SetChAudioState", m_nObjectID, N(channel), state);
}
bool VyraSite::SetChAudioState(const char* channel, int state)
{
    if (Real(m_nObjectID))
        return O().Audio(m_nObjectID, T(channel));
    return E().Audio("SetChAudioState", m_nObjectID, T(channel), state);
}
bool VyraSite::SetChAudioVolume(const char* channel, int volume)
{
    if (Real(m_nObjectID))
        return O().Audio(m_nObjectID, T(channel));
    return E().Audio("SetChAudioVolume", m_nObjectID, T(channel), volume);
}

// The engines take different parts of the request: speed1 goes to the ONVIF engine alone, while x,
// y and z go to both. The trailing 0, nullptr, 0 fill the preset index, buffer and size that this
// command does not use.
int VyraSite::DOME_CONTROL(
    const char* command, unsigned channel, unsigned speed1, unsigned speed2, int x, int y, int z)
{
    (void)speed2;
    if (Real(m_nObjectID))
        return O().DomeControl(m_nObjectID, channel, T(command), speed1, x, y, z);
    return E().Dome("DOME_CONTROL", m_nObjectID, channel, T(command), x, y, z, 0, nullptr, 0);
}
int VyraSite::DOME_CONTROL_REFRESH_PRESET(unsigned channel, unsigned)
{
    if (Real(m_nObjectID))
        return O().Dome("DOME_CONTROL_REFRESH_PRESET", m_nObjectID, channel, "", 0, 0, nullptr, 0);
    return E().Dome(
        "DOME_CONTROL_REFRESH_PRESET", m_nObjectID, channel, "", 0, 0, 0, 0, nullptr, 0);
}
int VyraSite::DOME_CONTROL_GET_PRESET_COUNT(unsigned channel, unsigned)
{
    if (Real(m_nObjectID))
        return O().Dome(
            "DOME_CONTROL_GET_PRESET_COUNT", m_nObjectID, channel, "", 0, 0, nullptr, 0);
    return E().Dome(
        "DOME_CONTROL_GET_PRESET_COUNT", m_nObjectID, channel, "", 0, 0, 0, 0, nullptr, 0);
}
// The two Dome functions differ in shape: the simulator takes three numbers (x, y, z) before the
// preset index, the ONVIF engine one. Moving an argument by one place still compiles, since they
// are all integers, but would pass the index as a coordinate.
int VyraSite::DOME_CONTROL_GET_PRESET_NAME(
    unsigned channel, unsigned, unsigned index, char* buffer, int size)
{
    if (Real(m_nObjectID))
        return O().Dome(
            "DOME_CONTROL_GET_PRESET_NAME", m_nObjectID, channel, "", 0, index, buffer, size);
    return E().Dome(
        "DOME_CONTROL_GET_PRESET_NAME", m_nObjectID, channel, "", 0, 0, 0, index, buffer, size);
}
// Presets are addressed by name here and in the set and remove calls, not by the index used to
// read names. A null name arrives as an empty text.
int VyraSite::DOME_CONTROL_GO_PRESET(unsigned channel, unsigned, const char* name)
{
    if (Real(m_nObjectID))
        return O().Dome("DOME_CONTROL_GO_PRESET", m_nObjectID, channel, T(name), 0, 0, nullptr, 0);
    return E().Dome(
        "DOME_CONTROL_GO_PRESET", m_nObjectID, channel, T(name), 0, 0, 0, 0, nullptr, 0);
}
int VyraSite::DOME_CONTROL_SET_PRESET(unsigned channel, unsigned, const char* name)
{
    if (Real(m_nObjectID))
        return O().Dome("DOME_CONTROL_SET_PRESET", m_nObjectID, channel, T(name), 0, 0, nullptr, 0);
    return E().Dome(
        "DOME_CONTROL_SET_PRESET", m_nObjectID, channel, T(name), 0, 0, 0, 0, nullptr, 0);
}
int VyraSite::DOME_CONTROL_REMOVE_PRESET(unsigned channel, unsigned, const char* name)
{
    if (Real(m_nObjectID))
        return O().Dome(
            "DOME_CONTROL_REMOVE_PRESET", m_nObjectID, channel, T(name), 0, 0, nullptr, 0);
    return E().Dome(
        "DOME_CONTROL_REMOVE_PRESET", m_nObjectID, channel, T(name), 0, 0, 0, 0, nullptr, 0);
}

// --- VyraSite_RMS ---

bool VyraSite_RMS::SendAliveMessage(char* buffer)
{
    // The NVR operations from here on do not test who owns the id; the simulator receives it
    // whatever engine made the connection.
    return E().Alive("SendAliveMessage", m_nObjectID, buffer);
}
// Shares the Alive call with SendAliveMessage; the null buffer means that no answer text is handed
// back.
bool VyraSite_RMS::KeepAlive()
{
    return E().Alive("KeepAlive", m_nObjectID, nullptr);
}
// ChannelCall serves three operations told apart by name. Its last value matters for SetStreamChg,
// which passes the stream; the others fill it with 0.
bool VyraSite_RMS::SetReceiveChannels(const char* channels)
{
    return E().ChannelCall("SetReceiveChannels", m_nObjectID, T(channels), 0);
}
bool VyraSite_RMS::EnableStreamFromRecord(const char* channel)
{
    return E().ChannelCall("EnableStreamFromRecord", m_nObjectID, T(channel), 0);
}
bool VyraSite_RMS::SetStreamChg(const char* channel, int stream)
{
    return E().ChannelCall("SetStreamChg", m_nObjectID, T(channel), stream);
}
bool VyraSite_RMS::GetPanoramaInfo(
    int channel, bool* present, int* sdkType, int* cameraPosition, int* displayType, int* lensType)
{
    return E().Panorama(
        m_nObjectID, channel, present, sdkType, cameraPosition, displayType, lensType);
}
bool VyraSite_RMS::SetEnableDiagnose(bool enable, unsigned long value)
{
    return E().Diagnose(m_nObjectID, enable, value);
}
bool VyraSite_RMS::GetMonthRecordInfo(int year, int month, char** text, int* length)
{
    return E().MonthRecords(m_nObjectID, year, month, text, length);
}
bool VyraSite_RMS::GetRecordInfo(const char* day, char** text, int* length)
{
    return E().DayRecords(m_nObjectID, day, text, length);
}
bool VyraSite_RMS::GetPreRowImage(int, const char* siteName, const char* mac, const char* typeText,
    int64_t time, unsigned char** pixels, BITMAPINFO* bmi, const char* siteText)
{
    return E().Preview(m_nObjectID, siteName, mac, typeText, time, pixels, bmi, siteText);
}
// The flag separates the plain list (false, kind 0) from the export list below (true, with the
// caller's kind).
bool VyraSite_RMS::GetRecordFile(char** text, int* length)
{
    return E().RecordFiles(m_nObjectID, false, 0, text, length);
}
bool VyraSite_RMS::GetExportRecordFile(char** text, int* length, int kind)
{
    return E().RecordFiles(m_nObjectID, true, kind, text, length);
}
bool VyraSite_RMS::SetTimeStamp(const char* slot, const char* siteName, const char* mac,
    const char* recordType, int64_t start, int64_t end, const std::string& siteId, int)
{
    return E().SetTimeStamp(m_nObjectID, slot, siteName, mac, recordType, start, end, siteId);
}
bool VyraSite_RMS::SetGUID(const char* guid)
{
    return E().SetText("SetGUID", m_nObjectID, guid);
}
int VyraSite_RMS::MaxChannels()
{
    return E().MaxChannels(m_nObjectID);
}
bool VyraSite_RMS::GetPlayChInfo(const char* channel, char* name, char* second, int* value)
{
    return E().PlayChInfo(m_nObjectID, channel, name, second, value);
}
// PlayControl takes one number whose meaning follows the name: a rate here, an offset in seconds
// for Seek, and an unused 0 for Pause and GetImageStep.
bool VyraSite_RMS::ChangePlayRate(const char* channel, int rate)
{
    return E().PlayControl("ChangePlayRate", m_nObjectID, channel, rate);
}
bool VyraSite_RMS::Pause(const char* channel)
{
    return E().PlayControl("Pause", m_nObjectID, channel, 0);
}
bool VyraSite_RMS::Seek(const char* channels, uint64_t offsetSeconds)
{
    // The limit is 9223372036854775, the largest number of seconds that can still be multiplied by
    // 1000 within int64_t. The comparison is made unsigned, before the cast, so a huge offset such
    // as 2^63 is capped instead of turning negative; 90 passes through as 90.
    const int64_t v
        = offsetSeconds > uint64_t(INT64_MAX / 1000) ? INT64_MAX / 1000 : int64_t(offsetSeconds);
    return E().PlayControl("Seek", m_nObjectID, channels, v);
}
// The step text travels in the place where the other playback calls pass the channel.
bool VyraSite_RMS::GetImageStep(const char* step)
{
    return E().PlayControl("GetImageStep", m_nObjectID, step, 0);
}
int64_t VyraSite_RMS::GetCurrentTime(unsigned channel)
{
    return E().PlayTime(m_nObjectID, channel);
}
bool VyraSite_RMS::GetPlayPeriod(const char* channel, int* seconds)
{
    return E().PlayPeriod(m_nObjectID, channel, seconds);
}
bool VyraSite_RMS::SetSNVRTimeZome(int bias)
{
    return E().TimeZone(m_nObjectID, bias);
}

// --- Real ONVIF cameras ---

bool VyraOnvif_GetStreamProfile(
    int connectionId, int index, std::string& codec, int& width, int& height)
{
    // The ownership test short-circuits, so for an id that is not an ONVIF connection codec, width
    // and height keep the values the caller put in.
    return Real(connectionId) && O().StreamProfile(connectionId, index, codec, width, height);
}

std::string VyraOnvif_GetModelName(int connectionId)
{
    return Real(connectionId) ? O().ModelName(connectionId) : std::string();
}

// A default-constructed thread id equals that of no running thread, so it can stand for "all
// threads" without clashing with a real one.
void VyraMonitor_AbortConnects()
{
    VyraMonitor_AbortConnectsOn(std::thread::id());
}

void VyraMonitor_AbortConnectsOn(std::thread::id thread)
{
    // Both engines are told of the abort before the wake-up. A simulated connect woken earlier
    // could find nothing to stop it and go back to waiting out its delay.
    O().AbortConnects(thread);
    vyrasim::AbortConnects(thread);
    E().WakeConnects();
}

// Reaches the ONVIF engine alone, so connects to simulated devices carry on;
// VyraMonitor_AbortConnects ends both kinds.
void VyraOnvif_AbortConnects()
{
    O().AbortConnects();
}

void VyraOnvif_AbortConnectsOn(std::thread::id thread)
{
    O().AbortConnects(thread);
}
