// The live view's rights at the moment of use, in the real main window on the demo devices.
// Each cell command (the cell's menu; the snapshot hot keys run the same commands) and each
// frame command a cell posts asks the user of the moment for its right; a tile whose device
// that user may not use gives nothing of it: no snapshot, no stream, no stream change.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "liveview/CellMenu.h"
#include "liveview/Snapshot.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameRights.h"
#include "mainframe/live/CellsController.h"
#include "mainframe/live/ILiveCells.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

#include <functional>

using namespace vyra;
using namespace cellcmd;

namespace {

// Permission kinds of the live view's cell menu.
constexpr int kImageRatio = 29;
constexpr int kDisableLiveview = 30;
constexpr int kImageEffect = 31;
constexpr int kSnapshot = 32;
constexpr int kStreamType = 33;

class MainFrameLiveRightsTest : public test::ClientFrameFixture {
public:
    MainFrameLiveRightsTest()
        : ClientFrameFixture(QStringLiteral("live-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        MessageBox::SetAutoAnswer(IDOK);
        CellsController::SetSnapshotFolderOpener([](const QString&) {});
        CSnapshot::SetNowForTest([this] {
            return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).addSecs(++m_snapshotSecond);
        });
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CellsController::SetSnapshotFolderOpener({});
        CSnapshot::SetNowForTest({});
    }

    void Start()
    {
        StartDemo(QSize(1280, 800));
        Passes(3);
    }
    CViewerInfo* TileOf(const QString& key) const
    {
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetDeviceID() == key)
                return tile;
        }
        return nullptr;
    }
    CLiveviewView* CellOfKey(const QString& key) const
    {
        CViewerInfo* tile = TileOf(key);
        for (CLiveviewView* cell : Cells())
            if (tile && cell && cell->GetViewerID() == tile->GetViewerID())
                return cell;
        return nullptr;
    }
    CSiteInfo* CameraOf(const QString& key) const
    {
        CSiteInfo* camera = nullptr;
        return m_doc->GetDeviceManager().FindChannel(key, camera) ? camera : nullptr;
    }
    QStringList SnapshotFiles() const
    {
        return QDir(m_frame->Links().LiveCells().SnapshotFolder())
            .entryList(QDir::Files, QDir::Name);
    }
    // Runs what the frame has posted (a cell's stream commands go that way).
    static void RunPosted()
    {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    CVyraClientDoc& Doc() const { return *m_doc; }
    CMainFrame& Frame() const { return *m_frame; }

    int m_snapshotSecond = 0;
};

} // namespace

// User A shows camera X; B may take snapshots but not use X. B's menu on X's cell offers no
// snapshot and no stream change, and chosen all the same (a menu opened before the change, the
// snapshot hot key on the selected cell) nothing of X is saved or changed; X no longer plays.
TEST_F(MainFrameLiveRightsTest, SnapshotAndStreamOfACameraTheNewUserMayNotUseGiveNothingOfIt)
{
    Start();
    ASSERT_GE(m_shown.size(), 2);
    const QString denied = m_shown[0];
    CSiteInfo* camera = CameraOf(denied);
    ASSERT_TRUE(camera && CellOfKey(denied));
    EXPECT_TRUE(camera->IsPlaying());
    const int index = CellOfKey(denied)->GetCellIndex();
    const QString deniedFile = QStringLiteral("_Cam%1_").arg(index);

    // A selects X's tile (its sound is what the speaker volume steers).
    QTest::mouseClick(CellOfKey(denied), Qt::LeftButton, {}, QPoint(40, 40));
    test::PutPowerUser(QStringLiteral("op"), {}, { denied });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    Passes(3);
    CLiveviewView* cell = CellOfKey(denied);
    ASSERT_TRUE(cell);
    const auto shape = CCellMenu::Shape(cell->MenuInput());
    EXPECT_FALSE(CCellMenu::Find(shape, 335)->enabled) << "Snapshot Mode";
    EXPECT_FALSE(CCellMenu::Find(shape, 334)->enabled) << "Stream change";

    const int stream = camera->GetStreamIndex();
    for (int id : { kSnapshotSingle, kSnapshotAll, kStream1, kStream2 }) {
        ASSERT_TRUE(cell->OnCellCommand(id));
        RunPosted();
    }
    for (const QString& file : SnapshotFiles())
        EXPECT_FALSE(file.contains(deniedFile)) << file.toStdString();
    EXPECT_FALSE(SnapshotFiles().isEmpty()) << "the allowed tiles are still photographed";
    EXPECT_EQ(camera->GetStreamIndex(), stream);
    EXPECT_FALSE(camera->IsPlaying()) << "nothing of it streams for this user";
    // B moves the speaker volume: X's sound, chosen by A, does not change.
    QWidget* control = m_frame->GetRibbonBar()->FindControl(cmd::kSpeakerVolume);
    auto* slider = control ? qobject_cast<QSlider*>(control) : nullptr;
    if (control && !slider)
        slider = control->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    const int volume = TileOf(denied)->GetSpeakerVolume();
    const int cameraVolume = camera->GetVolume();
    emit slider->sliderMoved(volume == 60 ? 40 : 60);
    RunPosted();
    EXPECT_EQ(TileOf(denied)->GetSpeakerVolume(), volume);
    EXPECT_EQ(camera->GetVolume(), cameraVolume);

    // Back to the administrator: X plays and is photographed again.
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
    Passes(3);
    EXPECT_TRUE(camera->IsPlaying());
    ASSERT_TRUE((cell = CellOfKey(denied)));
    ASSERT_TRUE(cell->OnCellCommand(kSnapshotSingle));
    EXPECT_EQ(SnapshotFiles().filter(deniedFile).size(), 1)
        << SnapshotFiles().join(',').toStdString();
}

// B may take snapshots but may use none of the shown cameras: a snapshot hot key on a refused
// tile saves nothing, says so, and opens no folder (it holds other accounts' pictures); back as
// A, a saved picture opens the folder again.
TEST_F(MainFrameLiveRightsTest, ASnapshotThatSavesNothingOpensNoFolder)
{
    Start();
    ASSERT_FALSE(m_shown.isEmpty());
    QStringList opened;
    CellsController::SetSnapshotFolderOpener([&opened](const QString& f) { opened.append(f); });
    const QString denied = m_shown[0];
    QTest::mouseClick(CellOfKey(denied), Qt::LeftButton, {}, QPoint(40, 40));
    test::PutPowerUser(QStringLiteral("op"), {}, m_shown);
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    Passes(3);
    CLiveviewView* cell = CellOfKey(denied);
    ASSERT_TRUE(cell);
    for (int id : { kSnapshotSingle, kSnapshotAll }) {
        SCOPED_TRACE(id);
        m_frame->statusBar()->clearMessage();
        ASSERT_TRUE(cell->OnCellCommand(id));
        RunPosted();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
        EXPECT_TRUE(m_frame->statusBar()->currentMessage().startsWith(
            QStringLiteral("No snapshot saved")))
            << m_frame->statusBar()->currentMessage().toStdString();
    }
    EXPECT_TRUE(SnapshotFiles().isEmpty()) << SnapshotFiles().join(',').toStdString();

    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
    Passes(3);
    ASSERT_TRUE((cell = CellOfKey(denied)));
    ASSERT_TRUE(cell->OnCellCommand(kSnapshotSingle));
    EXPECT_EQ(SnapshotFiles().size(), 1);
    EXPECT_EQ(opened, QStringList { m_frame->Links().LiveCells().SnapshotFolder() });
}

// B may reconnect an NVR but not use the channel of it that A shows: the device pane's
// Reconnect brings the NVR back and leaves that channel's tile refused and not streaming.
TEST_F(MainFrameLiveRightsTest, ReconnectOfAnNvrKeepsItsDeniedChannelRefused)
{
    Start();
    QString denied;
    for (const QString& key : m_shown)
        if (CSiteInfo* c = CameraOf(key); c && c->GetParent() && denied.isEmpty())
            denied = key;
    ASSERT_FALSE(denied.isEmpty()) << "the demo shows an NVR's channel";
    CSiteInfo* channel = CameraOf(denied);
    const QString nvrKey = channel->GetParent()->GetID();
    test::PutPowerUser(QStringLiteral("op"), {}, { denied });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    Passes(3);
    ASSERT_TRUE(TileOf(denied));
    ASSERT_FALSE(TileOf(denied)->IsLiveAllowed());

    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    tab->SelectDeviceItem(nvrKey);
    tab->OnPanelCommand(32862); // the tree menu's Reconnect
    Passes(3);
    ASSERT_TRUE(TileOf(denied));
    EXPECT_FALSE(TileOf(denied)->IsLiveAllowed());
    channel = CameraOf(denied);
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->IsPlaying()) << "the denied channel streams again";
}

namespace {

enum class LiveAccount { Allowed, WithoutRight, LoggedOut };

// A door of a live-view right: the menu item that offers it (0: none), what the user does, and
// whether the state it changes changed. `undo` puts the state back between users.
struct LiveDoor {
    const char* path;
    int kind;
    int menuItem;
    bool destroys; // the allowed use takes tiles away: the window starts anew afterwards
    std::function<void(MainFrameLiveRightsTest&, CLiveviewView*, const QString& key)> use;
    std::function<bool(MainFrameLiveRightsTest&, const QString& key)> changed;
    std::function<void(MainFrameLiveRightsTest&, const QString& key)> undo;
};

} // namespace

TEST_F(MainFrameLiveRightsTest, EachLiveviewRightOnEachDoor)
{
    using T = MainFrameLiveRightsTest;
    auto command = [](int id) {
        return [id](T&, CLiveviewView* cell, const QString&) {
            cell->OnCellCommand(id);
            T::RunPosted();
        };
    };
    auto anyTile = [](T& t, const std::function<bool(CViewerInfo&)>& test) {
        CViewerManager& viewers = t.Doc().GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && test(*tile))
                return true;
        }
        return false;
    };
    auto everyTile = [](T& t, const std::function<void(CViewerInfo&)>& set) {
        CViewerManager& viewers = t.Doc().GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile)
                set(*tile);
        }
    };
    const LiveDoor doors[] = {
        { "Image Ratio / Fit", kImageRatio, 379, false, command(kFit),
            [](T& t, const QString& key) { return !t.TileOf(key)->Display().Ratio; },
            [](T& t, const QString& key) { t.TileOf(key)->Display().Ratio = true; } },
        { "Image Ratio / All fit", kImageRatio, 379, false, command(kFitAll),
            [&](T& t, const QString&) {
                return anyTile(t, [](CViewerInfo& v) { return !v.Display().Ratio; });
            },
            [&](T& t, const QString&) {
                everyTile(t, [](CViewerInfo& v) { v.Display().Ratio = true; });
            } },
        { "Image Effect / 90", kImageEffect, 394, false, command(kRotate90),
            [](T& t, const QString& key) { return t.TileOf(key)->Display().Rotation == 90; },
            [](T& t, const QString& key) { t.TileOf(key)->Display().Rotation = 0; } },
        { "Image Effect / Apply All Image Rotate", kImageEffect, 394, false,
            [](T& t, CLiveviewView* cell, const QString& key) {
                t.TileOf(key)->Display().Rotation = 180;
                cell->OnCellCommand(kRotateAll);
            },
            [&](T& t, const QString& key) {
                return anyTile(t, [&](CViewerInfo& v) {
                    return v.GetDeviceID() != key && v.Display().Rotation == 180;
                });
            },
            [&](T& t, const QString&) {
                everyTile(t, [](CViewerInfo& v) { v.Display().Rotation = 0; });
            } },
        { "Snapshot / Single Channel", kSnapshot, 335, false, command(kSnapshotSingle),
            [](T& t, const QString&) { return !t.SnapshotFiles().isEmpty(); },
            [](T& t, const QString&) {
                QDir(t.Frame().Links().LiveCells().SnapshotFolder()).removeRecursively();
            } },
        { "Snapshot / All Channels", kSnapshot, 335, false, command(kSnapshotAll),
            [](T& t, const QString&) { return !t.SnapshotFiles().isEmpty(); },
            [](T& t, const QString&) {
                QDir(t.Frame().Links().LiveCells().SnapshotFolder()).removeRecursively();
            } },
        { "Stream change / Stream 2 (posted to the frame)", kStreamType, 334, false,
            [](T& t, CLiveviewView* cell, const QString& key) {
                t.CameraOf(key)->SetAutoSwitch(false); // on stream 1, chosen by hand
                t.CameraOf(key)->SetStreamIndex(0, true);
                cell->OnCellCommand(kStream2);
                T::RunPosted();
            },
            [](T& t, const QString& key) { return t.CameraOf(key)->GetStreamIndex() == 1; },
            [](T& t, const QString& key) { t.CameraOf(key)->SetStreamIndex(0, true); } },
        { "Stream change / All to Stream 2", kStreamType, 334, false,
            [](T& t, CLiveviewView* cell, const QString& key) {
                t.CameraOf(key)->SetAutoSwitch(false);
                t.CameraOf(key)->SetStreamIndex(0, true);
                cell->OnCellCommand(kAllStream2);
                T::RunPosted();
            },
            [](T& t, const QString& key) { return t.CameraOf(key)->GetStreamIndex() == 1; },
            [](T& t, const QString& key) { t.CameraOf(key)->SetStreamIndex(0, true); } },
        { "Stream change / Enable Optimization", kStreamType, 334, false,
            [](T& t, CLiveviewView* cell, const QString& key) {
                t.CameraOf(key)->SetAutoSwitch(false); // from off: the command turns it on
                cell->OnCellCommand(kOptimization);
                T::RunPosted();
            },
            [](T& t, const QString& key) { return t.CameraOf(key)->GetAutoSwitch(); },
            [](T& t, const QString& key) { t.CameraOf(key)->SetAutoSwitch(false); } },
        { "Stream change / Stream From Record", kStreamType, 334, false,
            [](T& t, CLiveviewView* cell, const QString& key) {
                t.CameraOf(key)->SetEnableFromRecord(false);
                cell->OnCellCommand(kFromRecord);
                T::RunPosted();
            },
            [](T& t, const QString& key) { return t.CameraOf(key)->GetEnableFromRecord(); },
            [](T& t, const QString& key) {
                t.CameraOf(key)->SetEnableFromRecord(false);
                t.CameraOf(key)->SetStreamIndex(0, true);
            } },
        { "Disable Liveview / This Camera", kDisableLiveview, 228, true, command(kDisableThis),
            [](T& t, const QString& key) { return !t.TileOf(key); }, {} },
        { "Disable Liveview / All Cameras (posted to the frame)", kDisableLiveview, 228, true,
            command(kDisableAll),
            [](T& t, const QString&) { return t.Doc().GetViewerManager().GetCount() == 0; }, {} },
        { "Disable Liveview / ribbon Delete All (609)", kDisableLiveview, 0, true,
            [](T& t, CLiveviewView*, const QString&) {
                EXPECT_EQ(t.Frame().GetRibbonBar()->State(cmd::kDeleteAllLiveviews).enabled,
                    g_UACManager.GetCurrentUserName() == "op"
                        && CFrameRights::OfCurrentUser().disableLiveview);
                t.Frame().OnCommand(cmd::kDeleteAllLiveviews, {});
                T::RunPosted();
            },
            [](T& t, const QString&) { return t.Doc().GetViewerManager().GetCount() == 0; }, {} },
    };
    // One user at a time runs every door it is given: the user switches (and the window
    // starts anew after a door that emptied the cells) only where the table changes.
    Start();
    auto become = [&](LiveAccount who, int without) {
        if (who == LiveAccount::LoggedOut)
            return test::TryLogOut(*m_frame);
        test::PutPowerUser(QStringLiteral("op"), { without });
        return test::SwitchUserTo(*m_frame, QStringLiteral("op"));
    };
    auto run = [&](const LiveDoor& door, LiveAccount who) {
        SCOPED_TRACE(::testing::Message() << door.path << " / user " << int(who));
        Passes(2);
        // A camera with a second stream of its own, shown in a cell.
        QString key;
        for (const QString& shown : m_shown)
            if (CSiteInfo* c = CameraOf(shown); c && c->HasSecondStream() && key.isEmpty())
                key = shown;
        ASSERT_FALSE(key.isEmpty());
        CLiveviewView* cell = CellOfKey(key);
        ASSERT_TRUE(cell);
        if (door.menuItem) {
            const auto shape = CCellMenu::Shape(cell->MenuInput());
            const CellMenuItem* item = CCellMenu::Find(shape, door.menuItem);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->enabled, who == LiveAccount::Allowed) << "the menu's offer";
        }
        door.use(*this, cell, key);
        EXPECT_EQ(door.changed(*this, key), who == LiveAccount::Allowed) << "the command's effect";
        if (door.undo)
            door.undo(*this, key);
    };
    ASSERT_TRUE(become(LiveAccount::LoggedOut, 0));
    for (const LiveDoor& door : doors)
        run(door, LiveAccount::LoggedOut);
    for (int kind : { kImageRatio, kImageEffect, kSnapshot, kStreamType, kDisableLiveview }) {
        ASSERT_TRUE(become(LiveAccount::WithoutRight, kind));
        for (const LiveDoor& door : doors)
            if (door.kind == kind)
                run(door, LiveAccount::WithoutRight);
    }
    ASSERT_TRUE(become(LiveAccount::Allowed, kAuthorityCount));
    bool fresh = true;
    for (const LiveDoor& door : doors) {
        if (!fresh) {
            Stop();
            Start();
            ASSERT_TRUE(become(LiveAccount::Allowed, kAuthorityCount));
        }
        run(door, LiveAccount::Allowed);
        fresh = !door.destroys;
    }
}

namespace {

// The operator's drag of a cell: pressed, moved with the button held past the drag distance.
void DragFromCell(CLiveviewView* cell)
{
    QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(40, 40));
    const QPoint to(40 + 4 * QApplication::startDragDistance(), 40);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(cell->mapToGlobal(to)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &move);
}

} // namespace

// B may not use camera X that A showed: X's refused tile cannot be dragged to another cell, nor
// moved out of its cell by a tile or a camera from the tree dropped on it; logged out no tile is
// dragged. The drop lands on the cell the test names, as the operator's mouse would let it go
// there.
TEST_F(MainFrameLiveRightsTest, ARefusedTileIsNeitherDraggedNorDisplacedByADrop)
{
    Start();
    ASSERT_GE(m_shown.size(), 2);
    const QString denied = m_shown[0];
    const QString other = m_shown[1];
    QPointer<CLiveviewView> target;
    QStringList dragged;
    DragFormats::SetDragRunnerForTest([&](QWidget*, const QMimeData& mime) {
        const QByteArray block = mime.data(QString::fromLatin1(DragFormats::kCellMime));
        dragged << DragFormats::DecodeCell(block)->deviceKey;
        return target && target->DropCell(block) ? Qt::CopyAction : Qt::IgnoreAction;
    });
    struct Restore {
        ~Restore() { DragFormats::SetDragRunnerForTest({}); }
    } restore;
    const int deniedCell = CellOfKey(denied)->GetCellIndex();
    const int otherCell = CellOfKey(other)->GetCellIndex();

    // The administrator's drag works: X and the other camera change places, and back.
    target = CellOfKey(other);
    DragFromCell(CellOfKey(denied));
    ASSERT_EQ(dragged, QStringList { denied });
    ASSERT_EQ(CellOfKey(denied)->GetCellIndex(), otherCell);
    target = CellOfKey(other);
    DragFromCell(CellOfKey(denied));
    ASSERT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell);
    dragged.clear();

    test::PutPowerUser(QStringLiteral("op"), {}, { denied });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    Passes(3);
    ASSERT_FALSE(TileOf(denied)->IsLiveAllowed());
    target = CellOfKey(other);
    DragFromCell(CellOfKey(denied));
    EXPECT_TRUE(dragged.isEmpty()) << "the refused tile was dragged";
    target = CellOfKey(denied);
    DragFromCell(CellOfKey(other));
    EXPECT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell) << "moved by a drop on it";
    EXPECT_EQ(CellOfKey(other)->GetCellIndex(), otherCell);
    dragged.clear();
    // Nor by a camera dropped on it from the device tree.
    EXPECT_FALSE(
        CellOfKey(denied)->DropDeviceKey(DragFormats::EncodeDeviceKey(m_shown.value(2, other))));
    ASSERT_TRUE(CellOfKey(denied)) << "pushed out by a camera dropped from the tree";
    EXPECT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell);
    // Nor taken out of its cell by the cell menu's Disable Liveview > This Camera.
    CellOfKey(denied)->OnCellCommand(cellcmd::kDisableThis);
    Passes(1);
    ASSERT_TRUE(CellOfKey(denied)) << "removed by This Camera";
    EXPECT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell);

    ASSERT_TRUE(test::TryLogOut(*m_frame));
    Passes(2);
    const int otherNow = CellOfKey(other)->GetCellIndex();
    target = CellOfKey(denied);
    DragFromCell(CellOfKey(other));
    EXPECT_TRUE(dragged.isEmpty()) << "a tile was dragged while logged out";
    EXPECT_EQ(CellOfKey(other)->GetCellIndex(), otherNow);
}

// A shows camera X and others; B may disable live views but not use X. B's mass deletions
// (the cell menu's All Cameras, the ribbon's Delete All, and Delete All while E-map is chosen
// during its stops) take B's tiles only: X's tile is A's and stays in its cell and in the
// profile written, and back as A X plays there again.
TEST_F(MainFrameLiveRightsTest, DeleteAllKeepsTheTilesOfCamerasTheUserMayNotUse)
{
    struct Door {
        const char* path;
        std::function<void(MainFrameLiveRightsTest&, CLiveviewView* cell)> use;
    };
    using T = MainFrameLiveRightsTest;
    const Door doors[] = {
        { "cell menu Disable Liveview / All Cameras",
            [](T&, CLiveviewView* cell) {
                cell->OnCellCommand(kDisableAll);
                T::RunPosted();
            } },
        { "ribbon Delete All",
            [](T& t, CLiveviewView*) {
                t.Frame().GetRibbonBar()->Execute(cmd::kDeleteAllLiveviews);
            } },
        { "ribbon Delete All, E-map chosen during the stops",
            [](T& t, CLiveviewView*) {
                RibbonBar* ribbon = t.Frame().GetRibbonBar();
                bool clicked = false;
                const bool wasHostile = HostileWaits();
                SetHostileWaits(true);
                const int hook = AddHostileWaitHook([&] {
                    if (!std::exchange(clicked, true))
                        ribbon->SelectTab(kRibbonTabEmap);
                });
                ribbon->Execute(cmd::kDeleteAllLiveviews);
                RemoveHostileWaitHook(hook);
                SetHostileWaits(wasHostile);
                ASSERT_TRUE(clicked);
                ASSERT_EQ(t.Frame().CurrentTab(), kRibbonTabEmap);
                ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
            } },
    };
    bool first = true;
    for (const Door& door : doors) {
        SCOPED_TRACE(door.path);
        if (!std::exchange(first, false))
            Stop();
        Start();
        ASSERT_GE(m_shown.size(), 2);
        const QString denied = m_shown[0];
        ASSERT_TRUE(CellOfKey(denied));
        const int deniedCell = CellOfKey(denied)->GetCellIndex();
        test::PutPowerUser(QStringLiteral("op"), {}, { denied });
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        Passes(3);
        CLiveviewView* other = CellOfKey(m_shown[1]);
        ASSERT_TRUE(other);
        const QString profile = DataPath(QStringLiteral("LastProfileInfo.xml"));
        QFile::remove(profile);

        door.use(*this, other);
        Passes(3);
        for (const QString& key : m_shown.mid(1))
            EXPECT_FALSE(TileOf(key)) << "B's tile stays: " << key.toStdString();
        if (!CellOfKey(denied)) {
            ADD_FAILURE() << "the tile B may not use was deleted";
            continue;
        }
        EXPECT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell);
        EXPECT_FALSE(TileOf(denied)->IsLiveAllowed());
        EXPECT_FALSE(CameraOf(denied)->IsPlaying());
        const QByteArray saved = test::DecipheredFile(profile);
        EXPECT_TRUE(saved.contains(QStringLiteral("DeviceID=\"%1\"").arg(denied).toUtf8()))
            << saved.toStdString();
        for (const QString& key : m_shown.mid(1))
            EXPECT_FALSE(saved.contains(QStringLiteral("DeviceID=\"%1\"").arg(key).toUtf8()))
                << key.toStdString();

        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Passes(3);
        ASSERT_TRUE(CellOfKey(denied));
        EXPECT_EQ(CellOfKey(denied)->GetCellIndex(), deniedCell);
        EXPECT_TRUE(TileOf(denied)->IsLiveAllowed());
        EXPECT_TRUE(CameraOf(denied)->IsPlaying());
    }
}

// Delete All waits for the stops with events running; a Switch User there to an account without
// the Disable Liveview right deletes nothing for it, and saves nothing.
TEST_F(MainFrameLiveRightsTest, DeleteAllDeletesNothingForAUserWhoCameDuringItsStops)
{
    Start();
    ASSERT_GE(m_shown.size(), 1);
    test::PutPowerUser(QStringLiteral("viewer"), { kDisableLiveview });
    const QString profile = DataPath(QStringLiteral("LastProfileInfo.xml"));
    QFile::remove(profile);
    bool switched = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (!std::exchange(switched, true))
            test::SwitchUserTo(*m_frame, QStringLiteral("viewer"));
    });
    m_frame->GetRibbonBar()->Execute(cmd::kDeleteAllLiveviews);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    ASSERT_TRUE(switched);
    for (const QString& key : m_shown)
        EXPECT_TRUE(CellOfKey(key)) << "deleted for the viewer: " << key.toStdString();
    EXPECT_FALSE(QFile::exists(profile));
    // The stops ended their streams: the kept tiles play again.
    Passes(3);
    for (const QString& key : m_shown)
        EXPECT_TRUE(CameraOf(key) && CameraOf(key)->IsPlaying()) << key.toStdString();
}

// Fit, Original, Rotate, their "All" forms and the on-screen texts applied to every tile, run
// by a user who may not use camera X, leave X's tile (kept hidden for the account that showed
// it) as it was.
TEST_F(MainFrameLiveRightsTest, TheAllCommandsLeaveTheTilesOfCamerasTheUserMayNotUse)
{
    Start();
    ASSERT_GE(m_shown.size(), 2);
    const QString denied = m_shown[0];
    ASSERT_TRUE(TileOf(denied) && TileOf(m_shown[1]));
    const bool ratio = TileOf(denied)->Display().Ratio;
    const int rotation = TileOf(denied)->Display().Rotation;
    test::PutPowerUser(QStringLiteral("op"), {}, { denied });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    CLiveviewView* other = CellOfKey(m_shown[1]);
    ASSERT_TRUE(other);
    const bool named = TileOf(denied)->IsOSDNameEnabled();
    other->OnCellCommand(kRotate90);
    other->OnCellCommand(kRotateAll);
    other->OnCellCommand(ratio ? kFitAll : kOriginalAll);
    // The denied tile's own cell: the commands run from its menu leave the tile alone too.
    CLiveviewView* deniedCell = CellOfKey(denied);
    ASSERT_TRUE(deniedCell);
    deniedCell->OnCellCommand(kRotate270);
    deniedCell->OnCellCommand(ratio ? kFit : kOriginal);
    const int zoom = TileOf(denied)->Display().ZoomFactor;
    deniedCell->StepZoom(+1, 0, 0); // the wheel's digital zoom, and a drag's pan
    EXPECT_EQ(TileOf(denied)->Display().ZoomFactor, zoom);
    // The channel-name box applied to every tile (541).
    m_frame->GetRibbonBar()->SetChecked(cmd::kShowChannelName, !named);
    m_frame->ExecuteCommand(cmd::kApplyAllOsdName, {});
    RunPosted();
    ASSERT_TRUE(TileOf(denied));
    EXPECT_EQ(TileOf(denied)->Display().Rotation, rotation);
    EXPECT_EQ(TileOf(denied)->Display().Ratio, ratio);
    EXPECT_EQ(TileOf(denied)->IsOSDNameEnabled(), named);
    EXPECT_EQ(TileOf(m_shown[1])->IsOSDNameEnabled(), !named);
    EXPECT_EQ(TileOf(m_shown[1])->Display().Rotation, 90);
    EXPECT_EQ(TileOf(m_shown[1])->Display().Ratio, !ratio);
}
