// The ONVIF messages the engine writes and its readers of camera answers.

#include "sdk/vyrasite/OnvifSoap.h"
#include "sdk/vyrasite/RtspReader.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <clocale>
#include <string>

using namespace vyraonvif;

namespace {

// Wraps body in an envelope as it stands, without escaping, so a case can pass in markup or broken
// content. The defaults give a SOAP 1.2 envelope; another prefix and address give the 1.1 form,
// for example <SOAP-ENV:Envelope> around <SOAP-ENV:Body>.
std::string Env(const std::string& body, const std::string& ns = "s",
    const std::string& uri = "http://www.w3.org/2003/05/soap-envelope")
{
    return "<?xml version=\"1.0\"?><" + ns + ":Envelope xmlns:" + ns + "=\"" + uri + "\"><" + ns
        + ":Body>" + body + "</" + ns + ":Body></" + ns + ":Envelope>";
}

} // namespace

TEST(OnvifSoapTest, PasswordDigestIsBase64OfSha1OfNonceCreatedPassword)
{
    // Reference values computed independently (Python hashlib).
    EXPECT_EQ(PasswordDigest("0123456789abcdef", "2026-01-15T10:00:00Z", "secret"),
        "JGooXs6GbeKmhVa8KUrT+aJ19I8=");
    EXPECT_EQ(PasswordDigest("", "", ""), "2jxv1g1nWw0hTu/nzXZLeN/RZqe=");
    // 1768471200 is 20468 whole days of 86400 s, which reach 2026-01-15, plus 36000 s, which is
    // 10:00. The time reader is checked with the same pair in the other direction further down.
    EXPECT_EQ(IsoTime(1768471200), "2026-01-15T10:00:00Z");

    // Both tokens are made from identical arguments, so the nonces can differ only if each call
    // draws its own.
    const UsernameToken a = MakeToken("admin", "secret", 3600);
    const UsernameToken b = MakeToken("admin", "secret", 3600);
    EXPECT_EQ(a.nonce.size(), 16u);
    EXPECT_NE(a.nonce, b.nonce) << "every request carries a fresh nonce";
    // The creation time is not fixed by the test, so the digest is computed again from the token's
    // own fields instead of being compared with a constant.
    EXPECT_EQ(a.digest, PasswordDigest(a.nonce, a.created, "secret"));
}

TEST(OnvifSoapTest, EnvelopeEscapesOperatorTextAndNeverCarriesThePassword)
{
    // The name and the password hold characters that are markup in XML. A name written unescaped
    // would break the document or come back changed when it is parsed below.
    UsernameToken t = MakeToken("ad<m>&\"in", "p@ss<word>", 0);
    const std::string xml
        = Envelope(Request(kMediaNs, "GetStreamUri",
                       { { "StreamSetup/Stream", "RTP-Unicast", kSchemaNs },
                           { "StreamSetup/Transport/Protocol", "RTSP", kSchemaNs },
                           { "ProfileToken", "a</ProfileToken><x>", {} } }),
            &t);
    // The part searched for has no character that XML escapes, so the password would be found even
    // if the rest of it had been escaped.
    EXPECT_EQ(xml.find("p@ss"), std::string::npos);
    pugi::xml_document doc;
    // Reading the envelope back with a parser proves it well formed and undoes the escaping, so
    // the values can be compared with the original text. pugixml does not resolve namespaces:
    // "s:Envelope" has to match the written name, prefix included.
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    const pugi::xml_node env = doc.child("s:Envelope");
    EXPECT_STREQ(
        env.child("s:Header").child("Security").child("UsernameToken").child_value("Username"),
        "ad<m>&\"in");
    const pugi::xml_node op = env.child("s:Body").child("GetStreamUri");
    EXPECT_STREQ(op.attribute("xmlns").value(), kMediaNs);
    // The closing tag inside the token must come back as text; written raw, it would end the
    // element early and add an element to the request.
    EXPECT_STREQ(op.child_value("ProfileToken"), "a</ProfileToken><x>");
    // Two of the request's paths begin with StreamSetup and must share one element. child()
    // returns the first match, so a second StreamSetup made for the transport would not be found
    // here.
    EXPECT_STREQ(op.child("StreamSetup").child("Transport").child_value("Protocol"), "RTSP");
    EXPECT_STREQ(op.child("StreamSetup").attribute("xmlns").value(), kSchemaNs);
    // Without a token the envelope carries no Security header at all.
    EXPECT_FALSE(Envelope("<GetProfiles/>", nullptr).find("Security") != std::string::npos);
}

TEST(OnvifSoapTest, MoveVelocitiesUseAPointUnderACommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale may overwrite the string the pointer leads to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::string xml = ContinuousMoveRequest("main", -0.5, 2.0, 0);
    // Restored before the checks, so a failing one does not leave the other tests under this
    // locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Shows three things at once: a point where a comma locale would give -0,500, three decimals,
    // and a speed of 2.0 limited to 1.
    EXPECT_NE(xml.find("x=\"-0.500\" y=\"1.000\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ProfileToken>main</ProfileToken>"), std::string::npos);
}

// A refusal must be told from other faults by its code. SOAP 1.2 puts that in the Subcode, below a
// general Sender, while 1.1 puts it in faultcode. Both the unparsable inputs and the well-formed
// XML without a SOAP body are expected as NotSoap.
TEST(OnvifSoapTest, ClassifyTellsFaultsRefusalsAndForeignBytesApart)
{
    struct Case {
        const char* what;
        std::string xml;
        Answer expected;
    };
    const Case cases[] = {
        { "answer", Env("<tds:GetDeviceInformationResponse xmlns:tds=\"x\"/>"), Answer::Ok },
        { "1.2 refusal",
            Env("<s:Fault><s:Code><s:Value>s:Sender</s:Value><s:Subcode><s:Value>ter:NotAuthorized"
                "</s:Value></s:Subcode></s:Code><s:Reason><s:Text>no</s:Text></s:Reason></"
                "s:Fault>"),
            Answer::NotAuthorized },
        { "1.1 refusal",
            Env("<SOAP-ENV:Fault><faultcode>wsse:FailedAuthentication</faultcode></SOAP-ENV:Fault>",
                "SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/"),
            Answer::NotAuthorized },
        { "other fault",
            Env("<s:Fault><s:Code><s:Value>s:Receiver</s:Value><s:Subcode><s:Value>"
                "ter:ActionNotSupported</s:Value></s:Subcode></s:Code></s:Fault>"),
            Answer::Fault },
        { "html page", "<html><body>login</body></html>", Answer::NotSoap },
        { "no body", "<s:Envelope xmlns:s=\"u\"/>", Answer::NotSoap },
        { "bad xml", "<s:Envelope><s:Body>", Answer::NotSoap },
        { "empty", "", Answer::NotSoap },
        // The declaration is skipped and the entity never expanded.
        { "entity declaration",
            "<!DOCTYPE d [<!ENTITY a \"aaaa\">]><s:Envelope><s:Body>&a;</s:Body></s:Envelope>",
            Answer::Ok },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Classify(c.xml), c.expected) << c.what;
    std::string reason;
    // Uses the second row by its index, so rows added to the table belong after it. The reason is
    // the text of that fault's Reason element.
    Classify(cases[1].xml, &reason);
    EXPECT_EQ(reason, "no");
}

TEST(OnvifSoapTest, ServicesFromCapabilitiesOrServicesWhateverThePrefixes)
{
    ServiceAddresses caps;
    // The two replies use different prefixes for the same kind of element, so names have to be
    // matched by their local part. The spaces around the device address must be trimmed from the
    // result.
    ASSERT_TRUE(ParseServices(
        Env("<d:GetCapabilitiesResponse xmlns:d=\"x\"><d:Capabilities><a:Device xmlns:a=\"y\">"
            "<a:XAddr> http://c/onvif/device_service </a:XAddr></a:Device><a:Media xmlns:a=\"y\">"
            "<a:XAddr>http://c/media</a:XAddr></a:Media></d:Capabilities></"
            "d:GetCapabilitiesResponse>"),
        caps));
    EXPECT_EQ(caps.device, "http://c/onvif/device_service");
    EXPECT_EQ(caps.media, "http://c/media");
    // A service the camera does not list leaves its address empty, and the call still succeeds.
    EXPECT_EQ(caps.ptz, "");

    ServiceAddresses services;
    // In this form the Namespace text decides which address an entry fills; the entry with an
    // unknown namespace is passed over without failing the rest.
    ASSERT_TRUE(ParseServices(
        Env(std::string("<GetServicesResponse><Service><Namespace>") + kMediaNs
            + "</Namespace><XAddr>http://c/m</XAddr></Service><Service><Namespace>" + kPtzNs
            + "</Namespace><XAddr>http://c/p</XAddr></Service><Service><Namespace>other"
              "</Namespace><XAddr>http://c/o</XAddr></Service></GetServicesResponse>"),
        services));
    EXPECT_EQ(services.media, "http://c/m");
    EXPECT_EQ(services.ptz, "http://c/p");
    ServiceAddresses none;
    EXPECT_FALSE(ParseServices(Env("<Other/>"), none));
}

TEST(OnvifSoapTest, ProfilesKeepTheCameraOrderAndIgnoreBadNumbers)
{
    // Three profiles go in and two come out: the last has no token and is dropped. The second has
    // a negative width and a height above 2147483647, the most a 32-bit int can hold. Each becomes
    // 0, while the profile and its encoding are kept.
    const std::string xml = Env(
        "<trt:GetProfilesResponse xmlns:trt=\"m\" xmlns:tt=\"s\">"
        "<trt:Profiles token=\"p1\"><tt:Name>Main</tt:Name><tt:VideoEncoderConfiguration>"
        "<tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080"
        "</tt:Height></tt:Resolution></tt:VideoEncoderConfiguration><tt:PTZConfiguration "
        "token=\"z\"/>"
        "</trt:Profiles>"
        "<trt:Profiles token=\"p2\"><tt:VideoEncoderConfiguration><tt:Encoding>JPEG</tt:Encoding>"
        "<tt:Resolution><tt:Width>-640</tt:Width><tt:Height>99999999999</tt:Height></tt:Resolution>"
        "</tt:VideoEncoderConfiguration></trt:Profiles>"
        "<trt:Profiles><tt:Name>no token</tt:Name></trt:Profiles>"
        "</trt:GetProfilesResponse>");
    std::vector<Profile> p;
    ASSERT_TRUE(ParseProfiles(xml, p));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].token, "p1");
    EXPECT_EQ(p[0].encoding, "H264");
    EXPECT_EQ(p[0].width, 1920);
    EXPECT_EQ(p[0].height, 1080);
    EXPECT_TRUE(p[0].ptz);
    EXPECT_EQ(p[1].encoding, "JPEG");
    EXPECT_EQ(p[1].width, 0);
    EXPECT_EQ(p[1].height, 0);
    EXPECT_FALSE(p[1].ptz);
    // An answer without a single profile counts as a failure, even though its response element is
    // there.
    EXPECT_FALSE(ParseProfiles(Env("<GetProfilesResponse/>"), p));
}

TEST(OnvifSoapTest, SmallAnswersReadTheirOneValue)
{
    std::string uri;
    EXPECT_TRUE(ParseMediaUri(Env("<GetStreamUriResponse><MediaUri><Uri>rtsp://c:554/a</Uri></"
                                  "MediaUri></GetStreamUriResponse>"),
        uri));
    EXPECT_EQ(uri, "rtsp://c:554/a");
    // uri still holds the address read above, so the return value is what tells that this answer
    // had none.
    EXPECT_FALSE(ParseMediaUri(Env("<GetStreamUriResponse/>"), uri));

    int64_t t = 0;
    EXPECT_TRUE(ParseSystemTime(
        Env("<GetSystemDateAndTimeResponse><SystemDateAndTime><UTCDateTime><Time><Hour>10</Hour>"
            "<Minute>0</Minute><Second>0</Second></Time><Date><Year>2026</Year><Month>1</Month>"
            "<Day>15</Day></Date></UTCDateTime></SystemDateAndTime></"
            "GetSystemDateAndTimeResponse>"),
        t));
    EXPECT_EQ(t, 1768471200);
    // Month 13 is no date, and this body has no Time element either, so the answer is refused as a
    // whole.
    EXPECT_FALSE(ParseSystemTime(
        Env("<SystemDateAndTime><UTCDateTime><Date><Year>2026</Year><Month>13</Month><Day>1</Day>"
            "</Date></UTCDateTime></SystemDateAndTime>"),
        t));

    DeviceInfo info;
    // An overlong text is cut and not refused: 5000 characters come back as kMaxText, and the call
    // still succeeds.
    EXPECT_TRUE(ParseDeviceInformation(
        Env("<GetDeviceInformationResponse><Manufacturer>M</Manufacturer><Model>"
            + std::string(5000, 'x') + "</Model></GetDeviceInformationResponse>"),
        info));
    EXPECT_EQ(info.manufacturer, "M");
    EXPECT_EQ(info.model.size(), kMaxText);

    std::vector<Preset> presets;
    EXPECT_TRUE(
        ParsePresets(Env("<GetPresetsResponse><Preset token=\"1\"><Name>Gate</Name></Preset>"
                         "<Preset><Name>tokenless</Name></Preset></GetPresetsResponse>"),
            presets));
    // The preset without a token is left out, as with the profiles, and the one beside it is kept.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Gate");
    std::string token;
    EXPECT_TRUE(ParsePresetToken(
        Env("<SetPresetResponse><PresetToken>7</PresetToken></SetPresetResponse>"), token));
    EXPECT_EQ(token, "7");
}

TEST(OnvifSoapTest, JpegSizeComesFromTheFrameHeaderOnly)
{
    // SOI, an APP0 segment, SOF0 of 320 x 180.
    const uint8_t good[] = { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11,
        0x08, 0x00, 0xB4, 0x01, 0x40, 0x03 };
    int w = 0, h = 0;
    EXPECT_TRUE(JpegSize(good, sizeof good, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    // The array still holds all 18 bytes, so a reader that ignored the length it was given would
    // succeed here. Only a check against the length makes this fail.
    EXPECT_FALSE(JpegSize(good, 12, w, h)) << "cut before the frame header";
    const uint8_t noSoi[] = { 0x00, 0xD8, 0xFF, 0xC0 };
    EXPECT_FALSE(JpegSize(noSoi, sizeof noSoi, w, h));
    // A JPEG segment's length counts its own two bytes, so a length of 0 cannot be valid and must
    // end the search with false.
    const uint8_t zeroLength[] = { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0 };
    EXPECT_FALSE(JpegSize(zeroLength, sizeof zeroLength, w, h));
}
