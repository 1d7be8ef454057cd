// The cell commands in the real main window: with the events that delete cells and tiles
// running inside their waits (the whole-view snapshot's pause while a layout is chosen, the
// stream commands waiting for the devices while a reconnect holds them and the tab changes),
// and what the stream commands leave in the task pane and the engine.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/CamInfoDlg.h"
#include "cameractl/TasklPanelDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/SequenceTour.h"
#include "liveview/Snapshot.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/live/CellsController.h"
#include "mainframe/live/ILiveCells.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StoredFile.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

using namespace vyra;

namespace {

class MainFrameWaitsTest : public test::ClientFrameFixture {
protected:
    MainFrameWaitsTest()
        : ClientFrameFixture(QStringLiteral("waits"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        CellsController::SetSnapshotFolderOpener([](const QString&) {});
        CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CellsController::SetSnapshotFolderOpener({});
        CSnapshot::SetNowForTest({});
    }

    // The cell's menu opened with a right click and the item `id` chosen in it (`meanwhile`
    // runs while the menu is open).
    static void ChooseFromMenu(
        CLiveviewView* cell, int id, const std::function<void()>& meanwhile = {})
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(40, 40));
        QMenu* menu = cell->LastMenu();
        ASSERT_TRUE(menu);
        QAction* chosen = nullptr;
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->data().toInt() == id)
                chosen = a;
        ASSERT_TRUE(chosen) << id;
        const bool enabled = chosen->isEnabled();
        if (meanwhile)
            meanwhile();
        menu->close();
        ASSERT_TRUE(enabled) << id;
        chosen->trigger();
    }
    void StreamCommandWhileTheTilesGo(int id);
    // Liveview in 4X4, then 1X1 chosen with `click` made in that choice's first wait.
    void OneByOneClickedThen(const std::function<void(RibbonBar&)>& click);
    // The camera chooses its stream by itself in the demo: the operator turns that off first,
    // as the stream items stay disabled while it is on.
    void ChooseStreamsByHand(CSiteInfo* camera)
    {
        if (camera->GetAutoSwitch())
            ChooseFromMenu(Cells()[0], cellcmd::kOptimization);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !camera->GetAutoSwitch(); }, 5000));
    }
    // Signed in as the built-in administrator, the demo started and a favourite group made as
    // the operator makes it: one 1X1 layout per direct camera named; the tree is back on its
    // root afterwards, with the operator's own tiles on screen.
    void StartWithGroupOf(const QStringList& cameras)
    {
        SignInBuiltInAdministrator();
        MessageBox::SetAutoAnswer(IDOK);
        StartDemo(QSize(1280, 800));
        Passes(3);
        RibbonBar* ribbon = m_frame->GetRibbonBar();
        CDeviceDlg* tree = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tree && tree->FindGroupRootItem());
        tree->Tree()->SelectItem(tree->FindGroupRootItem());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
        const auto group = [tree] { return tree->FindGroupRootItem()->child(0); };
        for (int i = 0; i < cameras.size(); ++i) {
            tree->Tree()->SelectItem(group());
            ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
        }
        for (int i = 0; i < cameras.size(); ++i) {
            ASSERT_TRUE(group() && group()->child(i));
            tree->Tree()->SelectItem(group()->child(i));
            ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
            CSiteInfo* camera = Camera(cameras[i]);
            ASSERT_TRUE(camera && !camera->GetParent()) << cameras[i].toStdString();
            tree->Tree()->SelectItem(tree->FindDeviceItem(camera->GetID()));
            tree->OnTreeDoubleClick();
        }
        tree->Tree()->SelectItem(tree->Tree()->topLevelItem(0));
        MessageBox::SetAutoAnswer(0);
        Passes(3);
    }
};

} // namespace

TEST_F(MainFrameWaitsTest, SnapshotMatrixAfterALayoutChosenDuringItsPause)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 4u);
    QPointer<QWidget> oldGrid = m_frame->CurrentView();
    // A layout hot key while the menu leaves the screen: the grid and its cells are made anew.
    QTimer::singleShot(200, m_frame.get(),
        [this] { ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3)); });
    ChooseFromMenu(cells[1], cellcmd::kSnapshotMatrix);
    // The picture is of the view shown now.
    const QString folder = m_frame->Links().LiveCells().SnapshotFolder();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QDir(folder)
                .entryList(QDir::Files)
                .contains(QStringLiteral("Snapshot_Matrix_20240102030405.bmp"));
        },
        10000));
    EXPECT_FALSE(oldGrid) << "the old grid went inside the pause";
}

// A stream command waits for the devices that a reconnect thread holds; meanwhile the operator
// changes the tab (every tile goes). The command finds the tile gone and changes nothing.
void MainFrameWaitsTest::StreamCommandWhileTheTilesGo(int id)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 1u);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cells[0]->GetViewerID(), &tile));
    const QString key = tile->GetDeviceID();
    std::shared_ptr<CSiteInfo> camera = m_doc->GetDeviceManager().FindChannelShared(key);
    ASSERT_TRUE(camera);
    ChooseStreamsByHand(camera.get());
    const int stream = camera->GetStreamIndex();
    const bool fromRecord = camera->GetEnableFromRecord();

    std::atomic<bool> tabChanging { false };
    std::atomic<bool> tabChanged { false };
    std::atomic<bool> holding { false };
    // The reconnect lets the devices go once the tab change has begun: the change (which
    // stops the devices under the same lock) ends inside the command's wait.
    std::thread reconnect([&] {
        CsLock lock(::g_csDevices);
        holding = true;
        while (!tabChanging)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After the command's own 100 ms pause, while it waits for the devices.
    QTimer::singleShot(400, m_frame.get(), [&] {
        tabChanging = true;
        m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap);
        tabChanged = true;
    });
    ChooseFromMenu(Cells()[0], id);
    // The command runs inside this wait and has ended when the tab change is seen here (the
    // change happens inside the command's own wait).
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabChanged.load(); }, 5000));
    reconnect.join();
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    // A reconnect in the waits may have made the channel anew: it is looked up again.
    camera = m_doc->GetDeviceManager().FindChannelShared(key);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->GetStreamIndex(), stream);
    EXPECT_EQ(camera->GetEnableFromRecord(), fromRecord);
}

TEST_F(MainFrameWaitsTest, StreamCommandWaitingForTheDevicesWhileTheTabChanges)
{
    StreamCommandWhileTheTilesGo(cellcmd::kStream1);
}

TEST_F(MainFrameWaitsTest, StreamFromRecordWaitingForTheDevicesWhileTheTabChanges)
{
    StreamCommandWhileTheTilesGo(cellcmd::kFromRecord);
}

// "Enable Stream From Record" chosen on one cell waits for the devices a reconnect holds;
// meanwhile the operator clicks another cell. The command changes the cell it was chosen on.
TEST_F(MainFrameWaitsTest, StreamFromRecordStaysWithItsCellWhenAnotherIsClickedInItsWait)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    const QString chosenViewer = cells[0]->GetViewerID();
    const QString clickedViewer = cells[1]->GetViewerID();
    CViewerInfo* first = nullptr;
    CViewerInfo* second = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(chosenViewer, &first) && first);
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(clickedViewer, &second) && second);
    const QString chosenKey = first->GetDeviceID();
    const QString clickedKey = second->GetDeviceID();
    ASSERT_FALSE(chosenKey.isEmpty() || clickedKey.isEmpty() || chosenKey == clickedKey);
    auto camera = [&](const QString& key) {
        return m_doc->GetDeviceManager().FindChannelShared(key);
    };
    ASSERT_TRUE(camera(chosenKey) && camera(clickedKey));
    const bool chosenBefore = camera(chosenKey)->GetEnableFromRecord();
    const bool clickedBefore = camera(clickedKey)->GetEnableFromRecord();

    std::atomic<bool> holding { false };
    std::atomic<bool> release { false };
    std::thread reconnect([&] {
        CsLock lock(::g_csDevices);
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool clicked = false;
    QTimer::singleShot(400, m_frame.get(), [&] {
        QTest::mouseClick(Cells()[1], Qt::LeftButton, {}, QPoint(40, 40));
        clicked = m_frame->Links().Selection().CurrentViewerId() == clickedViewer;
        release = true;
    });
    ChooseFromMenu(cells[0], cellcmd::kFromRecord);
    EXPECT_TRUE(QTest::qWaitFor([&] { return release.load(); }, 5000));
    reconnect.join();
    EXPECT_TRUE(clicked) << "the click selected the other cell";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return camera(chosenKey) && camera(chosenKey)->GetEnableFromRecord() != chosenBefore; },
        5000));
    EXPECT_EQ(camera(clickedKey)->GetEnableFromRecord(), clickedBefore);
}

// Delete All waits for the streams to stop; meanwhile the operator chooses E-map, which keeps
// the tiles for Liveview's return. The deletion holds: back on Liveview no tile comes back, and
// the profile written says so.
TEST_F(MainFrameWaitsTest, DeleteAllHoldsWhenAnotherTabIsChosenDuringItsStops)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    CViewerManager& viewers = m_doc->GetViewerManager();
    ASSERT_GT(viewers.GetCount(), 0);
    bool clicked = false;
    bool deleting = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (deleting && !clicked) {
            clicked = true;
            ribbon->SelectTab(kRibbonTabEmap);
        }
    });
    deleting = true;
    ribbon->Execute(cmd::kDeleteAllLiveviews);
    deleting = false;
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(
        CVyraClientDoc::GetDataFilePath(QStringLiteral("LastProfileInfo.xml")), profile));
    EXPECT_FALSE(profile.contains("<Viewer ")) << profile.toStdString();

    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    Passes(3);
    EXPECT_EQ(viewers.GetCount(), 0);
    for (CLiveviewView* cell : Cells())
        EXPECT_TRUE(cell->GetViewerID().isEmpty());
}

// The selected cell's stream commands end by showing the camera's information; stream from
// record on asks the engine for the recording, off gives the channel its live stream again.
TEST_F(MainFrameWaitsTest, StreamCommandsShowTheCameraAndFromRecordOffGoesLive)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 1u);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cells[0]->GetViewerID(), &tile));
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera));
    ASSERT_TRUE(camera->GetParent()) << "a channel of an NVR";
    CTasklPanelDlg* pane = m_frame->Controllers().cameraControl->TaskPane();
    ASSERT_TRUE(pane);
    auto* nvr = static_cast<CNVSInfo*>(camera->GetParent());
    vyrasim::SimCallWatch watch({ "SetStreamChg", "EnableStreamFromRecord" });
    auto engineCalls = [&](const char* name) {
        return watch.Count([&](const vyrasim::SimCall& call) {
            return call.name == name && call.id == camera->GetConnectionID();
        });
    };
    auto shows = [&](const QString& text) {
        for (QLabel* l : pane->InfoPage()->findChildren<QLabel*>())
            if (l->text() == text)
                return true;
        return false;
    };
    const struct {
        int id;
        bool fromRecord;
        const char* engineCall;
    } steps[] = {
        { cellcmd::kStream1, false, "SetStreamChg" },
        { cellcmd::kFromRecord, true, "EnableStreamFromRecord" },
        { cellcmd::kFromRecord, false, "SetStreamChg" },
    };
    ChooseStreamsByHand(camera);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.id << " " << step.fromRecord);
        watch.Clear();
        // The grid may have been made anew meanwhile (hostile waits): the cell is asked again.
        // The right click shows the camera; while the menu is open another device is shown.
        ChooseFromMenu(Cells()[0], step.id, [&] {
            pane->ShowNVRInfo(nvr);
            ASSERT_FALSE(shows(camera->GetName()));
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return engineCalls(step.engineCall) == 1; }, 5000));
        EXPECT_TRUE(shows(camera->GetName()));
        EXPECT_EQ(camera->GetEnableFromRecord(), step.fromRecord);
        if (!step.fromRecord)
            EXPECT_EQ(engineCalls("EnableStreamFromRecord"), 0);
    }
}

// A direct camera whose stream changed connects again once its old connection is down. When
// the camera is deleted while the disconnect waits for it, nothing is connected for it.
TEST_F(MainFrameWaitsTest, DirectCameraStreamChangeReconnectsUnlessDeletedDuringTheDisconnect)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    QString key;
    std::string host;
    for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
        if (d->GetType() == CDevice::TypeCamera && !d->GetParent()
            && d->GetPluginName() != QLatin1String("Mollavex")
            && static_cast<CSiteInfo*>(d.get())->IsConnected()) {
            key = d->GetID();
            host = d->GetIP().toStdString();
            break;
        }
    }
    ASSERT_FALSE(key.isEmpty()) << "a connected direct camera";
    vyrasim::SimCallWatch watch({ "Cr_Si" });
    auto connects = [&] {
        return watch.Count([&](const vyrasim::SimCall& call) {
            return !call.args.empty() && call.args[0] == host;
        });
    };
    for (const bool deleted : { false, true }) {
        SCOPED_TRACE(deleted ? "deleted during the disconnect" : "kept");
        bool removed = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (deleted && !removed) {
                removed = true;
                m_doc->GetDeviceManager().RemoveDevice(key);
                watch.Clear();
            }
        });
        watch.Clear();
        m_frame->ExecuteCommand(ID_DEVICE_STREAM_CHANGED, key);
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        EXPECT_EQ(removed, deleted);
        EXPECT_EQ(connects(), deleted ? 0 : 1);
    }
}

// A stream the operator picks turns the camera's own stream choice off and saves it. When the
// save cannot write and tells the operator so, the NVR may be deleted while the box is up: the
// command has done its work with the camera by then.
TEST_F(MainFrameWaitsTest, PickedStreamSavesTheChoiceAndOutlivesTheNvrDeletedDuringTheSaveBox)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    const QString settingFile = CVyraClientDoc::GetDataFilePath(QStringLiteral("setting.xml"));
    for (const bool unwritable : { false, true }) {
        SCOPED_TRACE(unwritable ? "setting.xml cannot be written" : "written");
        auto cells = Cells();
        ASSERT_GE(cells.size(), 1u);
        QTest::mouseClick(cells[0], Qt::LeftButton, {}, QPoint(40, 40));
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cells[0]->GetViewerID(), &tile));
        CSiteInfo* camera = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera));
        ASSERT_TRUE(camera->GetParent()) << "a channel of an NVR";
        const QString nvrKey = camera->GetParent()->GetID();
        camera->SetAutoSwitch(true);
        const int stream = camera->GetStreamIndex() == 1 ? 0 : 1;
        QFile::remove(settingFile);
        if (unwritable)
            ASSERT_TRUE(QDir().mkpath(settingFile)); // a folder in the file's place
        StoredFile::ResetForTests();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        bool removed = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!removed && !MessageBox::ShownTexts().isEmpty()) {
                removed = true;
                m_doc->GetDeviceManager().RemoveDevice(nvrKey);
            }
        });
        m_frame->ExecuteCommand(stream == 0 ? cellcmd::kStream1 : cellcmd::kStream2, {});
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        MessageBox::SetAutoAnswer(0);
        EXPECT_EQ(removed, unwritable);
        if (unwritable) {
            EXPECT_TRUE(QDir().rmdir(settingFile));
            continue;
        }
        EXPECT_FALSE(camera->GetAutoSwitch());
        EXPECT_EQ(camera->GetStreamIndex(), stream);
        const auto settings = static_cast<CNVSInfo*>(camera->GetParent())->GetChannelSettings();
        ASSERT_TRUE(settings.count(camera->GetChannelIndex()));
        EXPECT_FALSE(settings.at(camera->GetChannelIndex()).AutoSwitch);
        EXPECT_EQ(settings.at(camera->GetChannelIndex()).StreamType, stream);
        EXPECT_TRUE(QFile::exists(settingFile)) << "saved";
    }
}

// Stream from record saves the channel's choice. When setting.xml cannot be written, the box
// that says so waits for the operator with the devices free: a reconnect that needs them
// meanwhile gets them.
TEST_F(MainFrameWaitsTest, StreamFromRecordSaveBoxLeavesTheDevicesFree)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    const QString settingFile = CVyraClientDoc::GetDataFilePath(QStringLiteral("setting.xml"));
    auto cells = Cells();
    ASSERT_GE(cells.size(), 1u);
    QTest::mouseClick(cells[0], Qt::LeftButton, {}, QPoint(40, 40));
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cells[0]->GetViewerID(), &tile));
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera));
    ASSERT_TRUE(camera->GetParent()) << "a channel of an NVR";
    const bool fromRecord = camera->GetEnableFromRecord();
    QFile::remove(settingFile);
    ASSERT_TRUE(QDir().mkpath(settingFile)); // a folder in the file's place
    StoredFile::ResetForTests();
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();

    bool boxUp = false;
    bool gotWhileUp = false;
    std::atomic<bool> got { false };
    std::thread reconnect;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (boxUp || MessageBox::ShownTexts().isEmpty())
            return;
        boxUp = true;
        reconnect = std::thread([&] {
            CsLock lock(::g_csDevices);
            got = true;
        });
        // Ten seconds at most: only a lock held across the box lasts that long.
        for (int i = 0; i < 1000 && !got; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gotWhileUp = got;
    });
    m_frame->ExecuteCommand(cellcmd::kFromRecord, {});
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    MessageBox::SetAutoAnswer(0);
    if (reconnect.joinable())
        reconnect.join();
    EXPECT_TRUE(QDir().rmdir(settingFile));
    ASSERT_TRUE(boxUp) << "the failed save was told";
    EXPECT_TRUE(gotWhileUp) << "the devices were held while the box was up";
    EXPECT_NE(camera->GetEnableFromRecord(), fromRecord);
}

// A direct camera shown in a cell, its stream taken from the recording with the cell's menu:
// it connects again once and plays, and the following passes leave it as it is.
TEST_F(MainFrameWaitsTest, DirectCameraFromRecordSettlesAfterOneReconnect)
{
    m_hostileReconnect = false; // the camera's connects are counted
    StartDemo(QSize(1280, 800));
    Passes(3);
    std::shared_ptr<CDevice> device;
    for (const auto& d : *m_doc->GetDeviceManager().Devices())
        if (d->GetType() == CDevice::TypeCamera && !d->GetParent()
            && d->GetPluginName() != QLatin1String("Mollavex")
            && static_cast<CSiteInfo*>(d.get())->IsConnected())
            device = d;
    ASSERT_TRUE(device) << "a connected direct camera";
    auto* camera = static_cast<CSiteInfo*>(device.get());
    ASSERT_FALSE(camera->GetEnableFromRecord());
    // Shown in a free cell of 4X4 by a double click in the device tree.
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    QTreeWidgetItem* item = tab->FindDeviceItem(camera->GetID());
    ASSERT_TRUE(item);
    tab->Tree()->SelectItem(item);
    tab->OnTreeDoubleClick();
    // Passes with the frame's posted messages between them, as the running program has them.
    const auto passes = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Passes(1);
            QCoreApplication::sendPostedEvents();
        }
    };
    passes(5);
    ASSERT_TRUE(camera->IsPlaying());
    CLiveviewView* cell = CellOf(camera->GetName());
    ASSERT_TRUE(cell);
    const QString viewerId = cell->GetViewerID();
    const std::string host = camera->GetIP().toStdString();
    // Kept apart from the call log: the passes below make many calls.
    vyrasim::SimCallWatch watch({ "Cr_Si" });
    auto connects = [&] {
        return watch.Count([&](const vyrasim::SimCall& call) {
            return !call.args.empty() && call.args[0] == host;
        });
    };
    ChooseFromMenu(cell, cellcmd::kFromRecord);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connects() >= 1; }, 5000));
    passes(20);
    EXPECT_TRUE(camera->GetEnableFromRecord());
    EXPECT_EQ(connects(), 1) << "connected again once, not on every pass";
    EXPECT_TRUE(camera->IsPlaying());

    // Its cell hidden by 1X1 and shown again by 4X4: the stopped camera plays again on the
    // connection it has.
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(viewerId, &tile));
    ASSERT_GT(tile->GetCellIndex(), 0);
    ASSERT_LT(tile->GetCellIndex(), 16);
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    passes(20);
    EXPECT_EQ(connects(), 1);
    EXPECT_TRUE(camera->IsPlaying());
}

// A tab clicked while the change away from Liveview waits for its streams to stop (to Playback,
// then E-map or Liveview itself again; to the Video Wall, then Liveview): the frame follows the
// ribbon to it once that change is done, leaving each mode it entered, and Liveview has the
// operator's tiles whenever it comes back. The device tree is the one of the tab shown: back on
// Liveview a camera double-clicked in it goes into a free cell.
TEST_F(MainFrameWaitsTest, TabClickedDuringATabChangeIsTakenAfterIt)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    Passes(3);
    CDeviceDlg* tree = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tree);
    CViewerManager& viewers = m_doc->GetViewerManager();
    int tiles = viewers.GetCount();
    ASSERT_GT(tiles, 0);
    // A direct camera that no tile shows yet, placed by a double click in the device tree.
    const auto placeUnshownCamera = [&] {
        QString key;
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            QList<CViewerInfo*> shown;
            if (d->GetType() == CDevice::TypeCamera && !d->GetParent()
                && !viewers.GetViewersOfDevice(d->GetID(), shown))
                key = d->GetID();
        }
        ASSERT_FALSE(key.isEmpty()) << "a camera without a tile";
        QTreeWidgetItem* item = tree->FindDeviceItem(key);
        ASSERT_TRUE(item);
        tree->Tree()->SelectItem(item);
        tree->OnTreeDoubleClick();
        QList<CViewerInfo*> shown;
        EXPECT_TRUE(viewers.GetViewersOfDevice(key, shown)) << "placed in a free cell";
        tiles = viewers.GetCount();
    };
    struct Case {
        int first;
        int second;
        int treeMode;
    };
    for (const Case& c : { Case { kRibbonTabPlayback, kRibbonTabEmap, 2 },
             Case { kRibbonTabPlayback, kRibbonTabLiveview, 0 },
             Case { kRibbonTabVideoWall, kRibbonTabLiveview, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
        bool clicked = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!clicked && m_frame->CurrentTab() == kRibbonTabLiveview
                && ribbon->CurrentTabId() == c.first) {
                clicked = true;
                EXPECT_TRUE(ribbon->SelectTab(c.second));
            }
        });
        EXPECT_TRUE(ribbon->SelectTab(c.first));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(clicked);
        EXPECT_EQ(ribbon->CurrentTabId(), c.second);
        EXPECT_EQ(m_frame->CurrentTab(), c.second);
        EXPECT_EQ(tree->GetTreeMode(), c.treeMode);
        if (c.second == kRibbonTabEmap) {
            EXPECT_TRUE(Cells().empty()) << "the map is shown, not a grid";
            ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
            EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
        }
        EXPECT_EQ(viewers.GetCount(), tiles);
        EXPECT_FALSE(Cells().empty());
        placeUnshownCamera();
        Passes(3);
    }
}

// A close confirmed while the tab change waits for the streams to stop tears the frame down
// inside the wait: the change then ends there, and nothing of the new tab (its timers, the wall
// pane, streams played again) is set up after the shutdown.
TEST_F(MainFrameWaitsTest, CloseConfirmedDuringATabChangeEndsTheChange)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_GT(m_doc->GetViewerManager().GetCount(), 0);
    ASSERT_EQ(m_frame->Links().Wall().WallPane(), nullptr);
    bool closed = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    MessageBox::SetAutoAnswer(IDYES);
    const int hook = AddHostileWaitHook([&] {
        if (!closed && m_frame->CurrentTab() == kRibbonTabLiveview
            && ribbon->CurrentTabId() == kRibbonTabVideoWall) {
            closed = true;
            EXPECT_TRUE(m_frame->close());
        }
    });
    ribbon->SelectTab(kRibbonTabVideoWall);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    MessageBox::SetAutoAnswer(0);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(m_frame->IsClosing());
    EXPECT_FALSE(m_frame->IsTimerSet(6));
    EXPECT_FALSE(m_frame->IsTimerSet(7));
    EXPECT_EQ(m_frame->Links().Wall().WallPane(), nullptr) << "no wall pane made after the close";
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0) << "nothing connected again";
}

// Leaving Liveview for E-map waits for the shown cameras to stop. A favourite layout clicked in
// the device tree then, or a tour step falling due on the image pump's timer, would place
// cameras that the change drops at once and that stream on behind the map: both are refused,
// and back on Liveview the tour steps as before.
TEST_F(MainFrameWaitsTest, LayoutShownWhileLiveviewWaitsForItsStopsIsRefused)
{
    // A Reconnect's tree reset in the stops' wait would take the tour and the group away.
    m_hostileReconnect = false;
    for (const bool tour : { false, true }) {
        SCOPED_TRACE(tour ? "tour step due" : "favourite layout clicked");
        StartWithGroupOf({ QStringLiteral("Server Room"), QStringLiteral("Front Door") });
        RibbonBar* ribbon = m_frame->GetRibbonBar();
        SequenceController& sequences = *m_frame->Controllers().sequences;
        CDeviceDlg* tree = m_frame->Links().DeviceTab().DeviceTab();
        CViewerManager& viewers = m_doc->GetViewerManager();
        CSiteInfo* room = Camera(QStringLiteral("Server Room"));
        CSiteInfo* door = Camera(QStringLiteral("Front Door"));
        ASSERT_TRUE(room && door);
        ManualClock clock(1000000);
        sequences.Tour().SetClock(clock);
        if (tour) {
            ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
            Passes(3);
            ASSERT_TRUE(room->IsPlaying());
        }
        ASSERT_FALSE(door->IsPlaying());
        // The stops are done once the camera of the first tile no longer plays.
        CViewerInfo* first = nullptr;
        ASSERT_TRUE(viewers.GetAt(0, &first) && first);
        CDevice* firstDevice = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(first->GetDeviceID(), firstDevice));
        auto* firstCamera = static_cast<CSiteInfo*>(firstDevice);
        ASSERT_TRUE(firstCamera->IsPlaying());

        bool clicked = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (clicked || m_frame->CurrentTab() != kRibbonTabLiveview
                || ribbon->CurrentTabId() != kRibbonTabEmap || firstCamera->IsPlaying())
                return;
            clicked = true;
            if (tour) {
                clock.Advance(60000);
                static_cast<WindowTimers*>(m_frame.get())->OnTimer(0);
            } else {
                tree->Tree()->SelectItem(tree->FindGroupRootItem()->child(0)->child(1));
            }
        });
        EXPECT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(clicked);
        ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
        Passes(3);
        EXPECT_FALSE(door->IsPlaying()) << "no stream runs behind the map";
        EXPECT_FALSE(room->IsPlaying()) << "no stream runs behind the map";

        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        Passes(3);
        if (tour) {
            const QString shown = sequences.Tour().ShownLayoutGUID();
            EXPECT_FALSE(shown.isEmpty()) << "the tour runs again";
            clock.Advance(60000);
            static_cast<WindowTimers*>(m_frame.get())->OnTimer(0);
            EXPECT_NE(sequences.Tour().ShownLayoutGUID(), shown) << "and steps";
        } else {
            QList<CViewerInfo*> tiles;
            EXPECT_FALSE(viewers.GetViewersOfDevice(door->GetID(), tiles))
                << "the operator's own tiles";
        }
        Stop();
    }
}

// A close confirmed while Liveview, entered again, starts the parked tour over ends the tab
// change in that wait: nothing of the tab (its panes, the tour's cameras) is set up again
// after the shutdown. The cases close in the first and in a later wait of the tour's start.
TEST_F(MainFrameWaitsTest, CloseConfirmedWhileTheTourComesBackEndsTheChange)
{
    for (const int closeAt : { 1, 3 }) {
        SCOPED_TRACE(closeAt);
        StartWithGroupOf({ QStringLiteral("Server Room") });
        RibbonBar* ribbon = m_frame->GetRibbonBar();
        SequenceController& sequences = *m_frame->Controllers().sequences;
        ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
        Passes(3);
        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
        ASSERT_TRUE(sequences.IsSequenceParked());

        int waits = 0;
        bool closed = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        MessageBox::SetAutoAnswer(IDYES);
        const int hook = AddHostileWaitHook([&] {
            if (closed || m_frame->CurrentTab() != kRibbonTabLiveview || !sequences.SequenceBusy()
                || ++waits < closeAt)
                return;
            closed = true;
            EXPECT_TRUE(m_frame->close());
        });
        ribbon->SelectTab(kRibbonTabLiveview);
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        MessageBox::SetAutoAnswer(0);
        ASSERT_TRUE(closed);
        QApplication::processEvents();
        EXPECT_TRUE(m_frame->IsClosing());
        DockingPaneManager* panes = m_frame->GetPaneManager();
        ASSERT_TRUE(panes);
        for (int pane : { kPaneEvent, kPaneAdvEvent })
            EXPECT_TRUE(panes->IsPaneClosed(pane)) << pane << " stays as the shutdown left it";
        EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0) << "no tile placed after the close";
        EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0) << "nothing connected again";
        Stop();
    }
}

// Leaving Liveview for E-map waits for the shown cameras to stop. A camera the operator drags
// from the device tree onto a free cell then, or double-clicks there, must neither stream on
// behind the map nor be written to the profile unless Liveview shows it again on its return.
TEST_F(MainFrameWaitsTest, CameraPlacedWhileLiveviewWaitsForItsStopsIsNotLost)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    Passes(3);
    CDeviceDlg* tree = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tree);
    CViewerManager& viewers = m_doc->GetViewerManager();
    CDeviceManager& devices = m_doc->GetDeviceManager();
    for (const char* how : { "drop", "double click" }) {
        SCOPED_TRACE(how);
        ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabLiveview);
        ASSERT_GT(viewers.GetCount(), 0);
        // A connected direct camera that no tile shows, and a camera the tiles show.
        CSiteInfo* camera = nullptr;
        for (const auto& d : *devices.Devices()) {
            QList<CViewerInfo*> shown;
            if (d->GetType() == CDevice::TypeCamera && !d->GetParent()
                && static_cast<CSiteInfo*>(d.get())->IsConnected()
                && !viewers.GetViewersOfDevice(d->GetID(), shown))
                camera = static_cast<CSiteInfo*>(d.get());
        }
        ASSERT_TRUE(camera) << "a connected camera without a tile";
        const QString key = camera->GetID();
        CViewerInfo* first = nullptr;
        ASSERT_TRUE(viewers.GetAt(0, &first) && first);
        // Looked up in each wait: a reconnect of its NVR there makes the channels anew.
        const QString shownKey = first->GetDeviceID();
        const auto shownPlays = [&] {
            CSiteInfo* shown = nullptr;
            return devices.FindChannel(shownKey, shown) && shown && shown->IsPlaying();
        };
        ASSERT_TRUE(shownPlays());

        bool placed = false;
        const bool wasHostile = HostileWaits();
        SetHostileWaits(true);
        // Once the stops are done and the tiles are still there.
        const int hook = AddHostileWaitHook([&] {
            if (placed || m_frame->CurrentTab() != kRibbonTabLiveview
                || ribbon->CurrentTabId() != kRibbonTabEmap || viewers.GetCount() == 0
                || shownPlays())
                return;
            placed = true;
            if (std::string(how) == "drop") {
                for (CLiveviewView* cell : Cells())
                    if (cell->GetViewerID().isEmpty()) {
                        cell->DropDeviceKey(DragFormats::EncodeDeviceKey(key));
                        return;
                    }
                ADD_FAILURE() << "a free cell";
            } else {
                QTreeWidgetItem* item = tree->FindDeviceItem(key);
                ASSERT_TRUE(item);
                tree->Tree()->SelectItem(item);
                tree->OnTreeDoubleClick();
            }
        });
        EXPECT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
        RemoveHostileWaitHook(hook);
        SetHostileWaits(wasHostile);
        ASSERT_TRUE(placed);
        ASSERT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
        EXPECT_FALSE(camera->IsPlaying()) << "no stream runs behind the map";
        QByteArray profile;
        ASSERT_TRUE(DecryptSettingsFileBytes(
            CVyraClientDoc::GetDataFilePath(QStringLiteral("LastProfileInfo.xml")), profile));

        ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
        Passes(3);
        QList<CViewerInfo*> shown;
        const bool back = viewers.GetViewersOfDevice(key, shown);
        EXPECT_EQ(profile.contains(key.toUtf8()), back)
            << "the profile written holds what Liveview shows again";
    }
}

// The grid layout chosen while the previous choice waits for its hidden streams to stop, or
// the E-map tab clicked then: the last choice is what the screen shows.
void MainFrameWaitsTest::OneByOneClickedThen(const std::function<void(RibbonBar&)>& click)
{
    StartDemo(QSize(1280, 800));
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->Execute(cmd::kLayout4x4));
    Passes(3);
    ASSERT_GT(m_doc->GetViewerManager().GetMaxCellIndex(), 0) << "cells beyond the first";
    bool clicked = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (!std::exchange(clicked, true))
            click(*ribbon);
    });
    EXPECT_TRUE(ribbon->Execute(cmd::kLayout1x1));
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    EXPECT_TRUE(clicked);
}

TEST_F(MainFrameWaitsTest, LayoutChosenWhileTheLastChoiceWaitsIsTheOneShown)
{
    OneByOneClickedThen([](RibbonBar& ribbon) { EXPECT_TRUE(ribbon.Execute(cmd::kLayout4x4)); });
    EXPECT_EQ(m_frame->Links().LiveGrid().GetTabLayout(kRibbonTabLiveview), 4);
    EXPECT_EQ(Cells().size(), 16u);
}

TEST_F(MainFrameWaitsTest, EmapClickedWhileALayoutChoiceWaitsShowsTheMap)
{
    OneByOneClickedThen([](RibbonBar& ribbon) { EXPECT_TRUE(ribbon.SelectTab(kRibbonTabEmap)); });
    EXPECT_EQ(m_frame->CurrentTab(), kRibbonTabEmap);
    EXPECT_TRUE(Cells().empty()) << "the map is shown, not a grid";
}

// A camera dropped on a cell while a tour runs writes the profile. When LastProfileInfo.xml
// cannot be written the box that says so is a modal loop: the tour steps in it, the grid is
// made anew and the cell the camera was dropped on is freed. The drop ends on the new grid.
TEST_F(MainFrameWaitsTest, TourStepDuringTheDropsSaveBoxLeavesTheFreedCellAlone)
{
    StartWithGroupOf({ QStringLiteral("Server Room"), QStringLiteral("Front Door") });
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    SequenceController& sequences = *m_frame->Controllers().sequences;
    ManualClock clock(1000000);
    sequences.Tour().SetClock(clock);
    ASSERT_TRUE(ribbon->Execute(cmd::kEnableSequence));
    Passes(3);
    const QString shown = sequences.Tour().ShownLayoutGUID();
    ASSERT_FALSE(shown.isEmpty());
    CSiteInfo* camera = Camera(QStringLiteral("Front Door"));
    ASSERT_TRUE(camera);
    const QString profile = CVyraClientDoc::GetDataFilePath(QStringLiteral("LastProfileInfo.xml"));
    QFile::remove(profile);
    ASSERT_TRUE(QDir().mkpath(profile)); // a folder in the file's place
    StoredFile::ResetForTests();
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();

    auto cells = Cells();
    ASSERT_FALSE(cells.empty());
    QPointer<CLiveviewView> cell = cells[0];
    bool stepped = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (stepped || MessageBox::ShownTexts().isEmpty())
            return;
        stepped = true;
        clock.Advance(60000);
        static_cast<WindowTimers*>(m_frame.get())->OnTimer(0);
    });
    EXPECT_TRUE(cell->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    MessageBox::SetAutoAnswer(0);
    EXPECT_TRUE(QDir().rmdir(profile));
    ASSERT_TRUE(stepped) << "the failed save was told";
    EXPECT_TRUE(cell.isNull()) << "the step made the grid anew";
    EXPECT_NE(sequences.Tour().ShownLayoutGUID(), shown);
    Passes(3);
    EXPECT_FALSE(Cells().empty());
}
