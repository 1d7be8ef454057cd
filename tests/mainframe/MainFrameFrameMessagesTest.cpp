// The frame's own messages in the real main window (map records from another local program,
// a direct camera's stream change, the group layout's cells following a drag, engines let go)
// and the local endpoint's record framing and folder checks.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "cameractl/PanoramaManager.h"
#include "devices/DeviceClock.h"
#include "devices/DeviceManager.h"
#include "devices/MonitorCellInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapManager.h"
#include "emap/EMapRecord.h"
#include "emap/GoogleMapInfo.h"
#include "liveview/LayoutContent.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/maps/MapRecordEndpoint.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/RecordingDeviceTab.h"
#include "tests/common/ScopedLink.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTreeWidgetItem>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyra;

namespace {

// Puts the record's size in front of it as four little-endian bytes, the form the endpoint's
// framer reads. A record of 788 bytes (0x314) gets the prefix 14 03 00 00; an empty one is the
// prefix 00 00 00 00 alone.
QByteArray Framed(const QByteArray& record)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(record.size()), out.data());
    return out + record;
}

// Packs a geographic map record whose zoom is passed on as text, so a caller can also send one
// that is no number. A failed pack is reported but does not stop the test; the caller then gets
// whatever the packer left in the array.
QByteArray AddMapRecord(const char* zoom)
{
    EMapRecordTexts t;
    t.kind = 3;
    t.longitude = QStringLiteral("121.5");
    t.latitude = QStringLiteral("25.25");
    t.zoom = QString::fromLatin1(zoom);
    QByteArray r;
    EXPECT_TRUE(PackEMapRecord(t, r));
    return r;
}

// A local program of this user: connects, sends, and closes when it goes.
struct Peer {
    // A failed connection leaves a negative fd, which Send and the destructor tolerate; tests that
    // need the connection check fd first.
    explicit Peer(const QString& path)
        : fd(CMapRecordEndpoint::ConnectTo(path))
    {
    }
    ~Peer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // True only when one send call took all the bytes. A partial send counts as a failure and is
    // not continued.
    bool Send(const QByteArray& bytes) const
    {
        return fd >= 0 && ::send(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    }
    int fd;
};

// Makes a fresh folder and sets its mode with chmod, which the umask does not alter, so 0755 and
// 0700 are exactly what the endpoint's folder check sees.
QString PrivateDir(const QString& name, int mode = 0700)
{
    const QString dir = test::MakeTempDir(name);
    ::chmod(QFile::encodeName(dir).constData(), mode_t(mode));
    return dir;
}

} // namespace

// Feeds each stream to a new framer in pieces of several sizes: the records handed over and the
// final verdict must not depend on where the stream was cut.
TEST(RecordFramer, SplitsSkipsAndRefuses)
{
    const QByteArray rec(788, 'r');
    struct Case {
        const char* name;
        QByteArray stream;
        int records;
        bool good;
    };
    // Skipping and refusing are different outcomes. Lengths 787 and 789 are wrong but still
    // tolerated: their bytes are passed over and the stream stays good. The prefix 01 00 01 00 is
    // 0x00010001, or 65537, and makes Feed return false, so the good record behind it is never
    // read. The cut record has its prefix and 496 of 788 bytes, which is no error, only
    // unfinished.
    const Case cases[] = {
        { "one record", Framed(rec), 1, true },
        { "two records", Framed(rec) + Framed(rec), 2, true },
        { "787 and 789 bytes skipped, the next one read",
            Framed(QByteArray(787, 'a')) + Framed(QByteArray(789, 'b')) + Framed(rec), 1, true },
        { "an empty record skipped", Framed({}) + Framed(rec), 1, true },
        { "a cut record waits", Framed(rec).left(500), 0, true },
        { "a length above the limit ends the stream", QByteArray::fromHex("01000100") + Framed(rec),
            0, false },
    };
    for (const Case& c : cases) {
        // Pieces of 1 and 3 bytes cut through the four-byte length itself, so the framer has to
        // keep a partial prefix between calls; the large piece hands over the whole stream at
        // once, with several records in a single call.
        for (int piece : { 1, 3, 1000000 }) {
            CRecordFramer framer(788);
            int got = 0;
            bool good = true;
            // Feeding ends at the first refusal, so good keeps that verdict. The minimum trims the
            // last piece: 500 bytes in pieces of 3 end with a piece of 2.
            for (qsizetype at = 0; at < c.stream.size() && good; at += piece)
                good = framer.Feed(c.stream.constData() + at,
                    size_t(std::min<qsizetype>(piece, c.stream.size() - at)),
                    [&](const QByteArray& r) {
                        // Skipped records must not reach the callback at all: one of the 'a' or
                        // 'b' fillers arriving here would fail the comparison as well as the
                        // count.
                        EXPECT_EQ(r, rec) << c.name;
                        ++got;
                    });
            EXPECT_EQ(got, c.records) << c.name << " in pieces of " << piece;
            EXPECT_EQ(good, c.good) << c.name;
        }
    }
}

// Walks one endpoint through its life: refused folders and names, a name already taken, the choice
// of runtime folder, a talking peer, and the name becoming free again.
TEST(MapRecordEndpoint, ListensOnlyInAPrivateFolderAndOnce)
{
    const QString open = PrivateDir(QStringLiteral("endpoint-open"), 0755);
    const QString mine = PrivateDir(QStringLiteral("endpoint-private"));
    CMapRecordEndpoint refused({});
    EXPECT_FALSE(refused.Listen(open)) << "others may enter the folder";
    EXPECT_FALSE(refused.Listen(mine, QStringLiteral("../x"))) << "a name is no path";

    QList<QByteArray> got;
    auto first = std::make_unique<CMapRecordEndpoint>([&](const QByteArray& r) { got.append(r); });
    ASSERT_TRUE(first->Listen(mine));
    EXPECT_EQ(QFileInfo(first->SocketPath()).absolutePath(), QDir(mine).absolutePath());
    // This endpoint is kept for the end of the test, where the same object must succeed in
    // listening after its first attempt was refused.
    CMapRecordEndpoint second({});
    EXPECT_FALSE(second.Listen(mine)) << "a running client keeps its name";

    // The runtime folder of the environment is taken only when it is private.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The variable belongs to the whole process. Up to the line that puts it back there are only
    // EXPECT checks, so a failure here cannot leave the test early with the variable changed.
    qputenv("XDG_RUNTIME_DIR", open.toUtf8());
    const QString fallback = CMapRecordEndpoint::RuntimeFolder();
    EXPECT_NE(fallback, open);
    // No folder at all is an acceptable answer; otherwise the mode must be exactly 0700. Qt
    // reports the owner's rights a second time as those of the current user, hence both sets of
    // flags, and a group or other bit would break the equality.
    EXPECT_TRUE(fallback.isEmpty()
        || QFileInfo(fallback).permissions()
            == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                | QFile::WriteUser | QFile::ExeUser));
    qputenv("XDG_RUNTIME_DIR", mine.toUtf8());
    EXPECT_EQ(CMapRecordEndpoint::RuntimeFolder(), mine);
    qputenv("XDG_RUNTIME_DIR", saved);

    // A peer of this user is heard; its records arrive whole.
    {
        Peer peer(first->SocketPath());
        ASSERT_GE(peer.fd, 0);
        EXPECT_TRUE(CMapRecordEndpoint::PeerIsSameUser(peer.fd));
        const QByteArray rec = AddMapRecord("12");
        // The first 100 bytes are the prefix and 96 bytes of the record. Waiting for the peer
        // count before sending the rest means the connection is already accepted while its record
        // is still incomplete.
        ASSERT_TRUE(peer.Send(Framed(rec).left(100)));
        ASSERT_TRUE(WaitPumping([&] { return first->PeerCount() == 1; }, 5000));
        // The rest of the record is followed by a complete one of 5 bytes. That one has the wrong
        // size and must be skipped, so the list is compared with the single map record.
        ASSERT_TRUE(peer.Send(Framed(rec).mid(100) + Framed("short")));
        ASSERT_TRUE(WaitPumping([&] { return !got.isEmpty(); }, 5000));
        EXPECT_EQ(got, QList<QByteArray> { rec });
        // A length out of range ends the connection.
        ASSERT_TRUE(peer.Send(QByteArray::fromHex("ffffffff")));
        // The peer's own descriptor is still open in this scope, so the count can fall to 0 only
        // because the endpoint dropped the connection.
        EXPECT_TRUE(WaitPumping([&] { return first->PeerCount() == 0; }, 5000));
    }
    // The socket goes with the endpoint; a new one may take the name.
    const QString path = first->SocketPath();
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(second.Listen(mine));
}

namespace {

// Runs the demo client in a 1280 x 800 window with manual clocks and a runtime folder below the
// test's root, so its endpoint does not meet that of a client running for the same user.
class MainFrameFrameMessagesTest : public test::ClientFrameFixture {
protected:
    MainFrameFrameMessagesTest()
        : ClientFrameFixture(QStringLiteral("framemsgs"))
    {
    }
    void SetUp() override
    {
        // The base set-up comes first because the runtime folder is made below m_root, and
        // StartDemo comes last so that the frame starts with the variable and the clocks already
        // in place.
        ClientFrameFixture::SetUp();
        // The local endpoint's socket lives in a runtime folder of the test's own.
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = m_root + QStringLiteral("/run");
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        UseManualClocks();
        StartDemo(QSize(1280, 800));
    }
    void TearDown() override
    {
        // The global may point at a tree item on the test body's stack, which is gone by now, even
        // after an early return from a failed ASSERT. It is cleared before the base class takes
        // the client down.
        g_hSelectedGroupItem = nullptr;
        ClientFrameFixture::TearDown();
        // Restored after the base tear-down, so the client still sees its own runtime folder while
        // it closes.
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    QByteArray m_savedRuntime;
};

} // namespace

TEST_F(MainFrameFrameMessagesTest, AnotherProgramAddsAGeographicMapThroughTheEndpoint)
{
    ASSERT_TRUE(m_frame->Controllers().maps->MapRecordEndpoint());
    CEMapManager& maps = m_doc->GetEMapManager();
    // The count before the record is also the index at which the new map is looked up below, as
    // maps are added at the end.
    const int before = maps.GetGoogleMapCount();
    Peer peer(m_frame->Controllers().maps->MapRecordEndpoint()->SocketPath());
    ASSERT_GE(peer.fd, 0);
    // A record of another size is skipped; the map record behind it is read. Its zoom is no
    // number: the map gets zoom 0.
    ASSERT_TRUE(peer.Send(Framed(QByteArray(787, '\0')) + Framed(AddMapRecord("x"))));
    // The endpoint reads in this thread's event loop, so the test has to pump events until the map
    // appears.
    ASSERT_TRUE(WaitPumping([&] { return maps.GetGoogleMapCount() == before + 1; }, 5000));
    QString id;
    ASSERT_TRUE(maps.GetGoogleMapID(before, id));
    CGoogleMapInfo* map = nullptr;
    ASSERT_TRUE(maps.FindGoogleMap(id, map));
    // The record carries no name, so this one was given by the client.
    EXPECT_EQ(map->GetName(), QStringLiteral("Map 1"));
    EXPECT_EQ(map->GetZoom(), 0);
}

// Points a camera at a local HTTP responder and sends the stream change command once per scripted
// answer, checking which answers replace the stored codec and size.
TEST_F(MainFrameFrameMessagesTest, StreamChangeOfTheMakersCameraStoresOnlyAUsableAnswer)
{
    HttpResponder server;
    ASSERT_TRUE(server.IsListening());
    QString key;
    CDevice* d = m_doc->GetDeviceManager().CreateDevice(
        1, QStringLiteral("Mollavex"), QStringLiteral("Probe"), key);
    ASSERT_TRUE(d);
    auto* camera = static_cast<CSiteInfo*>(d);
    camera->SetIP(QStringLiteral("127.0.0.1"));
    camera->SetPort(QString::number(server.Port()), 0);
    // These are the old values, JPEG at 640 x 480, that each unusable answer must leave in place.
    camera->SetVideoCodec(0, QStringLiteral("JPEG"));
    camera->SetResolution(0, 640, 480);
    camera->SetStreamIndex(0, false); // the live view plays the first stream
    const QByteArray target = "/cgi-bin/channels.cgi?action=get";
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* codec;
        int width;
    };
    // The order matters: the camera is not reset between cases, so the answer that is stored has
    // to come last. Placed earlier, it would leave H264 at 1280 for the cases that expect JPEG at
    // 640.
    const Case cases[] = {
        { "a refused query keeps the old stream", 500, "", "JPEG", 640 },
        { "a size of 0 keeps it", 200,
            "CH1.video.format.resolutionWidth=0\r\nCH1.video.format.resolutionHeight=0\r\n"
            "CH1.video.format.codecType=H264\r\n",
            "JPEG", 640 },
        { "a size above 5000 keeps it", 200,
            "CH1.video.format.resolutionWidth=5001\nCH1.video.format.resolutionHeight=720\n"
            "CH1.video.format.codecType=H264\n",
            "JPEG", 640 },
        { "a usable answer is stored", 200,
            "CH1.video.format.resolutionWidth=1280\r\nCH1.video.format.resolutionHeight=720\r\n"
            "CH1.video.format.codecType=H264\r\nCH1.audio.format.codecType=G711\r\n",
            "H264", 1280 },
    };
    for (const Case& c : cases) {
        server.SetRoute(target, HttpScript::Text(c.body, c.status));
        // The command counts as handled whatever the camera answers, even status 500. The stored
        // values are read right after it, so the query has to be finished when the call returns.
        ASSERT_TRUE(m_frame->OnCommand(32814, key)) << c.name;
        int w = 0, h = 0;
        camera->GetResolution(0, w, h);
        EXPECT_EQ(camera->GetVideoCodec(0), QString::fromLatin1(c.codec)) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
    }
    // Only the last answer names an audio codec, so this value comes from the stored one.
    EXPECT_EQ(camera->GetAudioCodec(0), QStringLiteral("G711"));
}

// Follows one group layout with cameras A and B through a drag, a Delete All by a restricted user
// and by admin, and then a layout whose single entry holds both channels.
TEST_F(MainFrameFrameMessagesTest, GroupLayoutCellsFollowADragAndDeleteAll)
{
    CSeqManager& seq = m_doc->GetSeqManager();
    QString groupGuid, layoutGuid;
    CSeqGroupInfo* group = seq.AddGroup(groupGuid);
    ASSERT_TRUE(group);
    CSeqLayoutInfo* layout = group->AddLayout(layoutGuid);
    ASSERT_TRUE(layout);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    CViewerInfo* a = nullptr;
    CViewerInfo* b = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &a));
    ASSERT_TRUE(viewers.FindByCellIndex(1, &b));
    const QString keyA = a->GetDeviceID(), keyB = b->GetDeviceID();
    CLayoutContent* content = layout->GetContent();
    CDevice* devA = nullptr;
    CDevice* devB = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(keyA, devA));
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(keyB, devB));
    content->AddCellDevice(layoutGuid, layoutGuid, devA, 0);
    content->AddCellDevice(layoutGuid, layoutGuid, devB, 1);
    // Lists the cell numbers in the order of the layout's entries, not of the cells. A swap
    // therefore shows as 0 1 turning into 1 0: the entries stay where they are and their bindings
    // change.
    auto cellsOf = [&] {
        std::vector<int> out;
        for (const auto& entry : content->Devices)
            for (const CMonitorCellInfo& binding : CLayoutContent::Bindings(entry.get()))
                out.push_back(binding.CellID);
        return out;
    };
    ASSERT_EQ(cellsOf(), (std::vector<int> { 0, 1 }));

    // The group layout is selected in the device pane.
    QTreeWidgetItem item;
    // Any item that is not null serves as the selection here; which group and layout it means is
    // answered by the device tab put in below.
    g_hSelectedGroupItem = &item;
    test::RecordingDeviceTab deviceTab(&m_frame->Links().DeviceTab());
    deviceTab.groupLayout = std::make_pair(groupGuid, layoutGuid);
    test::ScopedLink<IDeviceTab> useTab(m_frame->Links(), &ControllerLinks::DeviceTab, deviceTab);
    DragFormats::CellDragData drag;
    drag.cellIndex = 0;
    drag.sourceSerial = DragFormats::RegisterCell(cells[0]);
    drag.deviceKey = keyA;
    drag.viewerId = cells[0]->GetViewerID();
    // Camera A is dragged from cell 0 onto cell 1, which holds B. A's entry comes first, so its
    // new cell 1 is listed first and B's cell 0 second.
    ASSERT_TRUE(cells[1]->DropCell(DragFormats::EncodeCell(drag)));
    EXPECT_EQ(cellsOf(), (std::vector<int> { 1, 0 })) << "the layout's cells changed places";

    // On the video wall nothing of the group layout changes.
    m_frame->Controllers().sequences->SwapGroupLayoutCells(keyA, keyB, 1, 0, kRibbonTabVideoWall);
    // Had the call taken effect, the cells would have gone back to 0 1.
    EXPECT_EQ(cellsOf(), (std::vector<int> { 1, 0 }));

    // "Delete All" with the group layout selected empties its cells too; by a user who may not
    // use camera A, all but A's cell (the layout shows that user A's tile hidden, never played).
    test::PutPowerUser(QStringLiteral("op"), {}, { keyA });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kDeleteAllLiveviews));
    // The drag left A in cell 1 and B in cell 0, so the 1 that remains is A's binding, and B's
    // entry is gone.
    EXPECT_EQ(cellsOf(), (std::vector<int> { 1 }));
    // Any tile still there must be A's and barred from live video. The loop also passes with no
    // tile left; the count check after it rules out more than one.
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* left = nullptr;
        ASSERT_TRUE(viewers.GetAt(i, &left) && left);
        EXPECT_EQ(left->GetDeviceID().toStdString(), keyA.toStdString());
        EXPECT_FALSE(left->IsLiveAllowed());
    }
    EXPECT_LE(viewers.GetCount(), 1);
    EXPECT_FALSE(static_cast<CSiteInfo*>(devA)->IsPlaying());
    // Admin may use both cameras, so the same command now removes the binding that was kept from
    // the other user.
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kDeleteAllLiveviews));
    EXPECT_TRUE(content->Devices.empty());

    // A layout read from another writer's file holds both channels of an NVR in one entry:
    // that user's emptying of the cells leaves the entry with A's channel only.
    std::shared_ptr<CSiteInfo> chA = m_doc->GetDeviceManager().FindChannelShared(keyA);
    std::shared_ptr<CSiteInfo> chB = m_doc->GetDeviceManager().FindChannelShared(keyB);
    ASSERT_TRUE(chA && chB);
    ASSERT_EQ(chA->GetParent(), chB->GetParent()) << "two channels of one NVR";
    // Adding the two channels makes two entries even though they share an NVR, so the combined
    // entry has to be built by hand from these.
    content->AddCellDevice(layoutGuid, layoutGuid, chA.get(), 0);
    content->AddCellDevice(layoutGuid, layoutGuid, chB.get(), 1);
    ASSERT_EQ(content->Devices.size(), 2u);
    auto* both = static_cast<CNVSInfo*>(content->Devices[0].get());
    both->AddChannelCopy(chB.get());
    // Taken after B's copy was added, so the snapshot holds both channels, with B's copy at the
    // back.
    const CNVSInfo::ChannelSnapshot copies = both->Channels();
    ASSERT_EQ(copies->size(), 2u);
    // B's copy gives up the bindings it came with and takes those of the second entry, which is
    // cell 1. This must happen before that entry is erased, as the bindings are read from it.
    copies->back()->ClearCellBindings();
    copies->back()->AppendCellBindings(CLayoutContent::Bindings(content->Devices[1].get()));
    content->Devices.erase(content->Devices.begin() + 1);
    // Looks inside the entries, because one entry now holds two channels and the number of entries
    // would not show that one of them was removed.
    auto channelsLeft = [&] {
        QStringList out;
        for (const auto& entry : content->Devices)
            for (const auto& c : *static_cast<CNVSInfo*>(entry.get())->Channels())
                out << c->GetFullID();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    ASSERT_EQ(channelsLeft(), (keyA + QLatin1Char(' ') + keyB).toStdString());
    // Shown, each channel takes its own cell.
    m_frame->Controllers().sequences->ShowLayoutDevices(layoutGuid, content->Devices);
    CViewerInfo* shown0 = nullptr;
    CViewerInfo* shown1 = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &shown0));
    ASSERT_TRUE(viewers.FindByCellIndex(1, &shown1));
    EXPECT_EQ(shown0->GetDeviceID(), keyA);
    EXPECT_EQ(shown1->GetDeviceID(), keyB);
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    m_frame->Controllers().sequences->UpdateGroupLayoutCell(-1, 3, nullptr);
    EXPECT_EQ(channelsLeft(), keyA.toStdString());
    // The layout was filled anew after the drag, so A's kept cell is 0 this time.
    EXPECT_EQ(cellsOf(), (std::vector<int> { 0 }));
}

// Releasing by engine goes through a posted message, while OnReleasePanorama takes a number and
// acts at once. Both must leave the list right when the number is unknown or already released.
TEST_F(MainFrameFrameMessagesTest, AnEngineLetGoIsRemovedOnlyWhenListed)
{
    CPanoramaManager* engines = m_frame->Controllers().cameraControl->PanoramaManager();
    ASSERT_TRUE(engines);
    CPanorama* engine = nullptr;
    engines->Create(&engine, 1);
    ASSERT_TRUE(engine);
    // Counted after the new engine was added, so a successful release gives count - 1.
    const int count = engines->Count();
    // The number is taken while the engine is listed; after the release, the pointer is no longer
    // used and only the number is tried again.
    const int id = engines->IdOf(engine);
    m_frame->Controllers().cameraControl->OnReleasePanorama(id + 1000);
    EXPECT_EQ(engines->Count(), count) << "an unknown number changes nothing";
    m_frame->Controllers().cameraControl->ReleasePanorama(engine);
    EXPECT_EQ(engines->Count(), count) << "posted, not done at once";
    ASSERT_TRUE(WaitPumping([&] { return engines->Count() == count - 1; }, 2000));
    m_frame->Controllers().cameraControl->OnReleasePanorama(id);
    EXPECT_EQ(engines->Count(), count - 1) << "a second release of the number does nothing";

    // 32816 with tiles, and the rows without a receiver yet, all route.
    EXPECT_TRUE(m_frame->Links().LiveCells().ApplyStreamToAllCameras());
    // Checks only that each command finds a handler, not what it does.
    for (int id2 : { 32801, 32816, 32868, 32869, 32893, 32894 })
        EXPECT_TRUE(m_frame->OnCommand(id2, QString())) << id2;
    EXPECT_TRUE(m_frame->OnCommand(62520, QString())) << "handled; without an NVR it does nothing";
}
