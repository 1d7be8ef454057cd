/*
 * Builds the XML sent to ONVIF cameras and reads values out of their answers; it does no network
 * traffic itself. Request and ContinuousMoveRequest make the body of a call, and Envelope wraps
 * it, with a security header when it is given a token from MakeToken. Classify tells a result from
 * a fault or a refusal, and the Parse functions pull the values out of an answer. Elements are
 * matched by local name, because each camera picks its own namespace prefixes. Nothing is shared
 * between calls: each one loads or builds its own document.
 */
#include "sdk/vyrasite/OnvifSoap.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <mbedtls/sha1.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>

namespace vyraonvif {

namespace {

// These addresses serve as names only. They are written out as they stand, must match character
// for character, and nothing is loaded from them.
constexpr const char* kSoapNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kWsseNs
    = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kWsuNs
    = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char* kDigestType = "http://docs.oasis-open.org/wss/2004/01/"
                                    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr const char* kBase64Type = "http://docs.oasis-open.org/wss/2004/01/"
                                    "oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// Takes the length from the string, so zero bytes inside a nonce or a digest do not cut it short.
std::string Base64(const std::string& bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

// Strips a namespace prefix: "tt:Name" gives "Name", and a name without a colon comes back whole.
// The result points into the argument and lives no longer than it.
const char* LocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local)
{
    return n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), local) == 0;
}

// Looks at direct children only. A missing one gives pugixml's null node, which accepts further
// calls, so a chain such as Text(Child(Child(...))) ends in an empty string without a check at
// each step.
pugi::xml_node Child(const pugi::xml_node& parent, const char* local)
{
    for (pugi::xml_node c : parent.children())
        if (Is(c, local))
            return c;
    return {};
}

// First element of that local name anywhere below root (document order).
pugi::xml_node Find(const pugi::xml_node& root, const char* local)
{
    return root.find_node([local](const pugi::xml_node& n) { return Is(n, local); });
}

std::string Text(const pugi::xml_node& n)
{
    std::string t = n.child_value();
    // Cut before trimming, so leading blanks count towards kMaxText too.
    if (t.size() > kMaxText)
        t.resize(kMaxText);
    // For "  ab " a is 2 and b is 3, which leaves "ab"; text of blanks alone gives an empty
    // string.
    const size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

// Matches by local name like Child, but does not trim the value. A missing attribute and an empty
// one look the same to the caller.
std::string Attr(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a : n.attributes())
        if (std::strcmp(LocalName(a.name()), local) == 0) {
            std::string v = a.value();
            if (v.size() > kMaxText)
                v.resize(kMaxText);
            return v;
        }
    return {};
}

// Reads plain digits only: "1920" gives 1920, while "-5", "12px" and an empty text give 0. Callers
// thus cannot tell a missing number from a real 0.
int Number(const pugi::xml_node& n)
{
    const std::string t = Text(n);
    long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
        // Checked after every digit, so v cannot overflow however long the text is. 100000 still
        // passes, 100001 gives 0.
        if (v > 100000)
            return 0;
    }
    return int(v);
}

// The SOAP body of an answer; empty when the bytes are no envelope.
pugi::xml_node Body(pugi::xml_document& doc, const std::string& xml)
{
    // No DTD, no entities beyond the five: pugixml never loads anything from outside.
    const pugi::xml_parse_result r = doc.load_buffer(
        xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    if (!r)
        return {};
    pugi::xml_node env = doc.document_element();
    if (!Is(env, "Envelope"))
        return {};
    // The node points into doc, which is why the caller supplies the document and must keep it
    // alive while it uses the result.
    return Child(env, "Body");
}

} // namespace

std::string IsoTime(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm tm {};
    // gmtime_r gives UTC, as the "Z" in the format says, and fills the caller's tm, so threads do
    // not share a buffer. 0 seconds becomes "1970-01-01T00:00:00Z".
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string PasswordDigest(
    const std::string& nonce, const std::string& created, const std::string& password)
{
    // The order is fixed, and the nonce goes in as raw bytes, although Envelope sends it as
    // Base64. created has to be the very text that is sent, or the camera computes another digest.
    const std::string input = nonce + created + password;
    unsigned char sha[20];
    mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(input.data()), input.size(), sha);
    return Base64(std::string(reinterpret_cast<const char*>(sha), sizeof sha));
}

UsernameToken MakeToken(const std::string& user, const std::string& password, int64_t offsetSeconds)
{
    UsernameToken t;
    t.user = user;
    // Four 32-bit values make a nonce of 16 random bytes, drawn anew for each token.
    quint32 raw[4];
    QRandomGenerator::system()->fillRange(raw);
    t.nonce.assign(reinterpret_cast<const char*>(raw), sizeof raw);
    using namespace std::chrono;
    const int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    // The offset moves this machine's time to the camera's clock: for a camera 90 seconds ahead it
    // is 90. A time stamp too far from the camera's own can get the token refused.
    t.created = IsoTime(now + offsetSeconds);
    t.digest = PasswordDigest(t.nonce, t.created, password);
    return t;
}

std::string Envelope(const std::string& body, const UsernameToken* token)
{
    pugi::xml_document doc;
    pugi::xml_node env = doc.append_child("s:Envelope");
    env.append_attribute("xmlns:s") = kSoapNs;
    // Without a token there is no header at all, for requests that are sent without credentials.
    if (token) {
        pugi::xml_node sec = env.append_child("s:Header").append_child("Security");
        sec.append_attribute("s:mustUnderstand") = "1";
        // Set as the default namespace, so UsernameToken, Username, Password and Nonce inherit it
        // without a prefix. Created belongs to another one and overrides it below.
        sec.append_attribute("xmlns") = kWsseNs;
        pugi::xml_node ut = sec.append_child("UsernameToken");
        ut.append_child("Username").text() = token->user.c_str();
        pugi::xml_node pw = ut.append_child("Password");
        pw.append_attribute("Type") = kDigestType;
        pw.text() = token->digest.c_str();
        pugi::xml_node nonce = ut.append_child("Nonce");
        nonce.append_attribute("EncodingType") = kBase64Type;
        nonce.text() = Base64(token->nonce).c_str();
        pugi::xml_node created = ut.append_child("Created");
        created.append_attribute("xmlns") = kWsuNs;
        created.text() = token->created.c_str();
    }
    pugi::xml_node b = env.append_child("s:Body");
    pugi::xml_document frag;
    // The body is parsed and copied in as nodes; set as text, its angle brackets would be escaped.
    // A body that does not parse leaves s:Body empty.
    if (frag.load_buffer(body.data(), body.size()))
        for (pugi::xml_node c : frag.children())
            b.append_copy(c);
    std::ostringstream out;
    // Raw output adds no line breaks or indents. The XML declaration is written here, at the head
    // of the whole message, and left out in Request, whose text goes inside the body.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::string Request(const char* ns, const char* operation, const std::vector<Field>& fields)
{
    pugi::xml_document doc;
    pugi::xml_node op = doc.append_child(operation);
    op.append_attribute("xmlns") = ns;
    for (const Field& f : fields) {
        // "A/B" nests B inside A (StreamSetup/Stream).
        pugi::xml_node at = op;
        std::string rest = f.name;
        // Walks down one part per slash and reuses an element that is already there.
        // "StreamSetup/Stream" creates StreamSetup; a following "StreamSetup/Transport/Protocol"
        // finds it and adds Transport inside it, so fields of one group end up under one parent.
        for (size_t slash; (slash = rest.find('/')) != std::string::npos;) {
            const std::string part = rest.substr(0, slash);
            pugi::xml_node next = at.child(part.c_str());
            if (!next) {
                next = at.append_child(part.c_str());
                if (!f.ns.empty())
                    next.append_attribute("xmlns") = f.ns.c_str();
            }
            at = next;
            rest = rest.substr(slash + 1);
        }
        pugi::xml_node n = at.append_child(rest.c_str());
        // Only a field directly below the operation needs its own namespace; a nested one inherits
        // the default namespace of the element around it.
        if (!f.ns.empty() && at == op)
            n.append_attribute("xmlns") = f.ns.c_str();
        // pugixml escapes the text when it saves, so a value with "&" or "<" keeps the request
        // well formed.
        n.text() = f.text.c_str();
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string ContinuousMoveRequest(
    const std::string& profileToken, double pan, double tilt, double zoom)
{
    auto number = [](double v) {
        char buf[32];
        // Fixed notation with three decimals, never an exponent: 0.5 becomes "0.500", and 1.7 is
        // clamped to "1.000". 32 characters are ample for that range.
        const auto r = std::to_chars(
            buf, buf + sizeof buf, std::clamp(v, -1.0, 1.0), std::chars_format::fixed, 3);
        return std::string(buf, r.ptr); // the C locale's point, whatever the process locale
    };
    pugi::xml_document doc;
    pugi::xml_node op = doc.append_child("ContinuousMove");
    op.append_attribute("xmlns") = kPtzNs;
    op.append_child("ProfileToken").text() = profileToken.c_str();
    // Both groups of axes are written even when their speed is 0, so each request states the whole
    // move. That suits Steer, which fills in the speed of the group that did not change.
    pugi::xml_node velocity = op.append_child("Velocity");
    pugi::xml_node panTilt = velocity.append_child("PanTilt");
    panTilt.append_attribute("xmlns") = kSchemaNs;
    panTilt.append_attribute("x") = number(pan).c_str();
    panTilt.append_attribute("y") = number(tilt).c_str();
    pugi::xml_node z = velocity.append_child("Zoom");
    z.append_attribute("xmlns") = kSchemaNs;
    z.append_attribute("x") = number(zoom).c_str();
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Sorts an answer by its content alone: no envelope with a Body is NotSoap, a Body without a Fault
// is Ok, and a fault is either a refusal of the credentials or any other. reason may be null and
// is written only for a fault.
Answer Classify(const std::string& xml, std::string* reason)
{
    pugi::xml_document doc;
    pugi::xml_node body = Body(doc, xml);
    if (!body)
        return Answer::NotSoap;
    pugi::xml_node fault = Child(body, "Fault");
    if (!fault)
        return Answer::Ok;
    if (reason) {
        // SOAP 1.2 carries the explanation in Text, 1.1 in faultstring; when neither is there, the
        // reason is empty.
        pugi::xml_node text = Find(fault, "Text");
        *reason = Text(text ? text : Find(fault, "faultstring"));
    }
    // SOAP 1.2 puts the refusal in a subcode value, 1.1 cameras in faultcode.
    struct Walker : pugi::xml_tree_walker {
        bool found = false;
        bool for_each(pugi::xml_node& n) override
        {
            if (Is(n, "Value") || Is(n, "faultcode")) {
                const std::string v = Text(n);
                // The value is itself a prefixed name, such as "ter:NotAuthorized", so its prefix
                // is removed before the comparison.
                const char* local = LocalName(v.c_str());
                if (std::strcmp(local, "NotAuthorized") == 0
                    || std::strcmp(local, "FailedAuthentication") == 0
                    || std::strcmp(local, "InvalidSecurity") == 0)
                    found = true;
            }
            // Returning false ends the walk at the first match. Subcodes can be nested, which is
            // why the whole fault is walked and not just its first Value.
            return !found;
        }
    } walker;
    fault.traverse(walker);
    return walker.found ? Answer::NotAuthorized : Answer::Fault;
}

// Accepts the answer to either of two questions, GetCapabilities or GetServices, and fills the
// same addresses from both.
bool ParseServices(const std::string& xml, ServiceAddresses& out)
{
    pugi::xml_document doc;
    pugi::xml_node body = Body(doc, xml);
    if (!body)
        return false;
    // The parent is checked because an element of this name can also stand elsewhere, for instance
    // inside a service of the other answer.
    if (pugi::xml_node caps = Find(body, "Capabilities");
        caps && Is(caps.parent(), "GetCapabilitiesResponse")) {
        for (const char* part : { "Device", "Media", "PTZ" }) {
            pugi::xml_node n = Child(caps, part);
            // A section the camera leaves out gives an empty address, which overwrites what out
            // held. In the other branch, a service not listed leaves its address as it was.
            const std::string addr = Text(Child(n, "XAddr"));
            if (std::strcmp(part, "Device") == 0)
                out.device = addr;
            else if (std::strcmp(part, "Media") == 0)
                out.media = addr;
            else
                out.ptz = addr;
        }
        return true;
    }
    pugi::xml_node services = Find(body, "GetServicesResponse");
    if (!services)
        return false;
    for (pugi::xml_node s : services.children()) {
        if (!Is(s, "Service"))
            continue;
        const std::string ns = Text(Child(s, "Namespace"));
        const std::string addr = Text(Child(s, "XAddr"));
        // Services are told apart by their full namespace, compared exactly; any other service is
        // passed over.
        if (ns == kDeviceNs)
            out.device = addr;
        else if (ns == kMediaNs)
            out.media = addr;
        else if (ns == kPtzNs)
            out.ptz = addr;
    }
    return true;
}

bool ParseDeviceInformation(const std::string& xml, DeviceInfo& out)
{
    pugi::xml_document doc;
    pugi::xml_node r = Find(Body(doc, xml), "GetDeviceInformationResponse");
    // Only a missing response element is a failure. Single fields may be absent and are then
    // empty.
    if (!r)
        return false;
    out.manufacturer = Text(Child(r, "Manufacturer"));
    out.model = Text(Child(r, "Model"));
    out.firmware = Text(Child(r, "FirmwareVersion"));
    out.serial = Text(Child(r, "SerialNumber"));
    return true;
}

bool ParseProfiles(const std::string& xml, std::vector<Profile>& out)
{
    // Emptied first, so a failed parse leaves no profiles from an earlier answer.
    out.clear();
    pugi::xml_document doc;
    pugi::xml_node r = Find(Body(doc, xml), "GetProfilesResponse");
    if (!r)
        return false;
    for (pugi::xml_node p : r.children()) {
        if (!Is(p, "Profiles"))
            continue;
        // Counts the profiles kept, not those seen; the rest of a longer list is ignored.
        if (out.size() >= kMaxProfiles)
            break;
        Profile profile;
        profile.token = Attr(p, "token");
        profile.name = Text(Child(p, "Name"));
        // A profile without an encoder configuration is still kept: its encoding is then empty and
        // its size 0 by 0.
        pugi::xml_node enc = Child(p, "VideoEncoderConfiguration");
        profile.encoding = Text(Child(enc, "Encoding"));
        pugi::xml_node res = Child(enc, "Resolution");
        profile.width = Number(Child(res, "Width"));
        profile.height = Number(Child(res, "Height"));
        // The mere presence of the element counts; nothing in it is read.
        profile.ptz = bool(Child(p, "PTZConfiguration"));
        // The token is what later requests name the profile by, so one without it is of no use.
        if (!profile.token.empty())
            out.push_back(std::move(profile));
    }
    // An empty list counts as a failure, so a caller that gets true can take the first profile
    // without checking.
    return !out.empty();
}

bool ParseMediaUri(const std::string& xml, std::string& uri)
{
    pugi::xml_document doc;
    pugi::xml_node mediaUri = Find(Body(doc, xml), "MediaUri");
    // When MediaUri is missing, the null node carries through and uri is cleared, not left at its
    // old value.
    uri = Text(Child(mediaUri, "Uri"));
    return !uri.empty();
}

bool ParseSystemTime(const std::string& xml, int64_t& seconds)
{
    pugi::xml_document doc;
    pugi::xml_node utc = Find(Find(Body(doc, xml), "SystemDateAndTime"), "UTCDateTime");
    if (!utc)
        return false;
    pugi::xml_node date = Child(utc, "Date"), time = Child(utc, "Time");
    std::tm tm {};
    // tm counts years from 1900 and months from 0, so January 2024 becomes 124 and 0.
    tm.tm_year = Number(Child(date, "Year")) - 1900;
    tm.tm_mon = Number(Child(date, "Month")) - 1;
    tm.tm_mday = Number(Child(date, "Day"));
    tm.tm_hour = Number(Child(time, "Hour"));
    tm.tm_min = Number(Child(time, "Minute"));
    tm.tm_sec = Number(Child(time, "Second"));
    // Admits the years 1970 to 3000 and a leap second of 60. A missing month turns into -1 and a
    // missing day stays 0, and both are rejected; a missing hour, minute or second passes as 0.
    // Number never returns a negative value, so the times need no lower bound.
    if (tm.tm_year < 70 || tm.tm_year > 1100 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1
        || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
        return false;
    // timegm reads the fields as UTC; mktime would take them for local time and shift the result
    // by the zone of this machine.
    seconds = int64_t(timegm(&tm));
    return true;
}

bool ParsePresets(const std::string& xml, std::vector<Preset>& out)
{
    out.clear();
    pugi::xml_document doc;
    pugi::xml_node r = Find(Body(doc, xml), "GetPresetsResponse");
    if (!r)
        return false;
    for (pugi::xml_node p : r.children()) {
        if (!Is(p, "Preset"))
            continue;
        if (out.size() >= kMaxPresets)
            break;
        // A preset without a name is kept with an empty one, but one without a token is dropped,
        // since a camera is sent to a preset by its token.
        Preset preset { Attr(p, "token"), Text(Child(p, "Name")) };
        if (!preset.token.empty())
            out.push_back(std::move(preset));
    }
    // Unlike ParseProfiles, an empty list is a success: a camera may simply have no presets
    // stored.
    return true;
}

// Reads the token the camera gave a preset just stored. Dome needs it to go to that preset or
// remove it later; on failure token is empty.
bool ParsePresetToken(const std::string& xml, std::string& token)
{
    pugi::xml_document doc;
    token = Text(Child(Find(Body(doc, xml), "SetPresetResponse"), "PresetToken"));
    return !token.empty();
}

} // namespace vyraonvif
