// Single snapshots of cells in the real main window: a dewarped cell's picture shows that
// camera's dewarped view, also when the cell's tile changes hands while the snapshot waits.
#include "mainframe/MainFrame.h"

#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/Snapshot.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/live/CellsController.h"
#include "platform/ui/DragFormats.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace vyra;

namespace {

class LiveSnapshotTest : public test::ClientFrameFixture {
protected:
    LiveSnapshotTest()
        : ClientFrameFixture(QStringLiteral("live-snapshot"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        CellsController::SetSnapshotFolderOpener([](const QString&) {});
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CellsController::SetSnapshotFolderOpener({});
        CSnapshot::SetNowForTest({});
    }
    // Dewarping of the tile in `cell` switched on (kit 1, the 360-degree lens).
    void Dewarp(int cell, int displayMode)
    {
        const QString texts[3];
        ASSERT_TRUE(m_doc->GetViewerManager().SetPanoramaSettings(
            cell, true, 1, 1, displayMode, 2, {}, texts));
    }
    // The cell's "Single Snapshot" at second `second`: the picture saved.
    QImage SnapshotOfCell(int cell, int second)
    {
        CSnapshot::SetNowForTest(
            [second] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, second)); });
        if (!Cells().at(size_t(cell))->OnCellCommand(cellcmd::kSnapshotSingle))
            return {};
        return QImage(m_frame->Links().LiveCells().SnapshotFolder()
            + QStringLiteral("/Snapshot_Site0_Cam%1_202401020304%2.bmp")
                  .arg(cell)
                  .arg(second, 2, 10, QLatin1Char('0')));
    }
    QString KeyOfCell(int cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) && tile
            ? tile->GetDeviceID()
            : QString();
    }
    // The operator's drag of cell 0's tile onto cell 1 (the two swap what they show).
    void SwapCellsZeroAndOne()
    {
        const auto cells = Cells();
        DragFormats::CellDragData d;
        d.cellIndex = 0;
        d.sourceSerial = DragFormats::RegisterCell(cells[0]);
        d.deviceKey = KeyOfCell(0);
        d.viewerId = cells[0]->GetViewerID();
        EXPECT_TRUE(cells[1]->DropCell(DragFormats::EncodeCell(d)));
    }
};

// Cell 1 (Corridor) is dewarped; while its snapshot waits the operator swaps it with cell 0,
// whose camera is shown as it is or dewarped in another mode. The file still shows Corridor as
// cell 1 showed it when the snapshot was asked.
TEST_F(LiveSnapshotTest, ASwapDuringTheWaitKeepsTheCamerasOwnDewarpedView)
{
    StartDemo(QSize(1280, 800));
    Passes(3);
    ASSERT_GE(Cells().size(), 2u);
    Dewarp(1, 2);
    Passes(3);
    const QString corridor = KeyOfCell(1);

    const struct {
        const char* other;
        int otherMode; // 0: cell 0 is not dewarped
    } cases[] = { { "shown as it is", 0 }, { "dewarped in another mode", 3 } };
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        if (c.otherMode)
            Dewarp(0, c.otherMode);
        Passes(3);
        // The clock stands still from here: both snapshots see the same frame.
        const QImage asShown = SnapshotOfCell(1, ++second);
        ASSERT_FALSE(asShown.isNull());
        // The swap comes in the snapshot's wait, before the worker hands its picture over.
        QMetaObject::invokeMethod(
            qApp, [this] { SwapCellsZeroAndOne(); }, Qt::QueuedConnection);
        const QImage saved = SnapshotOfCell(1, ++second);
        ASSERT_EQ(KeyOfCell(0), corridor) << "swapped in the wait";
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.size(), asShown.size());
        EXPECT_TRUE(saved == asShown) << "the picture differs from Corridor's dewarped view";
        SwapCellsZeroAndOne(); // Corridor back in cell 1
    }
}

} // namespace
