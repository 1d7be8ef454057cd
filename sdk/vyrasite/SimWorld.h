#pragma once

// The simulated world: devices keyed by host:port, read from a world file (XML).
//
// <VyraSimWorld>
//   <Camera host= port= plugin=(vendor code, 8) onvif=(also code 13, 1) name= model= mac=
//           user= password= maxConnections=(8) connectDelayMs=(0)
//           ptz= ptzCap=(12 with ptz) panorama= panoSdk= panoLens= panoPos= panoDisp= dst=>
//     <Stream width= height= codec="JPEG|H264|MPEG4" fps= audio= enabled=/>   (1 or 2)
//     <Preset name=/>...
//     <Cgi file="system.cgi|channels.cgi" lineEnd="lf|crlf" lastLineEnd="1|0"
//          status=(200) silent=(0)>one line per row, trimmed</Cgi>
//     <Event .../> <Callback .../>  (as below; only NVR live connections get them)
//   </Camera>
//   <NVR family="moll|kest" host= port=(moll 1095) name= model= mac= user= password=
//        maxConnections= connectDelayMs= timezoneBias= tzid= standardBias= daylightBias=>
//     <Channel id=(stable UUID) name= model= vendor= plugin= ip= port= mac= user= password=
//              ptz= ptzCap= panorama= pano*= connected=(1) recording=(1) dst=(0)>
//       <Stream .../> <Preset .../>
//     </Channel>                                         (at most 256)
//     <Recording days= from="HH:MM:SS" to= eventEvery=(s) eventLength=(s)/>
//     <Span channel=(index) start="YYYY-MM-DD HH:MM:SS" end= type=/>   (UTC)
//     <Event afterMs= type=(EVT_TYPE) site=(from 1)/>     after each live connect
//            everyMs= spreadMs=   then again every everyMs plus up to spreadMs (chosen anew
//                                 each time); left out when VYRA_SIM_REPEAT_EVENTS is "0"
//     <Callback afterMs= slot="1..5">raw text</Callback>
//     <SystemInfo>lines</SystemInfo> <DiskInfo>lines</DiskInfo> <Diagnose>xml</Diagnose>
//   </NVR>
// </VyraSimWorld>
//
// A maker's NVR ("moll") answers site types 18 and 20, a second-family NVR ("kest") 22 and 28.
// Recording days count back from the engine clock's day in the NVR's time zone.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vyrasim {

enum class DeviceKind { Camera, MollNvr, KestNvr };

struct WorldStream {
    int width = 640;
    int height = 360;
    std::string codec = "H264"; // "JPEG", "H264" or "MPEG4"
    int fps = 10;
    std::string audio; // audio codec text, empty for none
    bool enabled = true;
};

struct WorldChannel {
    std::string id; // site ID the NVR reports (UUID text)
    std::string name;
    std::string model = "MV-2100";
    std::string vendor = "Mollavex";
    std::string plugin = "Mollavex";
    std::string ip = "192.168.1.100";
    int port = 80;
    std::string mac = "00:1B:FE:00:00:01";
    std::string user = "admin";
    std::string password = "admin";
    bool ptz = false;
    unsigned ptzCap = 0;
    bool panorama = false;
    int panoSdk = 0, panoLens = 0, panoPos = 0, panoDisp = 0;
    bool connected = true; // the NVR's link to this camera
    bool recording = true;
    bool dst = false; // frame-state bit 0
    std::vector<WorldStream> streams;
    std::vector<std::string> presets;
};

struct WorldSpan {
    int channel = 0; // channel index
    int64_t start = 0; // seconds since 1970
    int64_t end = 0;
    int type = 0; // 0 normal, 1 event, ...
};

struct WorldEvent {
    int64_t afterMs = 0; // after the connect
    int slot = 1; // 1 event, 2 CONN, 3 system, 4 disk, 5 diagnose
    int evtType = 13;
    int site = 1; // site number from 1
    std::string text; // raw text (slots other than 1, or a raw event)
    int64_t everyMs = 0, spreadMs = 0; // repeated (events only; 0: once)
};

struct WorldCgi {
    int status = 200;
    bool silent = false;
    std::string body; // with the line ends of the world file applied
};

struct WorldDevice {
    std::string host;
    int port = 80;
    DeviceKind kind = DeviceKind::Camera;
    int plugin = 8; // cameras: vendor plugin code
    bool onvif = true; // cameras also accept plugin code 13
    std::string name;
    std::string model;
    std::string mac;
    std::string user = "admin";
    std::string password = "admin";
    int maxConnections = 8;
    int64_t connectDelayMs = 0;
    std::vector<WorldChannel> channels; // a camera has exactly one
    // Recordings: explicit spans plus daily spans for recordDays days up to today.
    std::vector<WorldSpan> spans;
    int recordDays = 0;
    int dailyFromSec = 0, dailyToSec = 0; // normal recording each day
    int eventEverySec = 0, eventLengthSec = 0; // event spans inside the daily span
    int tzBias = 0, tzId = 0, tzStandardBias = 0, tzDaylightBias = 0;
    std::string exportTools; // tool family key of the export list ("KEST": KESTPlayer.exe, ...)
    std::string systemInfo, diskInfo, diagnose;
    std::vector<WorldEvent> events;
    std::map<std::string, WorldCgi> cgi; // by file name, "system.cgi", "channels.cgi"

    std::string Key() const { return host + ":" + std::to_string(port); }
};

struct World {
    std::vector<WorldDevice> devices;
    // Live frames come from producer threads at the stream's rate (with the system clock).
    bool producers = false;
    const WorldDevice* Find(const std::string& key) const;
};

// Parses a world file's text. On failure returns false with a message.
bool ParseWorld(const std::string& xml, World& out, std::string& error);
const char* DemoWorldXml();
// Default CGI texts of a camera (used when the world gives none).
std::string DefaultSystemCgi(const WorldDevice& device);
std::string DefaultChannelsCgi(const WorldDevice& device);
// Deterministic UUID-form text from a seed.
std::string StableUuid(const std::string& seed);

} // namespace vyrasim
