#pragma once

// The few ONVIF SOAP messages the engine sends and the readers of their answers. Answers are
// outside input: every reader takes any bytes, bounds what it keeps and never throws.
// Element names are matched by their local name, whatever prefix the camera chose.

#include <cstdint>
#include <string>
#include <vector>

namespace vyraonvif {

inline constexpr const char* kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char* kMediaNs = "http://www.onvif.org/ver10/media/wsdl";
inline constexpr const char* kPtzNs = "http://www.onvif.org/ver20/ptz/wsdl";
inline constexpr const char* kSchemaNs = "http://www.onvif.org/ver10/schema";

// WS-Security UsernameToken with a password digest: Base64(SHA-1(nonce + created + password)).
struct UsernameToken {
    std::string user;
    std::string nonce; // raw bytes
    std::string created; // "YYYY-MM-DDThh:mm:ssZ"
    std::string digest; // Base64
};

// A token for this moment (the camera's clock: now plus offsetSeconds). Any thread.
UsernameToken MakeToken(
    const std::string& user, const std::string& password, int64_t offsetSeconds);
// The digest alone, for given nonce and creation time.
std::string PasswordDigest(
    const std::string& nonce, const std::string& created, const std::string& password);
// "YYYY-MM-DDThh:mm:ssZ" of seconds since 1970 (UTC).
std::string IsoTime(int64_t seconds);

// A SOAP 1.2 envelope around body (an XML fragment we built ourselves); with a Security header
// when token is given. Texts from the operator (user name) are escaped by the XML writer.
std::string Envelope(const std::string& body, const UsernameToken* token);

// One child element in a namespace with text children, as request bodies need them.
struct Field {
    std::string name;
    std::string text;
    std::string ns; // empty: the parent's
};
std::string Request(const char* ns, const char* operation, const std::vector<Field>& fields);

// PTZ ContinuousMove of a profile, velocities in -1..1.
std::string ContinuousMoveRequest(
    const std::string& profileToken, double pan, double tilt, double zoom);

// --- Answers ---

enum class Answer {
    Ok, // a SOAP envelope with a body
    Fault, // a SOAP fault (not about credentials)
    NotAuthorized, // a fault that refuses the credentials
    NotSoap, // bytes that are no SOAP envelope
};

// The kind of an answer, and the fault's reason text when there is one.
Answer Classify(const std::string& xml, std::string* reason = nullptr);

struct ServiceAddresses {
    std::string device, media, ptz; // as the camera wrote them (empty when absent)
};
// GetCapabilities or GetServices answers alike. False when neither form is there.
bool ParseServices(const std::string& xml, ServiceAddresses& out);

struct DeviceInfo {
    std::string manufacturer, model, firmware, serial;
};
bool ParseDeviceInformation(const std::string& xml, DeviceInfo& out);

struct Profile {
    std::string token, name;
    std::string encoding; // "H264", "JPEG", "MPEG4", "H265" as the camera says
    int width = 0, height = 0;
    bool ptz = false; // the profile has a PTZ configuration
};
// The profiles in the camera's order, at most kMaxProfiles. False when the answer holds none.
inline constexpr size_t kMaxProfiles = 32;
bool ParseProfiles(const std::string& xml, std::vector<Profile>& out);

// GetStreamUri and GetSnapshotUri answers: the Uri text.
bool ParseMediaUri(const std::string& xml, std::string& uri);

// GetSystemDateAndTime: the camera's UTC time as seconds since 1970.
bool ParseSystemTime(const std::string& xml, int64_t& seconds);

struct Preset {
    std::string token, name;
};
inline constexpr size_t kMaxPresets = 256;
bool ParsePresets(const std::string& xml, std::vector<Preset>& out);
// SetPreset answer: the new preset's token.
bool ParsePresetToken(const std::string& xml, std::string& token);

// Texts taken from answers are cut at this many bytes.
inline constexpr size_t kMaxText = 1024;

} // namespace vyraonvif
