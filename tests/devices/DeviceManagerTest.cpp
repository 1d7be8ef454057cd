/*
 * Checks how the device manager creates, finds, counts, disconnects and copies devices, without
 * opening a connection to an NVR. Devices come from the manager's factory or are built offline by
 * a helper and added to its main or wall list, then looked up by key or index. The answer to a
 * lookup depends on shared state: the current tab, the main-list-only flag and the calling thread,
 * so the tests set these before asking. Other tests watch side effects through recorded window
 * commands, a simulator call log, or a log written by the devices themselves. The last test
 * exercises the underlying snapshot list by itself.
 */
#include "devices/DeviceManager.h"

#include "devices/DeviceMessages.h"
#include "devices/MollNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "devices/SnapshotList.h"

#include "tests/devices/DeviceTestSupport.h"

#include "platform/core/Waits.h"

#include <QCoreApplication>

#include <atomic>
#include <thread>

using devtest::SimFixture;

namespace {

// An NVR record with the given channels (not connected).
std::shared_ptr<CNVSInfo> OfflineNVR(const QString& id, const QStringList& channelIds)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(id);
    CNVSInfo::ChannelList channels;
    for (int i = 0; i < channelIds.size(); ++i) {
        auto c = std::make_shared<CSiteInfo>(nvr.get());
        c->SetID(channelIds[i]);
        // The index follows the position in channelIds, so for nvrA "a0" gets 0 and "a1" gets 1,
        // matching what GetChannelAt is asked for later.
        c->SetChannelIndex(i);
        c->SetNVRMode();
        channels.push_back(c);
    }
    nvr->ReplaceChannels(channels);
    return nvr;
}

} // namespace

// Each row gives a type and plugin name, whether a device must result, and its NVR family. A
// plugin name counts only together with its type: "Axis" is made as type 1 but refused as type 2,
// and "mollnvrlv" fails on case alone.
TEST(DeviceManager, FactoriesChooseTheClassByTypeAndExactPluginName)
{
    CDeviceManager manager;
    EXPECT_EQ(CDeviceManager::Current(), &manager);
    const struct {
        int type;
        const char* plugin;
        bool made;
        int family;
    } cases[] = {
        { 1, "Axis", true, 0 },
        { 2, "MollNVRLV", true, 2 },
        { 2, "MollNVRPB", true, 2 },
        { 2, "KestNVRLV", true, 4 },
        { 2, "KestNVRPB", true, 4 },
        { 2, "mollnvrlv", false, 0 },
        { 2, "Axis", false, 0 },
        { 3, "MollNVRLV", false, 0 },
        { 0, "", false, 0 },
    };
    int expectedCount = 0;
    for (const auto& c : cases) {
        QString id;
        CDevice* d = manager.CreateDevice(
            c.type, QString::fromLatin1(c.plugin), QStringLiteral("name"), id);
        EXPECT_EQ(d != nullptr, c.made) << c.type << " " << c.plugin;
        if (!d)
            continue;
        // Five of the nine rows are made, so the final count must be 5; a refused request must
        // leave nothing in the list.
        ++expectedCount;
        EXPECT_EQ(d->GetID(), id);
        EXPECT_EQ(d->GetType(), c.type);
        EXPECT_EQ(d->GetPluginName(), QString::fromLatin1(c.plugin));
        EXPECT_EQ(d->GetNVRFamily(), c.family);
        EXPECT_EQ(d->GetName(), QStringLiteral("name"));
        // The cast is unchecked, so it is done only for type 1, which the factory makes as a
        // CSiteInfo; the NVR rows are a different class.
        if (c.type == 1) {
            EXPECT_TRUE(static_cast<CSiteInfo*>(d)->IsDirectMode());
        }
    }
    EXPECT_EQ(manager.GetDeviceCount(true), expectedCount);
}

TEST_F(SimFixture, FindDeviceKeyTable)
{
    CDeviceManager manager;
    manager.AddDevice(
        OfflineNVR(QStringLiteral("nvrA"), { QStringLiteral("a0"), QStringLiteral("a1") }));
    manager.AddDevice(
        OfflineNVR(QStringLiteral("nvrB"), { QStringLiteral("b0"), QStringLiteral("shared") }));
    QString cameraId;
    manager.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("cam"), cameraId);
    // A wall-only NVR and camera.
    auto wallNvr = OfflineNVR(QStringLiteral("wallNvr"), { QStringLiteral("w0") });
    // The wall list is kept apart from the main list: this NVR's channel "w0" is found only when
    // the wall list is consulted.
    manager.AddWallDevice(wallNvr.get());
    CSiteInfo wallCamera(nullptr);
    wallCamera.SetID(QStringLiteral("wallCam"));
    wallCamera.SetName(QStringLiteral("wall camera"));
    manager.AddWallDevice(&wallCamera);

    struct Case {
        QString key;
        int tab;
        bool mainOnly;
        QString expected; // ID of the answer; empty: not found
    };
    const int live = CFrameState::TabLiveView, wall = CFrameState::TabVideoWall;
    // A bare channel ID, an NVR ID and "nvr/channel" are all valid keys. The slash form binds the
    // channel to that NVR, so "nvrA/b0" fails although b0 exists under nvrB, and a key with either
    // half empty finds nothing.
    const Case cases[] = {
        { QStringLiteral("a1"), live, false, QStringLiteral("a1") },
        { QStringLiteral("nvrA"), live, false, QStringLiteral("nvrA") },
        { QStringLiteral("nvrA/a0"), live, false, QStringLiteral("a0") },
        { QStringLiteral("nvrA/b0"), live, false, QString() },
        { QStringLiteral("nvrB/shared"), live, false, QStringLiteral("shared") },
        { QStringLiteral("nvrA/"), live, false, QString() },
        { QStringLiteral("/a0"), live, false, QString() },
        { cameraId, live, false, cameraId },
        { QStringLiteral("nope"), live, false, QString() },
        { QStringLiteral("w0"), live, false, QString() },
        { QStringLiteral("w0"), wall, false, QStringLiteral("w0") },
        { QStringLiteral("wallNvr/w0"), wall, false, QStringLiteral("w0") },
        { QStringLiteral("wallCam"), wall, false, QStringLiteral("wallCam") },
        { QStringLiteral("wallCam"), live, false, QString() },
        { QStringLiteral("wallCam"), wall, true, QString() },
    };

    // Wall keys are found only while a main window exists, so the frame must be made before the
    // rows run. It puts the live tab in front, which each row then overrides.
    MakeFrame();
    for (const Case& c : cases) {
        CFrameState::SetCurrentTab(c.tab);
        manager.m_bMainListOnly = c.mainOnly;
        // Starts null for each row, so that a pointer left by an earlier hit cannot hide a wrong
        // result on a miss.
        CDevice* found = nullptr;
        const bool ok = manager.FindDevice(c.key, found);
        EXPECT_EQ(ok, !c.expected.isEmpty()) << qPrintable(c.key) << " tab " << c.tab;
        if (ok)
            EXPECT_EQ(found->GetID(), c.expected) << qPrintable(c.key);
        else
            EXPECT_EQ(found, nullptr);
        // The lookup that returns a shared pointer must agree with the raw one on every row,
        // misses included.
        auto shared = manager.FindDeviceShared(c.key);
        EXPECT_EQ(shared ? shared->GetID() : QString(), c.expected) << qPrintable(c.key);
    }
    // The last row left the flag set. Left on, it would hide the wall list and make the thread
    // check below pass for the wrong reason.
    manager.m_bMainListOnly = false;

    // Off the user-interface thread the main window is not seen: wall keys are not found even
    // on the wall tab, main keys are.
    CFrameState::SetCurrentTab(wall);
    // Both start at the opposite of the expected result, so a lookup that never ran would fail the
    // test.
    bool wallFound = true, mainFound = false;
    std::thread([&] {
        CDevice* d = nullptr;
        wallFound = manager.FindDevice(QStringLiteral("w0"), d);
        mainFound = manager.FindDevice(QStringLiteral("nvrB/shared"), d);
    }).join();
    EXPECT_FALSE(wallFound);
    EXPECT_TRUE(mainFound);

    // Counts and enumeration on the wall tab address the wall list past the main list.
    EXPECT_EQ(manager.GetDeviceCount(true), 3);
    // Three main devices (nvrA, nvrB, the camera) plus two wall devices make 5.
    EXPECT_EQ(manager.GetDeviceCount(false), 5);
    QString id;
    // Main devices take indexes 0 to 2, so 3 is the first wall device and 5 is one past the end.
    // Restricted to the main list, 3 is already out of range.
    EXPECT_TRUE(manager.GetDeviceID(3, id, false));
    EXPECT_EQ(id, QStringLiteral("wallNvr"));
    EXPECT_FALSE(manager.GetDeviceID(3, id, true));
    EXPECT_FALSE(manager.GetDeviceID(5, id, false));
    // Main list only, even on the wall tab: two channels in each of two NVRs plus the camera as
    // one. Counting the wall as well would give 7.
    EXPECT_EQ(manager.GetChannelCount(), 5);

    CDevice* channel = nullptr;
    // Unlike FindDevice, FindChannel wants the NVR's ID in front of a channel's; only a standalone
    // camera answers to its bare ID.
    EXPECT_TRUE(manager.FindChannel(QStringLiteral("nvrB/shared"), channel));
    EXPECT_FALSE(manager.FindChannel(QStringLiteral("shared"), channel));
    EXPECT_TRUE(manager.FindChannel(cameraId, channel));
    manager.ClearWallDevices();
    EXPECT_EQ(manager.GetDeviceCount(false), 3);
}

TEST(DeviceManager, AddWallDeviceMergesTheSameCamera)
{
    CDeviceManager manager;
    CSiteInfo first(nullptr), second(nullptr);
    for (CSiteInfo* c : { &first, &second }) {
        c->SetName(QStringLiteral("Door"));
        c->SetIP(QStringLiteral("10.0.0.1"));
    }
    CMonitorCellInfo b1;
    b1.MonitorGUID = QStringLiteral("M1");
    b1.CellID = 1;
    // Same monitor, different cell, so the two bindings are distinct and the merge cannot drop the
    // second as a duplicate.
    CMonitorCellInfo b2 = b1;
    b2.CellID = 2;
    first.AppendCellBindings({ b1 });
    second.AppendCellBindings({ b2 });
    manager.AddWallDevice(&first);
    manager.AddWallDevice(&second);
    const auto wall = manager.WallDevices();
    ASSERT_EQ(wall->size(), 1u);
    // The created object carries no bindings (a copy); the merge appends the second record's.
    EXPECT_EQ(static_cast<CSiteInfo*>(wall->front().get())->GetCellBindingCount(), 1);
}

// Without a network each NVR is reported lost once; one on this computer's own address
// answers all the same and is left as it is.
TEST_F(SimFixture, MarkAllNVRsDisconnectedReportsEachNVROnceButThoseOnThisComputer)
{
    auto& frame = MakeFrame();
    CDeviceManager manager;
    auto a = OfflineNVR(QStringLiteral("A"), { QStringLiteral("a0") });
    auto b = OfflineNVR(QStringLiteral("B"), { QStringLiteral("b0") });
    auto local = OfflineNVR(QStringLiteral("L"), { QStringLiteral("l0") });
    a->SetIP(QStringLiteral("192.168.1.20"));
    local->SetIP(QStringLiteral("127.0.0.1"));
    manager.AddDevice(a);
    // Placed between A and B to show that skipping the local NVR does not stop the walk before B.
    manager.AddDevice(local);
    manager.AddDevice(b);
    manager.MarkAllNVRsDisconnected();
    // The second call must add no command; A's report flag, cleared by the first, is checked
    // below.
    manager.MarkAllNVRsDisconnected();
    EXPECT_EQ(frame.Ids(), (std::vector<int> { ID_NVR_CONNECTION_LOST, ID_NVR_CONNECTION_LOST }));
    EXPECT_EQ(frame.Commands()[0].second, QStringLiteral("A"));
    EXPECT_EQ(frame.Commands()[1].second, QStringLiteral("B"));
    EXPECT_TRUE(a->IsConnectionLost());
    EXPECT_TRUE(a->GetChannelAt(0)->IsOffline());
    EXPECT_FALSE(a->GetReportDisconnect());
    EXPECT_FALSE(local->IsConnectionLost());
    EXPECT_FALSE(local->GetChannelAt(0)->IsOffline());
}

namespace {

// A camera that records when its disconnect ends and when it is destroyed.
class RecordingCamera : public CSiteInfo {
public:
    RecordingCamera(std::mutex& lock, std::vector<std::string>& log)
        : CSiteInfo(nullptr)
        , m_lock(lock)
        , m_log(log)
    {
    }
    ~RecordingCamera() override
    {
        std::lock_guard guard(m_lock);
        m_log.push_back("dtor");
    }
    bool DisconnectFor(CDevice* task) override
    {
        EXPECT_EQ(task, this);
        // The pause keeps a disconnect unfinished for a while, giving a destructor that came too
        // early time to log first. It is taken before the lock, so disconnects running in parallel
        // do not queue behind each other.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard guard(m_lock);
        m_log.push_back("disconnect");
        return true;
    }

private:
    // Held by reference because the destructor still writes to them: the lock and log must outlive
    // every camera.
    std::mutex& m_lock;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(DeviceManager, DisconnectAllEndsEveryDisconnectBeforeTheFirstDestructor)
{
    // Declared outside the manager's scope so that both are still there when the last camera is
    // destroyed.
    std::mutex lock;
    std::vector<std::string> log;
    {
        CDeviceManager manager;
        for (int i = 0; i < 100; ++i)
            manager.AddDevice(std::make_shared<RecordingCamera>(lock, log));
        manager.DisconnectAll();
        EXPECT_EQ(manager.GetDeviceCount(true), 0);
    }
    // Two entries for each of 100 cameras: 0 to 99 must be disconnects and 100 to 199 destructors,
    // so one early destructor shifts the order and fails.
    ASSERT_EQ(log.size(), 200u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(log[i], "disconnect") << i;
    for (size_t i = 100; i < 200; ++i)
        EXPECT_EQ(log[i], "dtor") << i;
}

TEST_F(SimFixture, DeviceCopiesAreMadeReplacedAndDroppedWithoutTouchingTheEngine)
{
    CDeviceManager manager;
    QString id;
    CDevice* camera = manager.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("c"), id);
    static_cast<CSiteInfo*>(camera)->SetConnectionID(7); // pretend it is connected
    manager.SnapshotAllDevices();
    auto copy = manager.GetDeviceCopy(id);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), camera);
    EXPECT_EQ(copy->GetName(), QStringLiteral("c"));
    // Cleared here so that the log checked below holds only calls caused by dropping the copy.
    vyrasim::SimControl::ClearCallLog();
    manager.UpdateDeviceCopy(id, nullptr, 2);
    // The test's own reference must go too, or the copy would still be alive and its destructor
    // unproven when the log is read.
    copy.reset();
    EXPECT_FALSE(manager.GetDeviceCopy(id));
    // The dropped copy never released its original's connection.
    EXPECT_TRUE(vyrasim::SimControl::CallLog().empty());
    // Takes back the pretended connection before the manager and its camera go.
    static_cast<CSiteInfo*>(camera)->SetConnectionID(-1);
}

// A device the list held last is destroyed when the list lets go of it, and a destructor may
// wait with events running; a handler run there may change the list again (a dialog's OK at the
// exit). The change is made, not waited for for ever on the list's own lock.
TEST(DeviceListTest, AnObjectLetGoByAnUpdateMayUpdateTheListFromItsDestructor)
{
    struct Item {
        // Null by default, so the item added from the destructor does not add another when it dies
        // in turn.
        CSnapshotList<Item>* list = nullptr;
        bool* updated = nullptr;
        ~Item()
        {
            if (list)
                list->Update([&](auto& items) {
                    items.push_back(std::make_shared<Item>());
                    *updated = true;
                });
        }
    };
    CSnapshotList<Item> list;
    bool updated = false;
    list.Update([&](auto& items) {
        auto item = std::make_shared<Item>();
        item->list = &list;
        item->updated = &updated;
        items.push_back(std::move(item));
    });
    // Clearing lets go of the only item, whose destructor then calls Update on this same list.
    list.Update([](auto& items) { items.clear(); });
    EXPECT_TRUE(updated);
    // The cleared item is gone and the one its destructor added remains; 0 would mean the clear
    // had overwritten the nested change.
    EXPECT_EQ(list.Size(), 1u);
}
