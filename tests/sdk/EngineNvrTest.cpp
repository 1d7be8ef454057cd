/*
 * The tests here drive the SDK's live classes against simulated recorders of two families, whose
 * texts differ in form. A test connects, binds a site object to the returned id, makes its calls
 * and releases the id. SimControl plays the recorder's side: it injects events, drops links,
 * changes channels and reports what the engine did. Callbacks are recorded on the engine's
 * threads, so a test flushes them before it reads the entries, or synchronises through atomics
 * when a callback has to be caught while running.
 */
#include "SimTestUtil.h"

#include <pugixml.hpp>

#include <atomic>
#include <clocale>
#include <cstring>
#include <functional>
#include <mutex>

using namespace simtest;
using vyrasim::SimControl;

namespace {

// Asks twice, first with no buffer for the size and then for the text. The size includes the
// terminator, while the second call returns the text length, so a size of 10 must come back as 9.
// A size of zero or less gives an empty string.
std::string SiteText(VyraSite& site, bool connectState)
{
    const int n
        = connectState ? site.GetSiteConnectState(nullptr, 0) : site.GetSiteInfo(nullptr, 0);
    if (n <= 0)
        return std::string();
    // One byte longer than the engine is told and filled with 'x', so a terminator found at n - 1
    // must have been written by the engine. A zeroed buffer would hide a missing one.
    std::vector<char> buf(size_t(n) + 1, 'x');
    const int got
        = connectState ? site.GetSiteConnectState(buf.data(), n) : site.GetSiteInfo(buf.data(), n);
    EXPECT_EQ(got, n - 1) << "the needed size counts the terminator";
    EXPECT_EQ(buf[size_t(n) - 1], '\0');
    return std::string(buf.data());
}

// Records every callback with the thread it came on.
class RecordingCallback : public CPNVRCallback {
public:
    // Slot numbers belong to this class: 1 to 5 are the text callbacks and 9 is the disconnect,
    // which carries no text. The thread id lets a test check that a callback did not run on its
    // own thread.
    struct Entry {
        int slot;
        std::string text;
        std::thread::id thread;
    };
    std::mutex m;
    std::vector<Entry> entries;
    std::function<void(int slot)> onCall;

    void Add(int slot, const char* text)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            entries.push_back({ slot, text ? text : "", std::this_thread::get_id() });
        }
        // Called after the lock is gone, because a hook may block for long or release the
        // connection, and Take must stay usable meanwhile. The hook itself is read without the
        // lock, so set it before registering the callback.
        if (onCall)
            onCall(slot);
    }
    void OnEvent(const char* t) override { Add(1, t); }
    void OnCameraConnectionChanged(const char* t) override { Add(2, t); }
    void OnSystemInfo(const char* t) override { Add(3, t); }
    void OnDiskInfo(const char* t) override { Add(4, t); }
    void OnDiagnose(const char* t) override { Add(5, t); }
    void OnNVSDisconnected() override { Add(9, ""); }
    // Returns a copy and keeps the entries. A second Take therefore starts again with the old
    // ones, which is why later checks look at index 2 or 4 and not at 0.
    std::vector<Entry> Take()
    {
        std::lock_guard<std::mutex> lock(m);
        return entries;
    }
};

// The second family needs another base class, so this one forwards to a recorder and keeps the
// same slot numbers. It has no disconnect override, so slot 9 does not occur here.
class SecondFamilyCallback : public CSNVRCallback {
public:
    RecordingCallback inner;
    void OnEvent(const char* t) override { inner.Add(1, t); }
    void OnCameraConnectionChanged(const char* t) override { inner.Add(2, t); }
    void OnSystemInfo(const char* t) override { inner.Add(3, t); }
    void OnDiskInfo(const char* t) override { inner.Add(4, t); }
    void OnDiagnose(const char* t) override { inner.Add(5, t); }
};

class EngineNvrTest : public SimTest { };

TEST_F(EngineNvrTest, MakersLiveNvrDescribesItsChannelMix)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    ASSERT_GE(id, 0);
    VyraSite_Client site;
    site.Object(id);
    const std::string xml = SiteText(site, false);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node nvs = doc.document_element().child("NVS");
    ASSERT_TRUE(nvs);
    // Copied into a vector so that a channel index can be used directly as a position.
    std::vector<pugi::xml_node> sites;
    for (pugi::xml_node s : nvs.children("SITE"))
        sites.push_back(s);
    ASSERT_EQ(sites.size(), 4u);
    // PTZ with two streams, fixed with one, a panorama channel, one whose camera is away.
    EXPECT_STREQ(sites[0].attribute("dis").value(), "Lobby PTZ");
    EXPECT_EQ(sites[0].attribute("PTZEnable").as_int(), 1);
    EXPECT_EQ(sites[0].attribute("PTZCap").as_int(), 12);
    EXPECT_STREQ(sites[0].attribute("VideoCodec2").value(), "JPEG");
    // The first octet is the highest byte: 192 * 16777216 + 168 * 65536 + 1 * 256 + 21 =
    // 3232235797. The value is above the signed 32-bit range, hence as_uint.
    EXPECT_EQ(sites[0].attribute("ip").as_uint(), 3232235797u) << "192.168.1.21 as a number";
    // A channel with one stream leaves the attribute out altogether. pugixml then returns a null
    // attribute, which converts to false.
    EXPECT_FALSE(sites[1].attribute("VideoCodec2"));
    EXPECT_EQ(sites[1].attribute("PTZEnable").as_int(), 0);
    EXPECT_EQ(sites[2].attribute("PanoSDKType").as_int(), 1);
    EXPECT_EQ(sites[3].attribute("ConnectStatus").as_int(), 0);
    EXPECT_EQ(sites[0].attribute("ConnectStatus").as_int(), 1);
    EXPECT_EQ(std::string(sites[0].attribute("id").value()).size(), 36u);
    EXPECT_EQ(site.GetSiteConnectState(nullptr, 0), 0) << "the maker's family has no state text";

    // Channel texts are the channel indexes; stream changes and panorama per channel.
    site.Play("0&2");
    int cookie = 0;
    // The lock fills in the cookie and the unlock takes it back. The image and its format are
    // queried between the two.
    ASSERT_TRUE(site.CurImageLock("0", cookie));
    EXPECT_EQ(site.CurImageGet("0", nullptr, nullptr, nullptr), VYRA_IMAGE_NEW);
    EXPECT_FALSE(site.IsMPEG("0")) << "the JPEG second stream is shown after connecting";
    site.CurImageUnLock("0", cookie);
    // Stream indexes start at 0. Choosing stream 0 turns channel 0 from JPEG to H.264, while
    // channel 1 has no index 1 to choose.
    EXPECT_TRUE(site.SetStreamChg("0", 0));
    EXPECT_TRUE(site.IsH264("0"));
    EXPECT_FALSE(site.SetStreamChg("1", 1)) << "channel 1 has one stream";
    bool present = false;
    // Starting at -1 shows that the values checked below were written by the call.
    int sdk = -1, pos = -1, disp = -1, lens = -1;
    ASSERT_TRUE(site.GetPanoramaInfo(2, &present, &sdk, &pos, &disp, &lens));
    EXPECT_TRUE(present);
    EXPECT_EQ(sdk, 1);
    EXPECT_EQ(lens, 2);
    // Success and presence are separate answers: a channel without a panorama still returns true
    // and clears the flag.
    ASSERT_TRUE(site.GetPanoramaInfo(1, &present, &sdk, &pos, &disp, &lens));
    EXPECT_FALSE(present);
    EXPECT_EQ(site.CurImageID("3"), 0) << "the disconnected camera gives nothing";
    EXPECT_EQ(site.CurImageID("7"), 0);
    Release(id);
}

TEST_F(EngineNvrTest, SecondFamilyTextsUseTheirKeys)
{
    const int id = Connect("127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE);
    ASSERT_GE(id, 0);
    VyraSite_Client site;
    site.Object(id);
    const std::string text = SiteText(site, false);
    // rfind with position 0 can match only at the very start, so this is a "begins with" test.
    EXPECT_EQ(text.rfind("IPCamNumber=4##", 0), 0u) << text;
    // The closing ## is part of the search so that the whole value must match; without it "=0"
    // would also accept "=01". Keys number the cameras from 01.
    for (const char* entry : { "##IPCamName_01=Gate##", "##IPCamVendor_01=AXIS##",
             "##URL_01=192.168.2.31@80/stream1;unicast##", "##Res_Width2_01=640##",
             "##IPCamName_04=Roof##", "##PTZEnable_02=0##" })
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    const std::string state = SiteText(site, true);
    EXPECT_EQ(state.rfind("camera.maximum.support=4\n", 0), 0u) << state;
    EXPECT_NE(state.find("camera.camera04.streamstatus.connected=0\n"), std::string::npos);
    EXPECT_NE(state.find("camera.camera03.streamstatus.recording=0\n"), std::string::npos);
    // IsRecord counts from 0 while the state keys count from 1, so index 2 here is camera03 above.
    EXPECT_TRUE(site.IsRecord(0));
    EXPECT_FALSE(site.IsRecord(2)) << "the dock camera does not record";
    EXPECT_FALSE(site.IsRecord(3)) << "nor the disconnected roof camera";

    // A small buffer gets a cut, terminated text.
    char small[8];
    // Of the eight bytes seven hold text and the last the terminator. The 'x' filling would show
    // up in the comparison if that terminator were missing.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(site.GetSiteInfo(small, sizeof small), 7);
    EXPECT_STREQ(small, "IPCamNu");
    Release(id);
}

TEST_F(EngineNvrTest, CallbacksArriveOnEngineThreadsAndEventsNeedEventProcessing)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    VyraSite_Client site;
    site.Object(id);
    RecordingCallback cb;
    ASSERT_TRUE(site.RegisterCallback(&cb));
    EXPECT_EQ(SimControl::InjectEvent(kMollNvr, 13, 1), 0) << "events are off after connecting";
    site.EventProcessing(true);
    // The description holds a percent sign on purpose: it has to arrive unchanged, and would not
    // if it were used as a format string on the way.
    EXPECT_EQ(SimControl::InjectEvent(kMollNvr, 13, 2, "%s front"), 1);
    SimControl::SetChannelConnected(kMollNvr, 1, false);
    // Delivery happens on other threads, so without the flush Take could run before the two
    // callbacks have been recorded.
    SimControl::FlushCallbacks();
    std::vector<RecordingCallback::Entry> got = cb.Take();
    // Two entries, the event and the connection change. The event injected while events were off
    // has not been kept for later.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].slot, 1);
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
    pugi::xml_document ev;
    ASSERT_TRUE(ev.load_string(got[0].text.c_str()));
    pugi::xml_node obj = ev.document_element().child("MEVT_OBJ");
    EXPECT_EQ(obj.child("EVT_TYPE").text().as_int(), 13);
    EXPECT_EQ(obj.child("SITE_ID").text().as_int(), 2);
    EXPECT_STREQ(obj.child("EVT_DESC").text().get(), "%s front");
    EXPECT_TRUE(ev.document_element().child("REQUESTNO"));
    EXPECT_TRUE(ev.document_element().child("EVENT_NODE"));

    EXPECT_EQ(got[1].slot, 2);
    pugi::xml_document conn;
    ASSERT_TRUE(conn.load_string(got[1].text.c_str()));
    // The report covers all four channels and not just the changed one, so both counters together
    // give 4.
    int lost = 0, up = 0;
    for (pugi::xml_node c : conn.document_element().child("NVS").children("CONN"))
        (c.attribute("Connect").as_int() == 1 ? up : lost)++;
    EXPECT_EQ(up, 2);
    EXPECT_EQ(lost, 2) << "channel 1 now and the garage camera";

    // Dropping the link reports the loss once to the maker's live connection.
    SimControl::DropLink(kMollNvr);
    SimControl::DropLink(kMollNvr);
    SimControl::FlushCallbacks();
    got = cb.Take();
    // The two earlier entries plus one disconnect. The second DropLink met a link that was already
    // down and added nothing.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].slot, 9);
    char buffer[VYRA_ALIVE_BUFFER_SIZE];
    // The alive message follows the state of the link and succeeds again once it is restored,
    // without a new connection.
    EXPECT_FALSE(site.SendAliveMessage(buffer));
    SimControl::RestoreLink(kMollNvr);
    EXPECT_TRUE(site.SendAliveMessage(buffer));
    Release(id);
}

TEST_F(EngineNvrTest, SecondFamilyGetsSystemDiskAndDiagnoseTexts)
{
    const int id = Connect("127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE);
    VyraSite_Client site;
    site.Object(id);
    SecondFamilyCallback cb;
    ASSERT_TRUE(site.RegisterCallback(&cb));
    EXPECT_EQ(cb.GetCallbackKind(), CBaseCallback::KindSNVR);
    SimControl::FlushCallbacks();
    // Numbers in the texts keep their point under a comma locale.
    const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    // Null means that the machine lacks this locale. The test then goes on under the old one, and
    // the failure text below tells which case ran.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ASSERT_TRUE(site.SetEnableDiagnose(true, 30));
    // The locale belongs to the whole process, so it is put back as soon as the diagnose call is
    // done.
    std::setlocale(LC_NUMERIC, oldLocale.c_str());
    EXPECT_EQ(SimControl::InjectEvent(kKestNvr, 30, 1), 1) << "no event switch in this family";
    SimControl::FlushCallbacks();
    std::vector<RecordingCallback::Entry> got = cb.inner.Take();
    // The order matters: the system and disk texts come ahead of the diagnose text, and the
    // injected event is last.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].slot, 3);
    EXPECT_NE(got[0].text.find("nvr.system.product.cpu.loading=37.5\n"), std::string::npos);
    EXPECT_EQ(got[1].slot, 4);
    EXPECT_NE(got[1].text.find("nvr.disk.file.system.status=1\n"), std::string::npos);
    EXPECT_EQ(got[2].slot, 5);
    EXPECT_NE(got[2].text.find("BitRate=\"4800.0\""), std::string::npos)
        << got[2].text << (comma ? " (comma locale)" : "");
    pugi::xml_document diag;
    ASSERT_TRUE(diag.load_string(got[2].text.c_str()));
    EXPECT_EQ(std::distance(diag.document_element().child("NVS").children("DIAGNOSE").begin(),
                  diag.document_element().child("NVS").children("DIAGNOSE").end()),
        4);
    EXPECT_EQ(got[3].slot, 1);

    // This family names its sites by number in connection reports.
    SimControl::SetChannelConnected(kKestNvr, 0, false);
    SimControl::FlushCallbacks();
    got = cb.inner.Take();
    ASSERT_EQ(got.size(), 5u);
    pugi::xml_document conn;
    ASSERT_TRUE(conn.load_string(got[4].text.c_str()));
    pugi::xml_node first = conn.document_element().child("NVS").child("CONN");
    // Numbers start at 1 here, so channel 0 is reported as site "1".
    EXPECT_STREQ(first.attribute("SiteID").value(), "1");
    EXPECT_EQ(first.attribute("Connect").as_int(), 0);
    // Losing the camera also ends its recording state, although channel 0 counts as recording
    // while it is connected.
    EXPECT_FALSE(site.IsRecord(0));
    Release(id);
}

TEST_F(EngineNvrTest, DeSiDrainsAndCallbacksMayCallTheEngine)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    VyraSite_Client site;
    site.Object(id);
    site.EventProcessing(true);
    RecordingCallback cb;
    // Atomics, because the hook runs on an engine thread while the test thread reads the results.
    std::atomic<int> inside { 0 };
    std::atomic<bool> released { false };
    cb.onCall = [&](int slot) {
        // Engine calls from inside a callback: reading a site text and, on the third call,
        // releasing the connection itself.
        VyraSite_Client inner;
        inner.Object(id);
        char buffer[VYRA_ALIVE_BUFFER_SIZE];
        inner.SendAliveMessage(buffer);
        // Five events are queued and the third callback releases the connection, so events four
        // and five must be dropped. De_Si must not wait for the running callback here, since it is
        // called from inside it and would wait for itself.
        if (++inside == 3) {
            VyraMonitor m;
            m.Object(1);
            released = m.De_Si(id);
        }
    };
    site.RegisterCallback(&cb);
    for (int i = 0; i < 5; ++i)
        SimControl::InjectEvent(kMollNvr, 13, 1);
    SimControl::FlushCallbacks();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(inside.load(), 3) << "nothing is delivered after the connection is released";
    EXPECT_EQ(SimControl::ConnectionCount(kMollNvr), 0);

    // From another thread De_Si waits for the running callback and drops queued ones.
    const int id2 = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    VyraSite_Client site2;
    site2.Object(id2);
    site2.EventProcessing(true);
    RecordingCallback slow;
    std::atomic<bool> running { false }, finished { false };
    std::atomic<bool> go { false };
    // The hook holds its callback open until go is set, which gives the release a running callback
    // to wait for.
    slow.onCall = [&](int) {
        running = true;
        while (!go)
            std::this_thread::yield();
        finished = true;
    };
    site2.RegisterCallback(&slow);
    SimControl::InjectEvent(kMollNvr, 13, 1);
    SimControl::InjectEvent(kMollNvr, 13, 2);
    // Ensures that the first event is inside the callback, with the second one still queued,
    // before the release starts.
    while (!running)
        std::this_thread::yield();
    // The release needs its own thread: it blocks until the callback ends, and the callback ends
    // only after this thread sets go.
    std::thread releaser([&] { EXPECT_TRUE(Release(id2)); });
    // The count reaches 0 while the release is still waiting, so this proves that it has begun.
    // Setting go earlier could let the second event through before the release drops it.
    while (SimControl::ConnectionCount(kMollNvr) != 0)
        std::this_thread::yield();
    go = true;
    releaser.join();
    EXPECT_TRUE(finished.load()) << "De_Si returned only after the running callback";
    EXPECT_EQ(slow.Take().size(), 1u) << "the queued event was dropped";
}

TEST_F(EngineNvrTest, KeepAliveFollowsItsScript)
{
    const int live = Connect("127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_LIVE);
    const int pb = Connect("127.0.0.1", 18000, "admin", "admin", VYRA_SITE_KEST_PLAYBACK);
    VyraSite_Client a;
    a.Object(live);
    VyraSite_RMS b;
    b.Object(pb);
    // Each letter answers one message, f failing and o succeeding. Both connections draw on the
    // same script: live f, playback f, live o, playback f. The fifth message finds the script used
    // up and succeeds.
    SimControl::SetKeepAliveScript(kKestNvr, "ffof");
    char buffer[VYRA_ALIVE_BUFFER_SIZE];
    std::vector<bool> answers;
    answers.push_back(a.SendAliveMessage(buffer));
    answers.push_back(b.KeepAlive());
    answers.push_back(a.SendAliveMessage(buffer));
    answers.push_back(b.KeepAlive());
    answers.push_back(a.SendAliveMessage(buffer));
    EXPECT_EQ(answers, (std::vector<bool> { false, false, true, false, true }));
    EXPECT_EQ(SimControl::KeepAliveCount(kKestNvr), 5);
    SimControl::FailKeepAlive(kKestNvr, 2, 3);
    EXPECT_FALSE(b.KeepAlive());
    EXPECT_FALSE(b.KeepAlive());
    EXPECT_TRUE(b.KeepAlive());
    EXPECT_TRUE(b.KeepAlive());
    Release(live);
    Release(pb);
}

TEST_F(EngineNvrTest, PtzCommandsAndPresetsAreLogged)
{
    const int id = Connect("127.0.0.1", 1095, "admin", "admin", VYRA_SITE_MOLL_LIVE);
    VyraSite_Client site;
    site.Object(id);
    EXPECT_EQ(site.DOME_CONTROL("UP", 0, 100, 50, 0, 0, 0), 1);
    EXPECT_EQ(site.DOME_CONTROL("STOP", 0, 100, 50, 0, 0, 0), 1);
    // A command refused for a fixed channel is not logged either, so the list below has only one
    // UP.
    EXPECT_EQ(site.DOME_CONTROL("UP", 1, 100, 50, 0, 0, 0), 0) << "channel 1 is fixed";
    EXPECT_EQ(site.DOME_CONTROL_REFRESH_PRESET(0, 0), 1);
    ASSERT_EQ(site.DOME_CONTROL_GET_PRESET_COUNT(0, 0), 2);
    EXPECT_EQ(site.DOME_CONTROL_GET_PRESET_NAME(0, 0, 0, nullptr, 0), 9) << "Entrance + NUL";
    char name[512] = {};
    EXPECT_NE(site.DOME_CONTROL_GET_PRESET_NAME(0, 0, 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "Desk");
    // Three characters and the terminator fit, so "Entrance" is cut to "Ent".
    char tiny[4];
    site.DOME_CONTROL_GET_PRESET_NAME(0, 0, 0, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Ent");
    // Two presets have the indexes 0 and 1, so index 2 is past the end and gives 0.
    EXPECT_EQ(site.DOME_CONTROL_GET_PRESET_NAME(0, 0, 2, name, sizeof name), 0);
    // The escapes are the two UTF-8 bytes of an accented e. They have to reach the log unchanged.
    EXPECT_EQ(site.DOME_CONTROL_SET_PRESET(0, 0, "Caf\xC3\xA9"), 1);
    // The new preset counts at once, without another refresh.
    EXPECT_EQ(site.DOME_CONTROL_GET_PRESET_COUNT(0, 0), 3);
    EXPECT_EQ(site.DOME_CONTROL_GO_PRESET(0, 0, "Caf\xC3\xA9"), 1);
    EXPECT_EQ(site.DOME_CONTROL_REMOVE_PRESET(0, 0, "Desk"), 1);
    EXPECT_EQ(site.DOME_CONTROL_GO_PRESET(0, 0, "Desk"), 0);
    std::vector<std::string> words;
    for (const vyrasim::PtzCommand& c : SimControl::PtzLog()) {
        words.push_back(c.command);
        EXPECT_EQ(c.device, kMollNvr);
    }
    // Going to the removed preset returned 0 and is logged all the same, unlike the command to the
    // fixed channel. Refreshing and reading presets leave no entry.
    EXPECT_EQ(words,
        (std::vector<std::string> { "UP", "STOP", "SET_PRESET:Caf\xC3\xA9", "GO_PRESET:Caf\xC3\xA9",
            "REMOVE_PRESET:Desk", "GO_PRESET:Desk" }));
    Release(id);
}

} // namespace
