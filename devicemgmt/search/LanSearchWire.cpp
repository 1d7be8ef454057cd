/*
 * Turns the datagrams of the LAN search into records and back. The records keep the raw bytes and
 * decode a field at its fixed offset when asked, while the Make and Parse functions at the end
 * build a request or decide whether a received datagram is an acceptable reply. Length checks sit
 * in the Read and Write helpers, which report failure by returning the start index unchanged, and
 * the parsers rely on that.
 */
#include "devicemgmt/search/LanSearchWire.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace lansearch {

namespace {

uint16_t GetU16(const uint8_t* p)
{
    // Assembled byte by byte, so neither the byte order nor the alignment of the host matters: 6F
    // 00 gives 111.
    return uint16_t(p[0] | (p[1] << 8));
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t(v >> 8);
}

int32_t GetI32(const uint8_t* p)
{
    // The bytes are widened to unsigned before shifting, so a high top byte is not shifted into a
    // sign bit.
    return int32_t(
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

void PutI32(uint8_t* p, int32_t v)
{
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(u >> (8 * i));
}

template <size_t N>
size_t ReadBytes(std::array<uint8_t, N>& into, const uint8_t* buffer, size_t length, size_t start)
{
    // The start is compared first, because length - start would wrap to a huge value if start lay
    // past the end.
    if (!buffer || start > length || length - start < N)
        return start;
    std::memcpy(into.data(), buffer + start, N);
    return start + N;
}

template <size_t N>
size_t WriteBytes(const std::array<uint8_t, N>& from, uint8_t* buffer, size_t length, size_t start)
{
    // All or nothing, as in ReadBytes: a buffer that is too short is not partly written.
    if (!buffer || start > length || length - start < N)
        return start;
    std::memcpy(buffer + start, from.data(), N);
    return start + N;
}

} // namespace

QString ReadText(const uint8_t* field, size_t width)
{
    // The search for the NUL stops at the width, so a completely filled field without a NUL is
    // read whole and no further.
    const void* nul = std::memchr(field, 0, width);
    const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : width;
    return QString::fromUtf8(reinterpret_cast<const char*>(field), qsizetype(n));
}

void WriteText(uint8_t* field, size_t width, const QString& text)
{
    std::memset(field, 0, width);
    if (width == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    // One byte is kept back for the NUL. The loop below then looks at the first byte left out: if
    // it is a UTF-8 continuation byte, the cut lies inside a character and moves back. With width
    // 4 and the bytes 61 62 C3 A9, n starts at 3, A9 moves it to 2, and C3 ends the loop, so only
    // 61 62 are written.
    size_t n = std::min(size_t(utf8.size()), width - 1);
    // Never cut a character in two.
    while (n > 0 && n < size_t(utf8.size()) && (uint8_t(utf8[qsizetype(n)]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, utf8.constData(), n);
}

std::array<uint8_t, 4> DottedToBytes(const QString& text)
{
    std::array<uint8_t, 4> out {};
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return out;
    // A part that is not a number converts to 0, and 300 becomes 44. Use IsValidIPv4 where such
    // texts must be refused.
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(parts[i].toLongLong() & 0xff);
    return out;
}

QString BytesToDotted(const uint8_t* b)
{
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

bool IsValidIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // At most three characters also means that toInt below cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part) {
            // Compared with the ASCII digits, so digits of other scripts are refused too.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

// ---- header

size_t MCAST_HEADER::Read(const uint8_t* buffer, size_t length, size_t start)
{
    return ReadBytes(bytes, buffer, length, start);
}

size_t MCAST_HEADER::Write(uint8_t* buffer, size_t length, size_t start) const
{
    return WriteBytes(bytes, buffer, length, start);
}

size_t MCAST_HEADER::Write(uint8_t* buffer, size_t length) const
{
    // With start 0 a failed write returns 0 and a full one 64, so the result is also the number of
    // bytes to send.
    return Write(buffer, length, 0) == kSize ? kSize : 0;
}

uint16_t MCAST_HEADER::GetCommand() const
{
    // The command follows the 16 bytes of the magic field.
    return GetU16(bytes.data() + 16);
}

void MCAST_HEADER::SetCommand(uint16_t command)
{
    PutU16(bytes.data() + 16, command);
}

void MCAST_HEADER::SetUnnamed(uint16_t value)
{
    PutU16(bytes.data() + 36, value);
}

void MCAST_HEADER::SetIPv4(size_t at, const QString& dotted)
{
    const auto b = DottedToBytes(dotted);
    std::memcpy(bytes.data() + at, b.data(), 4);
}

bool MCAST_HEADER::SameMACField(const MCAST_HEADER& other) const
{
    // Compares the padding after the NUL as well, so two fields that read as the same text can
    // still differ.
    return std::memcmp(bytes.data() + 18, other.bytes.data() + 18, 18) == 0;
}

// ---- search reply

size_t MCAST_SEARCH_REPLY::Read(const uint8_t* buffer, size_t length, size_t start)
{
    return ReadBytes(bytes, buffer, length, start);
}

size_t MCAST_SEARCH_REPLY::Write(uint8_t* buffer, size_t length, size_t start) const
{
    return WriteBytes(bytes, buffer, length, start);
}

size_t MCAST_SEARCH_REPLY::Write(uint8_t* buffer, size_t length) const
{
    return Write(buffer, length, 0) == kSize ? kSize : 0;
}

uint16_t MCAST_SEARCH_REPLY::GetCommand() const
{
    // In this record the command follows the 32-byte name, not the 16-byte magic of MCAST_HEADER.
    return GetU16(bytes.data() + 32);
}

void MCAST_SEARCH_REPLY::SetCommand(uint16_t command)
{
    PutU16(bytes.data() + 32, command);
}

uint16_t MCAST_SEARCH_REPLY::GetUnnamed() const
{
    return GetU16(bytes.data() + 52);
}

int MCAST_SEARCH_REPLY::GetHttpPort() const
{
    int port = 0;
    // Stops at the first character that is not a digit: "8080" gives 8080, "81/x" gives 81 and
    // "abc" gives 80. Five digits reach 99999 at most, which fits an int but may exceed the port
    // range; ParseSearchReply checks that.
    for (size_t i = 0; i < 5; ++i) {
        const uint8_t c = bytes[134 + i];
        if (c < '0' || c > '9')
            break;
        port = port * 10 + (c - '0');
    }
    return port == 0 ? 80 : port;
}

// ---- port record, login, text body

size_t MCAST_PORT_INFO::Read(const uint8_t* buffer, size_t length, size_t start)
{
    // Both numbers are decoded or neither, so the values set by Init survive a short buffer.
    if (!buffer || start > length || length - start < kSize)
        return start;
    enabled = GetI32(buffer + start);
    port = GetI32(buffer + start + 4);
    return start + kSize;
}

size_t MCAST_PORT_INFO::Write(uint8_t* buffer, size_t length, size_t start) const
{
    if (!buffer || start > length || length - start < kSize)
        return start;
    PutI32(buffer + start, enabled);
    PutI32(buffer + start + 4, port);
    return start + kSize;
}

void MCAST_LOGIN::Init()
{
    bytes.fill(0);
    // This number fills the last four bytes, directly after the password field, which ends at byte
    // 63.
    PutI32(bytes.data() + 64, 1);
}

size_t MCAST_LOGIN::Read(const uint8_t* buffer, size_t length, size_t start)
{
    return ReadBytes(bytes, buffer, length, start);
}

size_t MCAST_LOGIN::Write(uint8_t* buffer, size_t length, size_t start) const
{
    return WriteBytes(bytes, buffer, length, start);
}

size_t MCAST_TEXT_BODY::Read(const uint8_t* buffer, size_t length, size_t start)
{
    return ReadBytes(bytes, buffer, length, start);
}

uint16_t MCAST_TEXT_BODY::GetKind() const
{
    return GetU16(bytes.data());
}

// ---- messages

MCAST_HEADER MakeSearchRequest(uint8_t dhcp, const QString& address, const QString& netmask,
    const QString& gateway, const QString& dns1, const QString& dns2)
{
    // The MAC field and the unnamed value stay zero. An address text without four parts, such as
    // an empty DNS entry, goes out as 0.0.0.0.
    MCAST_HEADER h;
    h.Init();
    h.SetMagic(QStringLiteral("WIPCF"));
    h.SetCommand(kCmdSearch);
    h.SetDHCP(dhcp);
    h.SetAddress(address);
    h.SetNetmask(netmask);
    h.SetGateway(gateway);
    h.SetDNS1(dns1);
    h.SetDNS2(dns2);
    return h;
}

std::optional<SearchReply> ParseSearchReply(const uint8_t* data, size_t length)
{
    SearchReply r;
    // No separate length check is needed: a datagram under 256 bytes leaves the zeroed record as
    // it is, and its command 0 fails the comparison below.
    r.raw.Init();
    r.raw.Read(data, length, 0);
    if (r.raw.GetCommand() != kCmdSearchReply)
        return std::nullopt;
    r.model = r.raw.GetModel();
    if (r.model.contains(QLatin1String("QV-")))
        return std::nullopt;
    r.name = r.raw.GetName();
    r.mac = r.raw.GetMAC();
    r.ipText = r.raw.GetIPText();
    r.vendor = r.raw.GetVendor();
    r.unnamed = r.raw.GetUnnamed();
    r.httpPort = r.raw.GetHttpPort();
    r.portText = ReadText(r.raw.bytes.data() + 134, 5);
    // A bad address or port does not reject the reply; the flags tell the caller whether the
    // values may be used.
    r.addressValid = IsValidIPv4(r.ipText);
    r.portValid = r.httpPort >= 1 && r.httpPort <= 65535;
    return r;
}

std::optional<WebPortReply> ParseWebPortReply(
    const MCAST_HEADER& stored, const uint8_t* data, size_t length)
{
    // 64 header bytes and two port records of 8 give the minimum of 80; the records therefore
    // start at 64 and 72.
    if (!data || length < MCAST_HEADER::kSize + 2 * MCAST_PORT_INFO::kSize)
        return std::nullopt;
    WebPortReply r;
    r.header.Read(data, length, 0);
    if (r.header.GetCommand() != kCmdWebPortReply || !r.header.SameMACField(stored))
        return std::nullopt;
    // The defaults are set before the reads, which replace them with the received values.
    r.http.Init(80);
    r.https.Init(443);
    r.http.Read(data, length, 64);
    r.https.Read(data, length, 72);
    return r;
}

std::optional<int> ParseLoginReply(const MCAST_HEADER& stored, const uint8_t* data, size_t length)
{
    MCAST_HEADER header;
    if (header.Read(data, length, 0) != MCAST_HEADER::kSize)
        return std::nullopt;
    if (header.GetCommand() != kCmdLoginReply || !header.SameMACField(stored))
        return std::nullopt;
    MCAST_TEXT_BODY body;
    // An unchanged index means that the 128 bytes of the body did not all arrive, so a full reply
    // has at least 192 bytes.
    if (body.Read(data, length, 64) == 64)
        return -1; // the body is missing: no result
    switch (body.GetKind()) {
    case 3: {
        const QString text = body.GetText();
        // Only the text before the first equals sign is taken as the key, so "privilege" must come
        // first. "privilege=1" followed by a line break gives 0, while "privilege=2" and
        // "privilege=" both give -303, the latter because an empty value converts to 0.
        const int eq = text.indexOf(QLatin1Char('='));
        if (eq < 0 || text.left(eq) != QLatin1String("privilege"))
            return -303;
        QString value = text.mid(eq + 1);
        const int end = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end >= 0)
            value.truncate(end);
        return value.trimmed().toInt() == 1 ? 0 : -303;
    }
    case 2:
        return -301;
    default:
        return -1;
    }
}

} // namespace lansearch
