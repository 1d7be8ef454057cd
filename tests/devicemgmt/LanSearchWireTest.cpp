// The bytes of the LAN search protocol: request, replies, port records, login reply.
#include "devicemgmt/search/LanSearchWire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lansearch;

namespace {

// The defaults make a reply that the parser accepts, so a test changes one field to see that
// field's rule alone. The texts are plain pointers, and the literals given to them outlive every
// use.
struct ReplySpec {
    const char* name = "S-NVR East";
    uint16_t command = kCmdSearchReply;
    const char* mac = "00:1B:FE:40:00:01";
    const char* ip = "127.0.0.1";
    const char* model = "QV100";
    const char* trailer = "8080";
    // Applied last, as a cut of the finished 256 bytes: 255 gives a reply that is right except for
    // its missing last byte.
    size_t length = 256;
};

// Lays the reply out by hand at fixed offsets instead of using the writer under test, so a wrong
// offset there cannot cancel itself out here. Bytes that no field fills stay zero.
std::vector<uint8_t> Reply(const ReplySpec& s)
{
    std::vector<uint8_t> d(256, 0);
    std::strncpy(reinterpret_cast<char*>(d.data()), s.name, 32);
    // The command goes low byte first, as does the 0x1234 at offset 52.
    d[32] = uint8_t(s.command & 0xff);
    d[33] = uint8_t(s.command >> 8);
    std::strncpy(reinterpret_cast<char*>(d.data() + 34), s.mac, 18);
    d[52] = 0x34;
    d[53] = 0x12;
    // The address field is 16 bytes, 54 to 69. Copying only the text's own length, up to 16, lets
    // a full-width address stand without a NUL directly before the next text at 70.
    std::memcpy(d.data() + 54, s.ip, std::min<size_t>(std::strlen(s.ip), 16));
    std::strncpy(reinterpret_cast<char*>(d.data() + 70), "Mollavex", 32);
    std::strncpy(reinterpret_cast<char*>(d.data() + 102), s.model, 32);
    std::strncpy(reinterpret_cast<char*>(d.data() + 134), s.trailer, 122);
    d.resize(s.length);
    return d;
}

} // namespace

TEST(LanSearchWire, SearchRequestBytes)
{
    // The last text is no address; it must come out as four zero bytes at 55 to 58 without
    // spoiling the others.
    const MCAST_HEADER h
        = MakeSearchRequest(1, "10.0.0.5", "255.255.255.0", "10.0.0.1", "8.8.8.8", "bad");
    uint8_t buffer[64];
    // Filled with a non-zero pattern first, so a byte that Write skips shows up as 0xAA where the
    // checks expect zero.
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(h.Write(buffer, sizeof buffer), 64u);
    EXPECT_EQ(std::memcmp(buffer, "WIPCF", 5), 0);
    for (int i = 5; i < 16; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[16], 0x6E);
    EXPECT_EQ(buffer[17], 0x00);
    for (int i = 18; i < 38; ++i)
        EXPECT_EQ(buffer[i], 0) << i; // MAC and the unnamed bytes
    EXPECT_EQ(buffer[38], 1);
    // The five addresses follow one another from offset 39, four bytes each in reading order, and
    // end at 58.
    const uint8_t address[]
        = { 10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 1, 8, 8, 8, 8, 0, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(buffer + 39, address, sizeof address), 0);
    for (int i = 59; i < 64; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
    // A short buffer: nothing written.
    uint8_t small[63] = {};
    EXPECT_EQ(h.Write(small, sizeof small), 0u);
    EXPECT_EQ(h.Write(small, sizeof small, 0), 0u);
}

TEST(LanSearchWire, DottedTexts)
{
    struct Case {
        const char* text;
        std::array<uint8_t, 4> bytes;
        bool valid;
    };
    // A part above 255 keeps its low byte: 300 - 256 = 44 and 999 - 3 * 256 = 231. A wrong number
    // of parts gives all zeros, while a last part such as "5@x" zeroes only its own byte. The
    // bytes alone therefore don't tell a bad text from a good one; IsValidIPv4 has to be asked as
    // well.
    const Case cases[] = {
        { "192.168.1.10", { 192, 168, 1, 10 }, true },
        { "1.2.3", { 0, 0, 0, 0 }, false },
        { "1.2.3.4.5", { 0, 0, 0, 0 }, false },
        { "300.1.1.1", { 44, 1, 1, 1 }, false },
        { "999.1.1.1", { 231, 1, 1, 1 }, false },
        { "10.0.0.5@x", { 10, 0, 0, 0 }, false },
        { "", { 0, 0, 0, 0 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DottedToBytes(c.text), c.bytes) << c.text;
        EXPECT_EQ(IsValidIPv4(c.text), c.valid) << c.text;
    }
}

TEST(LanSearchWire, SearchReplies)
{
    struct Case {
        ReplySpec spec;
        bool accepted;
        int port;
        bool portValid;
        bool addressValid;
    };
    // Returns a default spec with one change made, so each row below differs from the accepted
    // reply in a single respect.
    auto with = [](auto change) {
        ReplySpec s;
        change(s);
        return s;
    };
    // Length, command and model decide whether a reply is accepted; a bad port or address only
    // clears its own flag. The port is read from the leading digits, five at most, so "123456"
    // gives 12345. No digits, or a zero, falls back to 80. 99999 fits the five digits but exceeds
    // 65535, so it is kept and marked invalid.
    const Case cases[] = {
        { ReplySpec {}, true, 8080, true, true },
        { with([](ReplySpec& s) { s.length = 255; }), false, 0, false, false },
        { with([](ReplySpec& s) { s.command = kCmdSearch; }), false, 0, false, false },
        { with([](ReplySpec& s) { s.model = "XY-QV-100"; }), false, 0, false, false },
        { with([](ReplySpec& s) { s.trailer = "8080abc"; }), true, 8080, true, true },
        { with([](ReplySpec& s) { s.trailer = "0"; }), true, 80, true, true },
        { with([](ReplySpec& s) { s.trailer = "http"; }), true, 80, true, true },
        { with([](ReplySpec& s) { s.trailer = "123456"; }), true, 12345, true, true },
        { with([](ReplySpec& s) { s.trailer = "99999"; }), true, 99999, false, true },
        { with([](ReplySpec& s) { s.ip = "999.1.1.1"; }), true, 8080, true, false },
        { with([](ReplySpec& s) { s.ip = "10.0.0.5@x"; }), true, 8080, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spec.model) + " " + c.spec.trailer + " " + c.spec.ip + " "
            + std::to_string(c.spec.length));
        const auto bytes = Reply(c.spec);
        const auto r = ParseSearchReply(bytes.data(), bytes.size());
        // Must be an ASSERT: the fields below are read through the optional, and a wrongly
        // accepted reply would otherwise be compared with the placeholder values of a refused row.
        ASSERT_EQ(r.has_value(), c.accepted);
        if (!r)
            continue;
        EXPECT_EQ(r->httpPort, c.port);
        EXPECT_EQ(r->portValid, c.portValid);
        EXPECT_EQ(r->addressValid, c.addressValid);
        EXPECT_EQ(r->name, "S-NVR East");
        EXPECT_EQ(r->mac, "00:1B:FE:40:00:01");
        EXPECT_EQ(r->unnamed, 0x1234);
    }
    // An address text of the full 16 bytes without a NUL is taken at its width.
    ReplySpec full;
    // Exactly 16 characters, so the vendor text at offset 70 follows at once; a read up to the
    // next NUL would run on into it.
    full.ip = "123.123.123.1234";
    const auto bytes = Reply(full);
    const auto r = ParseSearchReply(bytes.data(), bytes.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ipText, "123.123.123.1234");
    EXPECT_FALSE(r->addressValid);
    // The reply round-trips through its writer; a short buffer leaves the index where it was.
    uint8_t out[256];
    EXPECT_EQ(r->raw.Write(out, sizeof out), 256u);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 256), 0);
    MCAST_SEARCH_REPLY copy;
    copy.Init();
    // The command lies at 32 and 33, well inside the 200 bytes offered, so the check after this
    // one would notice a record filled in part.
    EXPECT_EQ(copy.Read(bytes.data(), 200, 0), 0u);
    EXPECT_EQ(copy.GetCommand(), 0);
}

TEST(LanSearchWire, WebPortAndLoginReplies)
{
    MCAST_HEADER stored;
    stored.Init();
    stored.SetMAC("00:1B:FE:40:00:01");
    std::vector<uint8_t> d(80, 0);
    // The reply starts as a copy of the stored header because the parser matches the two by MAC.
    MCAST_HEADER reply = stored;
    reply.SetCommand(kCmdWebPortReply);
    reply.SetAddress("127.0.0.1");
    reply.Write(d.data(), d.size());
    MCAST_PORT_INFO http { 1, 8080 };
    MCAST_PORT_INFO https { 1, 8443 };
    // The port records follow the 64-byte header, 8 bytes each, which makes 80 the smallest
    // complete reply.
    http.Write(d.data(), d.size(), 64);
    https.Write(d.data(), d.size(), 72);

    auto r = ParseWebPortReply(stored, d.data(), d.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->http.enabled, 1);
    EXPECT_EQ(r->http.port, 8080);
    EXPECT_EQ(r->https.port, 8443);
    EXPECT_EQ(r->header.GetAddress(), "127.0.0.1");
    // Under 80 bytes, another MAC or another command: ignored.
    EXPECT_FALSE(ParseWebPortReply(stored, d.data(), 79));
    MCAST_HEADER other = stored;
    other.SetMAC("00:1B:FE:40:00:02");
    EXPECT_FALSE(ParseWebPortReply(other, d.data(), d.size()));
    // Overwrites the low command byte in place. This comes last because the buffer is no valid
    // reply afterwards.
    d[16] = kCmdWebPort;
    EXPECT_FALSE(ParseWebPortReply(stored, d.data(), d.size()));

    // Login replies by kind and text.
    struct Case {
        uint16_t kind;
        const char* text;
        int result;
    };
    // The text counts for kind 3 alone, where only privilege 1 succeeds, with or without the line
    // end; a missing privilege is refused like a wrong one.
    const Case cases[] = {
        { 3, "privilege=1\r\n", 0 },
        { 3, "privilege=2", -303 },
        { 3, "user=1", -303 },
        { 3, "", -303 },
        { 2, "", -301 },
        { 7, "", -1 },
    };
    for (const Case& c : cases) {
        // 64 bytes of header, 2 of kind and 126 of text make 192. Only the low byte of the kind is
        // set, which is enough for these small values.
        std::vector<uint8_t> m(192, 0);
        MCAST_HEADER h = stored;
        h.SetCommand(kCmdLoginReply);
        h.Write(m.data(), m.size());
        m[64] = uint8_t(c.kind);
        std::strncpy(reinterpret_cast<char*>(m.data() + 66), c.text, 126);
        EXPECT_EQ(ParseLoginReply(stored, m.data(), m.size()), c.result) << c.text;
        EXPECT_FALSE(ParseLoginReply(other, m.data(), m.size()));
    }
    // The login body writes its texts within their 30 bytes, cut at a character boundary.
    MCAST_LOGIN login;
    login.Init();
    login.SetUser(QString(29, QLatin1Char('u')));
    login.SetPassword(QString(15, QChar(0x00E9))); // 30 bytes of UTF-8 do not fit with a NUL
    EXPECT_EQ(login.GetUser().size(), 29);
    // Each of these characters takes two bytes: 14 make 28, and the 29th byte would hold half of
    // the fifteenth, so that one is dropped whole.
    EXPECT_EQ(login.GetPassword(), QString(14, QChar(0x00E9)));
    EXPECT_EQ(login.bytes[64], 1);
}
