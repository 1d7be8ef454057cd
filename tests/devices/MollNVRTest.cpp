/*
 * Checks the NVR objects of one maker, and the NVR base class they share, against a simulated
 * engine. Most fixture tests build an unconnected NVR, store channel settings in it, and connect
 * it, which creates the channels and hands them their stored settings. They then change settings,
 * or inject reports into the simulator and flush them before reading the channels. The stored
 * settings live in the NVR and not in the channels, so several tests disconnect and connect again
 * to see what survives. The tests without the fixture make no connection and feed text or XML
 * straight to the parsers.
 */
#include "devices/MollNVRLV.h"

#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/MollNVRPB.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "xml/XmlDocument.h"

#include "platform/core/Waits.h"

using devtest::SimFixture;

namespace {

// The simulator knows this NVR by address and port. The port is the 1095 the NVR really connects
// to, not the 80 that DemoMollNVR sets, so a key built from the set port would find no connection.
const std::string kMollKey = "127.0.0.1:1095";

// The NVR comes back unconnected, so a test can store channel settings before Connect creates the
// channels that receive them. It has no channels to look up until then.
std::shared_ptr<CNVSInfo> DemoMollNVR()
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("80"), 0); // the maker's NVRs always use 1095
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    return nvr;
}

// Waits for the engine's queued callbacks while this (the user-interface) thread keeps running
// the commands they send.
void MollFlushCallbacksPumping()
{
    // FlushCallbacks blocks its caller, so it gets a thread of its own. WaitForThread must have
    // joined that thread before this function returns, because destroying a std::thread that is
    // still joinable ends the program.
    std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
    vyra::WaitForThread(flusher);
}

} // namespace

// Follows one NVR through its whole life: settings stored before the connect, channels built from
// them, a play list, and the disconnect. The settings are keyed by the zero-based channel index,
// so key 1 is "Corridor".
TEST_F(SimFixture, FourChannelNVRConnectsItsChannelsWithTheirStoredSettings)
{
    auto nvr = DemoMollNVR();
    CHANNEL_SETTING s1;
    s1.AutoSwitch = false;
    s1.StreamType = 0;
    s1.Volume = 7;
    s1.EnableFromRecord = true;
    s1.AdvEventCheck = false;
    nvr->StoreChannelSetting(1, s1);
    // The arguments are channel index, new value and a code for the field. Code 4 is the volume,
    // so the 7 stored above becomes 9; code 0, used below, is the automatic stream choice.
    nvr->SetChannelSetting(1, 9, 4); // volume of an existing entry
    nvr->SetChannelSetting(2, 1, 0); // no entry for 2: one is made
    // A negative index is ignored and makes no entry. That leaves the entries for channels 1 and
    // 2, hence the size of 2 below.
    nvr->SetChannelSetting(-1, 1, 0);
    EXPECT_EQ(nvr->GetChannelSettings().size(), 2u);

    ASSERT_TRUE(nvr->Connect(-1));
    EXPECT_GE(nvr->GetConnectionID(), 0);
    EXPECT_TRUE(nvr->GetReportDisconnect());
    EXPECT_TRUE(nvr->IsLinkUp());
    const auto channels = nvr->Channels();
    // An assertion and not an expectation, because the loop and the checks after it index channels
    // 0 to 3 directly.
    ASSERT_EQ(channels->size(), 4u);
    const char* names[] = { "Lobby PTZ", "Corridor", "Atrium 360", "Garage" };
    for (int i = 0; i < 4; ++i) {
        const auto& c = (*channels)[i];
        EXPECT_EQ(c->GetChannelIndex(), i);
        EXPECT_EQ(c->GetName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(c->GetConnectionID(), nvr->GetConnectionID());
        EXPECT_EQ(c->GetConnectionMode(), CSiteInfo::ModeNVR);
        EXPECT_EQ(c->GetParent(), nvr.get());
        // The full ID is the NVR's ID, a slash and the channel's own ID. The part before the slash
        // comes from the parent, so it is lost when the NVR goes away.
        EXPECT_EQ(c->GetFullID(), nvr->GetID() + QLatin1Char('/') + c->GetID());
        EXPECT_EQ(c->GetEngineChannel(), QString::number(i));
    }
    EXPECT_EQ((*channels)[0]->GetIP(), QStringLiteral("192.168.1.21"));
    EXPECT_TRUE((*channels)[3]->IsConnectionLost()); // the disconnected "Garage"
    EXPECT_FALSE((*channels)[1]->GetAutoSwitch());
    EXPECT_EQ((*channels)[1]->GetLiveStreamIndex(), 0);
    EXPECT_EQ((*channels)[1]->GetVolume(), 9);
    EXPECT_TRUE((*channels)[1]->GetEnableFromRecord());
    EXPECT_FALSE((*channels)[1]->GetAdvEventCheck());
    // Channel 0 has no stored entry and shows the default, which is on. Channel 2 is on because of
    // the entry that SetChannelSetting made for it.
    EXPECT_TRUE((*channels)[0]->GetAutoSwitch());
    EXPECT_TRUE((*channels)[2]->GetAutoSwitch());

    // Play list: playing NVR-mode channels joined by "&".
    EXPECT_TRUE(nvr->PlayChannel((*channels)[0]->GetID()));
    EXPECT_TRUE(nvr->PlayChannel((*channels)[2]->GetID()));
    std::string list;
    // The list is made of engine channel numbers, not channel IDs. Channels 0 and 2 play and
    // channel 1 does not, which gives "0&2".
    nvr->BuildPlayList(list);
    EXPECT_EQ(list, "0&2");
    // The keep-alive thread makes engine calls of its own. Its first exchange has to be over
    // before the log is cleared, or it could land in the log that is expected to be empty below.
    ASSERT_TRUE(WaitForKeepAlives(kMollKey)); // its one exchange before the clock moves
    vyrasim::SimControl::ClearCallLog();
    EXPECT_TRUE(nvr->PlayChannel((*channels)[0]->GetID())); // already playing: no engine call
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty());

    EXPECT_TRUE(nvr->Disconnect(true));
    EXPECT_FALSE(nvr->IsConnected());
    EXPECT_TRUE(nvr->IsConnectionLost());
    EXPECT_TRUE(nvr->IsKeepAliveFinished());
    // A second Disconnect has no connection left to end and answers false, while DisconnectFor
    // still answers true for an NVR that is already disconnected.
    EXPECT_FALSE(nvr->Disconnect(true));
    EXPECT_TRUE(nvr->DisconnectFor(nvr.get()));
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(kMollKey), 0);
}

// The operator's event tick and volume for a channel (one channel, or every channel of the NVR
// but one refused) reach the NVR's stored entries: channels made anew by the next connect get
// them back, and a refused channel keeps its flag.
TEST_F(SimFixture, ChannelChoicesOfTheOperatorOutliveTheChannelsRebuild)
{
    auto nvr = DemoMollNVR();
    ASSERT_TRUE(nvr->Connect(-1));
    ASSERT_EQ(nvr->GetChannelCount(), 4);
    CNVSInfo::SetCameraVolume(*nvr->GetChannelAt(2), 44);
    CNVSInfo::SetCameraAdvEventCheck(*nvr->GetChannelAt(2), false);
    CNVSInfo::SetCameraAdvEventCheck(*nvr->GetChannelAt(3), false);
    const QString refused = nvr->GetChannelAt(1)->GetID();
    // The result is 4 although channel 1 is refused, so it must not be read as the number of
    // channels that were changed.
    EXPECT_EQ(nvr->SetChannelsAdvEventCheck(
                  false, [&](const QString& channel) { return channel != refused; }),
        4);
    // Comes after the change to the whole NVR, so that a later choice for a single channel is seen
    // to replace the one made for all.
    CNVSInfo::SetCameraAdvEventCheck(*nvr->GetChannelAt(3), true);
    ASSERT_TRUE(nvr->Disconnect(true));

    ASSERT_TRUE(nvr->Connect(-1));
    const auto channels = nvr->Channels();
    ASSERT_EQ(channels->size(), 4u);
    // By index: 0 was turned off with the whole NVR, 1 was refused and keeps its default, 2 was
    // turned off both ways, and 3 was turned off and then on again by itself.
    const bool flags[] = { false, true, false, true };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*channels)[i]->GetAdvEventCheck(), flags[i]) << i;
    EXPECT_EQ((*channels)[2]->GetVolume(), 44);
    EXPECT_EQ((*channels)[0]->GetVolume(), 0);
    EXPECT_TRUE(nvr->Disconnect(true));
}

// Turning the automatic stream choice off keeps the stream the channel plays then: the NVR's
// next connect (which makes the channels anew) gives it that stream, not an older choice.
TEST_F(SimFixture, TheStreamPlayedWhenOptimizationGoesOffOutlivesTheChannelsRebuild)
{
    auto nvr = DemoMollNVR();
    CHANNEL_SETTING stored;
    stored.AutoSwitch = true;
    // The stored stream differs from the one set on the channel below. If the old entry came back
    // after the reconnect, the checks would read 1 and not 0.
    stored.StreamType = 1; // last saved in a grid of small cells
    nvr->StoreChannelSetting(0, stored);
    ASSERT_TRUE(nvr->Connect(-1));
    CNVSInfo::ChannelPtr channel = nvr->GetChannelAt(0);
    ASSERT_TRUE(channel && channel->GetAutoSwitch());
    channel->SetLiveStreamIndex(0); // the automatic choice for a large cell
    channel->SetAutoSwitch(false); // the operator unticks Optimization
    // Only the automatic choice is passed here, yet the stored StreamType must go from 1 to 0. The
    // NVR takes the stream from the channel, so the channel's stream index has to be set before
    // this call.
    nvr->SetChannelSetting(0, 0, 0);
    ASSERT_TRUE(nvr->Disconnect(true));

    ASSERT_TRUE(nvr->Connect(-1));
    channel = nvr->GetChannelAt(0);
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->GetAutoSwitch());
    EXPECT_EQ(channel->GetLiveStreamIndex(), 0);
    EXPECT_EQ(nvr->GetChannelSettings().at(0).StreamType, 0);
    EXPECT_TRUE(nvr->Disconnect(true));
}

// Corridor offers one stream: stored on Stream 2, it plays its only stream, and turning the
// automatic choice off for every channel (the camera settings' Apply All) keeps that stored choice.
TEST_F(SimFixture, AChannelWithOneStreamKeepsItsStoredChoiceWhenOptimizationGoesOff)
{
    auto nvr = DemoMollNVR();
    CHANNEL_SETTING stored;
    stored.AutoSwitch = false;
    stored.StreamType = 1;
    nvr->StoreChannelSetting(1, stored);
    ASSERT_TRUE(nvr->Connect(-1));
    CNVSInfo::ChannelPtr corridor = nvr->GetChannelAt(1);
    ASSERT_TRUE(corridor && !corridor->HasSecondStream());
    EXPECT_EQ(corridor->GetLiveStreamIndex(), 0);
    // The same call as in the test before, with the opposite result for the stream: the channel
    // plays stream 0, but the stored 1 stays. Copying the played index for a channel without a
    // second stream would lose the operator's choice.
    nvr->SetChannelSetting(1, 0, 0);
    EXPECT_EQ(nvr->GetChannelSettings().at(1).StreamType, 1);
    EXPECT_TRUE(nvr->Disconnect(true));
}

// A channel's stored stream comes back to the live view's choice when the NVR connects again
// while the Video Wall tab is in front (which keeps a stream of its own).
TEST_F(SimFixture, StoredStreamOfAChannelComesBackWithTheVideoWallInFront)
{
    // The tab in front is set before the connect, because the stored stream is applied while the
    // channels are being created.
    MakeFrame(CFrameState::TabVideoWall);
    auto nvr = DemoMollNVR();
    CHANNEL_SETTING first;
    first.StreamType = 0;
    nvr->StoreChannelSetting(1, first);
    ASSERT_TRUE(nvr->Connect(-1));
    // Counts the matches, so the test fails if channel 1 is missing and does not pass with nothing
    // checked.
    int checked = 0;
    for (const auto& channel : *nvr->Channels())
        if (channel->GetChannelIndex() == 1) {
            EXPECT_EQ(channel->GetLiveStreamIndex(), 0);
            ++checked;
        }
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(nvr->Disconnect(true));
}

// An event numbers its sites from 1, while channels count from 0. Site 1 therefore marks channel
// 0, leaves channel 1 alone, and is kept in the event record as SITE_ID 0. The "%s" in the
// description is replaced by the NVR's name.
TEST_F(SimFixture, MotionEventMarksTheChannelWithoutAnyMessage)
{
    auto& frame = MakeFrame();
    auto nvr = DemoMollNVR();
    nvr->SetName(QStringLiteral("Lobby"));
    ASSERT_TRUE(nvr->Connect(-1));
    EXPECT_EQ(vyrasim::SimControl::InjectEvent(kMollKey, 13, 1, "at %s door"), 1);
    MollFlushCallbacksPumping();
    const auto c0 = nvr->GetChannelAt(0);
    EXPECT_TRUE(c0->GetAlarm());
    EXPECT_TRUE(c0->GetEventPending());
    EXPECT_TRUE(c0->GetEventMark());
    EXPECT_TRUE(c0->GetEventShown());
    EXPECT_EQ(c0->GetEventFlags(), 1);
    EXPECT_FALSE(nvr->GetChannelAt(1)->GetAlarm());
    const NVR_EVENT_INFO e = c0->GetLastEvent();
    EXPECT_EQ(e.EVT_TYPE, 13);
    EXPECT_EQ(e.SITE_ID, 0);
    EXPECT_TRUE(e.EVT_DESC.contains(QStringLiteral(" at Lobby door "))) << qPrintable(e.EVT_DESC);
    EXPECT_TRUE(frame.Commands().empty());
    nvr->Disconnect(true);
}

// The report is about channel 3, but the command carries the ID of the NVR and not the channel's
// full ID. The channel's state is already up to date once the callbacks are flushed.
TEST_F(SimFixture, ConnectionReportSendsExactlyOneCommandWithTheNVRKey)
{
    auto& frame = MakeFrame();
    auto nvr = DemoMollNVR();
    ASSERT_TRUE(nvr->Connect(-1));
    ASSERT_TRUE(nvr->GetChannelAt(3)->IsConnectionLost());
    vyrasim::SimControl::SetChannelConnected(kMollKey, 3, true, true);
    MollFlushCallbacksPumping();
    const auto commands = frame.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, ID_CAMERA_CONNECTION_CHANGED);
    EXPECT_EQ(commands[0].second, nvr->GetID());
    EXPECT_FALSE(nvr->GetChannelAt(3)->IsConnectionLost());
    EXPECT_FALSE(nvr->GetChannelAt(3)->IsOffline());
    nvr->Disconnect(true);
}

// Calls OnEvent directly, so each event is handled before the call returns and nothing needs
// flushing. The table gives, for each event type, which of the flag bits, the mark and the alarm
// it sets on its channel.
TEST_F(SimFixture, EventTypesTable)
{
    auto nvr = DemoMollNVR();
    ASSERT_TRUE(nvr->Connect(-1));
    nvr->SetName(QStringLiteral("Lobby"));
    const struct {
        int type;
        int site;
        int flags; // event-flag bits on the channel of site - 1
        bool mark;
        bool alarm;
    } cases[] = {
        { 13, 1, 1, true, true },
        { 16, 2, 2, true, true },
        { 40, 3, 1, true, true },
        { 29, 1, 0, false, true },
        { 28, 2, 1, true, true },
    };
    for (const auto& c : cases) {
        // Several cases share a channel: types 13 and 29 both go to channel 0. Without this reset,
        // type 29 would still show the flag and the mark left by type 13, which it must not set
        // itself.
        for (int i = 0; i < nvr->GetChannelCount(); ++i) {
            auto ch = nvr->GetChannelAt(i);
            ch->SetEventFlags(0, false);
            ch->SetEventMark(false);
            ch->SetAlarm(false);
        }
        // QString::arg fills %1 and %2 and leaves "%s" alone, so both reach OnEvent. Only the
        // first one is replaced by the NVR's name: "a %s b %s" becomes "a Lobby b %s".
        const QString xml = QStringLiteral(
            "<EVENT><REQUESTNO>5</REQUESTNO><EVENT_NODE>n</EVENT_NODE><MEVT_OBJ>"
            "<EVT_TYPE>%1</EVT_TYPE><EVT_DESC>a %s b %s</EVT_DESC><SITE_ID>%2</SITE_ID>"
            "</MEVT_OBJ></EVENT>")
                                .arg(c.type)
                                .arg(c.site);
        nvr->OnEvent(xml.toUtf8().constData());
        auto ch = nvr->GetChannelAt(c.site - 1);
        EXPECT_EQ(ch->GetEventFlags(), c.flags) << c.type;
        EXPECT_EQ(ch->GetEventMark(), c.mark) << c.type;
        EXPECT_EQ(ch->GetAlarm(), c.alarm) << c.type;
        EXPECT_TRUE(ch->GetLastEvent().EVT_DESC.contains(QStringLiteral("a Lobby b %s")));
    }
    EXPECT_EQ(nvr->GetLastEvent().REQUESTNO, 5);

    // An event of the whole NVR (33): offline and alarm on the NVR, mark and bit 4 on every
    // channel, channel alarms untouched.
    for (int i = 0; i < nvr->GetChannelCount(); ++i) {
        // Cleared first, so that the flags below are exactly 4 and an alarm seen afterwards could
        // only come from the event of the whole NVR.
        nvr->GetChannelAt(i)->SetAlarm(false);
        nvr->GetChannelAt(i)->SetEventFlags(0, false);
    }
    nvr->OnEvent("<E><REQUESTNO>1</REQUESTNO><EVENT_NODE/><MEVT_OBJ><EVT_TYPE>33</EVT_TYPE>"
                 "<EVT_DESC>x</EVT_DESC></MEVT_OBJ></E>");
    EXPECT_TRUE(nvr->IsOffline());
    EXPECT_TRUE(nvr->GetAlarm());
    EXPECT_TRUE(nvr->GetNVREventFlag());
    for (int i = 0; i < nvr->GetChannelCount(); ++i) {
        EXPECT_EQ(nvr->GetChannelAt(i)->GetEventFlags(), 4);
        EXPECT_FALSE(nvr->GetChannelAt(i)->GetAlarm());
    }
    // An event of the whole NVR has "NVR " put before its description, where "x" has no "%s" to
    // take the name "Lobby".
    EXPECT_TRUE(nvr->GetLastEvent().EVT_DESC.startsWith(QStringLiteral("NVR x ")));
    // Malformed XML and a record without MEVT_OBJ mark nothing.
    nvr->GetChannelAt(0)->SetEventFlags(0, false);
    nvr->OnEvent("<broken");
    nvr->OnEvent("<E><REQUESTNO>1</REQUESTNO><EVENT_NODE/></E>");
    nvr->OnEvent("");
    // The flags were 4 after event 33 and were cleared just before these three calls, so 0 means
    // that none of them marked the channel.
    EXPECT_EQ(nvr->GetChannelAt(0)->GetEventFlags(), 0);
    nvr->Disconnect(true);
}

// A site description with more channels than an NVR may have builds the first 256, in order.
TEST(MollNVRLV, ChannelCountIsCappedAt256)
{
    // ParseChannelList needs no connection: -1 stands for none, so the simulator is not involved
    // here.
    CMollNVRLV nvr(nullptr);
    QString text = QStringLiteral("<R><NVS>");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<SITE dis=\"c%1\"/>").arg(i);
    text += QStringLiteral("</NVS></R>");
    ASSERT_TRUE(nvr.ParseChannelList(text, -1));
    // With 300 sites named c0 to c299, the cap keeps c0 to c255. The count must hold before
    // channel 255 is read below.
    ASSERT_EQ(nvr.GetChannelCount(), CNVSInfo::kMaxChannels);
    EXPECT_EQ(CNVSInfo::kMaxChannels, 256);
    EXPECT_EQ(nvr.GetChannelAt(255)->GetName(), QStringLiteral("c255"));
    EXPECT_EQ(nvr.GetChannelAt(255)->GetChannelIndex(), 255);
}

TEST(NVSInfo, SystemAndDiskInformation)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    // Some keys are the beginning of others: "cpu" of "cpu.loading", and "operating.system" of
    // "operating.system.version". Keys have to match as a whole, or cpu would not stay "ARM" and
    // operatingSystem would not stay empty.
    nvr->ParseSystemInfo(QStringLiteral("nvr.system.product.model=SN-800\r\n"
                                        "nvr.system.product.cpu=ARM\n"
                                        "nvr.system.product.cpu.loading=37.5\n"
                                        "nvr.system.product.operating.system.version=4.9\n"
                                        "nvr.system.product.network.adapter=eth0"));
    const NVR_SYSTEM_INFO info = nvr->GetSystemInfo();
    EXPECT_EQ(info.model, QStringLiteral("SN-800\r")); // a "\r" before "\n" stays
    EXPECT_EQ(info.cpu, QStringLiteral("ARM"));
    EXPECT_FLOAT_EQ(info.cpuLoading, 37.5f);
    EXPECT_EQ(info.operatingSystemVersion, QStringLiteral("4.9"));
    EXPECT_TRUE(info.operatingSystem.isEmpty());
    EXPECT_TRUE(info.networkAdapter.isEmpty()); // the last line has no "\n"

    nvr->ParseDiskInfo(QStringLiteral("nvr.disk.file.system.status=1\n\n"
                                      "nvr.disk.file.system.used.ratio=61.5\n"));
    EXPECT_EQ(nvr->GetDiskInfo().status, 1);
    EXPECT_FLOAT_EQ(nvr->GetDiskInfo().usedRatio, 0.0f); // after the empty line: not read

    // Each DIAGNOSE element becomes an entry under its SiteID, DIAGNOSETOTAL fills the total, and
    // an unknown element such as OTHER is skipped without making the parse fail.
    EXPECT_TRUE(nvr->ParseDiagnoseXml(
        QStringLiteral("<D><NVS><DIAGNOSE SiteID=\"1\" FrameRate=\"25\" BitRate=\"512.5\"/>"
                       "<DIAGNOSETOTAL TotalBitRate=\"1024.25\"/><OTHER/></NVS></D>")));
    const auto diag = nvr->GetDiagnoseInfo();
    ASSERT_EQ(diag.sites.size(), 1u);
    EXPECT_EQ(diag.sites.at(QStringLiteral("1")).frameRate, 25);
    EXPECT_FLOAT_EQ(diag.totalBitRate, 1024.25f);
}

TEST(NVSInfo, SettingXmlReadsChannelSettingsAndWritesTheNVR)
{
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(QStringLiteral(
        "<NVR ID=\"n1\" Name=\"Main\" PluginName=\"MollNVRLV\" AdvEventCheck=\"\">"
        "<Site Index=\"0\" AutoSwitch=\"1\" Volume=\"3\"/>"
        "<Site Index=\"1\" AutoSwitch=\"0\" StreamType=\"0\" AdvEventCheck=\"0\"/>"
        "<Site Index=\"1\" AutoSwitch=\"0\" StreamType=\"1\" EnableFromRecord=\"1\"/>"
        "<Other/></NVR>")));
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    EXPECT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
    EXPECT_EQ(nvr->GetID(), QStringLiteral("n1"));
    EXPECT_EQ(nvr->GetType(), 2); // no "Type": stays an NVR, so it is saved back
    EXPECT_TRUE(nvr->GetAdvEventCheck()); // empty: unchanged
    const auto settings = nvr->GetChannelSettings();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_TRUE(settings.at(0).AutoSwitch);
    // Site 0 has no StreamType and no AdvEventCheck, so these show the defaults for missing
    // attributes: stream 1, and event check on.
    EXPECT_EQ(settings.at(0).StreamType, 1);
    EXPECT_EQ(settings.at(0).Volume, 3);
    EXPECT_TRUE(settings.at(0).AdvEventCheck);
    EXPECT_EQ(settings.at(1).StreamType, 1); // the later "Site" wins
    EXPECT_TRUE(settings.at(1).EnableFromRecord);
    // The later "Site" replaces the whole entry and is not merged into it. The earlier one had
    // AdvEventCheck 0, but the later one leaves it out, so the default of on applies.
    EXPECT_TRUE(settings.at(1).AdvEventCheck);

    vyra::CXmlDocument out;
    vyra::IEnXMLDOMElement e = out.AppendRootElement(QStringLiteral("NVR"));
    nvr->SetType(2);
    EXPECT_TRUE(nvr->SaveSettingXml(out, e));
    const QByteArray text = out.SaveToBytes();
    EXPECT_TRUE(text.contains("DeviceType=\"2\"")) << text.constData();
    EXPECT_TRUE(text.contains("Type=\"2\""));
}

TEST(NVSInfo, DeviceListEntriesAndComparisons)
{
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(QStringLiteral(
        "<NVS dis=\"N\" ip=\"10.1.1.1\" model=\"KestNVRLV\" type=\"4\">"
        "<SITE dis=\"A\" id=\"s1\" ip=\"3232235876\" ch=\"2\" streammode=\"1\"/>"
        "<SITE dis=\"B\" id=\"s2\" ip=\"10.0.0.9\" directly_connect=\"1\"/></NVS>")));
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    EXPECT_TRUE(nvr->LoadSiteXml(doc.DocumentElement()));
    EXPECT_TRUE(nvr->LoadSitesXml(doc.DocumentElement(), false));
    EXPECT_EQ(nvr->GetModelName(), QStringLiteral("Kestrava"));
    EXPECT_EQ(nvr->GetNVRFamily(), 4);
    ASSERT_EQ(nvr->GetChannelCount(), 2);
    auto a = nvr->GetChannelAt(0);
    // An address may come as one decimal number with the first part in the highest byte:
    // 3232235876 is 192.168.1.100. The dotted address of the second site is taken as it is.
    EXPECT_EQ(a->GetIP(), QStringLiteral("192.168.1.100"));
    EXPECT_EQ(a->GetChannelIndex(), 2);
    EXPECT_EQ(a->GetWallStreamIndex(), 1);
    EXPECT_EQ(a->GetParentID(), nvr->GetID());
    EXPECT_EQ(nvr->GetChannelAt(1)->GetIP(), QStringLiteral("10.0.0.9"));
    EXPECT_TRUE(nvr->GetChannelAt(1)->IsDirectMode());
    EXPECT_FALSE(nvr->IsSameAsCamera(a.get())); // two channels
    EXPECT_TRUE(nvr->IsType(0));
    EXPECT_FALSE(nvr->IsType(1));
    EXPECT_FALSE(nvr->IsType(2));

    auto copy = CNVSInfo::CreateByPlugin(nvr->GetPluginName(), nullptr);
    copy->CopyFrom(-1, nvr.get());
    EXPECT_EQ(copy->GetChannelCount(), 2);
    EXPECT_EQ(copy->GetChannelAt(1)->GetChannelIndex(), 1);
    EXPECT_TRUE(copy->HasSameChannels({ a.get(), nvr->GetChannelAt(1).get() }));
    EXPECT_TRUE(nvr->RemoveChannel(QStringLiteral("s1")));
    EXPECT_EQ(nvr->GetChannelCount(), 1);
    // An NVR can equal a camera only when it has a single channel. With two channels the
    // comparison above fails; after "s1" is removed, the remaining channel matches.
    EXPECT_TRUE(nvr->IsSameAsCamera(nvr->GetChannelAt(0).get()));
}

TEST_F(SimFixture, MakersPlaybackNVRStopsItsKeepAliveWhenDisconnected)
{
    auto pb = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRPB"), nullptr);
    pb->SetIP(QStringLiteral("127.0.0.1"));
    pb->SetUsername(QStringLiteral("admin"));
    pb->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(pb->Connect(-1));
    EXPECT_FALSE(pb->IsKeepAliveStop());
    // The cast is unchecked and holds only because the plugin name above creates this class. The
    // pointer does not own the object and is dead after pb.reset().
    auto* moll = static_cast<CMollNVRPB*>(pb.get());
    moll->ChangePlayRate(QStringLiteral("0"), -3);
    // The rate keeps its sign in g_nPlayRate, while the shown speed is its size: -3 gives rewind,
    // state 4, at speed 3. These variables are shared by the whole program and keep their values
    // after the test.
    EXPECT_EQ(g_nPlayRate.load(), -3);
    EXPECT_EQ(g_nPlayState.load(), 4);
    EXPECT_EQ(g_nShownSpeed.load(), 3);
    moll->ChangePlayRate(QStringLiteral("0"), 7);
    EXPECT_EQ(g_nPlayRate.load(), 7);
    // Rate 7 is stored, but the play state is still the 4 left by the call with -3, so this check
    // depends on the order of the two calls.
    EXPECT_EQ(g_nPlayState.load(), 4);
    EXPECT_TRUE(pb->Disconnect(true));
    EXPECT_TRUE(pb->IsKeepAliveStop());
    EXPECT_TRUE(pb->IsKeepAliveFinished());
    pb.reset(); // clean under the sanitizers: no thread left running against it
}

// Runs on one thread; the kept shared pointer plays the part of the other thread's hold on the
// channel.
TEST(NVSInfo, AChannelKeptByAnotherThreadOutlivesItsNVRSafely)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    QString id;
    nvr->AddChannel(QStringLiteral("c"), id);
    // Copied now, because the NVR can no longer be asked for its ID after the reset below.
    const QString nvrId = nvr->GetID();
    CNVSInfo::ChannelPtr kept = nvr->FindChannelShared(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetFullID(), nvrId + QLatin1Char('/') + id);
    nvr.reset();
    // The NVR is gone: the channel answers as one without a parent, never touching it.
    EXPECT_EQ(kept->GetFullID(), id);
    // The engine channel comes from the channel's own index, so it can still be read when the
    // parent is gone.
    EXPECT_EQ(kept->GetEngineChannel(), QStringLiteral("0"));
}
