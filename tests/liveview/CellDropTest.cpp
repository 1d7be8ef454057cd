/*
 * Drops cells and device keys on two real CLiveviewView objects that share one recording host. A
 * dragged cell travels as a byte block carrying the serial it got from RegisterCell, and DropCell
 * moves or swaps tiles according to it. Results are read back from the host's viewer list and from
 * the calls it recorded. The current user is global state, set up before the drops and cleared
 * after each test.
 */
#include "liveview/LiveviewView.h"

#include "accounts/UACManager.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DragFormats.h"
#include "tests/common/RecordingLiveviewHost.h"

#include <gtest/gtest.h>

namespace df = vyra::DragFormats;

namespace {

using Host = vyra::test::RecordingLiveviewHost;

class CellDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A user who may use every device (a drop asks for the tiles' devices).
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("pw"), 1));
        g_UACManager.SetCurrentUser(QStringLiteral("u"));
        for (int i = 0; i < 2; ++i) {
            cells[i] = std::make_unique<CLiveviewView>(&host);
            cells[i]->resize(160, 90);
            cells[i]->SetCellIndex(i);
            cells[i]->OnInitialUpdate();
        }
    }
    void TearDown() override
    {
        // These globals outlive the fixture; a user left here would carry over into the next test.
        g_AccountList.clear();
        g_strCurrentUserID.clear();
    }
    // The block cell i offers when dragged.
    QByteArray BlockOf(int i)
    {
        // Null at the start, so that a cell whose viewer is not found gives an empty device key.
        CViewerInfo* tile = nullptr;
        host.viewers.FindByUUID(cells[i]->GetViewerID(), &tile);
        df::CellDragData d;
        d.cellIndex = i;
        d.sourceSerial = df::RegisterCell(cells[i].get());
        d.deviceKey = tile ? tile->GetDeviceID() : QString();
        d.viewerId = cells[i]->GetViewerID();
        return df::EncodeCell(d);
    }
    QString KeyAt(int cell)
    {
        // Asks the host's list by cell number, not the view, so it shows where the tile is filed.
        CViewerInfo* tile = nullptr;
        return host.viewers.FindByCellIndex(cell, &tile) ? tile->GetDeviceID() : QString();
    }
    // Declared before the cells, so it is destroyed after them: they were given its address.
    Host host;
    std::unique_ptr<CLiveviewView> cells[2];
};

TEST_F(CellDropTest, CellMovesIntoAnEmptyCellAndSwapsWithAShownOne)
{
    cells[0]->RegisterViewer(QStringLiteral("nvr/a"));
    const QString viewer = cells[0]->GetViewerID();
    ASSERT_TRUE(cells[1]->DropCell(BlockOf(0)));
    EXPECT_EQ(KeyAt(1), QStringLiteral("nvr/a"));
    EXPECT_EQ(KeyAt(0), QString());
    EXPECT_EQ(cells[1]->GetViewerID(), viewer) << "the tile keeps its identity";
    EXPECT_TRUE(cells[0]->GetViewerID().isEmpty());
    EXPECT_EQ(host.Count(QStringLiteral("SaveLiveProfile")), 1);

    // The move emptied cell 0; filling it again makes the next drop a swap.
    cells[0]->RegisterViewer(QStringLiteral("nvr/b"));
    ASSERT_TRUE(cells[0]->DropCell(BlockOf(1)));
    EXPECT_EQ(KeyAt(0), QStringLiteral("nvr/a"));
    EXPECT_EQ(KeyAt(1), QStringLiteral("nvr/b"));
}

// On the Video Wall tab a swap moves both cameras' wall bindings; two tiles of one camera
// change nothing there.
TEST_F(CellDropTest, SwapOnTheWallTabMovesBothBindings)
{
    host.tab = kTabVideoWall;
    struct Case {
        const char* second;
        QStringList moves;
    };
    // Cell 0 is dropped on cell 1. The numbers after the key are the new cell and then the old
    // one, so nvr/a goes to 1 from 0 and nvr/b to 0 from 1.
    const Case cases[] = {
        { "nvr/b", { "MoveWallCell nvr/a 1 0", "MoveWallCell nvr/b 0 1" } },
        { "nvr/a", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // The rows share cells and host, so the tiles and recorded calls of the row before must go
        // first; otherwise the second row would see the first row's moves.
        host.viewers.RemoveAll();
        host.Clear();
        cells[0]->RegisterViewer(QStringLiteral("nvr/a"));
        cells[1]->RegisterViewer(QString::fromLatin1(c.second));
        ASSERT_TRUE(cells[1]->DropCell(BlockOf(0)));
        EXPECT_EQ(host.Calls(QStringLiteral("MoveWallCell")).join(", "), c.moves.join(", "));
    }
}

TEST_F(CellDropTest, BlocksNotOfALiveCellAreRefused)
{
    cells[0]->RegisterViewer(QStringLiteral("nvr/a"));
    QByteArray block = BlockOf(0);
    // An unknown serial.
    df::CellDragData d = *df::DecodeCell(block);
    // The serial alone changes and the other fields stay as they were, so the refusal is down to
    // the serial.
    d.sourceSerial += 100000;
    EXPECT_FALSE(cells[1]->DropCell(df::EncodeCell(d)));
    EXPECT_FALSE(cells[1]->DropCell(block.left(4107)));
    EXPECT_EQ(KeyAt(0), QStringLiteral("nvr/a"));
    EXPECT_EQ(KeyAt(1), QString());
}

TEST_F(CellDropTest, DeviceKeyBindsAndHiddenDeviceIsNotLive)
{
    // The user's hidden list holds nvr/c: the tile is bound but marked hidden (not played).
    g_AccountList.clear();
    auto user = std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("pw"), 1);
    user->SetDeviceList({ QStringLiteral("nvr/c") });
    g_AccountList.push_back(std::move(user));
    // The account list was replaced, so the user is selected again.
    g_UACManager.SetCurrentUser(QStringLiteral("u"));
    ASSERT_TRUE(cells[1]->DropDeviceKey(df::EncodeDeviceKey(QStringLiteral("nvr/c"))));
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(host.viewers.FindByCellIndex(1, &tile));
    EXPECT_EQ(tile->GetDeviceID(), QStringLiteral("nvr/c"));
    EXPECT_FALSE(tile->IsLiveAllowed());

    // The hidden tile is not pushed out of its cell by a key dropped on it.
    EXPECT_FALSE(cells[1]->DropDeviceKey(df::EncodeDeviceKey(QStringLiteral("nvr/d"))));
    EXPECT_EQ(KeyAt(1), QStringLiteral("nvr/c"));

    // A new key replaces a tile the user may watch.
    ASSERT_TRUE(cells[0]->DropDeviceKey(df::EncodeDeviceKey(QStringLiteral("nvr/a"))));
    ASSERT_TRUE(cells[0]->DropDeviceKey(df::EncodeDeviceKey(QStringLiteral("nvr/d"))));
    EXPECT_EQ(KeyAt(0), QStringLiteral("nvr/d"));
    ASSERT_TRUE(host.viewers.FindByCellIndex(0, &tile));
    EXPECT_TRUE(tile->IsLiveAllowed());
    // nvr/d took the place of nvr/a instead of adding a tile, which leaves one tile per cell.
    EXPECT_EQ(host.viewers.GetCount(), 2);
    EXPECT_FALSE(cells[1]->DropDeviceKey(QByteArray(1024, '\0')));
    g_AccountList.clear();
    g_strCurrentUserID.clear();
}

} // namespace
