#pragma once

// The bytes of the LAN search protocol: the 64-byte message header, the search reply, the
// port records and the login bodies. Integers are little-endian; text fields are fixed-width,
// NUL-terminated when shorter than their width, read never past their width nor past the
// received bytes. Every record reads from and writes to caller buffers; a read that finds too
// few bytes leaves the record as it was. No allocation on the wire path; any thread.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lansearch {

inline constexpr char kGroup[] = "234.2.2.9";
inline constexpr uint16_t kPort = 14675;

inline constexpr uint16_t kCmdSearch = 110;
inline constexpr uint16_t kCmdSearchReply = 111;
inline constexpr uint16_t kCmdLogin = 113;
inline constexpr uint16_t kCmdLoginReply = 114;
inline constexpr uint16_t kCmdWebPort = 123;
inline constexpr uint16_t kCmdWebPortReply = 124;

// A text of a fixed field: up to its first NUL, at most width bytes, UTF-8.
QString ReadText(const uint8_t* field, size_t width);
// Writes UTF-8 text into a field of width bytes, cut at a character boundary so that a NUL
// always fits, the rest zero.
void WriteText(uint8_t* field, size_t width, const QString& text);
// The four bytes of a dotted IPv4 text with exactly four parts, each part modulo 256; any
// other text gives 0.0.0.0.
std::array<uint8_t, 4> DottedToBytes(const QString& text);
QString BytesToDotted(const uint8_t* bytes);
// A strict dotted IPv4 text (four parts 0..255, digits only): what may be connected to.
bool IsValidIPv4(const QString& text);

struct MCAST_HEADER {
    static constexpr size_t kSize = 64;
    std::array<uint8_t, kSize> bytes {};

    void Init() { bytes.fill(0); }
    // Index past the record; start unchanged (record untouched) when too few bytes remain.
    size_t Read(const uint8_t* buffer, size_t length, size_t start = 0);
    size_t Write(uint8_t* buffer, size_t length, size_t start) const;
    // The wire size, or 0 (nothing written) when the buffer is too short.
    size_t Write(uint8_t* buffer, size_t length) const;
    void CopyFrom(const MCAST_HEADER& other) { bytes = other.bytes; }

    void SetMagic(const QString& magic) { WriteText(bytes.data(), 16, magic); }
    uint16_t GetCommand() const;
    void SetCommand(uint16_t command);
    QString GetMAC() const { return ReadText(bytes.data() + 18, 18); }
    void SetMAC(const QString& mac) { WriteText(bytes.data() + 18, 18, mac); }
    void SetUnnamed(uint16_t value);
    void SetDHCP(uint8_t on) { bytes[38] = on; }
    void SetAddress(const QString& dotted) { SetIPv4(39, dotted); }
    void SetNetmask(const QString& dotted) { SetIPv4(43, dotted); }
    void SetGateway(const QString& dotted) { SetIPv4(47, dotted); }
    void SetDNS1(const QString& dotted) { SetIPv4(51, dotted); }
    void SetDNS2(const QString& dotted) { SetIPv4(55, dotted); }
    QString GetAddress() const { return BytesToDotted(bytes.data() + 39); }
    QString GetNetmask() const { return BytesToDotted(bytes.data() + 43); }
    // The raw 18 bytes of the MAC field (the reply of one device is matched byte for byte).
    bool SameMACField(const MCAST_HEADER& other) const;

private:
    void SetIPv4(size_t at, const QString& dotted);
};

struct MCAST_SEARCH_REPLY {
    static constexpr size_t kSize = 256;
    std::array<uint8_t, kSize> bytes {};

    void Init() { bytes.fill(0); }
    size_t Read(const uint8_t* buffer, size_t length, size_t start = 0);
    size_t Write(uint8_t* buffer, size_t length, size_t start) const;
    size_t Write(uint8_t* buffer, size_t length) const;
    void CopyFrom(const MCAST_SEARCH_REPLY& other) { bytes = other.bytes; }

    QString GetName() const { return ReadText(bytes.data(), 32); }
    uint16_t GetCommand() const;
    void SetCommand(uint16_t command);
    QString GetMAC() const { return ReadText(bytes.data() + 34, 18); }
    uint16_t GetUnnamed() const;
    QString GetIPText() const { return ReadText(bytes.data() + 54, 16); }
    QString GetVendor() const { return ReadText(bytes.data() + 70, 32); }
    QString GetModel() const { return ReadText(bytes.data() + 102, 32); }
    QString GetTrailer() const { return ReadText(bytes.data() + 134, 122); }
    // The decimal number of the trailer's first five characters; 80 when it is 0 or absent.
    int GetHttpPort() const;
};

struct MCAST_PORT_INFO {
    static constexpr size_t kSize = 8;
    int32_t enabled = 0;
    int32_t port = 0;

    void Init(int32_t defaultPort)
    {
        enabled = 0;
        port = defaultPort;
    }
    size_t Read(const uint8_t* buffer, size_t length, size_t start = 0);
    size_t Write(uint8_t* buffer, size_t length, size_t start) const;
};

struct MCAST_LOGIN {
    static constexpr size_t kSize = 68;
    std::array<uint8_t, kSize> bytes {};

    void Init();
    size_t Read(const uint8_t* buffer, size_t length, size_t start = 0);
    size_t Write(uint8_t* buffer, size_t length, size_t start) const;
    QString GetUser() const { return ReadText(bytes.data() + 4, 30); }
    QString GetPassword() const { return ReadText(bytes.data() + 34, 30); }
    void SetUser(const QString& user) { WriteText(bytes.data() + 4, 30, user); }
    void SetPassword(const QString& password) { WriteText(bytes.data() + 34, 30, password); }
};

struct MCAST_TEXT_BODY {
    static constexpr size_t kSize = 128;
    std::array<uint8_t, kSize> bytes {};

    void Init() { bytes.fill(0); }
    size_t Read(const uint8_t* buffer, size_t length, size_t start = 0);
    uint16_t GetKind() const;
    QString GetText() const { return ReadText(bytes.data() + 2, 126); }
};

// ---- messages

// The search request for one adapter (its five dotted texts and DHCP flag): 64 bytes.
MCAST_HEADER MakeSearchRequest(uint8_t dhcp, const QString& address, const QString& netmask,
    const QString& gateway, const QString& dns1, const QString& dns2);

// One accepted search reply, as received. The address and the port are checked: an invalid
// one is kept as received for display and must never be used.
struct SearchReply {
    QString name;
    QString mac;
    QString ipText;
    QString vendor;
    QString model;
    uint16_t unnamed = 0;
    int httpPort = 80;
    QString portText; // the trailer's first five characters as received
    bool addressValid = false;
    bool portValid = false;
    MCAST_SEARCH_REPLY raw;
};
// Nothing for a datagram that is not a search reply: shorter than 256 bytes, another command
// (a request heard back through the multicast loop included), or a model holding "QV-".
std::optional<SearchReply> ParseSearchReply(const uint8_t* data, size_t length);

struct WebPortReply {
    MCAST_HEADER header;
    MCAST_PORT_INFO http;
    MCAST_PORT_INFO https;
};
// The reply to the web-port query of the device whose stored header is given: command 124,
// the same MAC field, and at least 80 bytes. Nothing otherwise.
std::optional<WebPortReply> ParseWebPortReply(
    const MCAST_HEADER& stored, const uint8_t* data, size_t length);

// The login-check result of a 114 reply of that device: 0 privilege 1, -303 another or none,
// -301 for kind 2, -1 other kinds; nothing when the datagram is not that device's reply.
std::optional<int> ParseLoginReply(const MCAST_HEADER& stored, const uint8_t* data, size_t length);

} // namespace lansearch
