/*
 * Builds the texts a simulated NVR gives its live connections and queues them there. Each builder
 * joins the fixed description in WorldDevice with the changing link flags in DeviceState; the two
 * are matched by position, so channelConnected needs an entry for each of the device's channels.
 * The builders take no lock themselves. SetChannelConnected and the two injectors hold mutex_ for
 * their whole run and queue one shared text to the device's live connections. The number passed to
 * Enqueue is the callback slot, 1 for events and 2 for connection states.
 */
#include "sdk/vyrasite/SimEngine.h"
#include "sdk/vyrasite/SimTime.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <sstream>

namespace vyrasim {

namespace {

std::string XmlText(const pugi::xml_document& doc)
{
    // format_raw leaves out indents and line breaks. The declaration is put in front by hand
    // because pugixml's own default one names no encoding.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + out.str();
}

uint32_t Ipv4Number(const std::string& dotted)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255
        || c > 255 || d > 255)
        return 0;
    // The parts are unsigned, so 192 << 24 fits where a signed int would overflow.
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Decimal text with a point whatever the process locale says.
std::string CNumber(double v)
{
    char buf[64];
    // One digit after the point, so 1600 gives "1600.0". to_chars writes no terminating zero,
    // which is why the end is taken from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

// Pads to at least two digits: 1 gives "01", while 100 keeps its three.
std::string Two(int n)
{
    char buf[12]; // any int
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

// The maker's live NVR describes its channels as "SITE" elements under "NVS".
std::string Engine::MollSiteXml(const WorldDevice& d, const DeviceState& s)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("SITEINFO");
    pugi::xml_node nvs = root.append_child("NVS");
    nvs.append_attribute("dis") = d.name.c_str();
    nvs.append_attribute("mac") = d.mac.c_str();
    for (size_t i = 0; i < d.channels.size(); ++i) {
        const WorldChannel& c = d.channels[i];
        pugi::xml_node e = nvs.append_child("SITE");
        e.append_attribute("id") = c.id.c_str();
        e.append_attribute("dis") = c.name.c_str();
        e.append_attribute("CameraName") = c.name.c_str();
        // The address goes out as a decimal number, not dotted. The temporary string lives until
        // the end of the statement, which is enough because pugixml copies the value.
        e.append_attribute("ip") = std::to_string(Ipv4Number(c.ip)).c_str();
        e.append_attribute("port") = std::to_string(c.port).c_str();
        e.append_attribute("mac") = c.mac.c_str();
        e.append_attribute("Account") = c.user.c_str();
        e.append_attribute("Password") = c.password.c_str();
        e.append_attribute("PluginName") = c.plugin.c_str();
        e.append_attribute("model") = c.model.c_str();
        // ReadChannel leaves every channel with at least one stream, so index 0 exists for a
        // parsed world; the other texts rely on this too.
        const WorldStream& s1 = c.streams[0];
        e.append_attribute("streamtype") = "Stream1";
        e.append_attribute("VideoCodec") = s1.codec.c_str();
        e.append_attribute("VideoWidth") = s1.width;
        e.append_attribute("VideoHeight") = s1.height;
        e.append_attribute("AudioCodec") = s1.audio.c_str();
        // The attributes ending in 2 are left out altogether for a channel with a single stream,
        // not sent empty.
        if (c.streams.size() > 1) {
            const WorldStream& s2 = c.streams[1];
            e.append_attribute("streamtype2") = "Stream2";
            e.append_attribute("VideoCodec2") = s2.codec.c_str();
            e.append_attribute("VideoWidth2") = s2.width;
            e.append_attribute("VideoHeight2") = s2.height;
            e.append_attribute("AudioCodec2") = s2.audio.c_str();
        }
        e.append_attribute("ProductName") = c.vendor.c_str();
        e.append_attribute("PTZEnable") = c.ptz ? 1 : 0;
        e.append_attribute("PTZCap") = c.ptzCap;
        // The link as it stands now, which SetChannelConnected can change, not the flag read from
        // the world file.
        e.append_attribute("ConnectStatus") = s.channelConnected[i] ? 1 : 0;
        e.append_attribute("PanoSDKType") = c.panoSdk;
        e.append_attribute("PanoLensType") = c.panoLens;
        e.append_attribute("PanoCamPos") = c.panoPos;
        e.append_attribute("PanoDispType") = c.panoDisp;
    }
    return XmlText(doc);
}

// The second family's live NVR: "key=value" entries joined by "##".
std::string Engine::KestSiteText(const WorldDevice& d, const DeviceState& s)
{
    // Entries are gathered first and joined at the end, so "##" stands only between them:
    // "IPCamNumber=1##IPCamName_01=...".
    std::vector<std::string> e;
    e.push_back("IPCamNumber=" + std::to_string(d.channels.size()));
    for (size_t i = 0; i < d.channels.size(); ++i) {
        const WorldChannel& c = d.channels[i];
        // Channel numbers in the keys count from 01, while the index into channels and
        // channelConnected counts from 0.
        const std::string n = Two(int(i) + 1);
        const WorldStream& s1 = c.streams[0];
        e.push_back("IPCamName_" + n + "=" + c.name);
        e.push_back("IPCamModel_" + n + "=" + c.model);
        e.push_back("IPCamVendor_" + n + "=" + c.vendor);
        e.push_back("Username_" + n + "=" + c.user);
        e.push_back("Password_" + n + "=" + c.password);
        e.push_back("Res_Width_" + n + "=" + std::to_string(s1.width));
        e.push_back("Res_Height_" + n + "=" + std::to_string(s1.height));
        e.push_back("FPS_" + n + "=" + std::to_string(s1.fps));
        e.push_back("PTZEnable_" + n + "=" + (c.ptz ? "1" : "0"));
        e.push_back("URL_" + n + "=" + c.ip + "@" + std::to_string(c.port) + "/stream1;unicast");
        e.push_back("Protocol_" + n + "=RTSP");
        e.push_back("VideoCodec_" + n + "=" + s1.codec);
        e.push_back("AudioCodec_" + n + "=" + s1.audio);
        e.push_back("AudioEnable_" + n + "=" + (s1.audio.empty() ? "0" : "1"));
        if (c.streams.size() > 1) {
            const WorldStream& s2 = c.streams[1];
            e.push_back("Res_Width2_" + n + "=" + std::to_string(s2.width));
            e.push_back("Res_Height2_" + n + "=" + std::to_string(s2.height));
            e.push_back("FPS2_" + n + "=" + std::to_string(s2.fps));
            e.push_back("URL2_" + n + "=554/stream2");
            e.push_back("VideoCodec2_" + n + "=" + s2.codec);
        }
        e.push_back("LighttpdPort_" + n + "=" + std::to_string(c.port));
        e.push_back("IOEnable_" + n + "=0");
        e.push_back("Connected_" + n + "=" + (s.channelConnected[i] ? "1" : "0"));
        e.push_back("MotionDetect_" + n + "=1");
    }
    std::string out;
    for (size_t i = 0; i < e.size(); ++i)
        out += (i ? "##" : "") + e[i];
    return out;
}

// One "key=value" per line, with a line feed after the last line too. A channel whose link is down
// reports 0 in all four values, even when the world has it recording.
std::string Engine::KestStateText(const WorldDevice& d, const DeviceState& s)
{
    std::string out = "camera.maximum.support=" + std::to_string(d.channels.size()) + "\n";
    for (size_t i = 0; i < d.channels.size(); ++i) {
        const WorldChannel& c = d.channels[i];
        const std::string p = "camera.camera" + Two(int(i) + 1) + ".streamstatus.";
        const bool on = s.channelConnected[i];
        out += p + "connected=" + (on ? "1" : "0") + "\n";
        out += p + "recording=" + (on && c.recording ? "1" : "0") + "\n";
        out += p + "framerate=" + std::to_string(on ? c.streams[0].fps : 0) + "\n";
        // Nothing is measured here: the rate is derived from the picture width, so 640 gives 1280.
        out += p + "bitrate=" + std::to_string(on ? c.streams[0].width * 2 : 0) + "\n";
    }
    return out;
}

std::string Engine::ConnXml(const WorldDevice& d, const DeviceState& s)
{
    pugi::xml_document doc;
    pugi::xml_node nvs = doc.append_child("CONNINFO").append_child("NVS");
    for (size_t i = 0; i < d.channels.size(); ++i) {
        pugi::xml_node e = nvs.append_child("CONN");
        // The ID must match the one the site list uses: KestSiteText numbers its channels from 1,
        // MollSiteXml sends the channel's own ID. Both temporaries last until the attribute has
        // copied the text.
        e.append_attribute("SiteID") = d.kind == DeviceKind::KestNvr ? std::to_string(i + 1).c_str()
                                                                     : d.channels[i].id.c_str();
        e.append_attribute("Connect") = s.channelConnected[i] ? 1 : 0;
    }
    return XmlText(doc);
}

std::string Engine::EventXml(const WorldDevice& d, int evtType, int site, const std::string& desc)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("EVENT");
    // The counter moves once for each text built, so connections that get the same event also see
    // the same number. It is not guarded here; InjectEvent calls with mutex_ held.
    root.append_child("REQUESTNO").text() = requestNo_++;
    root.append_child("EVENT_NODE").text() = d.name.c_str();
    pugi::xml_node o = root.append_child("MEVT_OBJ");
    o.append_child("EVT_TYPE").text() = evtType;
    o.append_child("EVT_PRI").text() = 1;
    o.append_child("EVT_DESC").text() = desc.c_str();
    // The engine clock counts milliseconds and FormatDateTime takes seconds. The time goes out
    // without any zone shift; the NVR's zone follows as separate values.
    o.append_child("TIME").text() = FormatDateTime(NowLocked() / 1000).c_str();
    pugi::xml_node tz = o.append_child("TIMEZONE");
    tz.append_attribute("Bias") = d.tzBias;
    tz.append_attribute("TZID") = d.tzId;
    tz.append_attribute("StandardBias") = d.tzStandardBias;
    tz.append_attribute("DaylightBias") = d.tzDaylightBias;
    o.append_child("GRP_NO").text() = 0;
    o.append_child("SITE_ID").text() = site;
    o.append_child("CH_ID").text() = site;
    o.append_child("FILE").text() = "";
    o.append_child("INDEX").text() = 0;
    return XmlText(doc);
}

std::string Engine::DiagnoseXml(const WorldDevice& d, const DeviceState& s)
{
    // A text given in the world file replaces the generated one unchanged, whatever the channel
    // states are.
    if (!d.diagnose.empty())
        return d.diagnose;
    pugi::xml_document doc;
    pugi::xml_node nvs = doc.append_child("DIAGNOSEINFO").append_child("NVS");
    double total = 0;
    for (size_t i = 0; i < d.channels.size(); ++i) {
        const bool on = s.channelConnected[i];
        // Derived from the width like the rate in KestStateText, but with another factor: 640
        // gives 1600.0, and a channel without a link gives 0.0.
        const double rate = on ? d.channels[i].streams[0].width * 2.5 : 0;
        pugi::xml_node e = nvs.append_child("DIAGNOSE");
        e.append_attribute("SiteID") = std::to_string(i + 1).c_str();
        e.append_attribute("FrameRate") = on ? d.channels[i].streams[0].fps : 0;
        e.append_attribute("BitRate") = CNumber(rate).c_str();
        total += rate;
    }
    nvs.append_child("DIAGNOSETOTAL").append_attribute("TotalBitRate") = CNumber(total).c_str();
    return XmlText(doc);
}

// Changes one channel's link and, with report set, tells the live connections. An unknown device
// or an index outside its channels changes nothing.
void Engine::SetChannelConnected(const std::string& key, int index, bool connected, bool report)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const WorldDevice* d = world_.Find(key);
    if (!d || index < 0 || index >= int(d->channels.size()))
        return;
    DeviceState& s = StateOf(key);
    s.channelConnected[index] = connected;
    if (!report)
        return;
    // The text lists all channels of the device, not just the changed one, and is built after the
    // flag is set so that it shows the new state.
    const std::string xml = ConnXml(*d, s);
    for (auto& [id, c] : connections_)
        if (c->key == key && c->live)
            Enqueue(*c, 2, xml, NowLocked());
}

// Returns how many connections the event was queued to; 0 also stands for an unknown device.
int Engine::InjectEvent(const std::string& key, int evtType, int site, const std::string& desc)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const WorldDevice* d = world_.Find(key);
    if (!d)
        return 0;
    const std::string xml = EventXml(*d, evtType, site, desc);
    int n = 0;
    for (auto& [id, c] : connections_) {
        if (c->key != key || !c->live)
            continue;
        // Connections to the first family get events only once eventsOn is set; the second family
        // gets them whenever the connection is live.
        if (c->kind == DeviceKind::MollNvr && !c->eventsOn)
            continue;
        Enqueue(*c, 1, xml, NowLocked());
        ++n;
    }
    return n;
}

// Queues the text as given to the chosen slot of each live connection and returns their number.
// Unlike InjectEvent it does not look at eventsOn, and a key without connections simply gives 0.
int Engine::InjectCallback(const std::string& key, int slot, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int n = 0;
    for (auto& [id, c] : connections_) {
        if (c->key != key || !c->live)
            continue;
        Enqueue(*c, slot, text, NowLocked());
        ++n;
    }
    return n;
}

} // namespace vyrasim
