/*
 * Reads the world file's XML into a World and supplies the default texts for what it leaves out.
 * ParseWorld walks the root's elements, ReadDevice fills one device, and that calls ReadChannel
 * and ReadStream for the parts below. A missing attribute keeps the default already in the struct
 * or the one passed along. The first value that breaks a rule sets the error message and ends the
 * whole parse, and the caller's World is replaced only after everything was read.
 */
#include "sdk/vyrasite/SimWorld.h"
#include "sdk/vyrasite/SimTime.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace vyrasim {

namespace {

int IntAttr(const pugi::xml_node& n, const char* name, int def)
{
    pugi::xml_attribute a = n.attribute(name);
    return a ? a.as_int(def) : def;
}

// pugixml decides by the first character: 1, t, T, y and Y mean true, anything else false. The
// default serves only when the attribute is missing.
bool BoolAttr(const pugi::xml_node& n, const char* name, bool def)
{
    pugi::xml_attribute a = n.attribute(name);
    return a ? a.as_bool(def) : def;
}

// An attribute that is present but empty counts as given, so password="" yields an empty password
// and not the default.
std::string StrAttr(const pugi::xml_node& n, const char* name, const std::string& def)
{
    pugi::xml_attribute a = n.attribute(name);
    return a ? std::string(a.value()) : def;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    // Blank text has to leave here, since substr with npos as its start would throw.
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Element text as lines: each line trimmed, empty lines dropped, joined by the chosen line
// end ("lf" or "crlf"), with a line end after the last line unless lastLineEnd="0".
std::string BodyText(const pugi::xml_node& n)
{
    std::string eol = StrAttr(n, "lineEnd", "lf") == "crlf" ? "\r\n" : "\n";
    bool last = BoolAttr(n, "lastLineEnd", true);
    // child_value gives the first text or CDATA child only, so the lines must stand in one piece,
    // not split by child elements.
    std::istringstream in(n.child_value());
    std::string line, out;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty())
            lines.push_back(line);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // With "a" and "b" this gives "a\nb\n", or "a\nb" when lastLineEnd is 0.
        if (i + 1 < lines.size() || last)
            out += eol;
    }
    return out;
}

// Takes the values as they stand; ReadChannel checks size and rate afterwards.
WorldStream ReadStream(const pugi::xml_node& n)
{
    WorldStream s;
    s.width = IntAttr(n, "width", s.width);
    s.height = IntAttr(n, "height", s.height);
    s.codec = StrAttr(n, "codec", s.codec);
    s.fps = IntAttr(n, "fps", s.fps);
    s.audio = StrAttr(n, "audio", s.audio);
    s.enabled = BoolAttr(n, "enabled", true);
    return s;
}

// The caller may fill c beforehand: what is in it serves as the default for the texts and the
// port. On false, c is only partly filled and must be dropped.
bool ReadChannel(
    const pugi::xml_node& n, WorldChannel& c, const std::string& seed, std::string& error)
{
    // The seed is made of device key and channel index, so a channel without an ID gets the same
    // one at every load, as long as its host, port and place in the file stay the same.
    c.id = StrAttr(n, "id", StableUuid(seed));
    c.name = StrAttr(n, "name", c.name);
    c.model = StrAttr(n, "model", c.model);
    c.vendor = StrAttr(n, "vendor", c.vendor);
    c.plugin = StrAttr(n, "plugin", c.plugin);
    c.ip = StrAttr(n, "ip", c.ip);
    c.port = IntAttr(n, "port", c.port);
    c.mac = StrAttr(n, "mac", c.mac);
    c.user = StrAttr(n, "user", c.user);
    c.password = StrAttr(n, "password", c.password);
    c.ptz = BoolAttr(n, "ptz", false);
    // ptz must be read first because it picks the default: a channel with ptz="1" and no ptzCap
    // gets 12. The panorama values below work the same way.
    c.ptzCap = unsigned(IntAttr(n, "ptzCap", c.ptz ? 12 : 0));
    c.panorama = BoolAttr(n, "panorama", false);
    c.panoSdk = IntAttr(n, "panoSdk", c.panorama ? 1 : 0);
    c.panoLens = IntAttr(n, "panoLens", c.panorama ? 2 : 0);
    c.panoPos = IntAttr(n, "panoPos", 0);
    c.panoDisp = IntAttr(n, "panoDisp", 0);
    c.connected = BoolAttr(n, "connected", true);
    c.recording = BoolAttr(n, "recording", true);
    c.dst = BoolAttr(n, "dst", false);
    for (pugi::xml_node s : n.children("Stream")) {
        WorldStream st = ReadStream(s);
        if (st.width < 1 || st.width > 5000 || st.height < 1 || st.height > 5000) {
            error = "stream size outside 1..5000 in " + c.name;
            return false;
        }
        if (st.fps < 1 || st.fps > 60) {
            error = "fps outside 1..60 in " + c.name;
            return false;
        }
        // Streams past the second are dropped, yet they have already gone through the checks
        // above, so a bad third one still fails the file.
        if (c.streams.size() < 2)
            c.streams.push_back(st);
    }
    // Code that builds texts uses streams[0] without asking, so a channel without any gets one
    // with the default values.
    if (c.streams.empty())
        c.streams.push_back(WorldStream());
    for (pugi::xml_node p : n.children("Preset"))
        c.presets.push_back(p.attribute("name").value());
    return true;
}

// Host and port come first because the device key, the default name and the channel ID seeds are
// built from them. The checks on the way return at once and leave d half filled, which ParseWorld
// then discards.
bool ReadDevice(const pugi::xml_node& n, DeviceKind kind, WorldDevice& d, std::string& error)
{
    d.kind = kind;
    d.host = StrAttr(n, "host", "");
    d.port = IntAttr(n, "port", kind == DeviceKind::MollNvr ? 1095 : 80);
    if (d.host.empty() || d.port < 1 || d.port > 65535) {
        error = "device without host or with a bad port";
        return false;
    }
    d.plugin = IntAttr(n, "plugin", 8);
    d.onvif = BoolAttr(n, "onvif", true);
    d.name = StrAttr(n, "name", d.host);
    d.model = StrAttr(n, "model", kind == DeviceKind::Camera ? "MV-2100" : "NV-1600");
    d.mac = StrAttr(n, "mac", "00:1B:FE:00:00:00");
    d.user = StrAttr(n, "user", d.user);
    d.password = StrAttr(n, "password", d.password);
    d.maxConnections = IntAttr(n, "maxConnections", d.maxConnections);
    d.connectDelayMs = IntAttr(n, "connectDelayMs", 0);
    if (d.maxConnections < 0 || d.maxConnections > 1000 || d.connectDelayMs < 0
        || d.connectDelayMs > 600000) {
        error = "maxConnections outside 0..1000 or connectDelayMs outside 0..600000";
        return false;
    }
    d.tzBias = IntAttr(n, "timezoneBias", 0);
    d.tzId = IntAttr(n, "tzid", 0);
    d.tzStandardBias = IntAttr(n, "standardBias", 0);
    d.tzDaylightBias = IntAttr(n, "daylightBias", 0);
    d.exportTools = StrAttr(n, "exportTools", "");
    // A key that is too long is emptied without an error, unlike the numbers above, which fail the
    // file.
    if (d.exportTools.size() > 16)
        d.exportTools.clear();

    // A camera is its own single channel: ReadChannel reads the same element again, with the
    // device's name, model, address and port as defaults. Its Stream and Preset children therefore
    // stand directly under Camera.
    if (kind == DeviceKind::Camera) {
        WorldChannel c;
        c.name = d.name;
        c.model = d.model;
        c.mac = d.mac;
        c.ip = d.host;
        c.port = d.port;
        if (!ReadChannel(n, c, d.Key() + "/0", error))
            return false;
        c.name = d.name;
        d.channels.push_back(c);
    } else {
        int index = 0;
        for (pugi::xml_node ch : n.children("Channel")) {
            // Checked before the read, so 256 channels pass and the next one fails the file.
            if (index >= 256) {
                error = "more than 256 channels";
                return false;
            }
            WorldChannel c;
            c.name = "Camera " + std::to_string(index + 1);
            if (!ReadChannel(ch, c, d.Key() + "/" + std::to_string(index), error))
                return false;
            d.channels.push_back(c);
            ++index;
        }
        // Without this element recordDays stays 0. With it, leaving out from and to means the
        // whole day, 0 to 86400 seconds.
        if (pugi::xml_node r = n.child("Recording")) {
            d.recordDays = IntAttr(r, "days", 0);
            d.dailyFromSec = int(ParseClock(StrAttr(r, "from", "00:00:00")));
            d.dailyToSec = int(ParseClock(StrAttr(r, "to", "24:00:00")));
            d.eventEverySec = IntAttr(r, "eventEvery", 0);
            d.eventLengthSec = IntAttr(r, "eventLength", 0);
            // Bounds keep the record answers small whatever the file says.
            if (d.recordDays < 0 || d.recordDays > 3660
                || (d.eventEverySec != 0 && (d.eventEverySec < 60 || d.eventEverySec > 86400))
                || d.eventLengthSec < 0 || d.eventLengthSec > 86400) {
                error = "recording days outside 0..3660 or event spacing below 60 s";
                return false;
            }
        }
        for (pugi::xml_node s : n.children("Span")) {
            WorldSpan sp;
            sp.channel = IntAttr(s, "channel", 0);
            sp.start = ParseDateTime(StrAttr(s, "start", ""));
            sp.end = ParseDateTime(StrAttr(s, "end", ""));
            sp.type = IntAttr(s, "type", 0);
            // ParseDateTime gives 0 for missing or malformed text, so a bad start fails the first
            // test and a bad end the second, being no later than the start.
            if (sp.start <= 0 || sp.end <= sp.start) {
                error = "span with a bad start or end";
                return false;
            }
            d.spans.push_back(sp);
        }
        if (pugi::xml_node s = n.child("SystemInfo"))
            d.systemInfo = BodyText(s);
        if (pugi::xml_node s = n.child("DiskInfo"))
            d.diskInfo = BodyText(s);
        // The XML has to be given as escaped text or CDATA, because child_value does not return
        // child elements.
        if (pugi::xml_node s = n.child("Diagnose"))
            d.diagnose = Trim(s.child_value());
    }
    for (pugi::xml_node e : n.children("Event")) {
        WorldEvent ev;
        ev.afterMs = IntAttr(e, "afterMs", 0);
        ev.slot = 1;
        ev.evtType = IntAttr(e, "type", 13);
        ev.site = IntAttr(e, "site", 1);
        ev.text = Trim(e.child_value());
        // A negative value becomes 0, which for everyMs means the event comes once.
        ev.everyMs = std::max(0, IntAttr(e, "everyMs", 0));
        ev.spreadMs = std::max(0, IntAttr(e, "spreadMs", 0));
        // Runs that must stay quiet (the tests') leave the recurring events out.
        const char* repeat = std::getenv("VYRA_SIM_REPEAT_EVENTS");
        // Only the exact value "0" drops recurring events; one-time events are kept in either
        // case.
        if (ev.everyMs > 0 && repeat && std::string(repeat) == "0")
            continue;
        d.events.push_back(ev);
    }
    // Callbacks go into the same list as events, after them and in file order, told apart by slot
    // and text.
    for (pugi::xml_node e : n.children("Callback")) {
        WorldEvent ev;
        ev.afterMs = IntAttr(e, "afterMs", 0);
        ev.slot = IntAttr(e, "slot", 1);
        ev.text = BodyText(e);
        d.events.push_back(ev);
    }
    for (pugi::xml_node c : n.children("Cgi")) {
        WorldCgi cgi;
        cgi.status = IntAttr(c, "status", 200);
        cgi.silent = BoolAttr(c, "silent", false);
        cgi.body = BodyText(c);
        // A second Cgi element for the same file name replaces the first.
        d.cgi[StrAttr(c, "file", "channels.cgi")] = cgi;
    }
    return true;
}

} // namespace

const WorldDevice* World::Find(const std::string& key) const
{
    for (const WorldDevice& d : devices)
        if (d.Key() == key)
            return &d;
    return nullptr;
}

bool ParseWorld(const std::string& xml, World& out, std::string& error)
{
    pugi::xml_document doc;
    // load_buffer works on its own copy, so the caller's text stays as it was.
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
    if (!r) {
        error = std::string("world file is not well-formed XML: ") + r.description();
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "VyraSimWorld") != 0) {
        error = "world file root is not VyraSimWorld";
        return false;
    }
    // Filled apart from out, so a failure halfway leaves the caller's world untouched.
    World w;
    w.producers = root.attribute("producers").as_int(0) == 1;
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element)
            continue;
        WorldDevice d;
        std::string name = n.name();
        bool ok;
        if (name == "Camera") {
            ok = ReadDevice(n, DeviceKind::Camera, d, error);
        } else if (name == "NVR") {
            std::string family = StrAttr(n, "family", "moll");
            if (family != "moll" && family != "kest") {
                error = "NVR family must be moll or kest";
                return false;
            }
            ok = ReadDevice(
                n, family == "kest" ? DeviceKind::KestNvr : DeviceKind::MollNvr, d, error);
        } else {
            // Elements with other names are passed over without an error.
            continue;
        }
        if (!ok)
            return false;
        // Cameras and NVRs share one set of keys. Find returns the first match, so a second device
        // at the same address could never be reached.
        if (w.Find(d.Key())) {
            error = "two devices at " + d.Key();
            return false;
        }
        w.devices.push_back(std::move(d));
    }
    out = std::move(w);
    return true;
}

std::string DefaultSystemCgi(const WorldDevice& d)
{
    return "macAddress=" + d.mac + "\nproductName=" + d.model + "\nfirmwareVersion=1.0.0\n";
}

// The number after CH counts the streams of the camera's single channel: a camera with two streams
// yields a CH1 and a CH2 block. Without a channel the text is empty.
std::string DefaultChannelsCgi(const WorldDevice& d)
{
    std::string out;
    if (d.channels.empty())
        return out;
    const WorldChannel& c = d.channels[0];
    for (size_t i = 0; i < c.streams.size(); ++i) {
        const WorldStream& s = c.streams[i];
        std::string ch = "CH" + std::to_string(i + 1);
        out += ch + ".video.enabled=" + (s.enabled ? "1" : "0") + "\n";
        out += ch + ".video.format.codecType=" + s.codec + "\n";
        out += ch + ".video.format.resolutionWidth=" + std::to_string(s.width) + "\n";
        out += ch + ".video.format.resolutionHeight=" + std::to_string(s.height) + "\n";
        out += ch + ".audio.format.codecType=" + s.audio + "\n";
    }
    return out;
}

std::string StableUuid(const std::string& seed)
{
    // Two FNV-1a hashes of the seed give 128 bits.
    uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 7919;
    // Reading the bytes as unsigned gives the same hash whether or not the platform's char is
    // signed.
    for (unsigned char ch : seed) {
        h1 = (h1 ^ ch) * 1099511628211ull;
        // The second hash starts elsewhere and mixes in a shifted byte, so it does not simply
        // repeat the first.
        h2 = (h2 ^ (ch + 0x5bu)) * 1099511628211ull;
    }
    char buf[40];
    // h1 fills the first three groups with 32, 16 and 16 bits, h2 the last two with 16 and 48.
    // That makes 32 hex digits and 4 hyphens, 36 characters, which fit in buf. Only the form is
    // that of a UUID; no version bits are set.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", unsigned(h1 >> 32),
        unsigned((h1 >> 16) & 0xffff), unsigned(h1 & 0xffff), unsigned(h2 >> 48),
        (unsigned long long)(h2 & 0xffffffffffffull));
    return buf;
}

} // namespace vyrasim
