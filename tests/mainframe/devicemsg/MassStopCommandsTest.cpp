// What reaches the engine for one camera while a smaller grid's stops run: a camera's stream
// change as a device dialog gives it, a drop on a cell and a cell's "Disable
// Liveview", each started inside the stops' wait. None of them meets the stops'
// workers on the engine: the stream change follows the stops, the others are refused.
#include "mainframe/MainFrame.h"

#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace vyra;

namespace {

class MassStopCommands : public test::MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        // The calls are counted on the cameras' connections: no hostile Reconnect makes them
        // anew.
        m_hostileReconnect = false;
    }

    CSiteInfo* Camera(const QString& name) const
    {
        auto* camera = static_cast<CSiteInfo*>(Device(name));
        return camera && camera->GetType() == CDevice::TypeCamera ? camera : nullptr;
    }

    // 8 x 8 -> 2 x 2, with `inside` run once by a wait of the device stops (as the operator's
    // input would run there); the stops are let go once it has run.
    void SmallerGridWith(const std::function<void()>& inside)
    {
        bool ran = false;
        m_releasedSeq = 0;
        WatchTheStop([] {},
            [&] {
                if (ran && !m_releasedSeq)
                    m_releasedSeq = vyrasim::SimControl::NextCallSeq();
                return ran;
            });
        bool smaller = false;
        RunInsideAWait([&] { smaller = Ribbon()->Execute(cmd::kLayout2x2); },
            [&] {
                ran = true;
                inside();
            },
            [this] { return StopsRun(); });
        m_watch.reset();
        ASSERT_TRUE(smaller && Cells().size() == 4u);
        ASSERT_TRUE(ran) << "no wait inside the stops";
        ASSERT_TRUE(m_acted && m_released) << "the stops waited and were let go";
    }

    // The calls that start, stop or change a stream, or make or let go a connection, counted
    // however many other calls a slow machine makes meanwhile.
    static std::vector<std::string> StreamCalls()
    {
        return { "Play", "Stop", "Cr_Si", "De_Si", "SetStreamChg" };
    }
    // Of those, the ones on connection `id` (or naming it, as De_Si does) before the stops were
    // let go.
    int CallsBeforeRelease(const vyrasim::SimCallWatch& watch, int id) const
    {
        return watch.Count([&](const vyrasim::SimCall& call) {
            const bool onIt = call.name == "De_Si"
                ? !call.args.empty() && call.args[0] == std::to_string(id)
                : call.id == id;
            return onIt && call.seq < m_releasedSeq;
        });
    }

    // The camera dropped on cell 1 stops the one it pushes out there at once: that stop is not
    // one of those the test holds back.
    void DropYardInCellOne(CSiteInfo* yard)
    {
        SlowStops(false);
        Drop(1, yard->GetID());
        SlowStops(true);
    }

    uint64_t m_releasedSeq = 0; // the first call after the stops were let go
};

} // namespace

// A device dialog changes a direct camera's stream inside the stops' wait: the camera tells the
// frame, and its new connection is made only after the stops.
TEST_F(MassStopCommands, StreamChangeOfACameraFollowsTheStops)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard && !yard->GetParent() && yard->HasSecondStream());
    DropYardInCellOne(yard); // stays in 2 x 2: the stops leave it alone
    Passes(3);
    const int oldId = yard->GetConnectionID();
    ASSERT_GE(oldId, 0);
    // The stream its connection does not play: one it plays already needs no new connection.
    const int other = yard->GetStreamIndex() == 1 ? 0 : 1;
    const vyrasim::SimCallWatch watch({ "De_Si" });
    SmallerGridWith([&] {
        yard->SetStreamIndex(other, true);
        PumpMessages(0); // the camera's message is handled here
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CallsBeforeRelease(watch, oldId), 0)
        << "the camera's connection went while the stops ran";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return yard->IsConnected() && yard->GetConnectionID() >= 0
                && yard->GetConnectionID() != oldId;
        },
        20000))
        << "connected again after the stops";
    EXPECT_EQ(CallsBeforeRelease(watch, oldId), 0);
    EXPECT_EQ(yard->GetStreamIndex(), other);
}

// The cells' own ways to start or stop one camera, chosen inside the
// stops' wait, are refused: the engine hears nothing of that camera while the stops run, and the
// cells that stay show what they showed.
TEST_F(MassStopCommands, CellCommandsInsideTheStopsAreRefused)
{
    const struct {
        const char* what;
        bool cell1; // the camera of cell 1, else one in no cell
        std::function<void(CSiteInfo*)> choose;
    } cases[] = {
        { "a camera dropped on cell 0", false,
            [this](CSiteInfo* camera) {
                EXPECT_FALSE(
                    Cells()[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetID())));
            } },
        { "Disable Liveview of cell 1", true,
            [this](CSiteInfo*) {
                CLiveviewView* cell = Cells()[1];
                QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
                QMenu* menu = cell->LastMenu();
                ASSERT_TRUE(menu);
                QAction* chosen = nullptr;
                for (QAction* a : menu->findChildren<QAction*>())
                    if (a->data().toInt() == cellcmd::kDisableThis)
                        chosen = a;
                ASSERT_TRUE(chosen && chosen->isEnabled());
                menu->close();
                chosen->trigger();
                PumpMessages(0); // the cell runs what its menu gave
            } },
    };
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    // "Back Yard" in cell 1 (it stays in 2 x 2); "Loading Bay" in no cell.
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    CSiteInfo* bay = Camera(QStringLiteral("Loading Bay"));
    ASSERT_TRUE(yard && bay);
    DropYardInCellOne(yard);
    Passes(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Ribbon()->Execute(cmd::kLayout8x8) || Cells().size() != 64u)
            FAIL() << "8 x 8 again";
        Passes(3);
        SlowStops(true);
        m_acted = m_released = false;
        CSiteInfo* target = c.cell1 ? yard : bay;
        ASSERT_GE(target->GetConnectionID(), 0);
        const int id = target->GetConnectionID();
        const vyrasim::SimCallWatch watch(StreamCalls());
        SmallerGridWith([&] { c.choose(target); });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(CallsBeforeRelease(watch, id), 0)
            << "the engine heard of the camera while the stops ran";
        CViewerManager& viewers = m_doc->GetViewerManager();
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(1, &tile) && tile);
        EXPECT_EQ(tile->GetDeviceID(), yard->GetID()) << "cell 1 keeps its camera";
        QList<CViewerInfo*> shown;
        EXPECT_FALSE(viewers.GetViewersOfDevice(bay->GetID(), shown) && !shown.isEmpty())
            << "the refused camera has no tile";
    }
}

// A direct camera's stream change waits for the camera's disconnect; the operator's Delete All
// run in that wait takes its tile: the camera connects on the new stream but plays for nobody.
TEST_F(MassStopCommands, StreamChangeOfACameraWhoseTileWentMeanwhileDoesNotPlayIt)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard && !yard->GetParent() && yard->HasSecondStream());
    DropYardInCellOne(yard);
    Passes(3);
    ASSERT_TRUE(yard->IsPlaying());
    const int oldId = yard->GetConnectionID();
    const QString key = yard->GetID();
    bool ran = false;
    const bool wasHostile = HostileWaits();
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] {
        if (!ran && m_doc && !yard->IsConnected()) {
            ran = true;
            m_doc->GetViewerManager().RemoveDevice(key, false);
        }
    });
    yard->SetStreamIndex(yard->GetStreamIndex() == 1 ? 0 : 1, true); // a stream it does not play
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ran && yard->IsConnected() && yard->GetConnectionID() >= 0
                && yard->GetConnectionID() != oldId;
        },
        20000));
    RemoveHostileWaitHook(hook);
    SetHostileWaits(wasHostile);
    PumpMessages(0);
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(key));
    EXPECT_FALSE(yard->IsPlaying()) << "the camera streams with no tile showing it";
}
