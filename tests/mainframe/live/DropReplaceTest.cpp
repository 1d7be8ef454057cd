// A camera dropped on a cell that shows another one takes the cell: the camera pushed out
// stops, unless another cell still shows it.
#include "liveview/ViewerManager.h"
#include "mainframe/MainFrame.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class DropOnAnOccupiedCell : public test::MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        m_hostileReconnect = false; // whether a camera plays is read off the cameras
    }
    CSiteInfo* Camera(const QString& name) const
    {
        if (CSiteInfo* channel = Channel(name))
            return channel;
        CDevice* device = Device(name);
        return device && device->GetType() == CDevice::TypeCamera
            ? static_cast<CSiteInfo*>(device)
            : nullptr;
    }
    QString Key(const QString& name) const
    {
        CSiteInfo* camera = Camera(name);
        return camera ? camera->GetFullID() : QString();
    }
};

TEST_F(DropOnAnOccupiedCell, TheCameraPushedOutStopsUnlessAnotherCellShowsIt)
{
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    // Lobby PTZ (cell 10) and the direct camera Front Door (cell 20) are shown once; Warehouse
    // also in cell 30 besides cell 0.
    Drop(30, Key(QStringLiteral("Warehouse")));
    Passes(3);
    const struct {
        const char* pushedOut;
        int cell;
        bool playsOn;
    } cases[] = {
        { "Lobby PTZ", 10, false },
        { "Front Door", 20, false },
        { "Warehouse", 30, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pushedOut);
        CSiteInfo* old = Camera(QString::fromLatin1(c.pushedOut));
        ASSERT_TRUE(old);
        ASSERT_TRUE(old->IsPlaying());
        Drop(c.cell, Key(QStringLiteral("Loading Bay")));
        Passes(3);
        EXPECT_TRUE(m_doc->GetViewerManager().HasDevice(Key(QStringLiteral("Loading Bay"))));
        EXPECT_EQ(Camera(QString::fromLatin1(c.pushedOut))->IsPlaying(), c.playsOn);
        EXPECT_EQ(m_doc->GetViewerManager().HasDevice(old->GetFullID()), c.playsOn);
    }
    // The camera dropped on its own cell goes on playing.
    Drop(10, Key(QStringLiteral("Loading Bay")));
    Passes(3);
    EXPECT_TRUE(Camera(QStringLiteral("Loading Bay"))->IsPlaying());
}

} // namespace
