// The cells in the real main window: the context menu, a snapshot through it, the Jpg format
// chosen in the Settings sheet, and clearing every cell.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "cameractl/JoystickBackend.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TileDewarper.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceClock.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/Snapshot.h"
#include "liveview/SplitterView.h"
#include "liveview/TileDrawer.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "mainframe/devicetab/DeviceTabController.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/live/CellsController.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace vyra;

namespace {

class MainFrameCellsTest : public test::ClientFrameFixture {
protected:
    MainFrameCellsTest()
        : ClientFrameFixture(QStringLiteral("cells"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        CellsController::SetSnapshotFolderOpener([this](const QString& f) { m_opened.append(f); });
        CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CellsController::SetSnapshotFolderOpener({});
        CellsController::SetSnapshotFolderProgram({});
        CSnapshot::SetNowForTest({});
    }

    void Start()
    {
        StartDemo(QSize(1280, 800));
        Passes(3);
    }
    QStringList SnapshotFiles() const
    {
        return QDir(m_frame->Links().LiveCells().SnapshotFolder())
            .entryList(QDir::Files, QDir::Name);
    }

    QStringList m_opened;
};

} // namespace

// The folder opened after a snapshot: when the desktop's opener cannot be started or fails, the
// status bar says that the folder could not be opened (and where the pictures are).
TEST_F(MainFrameCellsTest, SnapshotFolderThatCannotBeOpenedIsTold)
{
    Start();
    auto cells = Cells();
    ASSERT_FALSE(cells.empty());
    CellsController::SetSnapshotFolderOpener({});
    const struct {
        const char* program;
        const char* why;
    } cases[] = {
        { "/nonexistent/folder-opener", "cannot be started" },
        { "false", "ended with code 1" },
    };
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        CSnapshot::SetNowForTest([second = ++second] {
            return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).addSecs(second);
        });
        CellsController::SetSnapshotFolderProgram(QString::fromLatin1(c.program));
        m_frame->statusBar()->clearMessage();
        ASSERT_TRUE(cells[0]->OnCellCommand(cellcmd::kSnapshotSingle));
        const QString folder = m_frame->Links().LiveCells().SnapshotFolder();
        EXPECT_TRUE(WaitPumping(
            [&] {
                return m_frame->statusBar()->currentMessage().contains(
                    QStringLiteral("could not be opened"));
            },
            10000));
        const QString status = m_frame->statusBar()->currentMessage();
        EXPECT_TRUE(status.contains(QDir::toNativeSeparators(folder))) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromLatin1(c.why))) << status.toStdString();
    }
    EXPECT_EQ(SnapshotFiles().size(), 2);
}

TEST_F(MainFrameCellsTest, RightClickMenuSnapshotsAndJpgFromTheSettingsSheet)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 4u);
    CLiveviewView* cell = cells[0];
    ASSERT_FALSE(cell->GetViewerID().isEmpty());

    // A right click selects the cell and opens the menu there.
    QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(40, 40));
    QMenu* menu = cell->LastMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_FALSE(g_strSelectedDeviceKey.isEmpty()) << "the click selected the cell";
    {
        QImage shot = m_frame->grab().toImage();
        QPainter p(&shot);
        p.drawImage(m_frame->mapFromGlobal(menu->pos()), menu->grab().toImage());
        p.end();
        shot.save(test::ShotsDir() + QStringLiteral("/liveview-cell-menu.png"));
    }
    menu->close();

    // "Single Snapshot" writes the cell's picture (BMP by default) and opens the folder.
    ASSERT_TRUE(cell->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_EQ(
        SnapshotFiles(), QStringList { QStringLiteral("Snapshot_Site0_Cam0_20240102030405.bmp") });
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0], m_frame->Links().LiveCells().SnapshotFolder());
    // The status bar says what was saved, where.
    const QString status = m_frame->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QStringLiteral("Snapshot_Site0_Cam0_20240102030405.bmp")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(m_frame->Links().LiveCells().SnapshotFolder()))
        << status.toStdString();
    EXPECT_FALSE(QImage(m_frame->Links().LiveCells().SnapshotFolder()
        + QStringLiteral("/Snapshot_Site0_Cam0_20240102030405.bmp"))
                     .isNull());

    // Jpg checked on the Basic Setting page and OK: stored in setting.xml, and the next
    // snapshot also writes a .jpg.
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        sheet->findChild<QCheckBox*>(QStringLiteral("1105"))->setChecked(true);
        sheet->OkButton()->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(
        CVyraClientDoc::GetDataFilePath(QStringLiteral("setting.xml")), plain));
    const int basic = plain.indexOf("<BasicSettings");
    ASSERT_GE(basic, 0);
    const QByteArray section = plain.mid(basic, plain.indexOf("</BasicSettings>") - basic);
    EXPECT_TRUE(section.contains("Jpg=\"1\"")) << section.toStdString();

    CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6)); });
    ASSERT_TRUE(cell->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_TRUE(SnapshotFiles().contains(QStringLiteral("Snapshot_Site0_Cam0_20240102030406.jpg")));

    // "Snapshot All" photographs every shown tile.
    CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 7)); });
    ASSERT_TRUE(cell->OnCellCommand(cellcmd::kSnapshotAll));
    int all = 0;
    for (const QString& f : SnapshotFiles())
        all += f.contains(QStringLiteral("030407.bmp")) ? 1 : 0;
    EXPECT_EQ(all, 4) << SnapshotFiles().join(QLatin1Char(',')).toStdString();
}

// At start the profile's cameras play in their cells, and the device tree marks them shown:
// the icons are those a refresh of the tiles' devices gives.
TEST_F(MainFrameCellsTest, ProfileCamerasAreMarkedShownInTheTreeAtStart)
{
    Start();
    CViewerManager& viewers = m_doc->GetViewerManager();
    ASSERT_EQ(viewers.GetCount(), 4);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    auto icons = [&] {
        QStringList out;
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            viewers.GetAt(i, &tile);
            QTreeWidgetItem* item = tile ? tab->FindDeviceItem(tile->GetDeviceID()) : nullptr;
            out << QStringLiteral("%1 %2")
                       .arg(tile ? tile->GetDeviceID() : QString())
                       .arg(item ? CDevicePanel::ItemIcon(item) : -1);
        }
        return out;
    };
    const QStringList atStart = icons();
    m_frame->Links().LiveGrid().RefreshTileDeviceStates(false);
    EXPECT_EQ(atStart, icons());
}

// A camera dropped on a second cell, then modified: every cell of it goes, none is left on its
// last picture.
TEST_F(MainFrameCellsTest, ModifiedCameraLeavesNoneOfItsCells)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    QApplication::processEvents();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 6u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &tile));
    const QString key = tile->GetDeviceID();
    ASSERT_TRUE(cells[5]->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(key)));
    int shown = 0;
    for (int i = 0; i < viewers.GetCount(); ++i)
        shown += viewers.GetAt(i, &tile) && tile->GetDeviceID() == key ? 1 : 0;
    ASSERT_EQ(shown, 2);
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, device) && device);
    m_frame->Controllers().deviceTab->OnDeviceChanged(device);
    EXPECT_FALSE(viewers.HasDevice(key));
    EXPECT_FALSE(viewers.FindByCellIndex(5, &tile));
}

TEST_F(MainFrameCellsTest, CellDroppedOnAnotherSwapsAndDeleteAllEmptiesTheCells)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    CViewerInfo* a = nullptr;
    CViewerInfo* b = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &a));
    ASSERT_TRUE(viewers.FindByCellIndex(1, &b));
    const QString keyA = a->GetDeviceID(), keyB = b->GetDeviceID();
    {
        vyra::DragFormats::CellDragData d;
        d.cellIndex = 0;
        d.sourceSerial = vyra::DragFormats::RegisterCell(cells[0]);
        d.deviceKey = keyA;
        d.viewerId = cells[0]->GetViewerID();
        ASSERT_TRUE(cells[1]->DropCell(vyra::DragFormats::EncodeCell(d)));
    }
    ASSERT_TRUE(viewers.FindByCellIndex(0, &a));
    ASSERT_TRUE(viewers.FindByCellIndex(1, &b));
    EXPECT_EQ(a->GetDeviceID(), keyB);
    EXPECT_EQ(b->GetDeviceID(), keyA);

    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kDeleteAllLiveviews));
    EXPECT_EQ(viewers.GetCount(), 0);
}

TEST_F(MainFrameCellsTest, EmapTabAndBackRestoresTheTilesAndTheirVideo)
{
    Start();
    CViewerManager& viewers = m_doc->GetViewerManager();
    ASSERT_EQ(viewers.GetCount(), 4);
    // What the operator set on a tile (its texts, its speaker, its stream) comes back with it.
    {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(1, &tile));
        tile->SetOSDNameEnabled(false);
        tile->SetOSDTimeEnabled(true);
        tile->SetRecordStateEnabled(false);
        tile->SetSpeakerVolume(30);
        tile->SetStreamFromRecord(true);
    }
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    EXPECT_EQ(m_frame->m_nCurrentTab, kRibbonTabEmap);
    EXPECT_EQ(viewers.GetCount(), 0);
    EXPECT_FALSE(m_frame->IsTimerSet(7));

    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
    EXPECT_EQ(viewers.GetCount(), 4);
    EXPECT_TRUE(m_frame->IsTimerSet(7));
    Passes(3);
    const auto cells = Cells();
    ASSERT_GE(cells.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(i, &tile));
        EXPECT_FALSE(tile->IsConnecting()) << i;
    }
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(1, &tile));
    EXPECT_FALSE(tile->IsOSDNameEnabled());
    EXPECT_TRUE(tile->IsOSDTimeEnabled());
    EXPECT_FALSE(tile->IsRecordStateEnabled());
    EXPECT_EQ(tile->GetSpeakerVolume(), 30);
    EXPECT_TRUE(tile->IsStreamFromRecord());
}

// A fisheye channel dropped on a cell and replaced there before its first picture came: its
// panorama settings, taken when that picture comes, stay off the camera that replaced it; the
// fisheye dropped on another cell at the same time gets them.
TEST_F(MainFrameCellsTest, PanoramaSettingsOfADroppedFisheyeGoOnlyToItsOwnTile)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CSiteInfo* fisheye = nullptr;
    CSiteInfo* plain = nullptr;
    std::string nvrKey;
    int channelIndex = -1;
    // The NVR channel that reports a panorama lens, and a plain camera.
    if (const auto devices = m_doc->GetDeviceManager().Devices()) {
        for (const auto& device : *devices) {
            if (device->GetType() == CDevice::TypeCamera) {
                auto* camera = static_cast<CSiteInfo*>(device.get());
                if (camera->GetName() == QLatin1String("Server Room"))
                    plain = camera;
                continue;
            }
            auto* nvr = static_cast<CNVSInfo*>(device.get());
            if (const auto channels = nvr->Channels()) {
                for (size_t i = 0; i < channels->size(); ++i)
                    if ((*channels)[i]->GetName().endsWith(QLatin1String("Atrium 360"))) {
                        fisheye = (*channels)[i].get();
                        nvrKey = (nvr->GetIP() + QLatin1Char(':') + nvr->GetPort()).toStdString();
                        channelIndex = static_cast<int>(i);
                    }
            }
        }
    }
    ASSERT_TRUE(fisheye && plain);
    // No picture for the first drop until the camera has been replaced in its cell.
    vyrasim::ImageFault noPicture;
    noPicture.refuseLock = true;
    vyrasim::SimControl::SetImageFault(nvrKey, channelIndex, noPicture);
    ASSERT_TRUE(cells[0]->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(fisheye->GetFullID())));
    QPointer<QTimer> fisheyeWait;
    for (QTimer* t : cells[0]->findChildren<QTimer*>())
        if (t->isActive() && t->interval() == 100)
            fisheyeWait = t;
    ASSERT_TRUE(fisheyeWait);
    ASSERT_TRUE(cells[0]->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(plain->GetFullID())));
    vyrasim::SimControl::SetImageFault(nvrKey, channelIndex, {});
    ASSERT_TRUE(cells[1]->DropDeviceKey(vyra::DragFormats::EncodeDeviceKey(fisheye->GetFullID())));
    CViewerManager& viewers = m_doc->GetViewerManager();
    // The fisheye's wait in cell 0 (a 100 ms timer of the cell) ends once a picture comes; the
    // settings are looked at then, before the replacing camera's own wait ends.
    ASSERT_TRUE(vyra::WaitPumping(
        [&] {
            CViewerInfo* tile = nullptr;
            return !(fisheyeWait && fisheyeWait->isActive()) && viewers.FindByCellIndex(1, &tile)
                && tile && tile->Display().PanoEnabled;
        },
        10000));
    CViewerInfo* replaced = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(0, &replaced) && replaced);
    EXPECT_EQ(replaced->GetDeviceID(), plain->GetFullID());
    EXPECT_FALSE(replaced->Display().PanoEnabled);
}

// The panorama dialog is open on a cell (its preview is a tile of its own). A joystick button
// set to a grid does nothing then (the dialog is modal: the ribbon can do nothing either); the
// live view saved meanwhile holds the cells' tiles only, so the next start builds no tile that
// no cell shows; a layout stored meanwhile neither.
TEST_F(MainFrameCellsTest, ThePanoramaPreviewIsNeverSavedWithTheLiveView)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CJoystickControl& joystick = m_frame->Controllers().hotKeys->Joystick();
    joystick.SetDeviceName(QStringLiteral("Stick"));
    joystick.AddStoredButtonRow(0, 1, 3); // button 1: 3X3
    CScriptedJoystickBackend* stick = PlugScriptedStick(QStringLiteral("Stick"));
    ASSERT_TRUE(joystick.IsDeviceOpen());
    CLiveviewView* ptz = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(ptz);
    QTest::mouseClick(ptz, Qt::LeftButton, {}, QPoint(30, 30)); // the stick's camera
    CLiveviewView* other = ptz == cells[0] ? cells[1] : cells[0];
    ASSERT_TRUE(other->OnCellCommand(cellcmd::kPanomorph));
    CViewerManager& viewers = m_doc->GetViewerManager();
    CViewerInfo* preview = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(CViewerManager::kPreviewCellIndex, &preview));

    const QString profile = DataPath(QStringLiteral("LastProfileInfo.xml"));
    QFile::remove(profile);
    const int cellCount = m_frame->Links().LiveGrid().CurrentCellCount();
    ASSERT_NE(cellCount, 9);
    stick->state.buttons[0] = true;
    Passes(2);
    QApplication::processEvents();
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), cellCount);
    ASSERT_TRUE(viewers.FindByCellIndex(CViewerManager::kPreviewCellIndex, &preview))
        << "the dialog is still open";
    m_doc->SaveLastProfile(false);
    const QByteArray saved = test::DecipheredFile(profile);
    ASSERT_TRUE(saved.contains("<Viewer ")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("Index=\"999\"")) << saved.toStdString();

    ASSERT_TRUE(viewers.StoreLayout(QStringLiteral("kept")));
    for (const CViewerInfo* stored : viewers.StoredViewers(QStringLiteral("kept")))
        EXPECT_NE(stored->GetCellIndex(), CViewerManager::kPreviewCellIndex);
}

TEST_F(MainFrameCellsTest, SnapshotOfADewarpedTileIsTheDewarpedPicture)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(viewers.FindByCellIndex(1, &tile));
    const QString folder = m_frame->Links().LiveCells().SnapshotFolder();
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
    const QImage plain(folder + QStringLiteral("/Snapshot_Site0_Cam1_20240102030405.bmp"));
    ASSERT_FALSE(plain.isNull());

    CViewerDisplaySettings& d = tile->Display();
    d.PanoEnabled = true;
    d.PanoSdkType = 1;
    d.PanoDisplayMode = 2;
    d.PanoCamPos = 1;
    Passes(3);
    ASSERT_TRUE(d.Panorama && d.Panorama->IsReady()) << "the pump made the tile's engine";
    CPanorama* engine = d.Panorama;
    const int engines = m_frame->Controllers().cameraControl->PanoramaManager()->Count();

    CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6)); });
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
    const QImage dewarped(folder + QStringLiteral("/Snapshot_Site0_Cam1_20240102030406.bmp"));
    ASSERT_FALSE(dewarped.isNull());
    // The camera's picture is saved as the tile's engine renders it for the tile: the tile's
    // size (cut to whole groups of four), not the camera's.
    EXPECT_EQ(dewarped.size(), QSize(tile->Surface().width() & ~3, tile->Surface().height() & ~3));
    EXPECT_NE(dewarped.size(), plain.size());
    EXPECT_EQ(d.Panorama, engine) << "the tile keeps its engine";
    EXPECT_EQ(m_frame->Controllers().cameraControl->PanoramaManager()->Count(), engines)
        << "no engine left behind";

    // "This Camera" off: the tile goes, and its engine with it (message 2023).
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kDisableThis));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m_frame->Controllers().cameraControl->PanoramaManager()->Holds(engine); }));
    EXPECT_EQ(m_frame->Controllers().cameraControl->PanoramaManager()->Count(), engines - 1);
}

// A fisheye turned in its cell: the snapshot is the view of the frame turned once, as the cell
// shows it, whichever engine renders it.
TEST_F(MainFrameCellsTest, SnapshotOfATurnedDewarpedTileTurnsTheFrameOnce)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(1, &tile));
    const QString folder = m_frame->Links().LiveCells().SnapshotFolder();
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
    const QImage plain = QImage(folder + QStringLiteral("/Snapshot_Site0_Cam1_20240102030405.bmp"))
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(plain.isNull());
    CViewerDisplaySettings& d = tile->Display();
    d.Rotation = 90;
    CTileDrawer turner;
    const QImage turned = turner.Rotated(plain, 90)->copy();
    ASSERT_EQ(turned.size(), plain.size().transposed());

    // Not dewarped: the file is the turned frame.
    CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 6)); });
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_EQ(QImage(folder + QStringLiteral("/Snapshot_Site0_Cam1_20240102030406.bmp"))
                  .convertToFormat(QImage::Format_RGB32),
        turned);

    d.PanoSdkType = 1;
    d.PanoDisplayMode = 2;
    d.PanoCamPos = 1;
    CPanoramaManager own;
    CTileDewarper reference(own);
    const struct {
        const char* what;
        bool tileEngine;
        int second;
    } cases[] = { { "an engine of the snapshot's own", false, 7 },
        { "the tile's ready engine", true, 8 } };
    auto shot = [&](int second) {
        CSnapshot::SetNowForTest(
            [second] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, second)); });
        EXPECT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
        return QImage(
            folder + QStringLiteral("/Snapshot_Site0_Cam1_202401020304%1.bmp").arg(second))
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d.PanoEnabled = true;
        if (c.tileEngine) {
            Passes(3);
            ASSERT_TRUE(d.Panorama && d.Panorama->IsReady());
        }
        // The frame as the cell turns it now, and its view.
        d.PanoEnabled = false;
        const QImage frame = shot(c.second * 2);
        d.PanoEnabled = true;
        ASSERT_EQ(frame.size(), plain.size().transposed());
        const QImage expected = reference.ProcessOnce(*tile, frame);
        ASSERT_FALSE(expected.isNull());
        ASSERT_NE(expected, reference.ProcessOnce(*tile, turner.Rotated(frame, 90)->copy()));
        EXPECT_EQ(shot(c.second * 2 + 1), expected.convertToFormat(QImage::Format_RGB32));
    }
    reference.Forget(*tile);
}

// A fisheye tile whose own engine is not ready (the pump has not drawn it dewarped yet) or is
// of another lens: the snapshot dewarps with an engine of its own, which the tile never gets.
TEST_F(MainFrameCellsTest, SnapshotOfAFisheyeTileWithoutAReadyEngineIsDewarpedByItsOwn)
{
    Start();
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(1, &tile));
    const QString folder = m_frame->Links().LiveCells().SnapshotFolder();
    ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
    const QImage plain(folder + QStringLiteral("/Snapshot_Site0_Cam1_20240102030405.bmp"));
    ASSERT_FALSE(plain.isNull());
    CPanoramaManager* engines = m_frame->Controllers().cameraControl->PanoramaManager();
    CViewerDisplaySettings& d = tile->Display();
    d.PanoSdkType = 1;
    d.PanoDisplayMode = 2;
    d.PanoCamPos = 1;
    d.PanoLensType = 1;
    const struct {
        const char* what;
        bool tileEngineFirst;
        int second;
    } cases[] = { { "no engine yet", false, 6 }, { "an engine of another lens", true, 7 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d.PanoEnabled = true;
        if (c.tileEngineFirst) {
            Passes(3);
            ASSERT_TRUE(d.Panorama && d.Panorama->IsReady());
            d.PanoLensType = 2; // the pump has not drawn the tile since
        }
        CPanorama* const tileEngine = d.Panorama;
        const int count = engines->Count();
        const int second = c.second;
        CSnapshot::SetNowForTest(
            [second] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, second)); });
        ASSERT_TRUE(cells[1]->OnCellCommand(cellcmd::kSnapshotSingle));
        const QImage picture(
            folder + QStringLiteral("/Snapshot_Site0_Cam1_2024010203040%1.bmp").arg(second));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(
            picture.size(), QSize(tile->Surface().width() & ~3, tile->Surface().height() & ~3));
        EXPECT_NE(picture.size(), plain.size()) << "dewarped, not the camera's picture";
        EXPECT_EQ(d.Panorama, tileEngine) << "the tile keeps what it had";
        EXPECT_EQ(engines->Count(), count) << "no engine left behind";
    }
}

TEST_F(MainFrameCellsTest, SingleViewPageButtonsPageTheLiveView)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout1x1));
    QApplication::processEvents();
    auto single = [&] { return qobject_cast<CLiveviewView*>(m_frame->CurrentView()); };
    ASSERT_TRUE(single());
    EXPECT_EQ(single()->GetCellIndex(), 0);
    auto move = [&](int x) {
        CLiveviewView* cell = single();
        QMouseEvent e(QEvent::MouseMove, QPointF(x, cell->height() / 2),
            cell->mapToGlobal(QPointF(x, cell->height() / 2)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(cell, &e);
    };

    // Near the right edge the next-page button slides in; in the middle both stay away.
    move(single()->width() / 2);
    EXPECT_FALSE(single()->IsPageButtonShown(CLiveviewView::kNextPageId));
    move(single()->width() - 20);
    CLiveviewView* cell = single();
    ASSERT_TRUE(cell->NextPageButton());
    EXPECT_TRUE(cell->IsPageButtonShown(CLiveviewView::kNextPageId));
    EXPECT_FALSE(cell->IsPageButtonShown(CLiveviewView::kPreviousPageId));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return cell->NextPageButton()->geometry()
            == QRect(cell->mapTo(cell->parentWidget(), QPoint(cell->width() - 31, 0)).x(),
                cell->mapTo(cell->parentWidget(), QPoint(0, 0)).y() + cell->height() / 2 - 25, 30,
                50);
    })) << "it ends at the right edge, 30 x 50, centred";
    {
        QImage shot = m_frame->grab().toImage();
        shot.save(test::ShotsDir() + QStringLiteral("/liveview-single-page-buttons.png"));
    }

    // Next page: the single view shows the cell of page 1, then page 2; previous goes back.
    cell->NextPageButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(single());
    EXPECT_EQ(single()->GetCellIndex(), 1);
    EXPECT_EQ(m_doc->GetPageInfo().GetLivePage(), 1);
    move(20);
    ASSERT_TRUE(single()->PreviousPageButton());
    EXPECT_TRUE(single()->IsPageButtonShown(CLiveviewView::kPreviousPageId));
    single()->PreviousPageButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(single());
    EXPECT_EQ(single()->GetCellIndex(), 0);

    // Moving away slides the button out and hides it.
    move(single()->width() - 20);
    cell = single();
    move(cell->width() / 2);
    EXPECT_FALSE(cell->IsPageButtonShown(CLiveviewView::kNextPageId));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell->NextPageButton()->isVisible(); }));

    // A grid never shows them.
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout1x1 + 1));
    QApplication::processEvents();
    auto grid = Cells();
    ASSERT_FALSE(grid.empty());
    QMouseEvent e(QEvent::MouseMove, QPointF(grid[0]->width() - 5, 5),
        grid[0]->mapToGlobal(QPointF(grid[0]->width() - 5, 5)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(grid[0], &e);
    EXPECT_FALSE(grid[0]->NextPageButton());
}

// The cell's cursors: the held cursor while the left button is down, the arrow after a click,
// the zoom cursor after a zoom step and over a zoomed picture.
TEST_F(MainFrameCellsTest, CursorsFollowTheHeldButtonAndTheZoom)
{
    Start();
    CLiveviewView* cell = nullptr;
    for (CLiveviewView* c : Cells()) {
        CViewerInfo* tile = nullptr;
        CSiteInfo* camera = nullptr;
        if (m_doc->GetViewerManager().FindByUUID(c->GetViewerID(), &tile)
            && m_doc->GetDeviceManager().FindChannel(tile->GetDeviceID(), camera)
            && !camera->IsType(3))
            cell = c;
    }
    ASSERT_TRUE(cell) << "a cell of a camera without PTZ";
    const QPoint at(40, 40);
    // 433 is the held cursor (hot spot at its centre), 432 the zoom cursor (hot spot in its lens).
    auto cursorIs = [&](const char* which) {
        const QCursor c = cell->cursor();
        if (which == std::string("arrow"))
            return c.shape() == Qt::ArrowCursor;
        const QPoint hot = which == std::string("held") ? QPoint(16, 16) : QPoint(12, 12);
        return c.shape() == Qt::BitmapCursor && c.hotSpot() == hot;
    };
    QTest::mousePress(cell, Qt::LeftButton, {}, at);
    EXPECT_TRUE(cursorIs("held"));
    QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(cursorIs("arrow"));

    QWheelEvent notch(QPointF(at), QPointF(cell->mapToGlobal(at)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(cell, &notch);
    QApplication::processEvents();
    EXPECT_TRUE(cursorIs("zoomed")) << "after a zoom step";
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(5, 5)),
        QPointF(cell->mapToGlobal(at + QPoint(5, 5))), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &move);
    EXPECT_TRUE(cursorIs("zoomed")) << "over a zoomed picture";
    QTest::mousePress(cell, Qt::LeftButton, {}, at);
    EXPECT_TRUE(cursorIs("held"));
    QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(cursorIs("arrow"));
}
