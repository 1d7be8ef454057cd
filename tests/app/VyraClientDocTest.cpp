/*
 * Tests the document that owns the client's devices, from reading the stored settings at start to
 * writing them back at close, against a simulated engine that SimControl steers. A typical test
 * loads a simulated world, puts setting.xml and ConnectionInfo.xml into the data folder and calls
 * Start, which makes the frame before the document because OnNewDocument fails without one. It
 * then looks at the devices and compares saved files with the stored ones section by section,
 * after deciphering them. Accounts, brand names and the simulator are shared by the whole process,
 * so the fixture sets them up before each test.
 */
#include "app/VyraClientDoc.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LastProfile.h"
#include "liveview/ViewerManager.h"
#include "mainframe/MainFrame.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

using namespace vyra;

namespace {

QString Fixture(const QString& name)
{
    return test::DataDir() + QStringLiteral("/app/") + name;
}

// The text of one element (and its children) of an XML text, printed the same way for both
// sides, so that two files can be compared section by section.
QString SectionText(const QByteArray& xml, const QString& section)
{
    // Problems come back as a marker text such as "<no Devices>" instead of a failure here, so the
    // caller's comparison shows what was wrong. An empty section name means the whole root
    // element.
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return QStringLiteral("<not XML>");
    pugi::xml_node element = doc.document_element();
    if (!section.isEmpty())
        element = element.child(section.toUtf8().constData());
    if (!element)
        return QStringLiteral("<no %1>").arg(section);
    // Printing the parsed tree evens out line breaks and indentation, so only content is compared.
    // The order of attributes and elements is kept and still counts.
    std::ostringstream out;
    element.print(out, "  ");
    return QString::fromStdString(out.str());
}

class VyraClientDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("doc"));
        // Sends the Documents folder into this test's own directory; DataFolder builds its path on
        // it.
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        // The simulator is reset here as well as in TearDown, so a test does not depend on what
        // other tests in the process left in it.
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        // No login runs in these tests. The account is therefore put into the list by hand and
        // then made the current user under the same name.
        auto admin = std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0);
        g_AccountList.push_back(std::move(admin));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        // Frame and document are destroyed before the accounts and the simulator are cleared,
        // because devices that are still connected use the simulated engine until then.
        m_frame.reset();
        m_doc.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        qunsetenv("VYRA_DOCUMENTS_DIR");
    }

    QString DataFolder() const
    {
        // The last two folders repeat the brand and product set in SetUp; a change there has to be
        // made here too.
        return m_root + QStringLiteral("/Documents/Kestrava/KEST-Client");
    }

    void PlaceFixture(const QString& fixture, const QString& name)
    {
        QDir().mkpath(DataFolder());
        // QFile::copy does not overwrite and returns false if the target exists, so an older file
        // is removed first.
        QFile::remove(DataFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(QFile::copy(Fixture(fixture), DataFolder() + QLatin1Char('/') + name));
    }

    // Frame and document as the start-up makes them.
    void Start()
    {
        // The frame must exist before OnNewDocument runs. A test has to place its files and load
        // its world before calling this, since the stored devices are read and connected in here.
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
    }

    template <class T> T* Find(const QString& key)
    {
        // Returns null both for an unknown key and for a device of another type. The device still
        // belongs to the document, so the pointer must not be used after that is reset.
        CDevice* device = nullptr;
        if (!m_doc->GetDeviceManager().FindDevice(key, device))
            return nullptr;
        return dynamic_cast<T*>(device);
    }

    QString m_root;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
};

// These IDs must match the fixture files. The first three name devices and are looked up with
// Find; kMollStairs names a channel and is reached through its NVR with FindChannel.
const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kCamera = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");

} // namespace

TEST_F(VyraClientDocTest, StartConnectsEveryStoredDeviceAndSavesTheSameDevices)
{
    // The world has to be there before Start: the devices are expected to be connected as soon as
    // it returns.
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        Fixture(QStringLiteral("devices_world.xml")).toStdString()));
    PlaceFixture(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    PlaceFixture(
        QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    Start();

    EXPECT_EQ(m_doc->m_bSettingsLoaded, 1);
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 3);
    auto* moll = Find<CNVSInfo>(kMoll);
    auto* kest = Find<CNVSInfo>(kKest);
    auto* camera = Find<CSiteInfo>(kCamera);
    // Checked before the pointers are used, since Find gives null for a missing device as well as
    // for one of the wrong type.
    ASSERT_TRUE(moll && kest && camera);
    EXPECT_TRUE(moll->IsConnected());
    EXPECT_TRUE(kest->IsConnected());
    EXPECT_TRUE(camera->IsConnected());
    EXPECT_EQ(moll->GetChannelCount(), 2);
    EXPECT_EQ(kest->GetChannelCount(), 2);
    // The connection map moved the second channel of the first NVR to its own connection.
    CSiteInfo* stairs = nullptr;
    ASSERT_TRUE(moll->FindChannel(kMollStairs, stairs));
    EXPECT_TRUE(stairs->IsDirectMode());
    // The engine saw one site per device (and one more for the channel of its own).
    const auto calls = vyrasim::SimControl::CallLogText();
    // The entries are port numbers, looked for as plain text anywhere in a logged call.
    for (const char* host : { "1095", "21000", "21081" }) {
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.find(host) != std::string::npos;
        })) << host;
    }

    // A screenshot of the main window after start-up, for review.
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    QTest::qWait(50);
    EXPECT_TRUE(m_frame->grab().save(test::ShotsDir() + QStringLiteral("/mainframe_startup.png")));

    ASSERT_TRUE(m_doc->SaveSettings());
    // The fixture was placed as plain XML, while the saved file is enciphered: the document reads
    // plain settings but does not write them. The saved side must therefore go through
    // DecipheredFile.
    const QByteArray setting
        = vyra::test::DecipheredFile(DataFolder() + QStringLiteral("/setting.xml"));
    ASSERT_FALSE(setting.isEmpty()) << "setting.xml is written enciphered";
    // The stored file names no channel; written back, each channel's entry carries the ID of
    // the channel it was applied to (so a later change of the NVR's list cannot move it).
    QByteArray expected = vyra::test::ReadFileBytes(Fixture(QStringLiteral("setting_devices.xml")));
    // Each row pairs the text that marks an NVR with the part its channel IDs share; the channel's
    // number, 1 or 2, is added at the end. The first NVR's second channel thus becomes
    // "4f0c6a52-1d2e-4b7a-9c11-0a0000000002", which is kMollStairs. The second NVR has no shared
    // part, so its IDs are just "1" and "2".
    const std::pair<const char*, const char*> learned[] = {
        { "Port=\"1095\"", "4f0c6a52-1d2e-4b7a-9c11-0a000000000" },
        { "Port=\"21000\"", "" },
    };
    for (const auto& [nvr, idStem] : learned) {
        // The search starts at the NVR's port and walks on to its next two channel entries. If the
        // port is not found, the loop is skipped and the comparison below fails for lack of the
        // IDs.
        qsizetype at = expected.indexOf(nvr);
        for (int index = 0; index < 2 && at >= 0; ++index) {
            at = expected.indexOf("Volume=\"0\"", at);
            ASSERT_GE(at, 0);
            // The ID goes directly behind Volume because the comparison keeps the order of
            // attributes. Moving past the match also makes the next search find the following
            // channel and not this one again.
            at += qsizetype(std::strlen("Volume=\"0\""));
            const QByteArray id = QByteArray(idStem) + QByteArray::number(index + 1);
            expected.insert(at, " ID=\"" + id + "\"");
        }
    }
    EXPECT_EQ(SectionText(setting, QStringLiteral("Devices")).toStdString(),
        SectionText(expected, QStringLiteral("Devices")).toStdString());
    // Nothing is added to this file: the connection map must come back with the content it was
    // read with.
    const QByteArray map
        = vyra::test::DecipheredFile(DataFolder() + QStringLiteral("/ConnectionInfo.xml"));
    EXPECT_EQ(SectionText(map, QString()).toStdString(),
        SectionText(
            vyra::test::ReadFileBytes(Fixture(QStringLiteral("ConnectionInfo_devices.xml"))),
            QString())
            .toStdString());

    // Closing saves while the devices still exist, then takes them down.
    QFile::remove(DataFolder() + QStringLiteral("/setting.xml"));
    // The file from the save above was just removed, so what is read below can only have been
    // written by the close. Three PluginName entries, together with no connection left, show that
    // the devices were stored before they were taken down.
    m_frame->CloseDocumentAndFrame();
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_EQ(SectionText(vyra::test::DecipheredFile(DataFolder() + QStringLiteral("/setting.xml")),
                  QStringLiteral("Devices"))
                  .count(QStringLiteral("PluginName=")),
        3);
}

// A channel without DFlag gets a connection of its own, just as one with "1" does; only "0" keeps
// it on its NVR's connection here. The edit turns both channels around: the first changes from "0"
// to direct, the second from "1" to not direct.
TEST_F(VyraClientDocTest, ConnectionMapFlagDecidesEachChannelsConnectionAtStart)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        Fixture(QStringLiteral("devices_world.xml")).toStdString()));
    PlaceFixture(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    // The stored map with the flags of the first NVR's channels changed: the first has none,
    // the second "0".
    QByteArray map
        = vyra::test::ReadFileBytes(Fixture(QStringLiteral("ConnectionInfo_devices.xml")));
    const QByteArray first = "<Site id=\"4f0c6a52-1d2e-4b7a-9c11-0a0000000001\"";
    const QByteArray second = "<Site id=\"4f0c6a52-1d2e-4b7a-9c11-0a0000000002\"";
    // QByteArray::replace does nothing when the text is not found, so a changed fixture has to be
    // noticed here and not as a puzzling result later.
    ASSERT_TRUE(map.contains(first + " DFlag=\"0\"/>") && map.contains(second + " DFlag=\"1\"/>"));
    map.replace(first + " DFlag=\"0\"/>", first + "/>");
    map.replace(second + " DFlag=\"1\"/>", second + " DFlag=\"0\"/>");
    QDir().mkpath(DataFolder());
    QFile file(DataFolder() + QStringLiteral("/ConnectionInfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(map);
    // Closed before Start so that the whole text is on disk when the document reads it.
    file.close();
    Start();

    auto* moll = Find<CNVSInfo>(kMoll);
    ASSERT_TRUE(moll);
    const struct {
        const char* site;
        bool direct;
    } cases[] = {
        { "4f0c6a52-1d2e-4b7a-9c11-0a0000000001", true }, // no "DFlag"
        { "4f0c6a52-1d2e-4b7a-9c11-0a0000000002", false }, // "DFlag" "0"
    };
    for (const auto& c : cases) {
        CSiteInfo* channel = nullptr;
        ASSERT_TRUE(moll->FindChannel(QString::fromLatin1(c.site), channel)) << c.site;
        EXPECT_EQ(channel->IsDirectMode(), c.direct) << c.site;
    }
}

TEST_F(VyraClientDocTest, DeadOwnConnectionChannelsConnectTogetherWhileTheWindowAnswers)
{
    // An NVR whose eight channels run on connections of their own; none of their cameras
    // answers: each connect stalls for the engine's time-out and then fails.
    constexpr int kChannels = 8;
    constexpr int kStallMs = 5000;
    const QString nvrId = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b000000aa");
    // Adding 10 keeps the number at two digits, so the IDs have equal length: channel 0 ends in 10
    // and channel 7 in 17.
    const auto channelId
        = [](int i) { return QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0c00000000%1").arg(i + 10); };
    const auto cameraKey = [](int i) { return "127.0.0.1:" + std::to_string(21200 + i); };
    std::string world = "<VyraSimWorld><NVR family='moll' host='127.0.0.1' port='1095' "
                        "name='Moll Front' user='admin' password='admin' maxConnections='8'>";
    QByteArray map
        = "<?xml version=\"1.0\"?>\n<DeviceConnectionMap>\n<NVS id=\"" + nvrId.toUtf8() + "\">\n";
    for (int i = 0; i < kChannels; ++i) {
        // The NVR lists each channel with the address of its camera, and the map entry with DFlag
        // "1" makes the client connect to that address directly.
        world += "<Channel id='" + channelId(i).toStdString() + "' name='Dead" + std::to_string(i)
            + "' ip='127.0.0.1' port='" + std::to_string(21200 + i)
            + "' plugin='Mollavex' user='admin' password='admin'><Stream width='64' height='48' "
              "codec='JPEG'/></Channel>";
        map += "<Site id=\"" + channelId(i).toUtf8() + "\" DFlag=\"1\"/>\n";
    }
    world += "</NVR>";
    // The cameras also stand in the world on their own, because a channel with its own connection
    // reaches this camera and not the NVR.
    for (int i = 0; i < kChannels; ++i)
        world += "<Camera host='127.0.0.1' port='" + std::to_string(21200 + i)
            + "' plugin='8' user='admin' password='admin'>"
              "<Stream width='64' height='48' codec='JPEG'/></Camera>";
    world += "</VyraSimWorld>";
    map += "</NVS>\n</DeviceConnectionMap>\n";
    // Delays and dropped links are set on cameras that the world defines, so it is loaded first.
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world));
    for (int i = 0; i < kChannels; ++i) {
        vyrasim::SimControl::SetConnectDelay(cameraKey(i), kStallMs);
        vyrasim::SimControl::DropLink(cameraKey(i));
    }
    QDir().mkpath(DataFolder());
    QFile setting(DataFolder() + QStringLiteral("/setting.xml"));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    // Only the NVR is stored, without any channel. The eight channels come from the simulated NVR
    // itself, and the map joins them by ID.
    setting.write("<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><Devices><NVR ID=\""
        + nvrId.toUtf8()
        + "\" Name=\"Moll Front\" IP=\"127.0.0.1\" Port=\"1095\" Username=\"admin\" "
          "Password=\"admin\" PluginName=\"MollNVRLV\" Type=\"2\"/></Devices>"
          "</Vyra_Client_Setting>\n");
    setting.close();
    QFile connections(DataFolder() + QStringLiteral("/ConnectionInfo.xml"));
    ASSERT_TRUE(connections.open(QIODevice::WriteOnly));
    connections.write(map);
    connections.close();

    // The window's timer watches the engine during the start. Once all eight connects wait at
    // the same time it lets the engine's time run out for them, once: the start then ends
    // within one connect's time. A start that connected one channel after another would never
    // see them together; a thread lets its clock run on so that such a start still ends.
    int most = 0;
    int released = 0;
    qint64 longestGapMs = 0;
    // Valid only while connects are waiting, so the longest gap leaves out the time before and
    // after them.
    QElapsedTimer sinceTick;
    QTimer watch;
    // Runs on the test's own thread whenever Start handles events, which is why these counters can
    // be plain integers. If Start blocked that thread instead, the ticks would be late and the gap
    // would grow.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int waiting = vyrasim::SimControl::WaitingConnects();
        // The first tick that sees a waiting connect only starts the clock; a gap is measured from
        // the second one on.
        if (waiting > 0 && sinceTick.isValid())
            longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        if (waiting > 0)
            sinceTick.start();
        else
            sinceTick.invalidate();
        most = std::max(most, waiting);
        if (waiting == kChannels && released == 0) {
            ++released;
            // The delay is set to 0 for later attempts, so that reconnects do not stall again. The
            // connects already waiting are ended by moving the engine's clock on by their 5000 ms.
            for (int i = 0; i < kChannels; ++i)
                vyrasim::SimControl::SetConnectDelay(cameraKey(i), 0);
            vyrasim::SimControl::AdvanceClock(kStallMs);
        }
    });
    watch.start(5);
    // These two are shared with the helper thread and therefore atomic.
    std::atomic<bool> started { false };
    std::atomic<int> forced { 0 };
    // Only steps in after 60 seconds of real time and while a connect is waiting. Connected one by
    // one, at most one would wait at a time, so the timer would never see eight; this thread then
    // ends each wait and counts it in forced, which makes the test fail instead of hang.
    std::thread unstick([&] {
        QElapsedTimer patience;
        patience.start();
        while (!started.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (patience.elapsed() > 60000 && vyrasim::SimControl::WaitingConnects() > 0) {
                ++forced;
                vyrasim::SimControl::AdvanceClock(kStallMs);
            }
        }
    });
    Start();
    // Set even if an assertion fails inside Start, because that only returns from Start. The join
    // must be reached: destroying a std::thread that can still be joined ends the program.
    started = true;
    unstick.join();
    // Stopped before its results are read, so that event handling further down cannot change them.
    watch.stop();

    EXPECT_EQ(most, kChannels) << "the eight connects run at the same time";
    EXPECT_EQ(released, 1);
    EXPECT_EQ(forced.load(), 0) << "the start waited for the connects one after another";
    // The timer is due every 5 ms; one second leaves room for a slow machine but is far below the
    // 5000 ms that a single blocking connect would take.
    EXPECT_LT(longestGapMs, 1000) << "the window did not answer while the channels connected";
    std::printf("[ figures ] most connects in flight together: %d; longest gap of the window's "
                "5 ms timer while they were: %lld ms\n",
        most, static_cast<long long>(longestGapMs));

    // Each channel is left lost and is tried again, as a direct camera is.
    auto* nvr = Find<CNVSInfo>(nvrId);
    ASSERT_TRUE(nvr);
    ASSERT_EQ(nvr->GetChannelCount(), kChannels);
    for (int i = 0; i < kChannels; ++i) {
        CSiteInfo* channel = nullptr;
        ASSERT_TRUE(nvr->FindChannel(channelId(i), channel)) << i;
        // A failed connect does not send the channel back to the NVR's connection: it stays
        // direct, counts as lost and goes on trying.
        EXPECT_TRUE(channel->IsDirectMode()) << i;
        EXPECT_FALSE(channel->IsConnected()) << i;
        EXPECT_TRUE(channel->IsConnectionLost()) << i;
        EXPECT_TRUE(channel->IsReconnecting()) << i;
    }
    // A camera that comes back is connected by its channel's next attempt.
    vyrasim::SimControl::RestoreLink(cameraKey(3));
    CSiteInfo* back = nullptr;
    ASSERT_TRUE(nvr->FindChannel(channelId(3), back));
    // The next attempt comes at a time of the channel's own choosing, so the test handles events
    // for up to 30 seconds until all three states agree.
    EXPECT_TRUE(WaitPumping(
        [&] { return back->IsConnected() && !back->IsConnectionLost() && !back->IsOffline(); },
        30000));
}

// Needs neither frame nor Start: the section readers and writers work on a bare document, which
// keeps the engine out of the test.
TEST_F(VyraClientDocTest, DevicesSectionKeepsLiveDevicesInDocumentOrder)
{
    const QByteArray xml = R"(<Vyra_Client_Setting><Devices>
        <NVR ID="n1" Name="one" PluginName="MollNVRLV" IP="10.0.0.1" Type="2"/>
        <NVS ID="ignored" PluginName="MollNVRLV" Type="2"/>
        <NVR ID="n2" Name="odd" PluginName="NoSuchDriver" Type="2"/>
        <Camera ID="c1" Name="cam" PluginName="Mollavex" IP="10.0.0.2" Type="1"/>
        <NVR ID="n3" Name="playback" PluginName="KestNVRPB" Type="2"/>
        <NVR ID="n4" Name="two" PluginName="KestNVRLV" Type="2"/>
    </Devices></Vyra_Client_Setting>)";
    CVyraClientDoc doc;
    CXmlDocument in;
    ASSERT_TRUE(in.LoadXmlBytes(xml));
    doc.ReadDevicesSection(in.DocumentElement().SelectSingleElement(QStringLiteral("Devices")));

    CDeviceManager& devices = doc.GetDeviceManager();
    // Four of the six entries become devices. The "NVS" element is passed over because of its tag,
    // and "odd" has a plug-in name that no driver answers to.
    ASSERT_EQ(devices.GetDeviceCount(true), 4);
    QStringList names;
    // One index runs over NVRs and cameras together, so the names show the order of the document
    // and not one grouped by type.
    for (int i = 0; i < 4; ++i) {
        QString id;
        CDevice* device = nullptr;
        ASSERT_TRUE(devices.GetDeviceID(i, id, true));
        ASSERT_TRUE(devices.FindDevice(id, device));
        names << device->GetName();
    }
    EXPECT_EQ(names, (QStringList { "one", "cam", "playback", "two" }));
    CDevice* camera = nullptr;
    ASSERT_TRUE(devices.FindDevice(QStringLiteral("c1"), camera));
    EXPECT_TRUE(static_cast<CSiteInfo*>(camera)->IsDirectMode());
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0); // reading connects nothing

    // Written back: the playback NVR is never stored; the entry no driver takes is kept as read.
    CXmlDocument out;
    IEnXMLDOMElement section = out.AppendRootElement(QStringLiteral("Devices"));
    // The live devices are written first and the kept entry after them, so "odd" moves from second
    // place to last. The "NVS" element is not kept and does not come back.
    doc.WriteDevicesSection(out, section);
    QStringList written;
    for (const IEnXMLDOMElement& e : section.ChildElements()) {
        QString name;
        e.GetAttribute(QStringLiteral("Name"), name);
        written << e.TagName() + QLatin1Char(':') + name;
    }
    EXPECT_EQ(written, (QStringList { "NVR:one", "Camera:cam", "NVR:two", "NVR:odd" }));

    // Unconnected NVRs have no channels: each gets an empty "NVS".
    CXmlDocument map;
    IEnXMLDOMElement root = map.AppendRootElement(QStringLiteral("DeviceConnectionMap"));
    doc.WriteConnectionMap(map, root);
    // The three are "one", "playback" and "two": the map also lists the playback NVR, although the
    // settings leave it out. The camera and "odd" get no entry.
    EXPECT_EQ(SectionText(map.SaveToBytes(), QString()).count(QStringLiteral("<NVS ")), 3);
}

TEST_F(VyraClientDocTest, WithoutDevicesTheFilesHoldOnlyTheirFrames)
{
    // A document that has read nothing must leave both elements empty, without placeholders for
    // missing devices.
    CVyraClientDoc doc;
    CXmlDocument out;
    IEnXMLDOMElement section = out.AppendRootElement(QStringLiteral("Devices"));
    doc.WriteDevicesSection(out, section);
    EXPECT_TRUE(section.ChildElements().empty());
    IEnXMLDOMElement root = out.AppendRootElement(QStringLiteral("DeviceConnectionMap"));
    doc.WriteConnectionMap(out, root);
    EXPECT_TRUE(root.ChildElements().empty());
}

TEST_F(VyraClientDocTest, FirstStartMakesTheFoldersAndAFailedStartWritesNothing)
{
    {
        // No main frame: the new-document step cannot run, and closing must not write.
        CVyraClientDoc doc;
        // The failed start leaves an empty device list, and saving that on close would replace the
        // stored devices. The document is not offered through Instance either, so FindDocDevice
        // finds nothing and returns false instead of using it.
        EXPECT_FALSE(doc.OnNewDocument());
        doc.OnCloseDocument();
        EXPECT_FALSE(QFile::exists(DataFolder() + QStringLiteral("/setting.xml")));
        EXPECT_EQ(CVyraClientDoc::Instance(), nullptr);
        CDevice* device = nullptr;
        EXPECT_FALSE(FindDocDevice(QStringLiteral("anything"), device));
    }
    Start();
    EXPECT_TRUE(QDir(DataFolder()).exists());
    // The folder holds the settings with the devices' passwords, so neither the group nor others
    // may read it.
    EXPECT_EQ(QFile::permissions(DataFolder()) & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(CVyraClientDoc::Instance(), m_doc.get());
    EXPECT_EQ(m_doc->GetDeviceManager().GetDeviceCount(true), 0);
    // With an empty name the two functions differ: the data path ends with a slash, so a file name
    // can be appended, while the map path does not.
    EXPECT_EQ(CVyraClientDoc::GetDataFilePath(QString()), DataFolder() + QLatin1Char('/'));
    EXPECT_EQ(CVyraClientDoc::GetEMapFilePath(QString()), DataFolder() + QStringLiteral("/EMap"));
    EXPECT_EQ(CVyraClientDoc::GetEMapFilePath(QStringLiteral("a.jpg")),
        DataFolder() + QStringLiteral("/EMap/a.jpg"));
    EXPECT_TRUE(QDir(DataFolder() + QStringLiteral("/EMap")).exists());
    // A geographic map is always there; a picture map only with its picture.
    ASSERT_EQ(m_doc->GetEMapManager().GetGoogleMapCount(), 1);
    EXPECT_EQ(m_doc->GetEMapManager().GetMapCount(), 0);
    // After a start that succeeded, closing writes both files even when there is no device to
    // store.
    m_frame->CloseDocumentAndFrame();
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/setting.xml")));
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/ConnectionInfo.xml")));

    // The picture placed before the next start gives the "Default" map, once.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(DataFolder() + QStringLiteral("/EMap/Emap0.jpg")));
    // The second round starts from the files the first one saved while the picture is still there,
    // so it would show a "Default" map that was added again.
    for (int start = 0; start < 2; ++start) {
        // The old pair is destroyed before Start makes a new one, so that two documents never
        // exist at the same time.
        m_frame.reset();
        m_doc.reset();
        Start();
        EXPECT_EQ(m_doc->GetEMapManager().GetGoogleMapCount(), 1);
        ASSERT_EQ(m_doc->GetEMapManager().GetMapCount(), 1);
        EXPECT_EQ(m_doc->GetEMapManager().MapAt(0)->GetName(), QStringLiteral("Default"));
        m_frame->CloseDocumentAndFrame();
    }
}

// A device no driver of this build takes is kept in setting.xml for a later one: so are the
// live-view tiles that showed it. Tiles of a device deleted since are dropped.
TEST_F(VyraClientDocTest, ProfileKeepsTheTilesOfADeviceNoDriverTakes)
{
    QByteArray setting = vyra::test::ReadFileBytes(Fixture(QStringLiteral("setting_devices.xml")));
    // The extra NVR goes in just before the closing tag, as the last stored device; if the tag
    // were missing there would be no place to insert it.
    const qsizetype end = setting.indexOf("</Devices>");
    ASSERT_GT(end, 0);
    setting.insert(
        end, "<NVR ID=\"undriven-1\" Name=\"Later\" PluginName=\"NoSuchDriver\" Type=\"2\"/>");
    QDir().mkpath(DataFolder());
    QFile file(DataFolder() + QStringLiteral("/setting.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(setting);
    file.close();
    const QString profile = DataFolder() + QStringLiteral("/LastProfileInfo.xml");
    {
        // A separate manager writes the profile as an earlier session would have left it. The
        // block ends before Start, so the tiles found later can only come from the file.
        CViewerManager viewers;
        // No document exists yet that could say which devices may be viewed, so the query answers
        // yes for each key.
        viewers.SetLiveAllowedQuery([](const QString&) { return true; });
        // One key per case: a channel of the device without a driver, a camera that is really
        // there, and a device that setting.xml does not contain. The part before the slash is the
        // device's ID.
        const QString keys[]
            = { QStringLiteral("undriven-1/site-9"), kCamera, QStringLiteral("deleted-7") };
        int cell = 0;
        for (const QString& key : keys)
            ASSERT_TRUE(viewers.AddViewerFromProfile(
                cell++, key, true, 0, true, true, true, QStringLiteral("Tile"), true));
        ASSERT_TRUE(WriteLastProfileFile(profile, 2, QString(), viewers));
    }
    Start();
    CViewerInfo* tile = nullptr;
    // The text matches a part of the key, so "undriven-1/" finds the tile "undriven-1/site-9".
    EXPECT_TRUE(m_doc->GetViewerManager().FindByDeviceText(QStringLiteral("undriven-1/"), &tile));
    EXPECT_TRUE(m_doc->GetViewerManager().FindByDeviceText(kCamera, &tile));
    EXPECT_FALSE(m_doc->GetViewerManager().FindByDeviceText(QStringLiteral("deleted-7"), &tile));
    // The profile is saved only while the live-view tab is current, so the tab is set by hand. The
    // file is then read again to show that the tile survives being written back as well as being
    // loaded.
    m_frame->m_nCurrentTab = kRibbonTabLiveview;
    m_frame->SaveLastProfileOnLiveview();
    EXPECT_TRUE(vyra::test::DecipheredFile(profile).contains("undriven-1/site-9"));
    m_frame->CloseDocumentAndFrame();
}

TEST_F(VyraClientDocTest, LiveViewProfileIsSavedOnlyFromTheLiveviewTab)
{
    Start();
    // Without a tile there would be nothing in the saved file to recognise; "cam-1" is what the
    // check after the loop looks for.
    ASSERT_TRUE(m_doc->GetViewerManager().AddViewerFromProfile(
        3, QStringLiteral("cam-1"), false, 0, true, false, true, QStringLiteral("Cam"), true));
    const QString profile = DataFolder() + QStringLiteral("/LastProfileInfo.xml");
    struct Case {
        int tab;
        // The row that writes must stay last, because the file it leaves is read after the loop.
        bool written;
    } cases[] = { { kRibbonTabEmap, false }, { kRibbonTabLiveview, true } };
    for (const Case& c : cases) {
        // Removed before each case, so that its existence afterwards tells only about this save.
        QFile::remove(profile);
        m_frame->m_nCurrentTab = c.tab;
        m_frame->SaveLastProfileOnLiveview();
        EXPECT_EQ(QFile::exists(profile), c.written) << c.tab;
    }
    EXPECT_TRUE(vyra::test::DecipheredFile(profile).contains("cam-1"));

    EXPECT_FALSE(m_doc->GetViewerManager().HasStoredLayout(QStringLiteral("Liveview")));
    // The refresh is what stores the "Liveview" layout: the check before it shows that neither the
    // start nor saving the profile has done so.
    m_frame->RefreshLiveviewLayouts();
    EXPECT_TRUE(m_doc->GetViewerManager().HasStoredLayout(QStringLiteral("Liveview")));
}
