/*
 * These tests cover searching recordings, playing them and exporting them from simulated recorders
 * of both families. Month, day and file answers arrive as XML text that a shared helper checks and
 * parses. Playback needs a period chosen with SetTimeStamp before Play, and its position then
 * follows a simulated clock that the tests move by hand, so expected times are exact and nothing
 * sleeps. The export tests first give the recorder a port of its own and connect through it, then
 * compare the listed paths or fetch one over HTTP.
 */
#include "SimTestUtil.h"

#include "platform/core/HttpClient.h"
#include "sdk/vyrasite/SimExportServer.h"

#include <pugixml.hpp>

#include <cstring>
#include <set>

using namespace simtest;
using vyrasim::SimControl;

namespace {

// The simulated clock starts at 10:00 UTC in milliseconds. Taking off ten hours after the change
// to seconds gives midnight, from which the periods below are built.
constexpr int64_t kToday = kStartMs / 1000 - 10 * 3600; // 2026-01-15 00:00:00 UTC

class EnginePlaybackTest : public SimTest {
protected:
    // The reported length must equal the text's own length, without the terminator. The returned
    // node is only a handle into doc, so the caller's document has to outlive it. pugixml parses a
    // copy, so a later answer through the same pointer does not disturb it.
    static pugi::xml_node Rec(pugi::xml_document& doc, const char* text, int length)
    {
        EXPECT_EQ(int(std::strlen(text)), length);
        EXPECT_TRUE(doc.load_string(text)) << text;
        return doc.document_element().child("REC");
    }
};

TEST_F(EnginePlaybackTest, MonthAnswerHasOneDaysOfMonthPerDay)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK);
    VyraSite_RMS rms;
    rms.Object(id);
    char* text = nullptr;
    int length = 0;
    // The engine hands out a pointer to the text and these tests do not free it.
    ASSERT_TRUE(rms.GetMonthRecordInfo(2026, 1, &text, &length));
    pugi::xml_document doc;
    pugi::xml_node rec = Rec(doc, text, length);
    ASSERT_TRUE(rec);
    // The position is the day less one: days[5] is the 6th, the first of the ten recorded days,
    // and days[14] is the 15th. A full day has 4 * 24 = 96 events, and ten hours of today give 4 *
    // 10 = 40.
    std::vector<std::pair<int, int>> days;
    for (pugi::xml_node d : rec.children("DaysOfMonth"))
        days.emplace_back(
            d.attribute("NormalCounts").as_int(), d.attribute("EventCounts").as_int());
    ASSERT_EQ(days.size(), 31u);
    // Ten days of recording up to today, the 15th: four channels, an event every hour.
    EXPECT_EQ(days[4], std::make_pair(0, 0));
    EXPECT_EQ(days[5], std::make_pair(4, 96));
    EXPECT_EQ(days[13], std::make_pair(4, 96));
    EXPECT_EQ(days[14], std::make_pair(4, 40)) << "today up to 10:00";
    EXPECT_EQ(days[15], std::make_pair(0, 0));
    // A leap-year February from before the recordings: a month without any still gets one element
    // for each day.
    ASSERT_TRUE(rms.GetMonthRecordInfo(2024, 2, &text, &length));
    pugi::xml_document feb;
    pugi::xml_node febRec = Rec(feb, text, length);
    int febDays = 0;
    for (pugi::xml_node d : febRec.children("DaysOfMonth"))
        febDays += d ? 1 : 0;
    EXPECT_EQ(febDays, 29);
    EXPECT_FALSE(rms.GetMonthRecordInfo(2026, 13, &text, &length));
    Release(id);
}

TEST_F(EnginePlaybackTest, DayAnswersUseEachFamilysElements)
{
    const int moll = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK);
    VyraSite_RMS rms;
    rms.Object(moll);
    char* text = nullptr;
    int length = 0;
    // Month and day need no leading zeros.
    ASSERT_TRUE(rms.GetRecordInfo("2026/1/15", &text, &length));
    pugi::xml_document doc;
    pugi::xml_node rec = Rec(doc, text, length);
    EXPECT_TRUE(doc.document_element().child("TIMEZONE").attribute("Bias"));
    int sites = 0;
    for (pugi::xml_node s : rec.children("SITE")) {
        ++sites;
        EXPECT_EQ(s.attribute("sitenumber").as_int(), sites);
        int infs = 0, events = 0;
        for (pugi::xml_node inf : s.children("INF")) {
            ++infs;
            // The comparison adds 1 for an event span and 0 for a normal one.
            events += inf.attribute("T").as_int() == 1;
            EXPECT_GE(inf.attribute("S").as_llong(), kToday);
            // No span may end after the simulated present, even though the day asked for is not
            // over.
            EXPECT_LE(inf.attribute("E").as_llong(), kStartMs / 1000);
            EXPECT_LT(inf.attribute("S").as_llong(), inf.attribute("E").as_llong());
        }
        // One normal span and one event for each of the ten hours so far.
        EXPECT_EQ(infs, 11);
        EXPECT_EQ(events, 10);
    }
    EXPECT_EQ(sites, 4);
    // In turn: a day that does not exist, wrong separators, no text and no numbers.
    for (const char* bad : { "2026/2/30", "2026-1-15", "", "x/y/z" })
        EXPECT_FALSE(rms.GetRecordInfo(bad, &text, &length)) << bad;
    EXPECT_FALSE(rms.GetRecordInfo(nullptr, &text, &length));

    const int kest = Connect("127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_PLAYBACK);
    // The same object is bound to the new id, so the calls below go to the second recorder.
    rms.Object(kest);
    ASSERT_TRUE(rms.GetRecordInfo("2026/1/15", &text, &length));
    pugi::xml_document kdoc;
    pugi::xml_node krec = Rec(kdoc, text, length);
    int spans = 0;
    std::set<std::string> names;
    // This family gives one flat list and names the camera in each entry, where the first one
    // nests spans under a SITE. The set folds the repeated names together.
    for (pugi::xml_node p : krec.children("PBTIMEINFO")) {
        ++spans;
        names.insert(p.attribute("SiteName").value());
        EXPECT_GE(p.attribute("site").as_int(), 1);
    }
    EXPECT_EQ(spans, 12) << "three recording cameras, a normal span and three events each";
    EXPECT_EQ(names, (std::set<std::string> { "Gate", "Warehouse", "Roof" }));
    Release(moll);
    Release(kest);
}

TEST_F(EnginePlaybackTest, MakersPlaybackPlaysPausesChangesRateAndSeeks)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK);
    VyraSite_Client pb;
    pb.Object(id);
    const int64_t start = kToday + 9 * 3600, end = start + 600;
    EXPECT_TRUE(pb.SetTimeStamp("0", "Lobby PTZ", "00:1B:FE:21:00:01", "0", start, end, "", 0));
    EXPECT_FALSE(pb.SetTimeStamp("1", "Nobody", "", "0", start, end, "", 0));
    // Choosing a period opens no channel. The count goes up only with Play.
    EXPECT_EQ(pb.MaxChannels(), 0);
    ASSERT_TRUE(pb.S_ON_DDCH_ONE(0, 1));
    ASSERT_TRUE(pb.Play("0"));
    ASSERT_EQ(pb.MaxChannels(), 1);
    char name[512] = {}, second[64] = {};
    int slot = -1;
    ASSERT_TRUE(pb.GetPlayChInfo("0", name, second, &slot));
    EXPECT_STREQ(name, "Lobby PTZ");
    EXPECT_EQ(slot, 0);
    EXPECT_FALSE(pb.GetPlayChInfo("1", name, second, &slot));

    // The time is read while the image is still locked, so it belongs to the image just decoded
    // and not to a newer one.
    auto imageTime = [&] {
        int cookie = 0;
        EXPECT_TRUE(pb.CurImageLock("0", cookie));
        unsigned char* px = nullptr;
        BITMAPINFO bmi;
        EXPECT_TRUE(pb.GetH264RowImage("0", &px, &bmi, cookie));
        const int64_t t = pb.CurTimeGet("0");
        pb.CurImageUnLock("0", cookie);
        return t;
    };
    EXPECT_EQ(imageTime(), start);
    int period = 0;
    ASSERT_TRUE(pb.GetPlayPeriod("", &period));
    EXPECT_EQ(period, 600);
    SimControl::AdvanceClock(2000);
    EXPECT_EQ(imageTime(), start + 2);
    EXPECT_EQ(pb.GetCurrentTime(0), start + 2);
    // One second of clock time now moves playback by four, from start + 2 to start + 6.
    ASSERT_TRUE(pb.ChangePlayRate("0", 3)); // x4
    SimControl::AdvanceClock(1000);
    EXPECT_EQ(pb.GetCurrentTime(0), start + 6);
    ASSERT_TRUE(pb.Pause("0"));
    SimControl::AdvanceClock(5000);
    EXPECT_EQ(pb.GetCurrentTime(0), start + 6) << "paused";
    // Steps work while paused and move by one image, 1/25 of a second, so 25 of them make one
    // second.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(pb.GetImageStep("1"));
    EXPECT_EQ(pb.GetCurrentTime(0), start + 7) << "25 images of a 25 fps channel";
    // One image back, to start + 6.96. This matters for the next time check.
    ASSERT_TRUE(pb.GetImageStep("-1"));
    ASSERT_TRUE(pb.Pause("0")); // toggles back to playing
    // Rate -1 plays backwards at normal speed. Three seconds take start + 6.96 to start + 3.96,
    // which is reported in whole seconds as start + 3.
    ASSERT_TRUE(pb.ChangePlayRate("0", -1));
    SimControl::AdvanceClock(3000);
    EXPECT_EQ(pb.GetCurrentTime(0), start + 3);
    // The position is an offset in seconds from the start of the period, not a time of day.
    ASSERT_TRUE(pb.Seek("0", 300));
    EXPECT_EQ(pb.GetCurrentTime(0), start + 300);
    ASSERT_TRUE(pb.Seek("0", 100000));
    EXPECT_EQ(pb.GetCurrentTime(0), end) << "a seek stays inside the period";
    // An empty text ends what is playing, although the same text given to Play opens nothing.
    ASSERT_TRUE(pb.Stop(""));
    EXPECT_EQ(pb.MaxChannels(), 0);
    Release(id);
}

TEST_F(EnginePlaybackTest, PlaybackOfAPeriodWithoutRecordingsIsNotReady)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_PLAYBACK);
    VyraSite_Client pb;
    pb.Object(id);
    // Forty days back lies well before the ten recorded days.
    const int64_t old = kToday - 40 * 86400;
    // Accepted although nothing was recorded then. The lack of recordings shows only when Play is
    // called.
    EXPECT_TRUE(pb.SetTimeStamp("0", "Corridor", "", "0", old, old + 600, "", 0));
    EXPECT_FALSE(pb.Play("0"));
    EXPECT_FALSE(pb.Play("")) << "an empty play list opens nothing";
    EXPECT_EQ(pb.MaxChannels(), 0);
    // With no channel open there is nothing to pause.
    EXPECT_FALSE(pb.Pause("0"));
    Release(id);
}

TEST_F(EnginePlaybackTest, SecondFamilyRecordFilesExportAndPreview)
{
    // Its export list starts the export server: on a port of the test's own, not the NVR's.
    const int port = SimControl::ServeExportsOnOwnPort(kKestNvr);
    ASSERT_GT(port, 0);
    const int id = Connect("127.0.0.1", port, "admin", "admin", VYRA_SITE_KEST_PLAYBACK);
    VyraSite_Client pb;
    pb.Object(id);
    EXPECT_TRUE(pb.SetGUID("0123456789ABCDEF0123456789abcdef"));
    char* text = nullptr;
    int length = 0;
    EXPECT_FALSE(pb.GetRecordFile(&text, &length)) << "nothing asked for yet";
    const int64_t start = kToday + 7 * 3600, end = start + 3600;
    // Found by the site number the day answer gives, whatever the name says.
    ASSERT_TRUE(pb.SetTimeStamp("0", "renamed", "", "0", start, end, std::string("2"), 0));
    ASSERT_TRUE(pb.GetRecordFile(&text, &length));
    pugi::xml_document files;
    int entries = 0;
    for (pugi::xml_node r : Rec(files, text, length).children("RECINFO")) {
        ++entries;
        EXPECT_STREQ(r.attribute("SiteName").value(), "Warehouse");
        EXPECT_NE(
            std::string(r.attribute("RecPath").value()).find("/mnt/disk1/"), std::string::npos);
        EXPECT_GE(r.attribute("StartTime").as_llong(), start);
        EXPECT_LE(r.attribute("EndTime").as_llong(), end);
    }
    EXPECT_EQ(entries, 2) << "the normal span and the 07:30 event";
    ASSERT_TRUE(pb.GetExportRecordFile(&text, &length, 0));
    pugi::xml_document exported;
    for (pugi::xml_node r : Rec(exported, text, length).children("RECINFO")) {
        const std::string path = r.attribute("RecPath").value();
        // The export list must not give the recorder's own disk path, which the plain file list
        // above does.
        EXPECT_EQ(path.find("/mnt/disk1/"), std::string::npos);
        EXPECT_GT(path.size(), 10u);
    }
    ASSERT_TRUE(pb.SetSNVRTimeZome(-480));
    ASSERT_TRUE(pb.Play("0"));
    char name[512] = {}, second[64] = {};
    int slot = -1;
    ASSERT_TRUE(pb.GetPlayChInfo("0", name, second, &slot));
    EXPECT_STREQ(name, "Warehouse");
    EXPECT_TRUE(pb.KeepAlive());

    unsigned char* pixels = nullptr;
    BITMAPINFO bmi;
    // The last argument is the site number, "1" for Gate and "3" for Dock below, and the time has
    // to fall inside a recording.
    ASSERT_TRUE(pb.GetPreRowImage(1, "Gate", "", "normal", start + 60, &pixels, &bmi, "1"));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(bmi.bmiHeader.biWidth, 320);
    EXPECT_EQ(bmi.bmiHeader.biHeight, 180);
    EXPECT_EQ(bmi.bmiHeader.biBitCount, 24);
    EXPECT_FALSE(pb.GetPreRowImage(1, "Dock", "", "normal", start + 60, &pixels, &bmi, "3"))
        << "the dock camera records nothing";
    EXPECT_FALSE(pb.GetPreRowImage(1, "Gate", "", "normal", kToday + 3600, &pixels, &bmi, "1"))
        << "before the day's recording starts";
    Release(id);
}

// A test's own export port: each connection's export list is served there while the connection
// lasts, the port staying the same for the next one (also when camera CGIs come and go).
TEST_F(EnginePlaybackTest, ExportsOnATestsOwnPortFollowEachConnection)
{
    // Zero stands for failure, so a usable port is greater than 0.
    EXPECT_EQ(SimControl::ServeExportsOnOwnPort("127.0.0.1:1"), 0) << "no such device";
    const int port = SimControl::ServeExportsOnOwnPort(kKestNvr);
    ASSERT_GT(port, 0);
    // Sends one request to the export port and returns the answer, with a ten-second limit on
    // receiving so that a silent server cannot hang the test.
    const auto fetch = [port](const std::string& path) {
        vyra::HttpRequest req;
        req.url.host = QStringLiteral("127.0.0.1");
        req.url.port = port;
        req.url.target = QByteArray::fromStdString(path);
        req.receiveTimeoutMs = 10000;
        return vyra::HttpClient::Perform(req);
    };
    const int64_t start = kToday + 7 * 3600;
    // The second round repeats everything on the same port, which shows that releasing the first
    // connection did not use it up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int id = Connect("127.0.0.1", port, "admin", "admin", VYRA_SITE_KEST_PLAYBACK);
        ASSERT_GT(id, 0);
        VyraSite_Client pb;
        pb.Object(id);
        ASSERT_TRUE(pb.SetTimeStamp("0", "Gate", "", "0", start, start + 600, std::string("1"), 0));
        char* text = nullptr;
        int length = 0;
        ASSERT_TRUE(pb.GetExportRecordFile(&text, &length, 0));
        pugi::xml_document doc;
        const std::string path
            = Rec(doc, text, length).child("RECINFO").attribute("RecPath").value();
        // The listed path begins with a slash and serves unchanged as the request target.
        ASSERT_EQ(path.rfind("/export/", 0), 0u) << path;
        const vyra::HttpResponse served = fetch(path);
        ASSERT_TRUE(served.Ok()) << served.errorText.toStdString();
        EXPECT_EQ(served.status, 200);
        // The expected bytes are computed from the path, so content served for another path would
        // not match.
        EXPECT_EQ(served.body.toStdString(), vyrasim::ExportFileBytes(path, 262144));
        Release(id);
        const vyra::HttpResponse closed = fetch(path);
        // Ok tells that an HTTP answer came back, whatever its status. The port therefore still
        // answers after the release, and only the file is gone.
        ASSERT_TRUE(closed.Ok()) << closed.errorText.toStdString();
        EXPECT_EQ(closed.status, 404) << "served only while the connection lasts";
        // Started and stopped between the rounds, so the second round also shows that this leaves
        // the export port alone.
        SimControl::ServeCameraCgisOnOwnPorts();
        SimControl::StopCameraCgis();
    }
}

} // namespace
