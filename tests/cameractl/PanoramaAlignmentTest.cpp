// The 360/180-degree kit's lens alignment through its engine: the kit's window opens only for a
// ready engine, OK stores what was set, and the engine's owner window is told once the window
// has closed.
#include "cameractl/Panorama_IMAY.h"

#include "platform/core/Waits.h"
#include "platform/ui/Command.h"
#include "sdk/dewarp/Pano360API.h"
#include "sdk/dewarp/PanoAlignmentWindow.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QVariantList>

#include <memory>
#include <vector>

namespace {

// Keeps the argument list of each alignment-closed command, the engine first and then its slot, so
// a test can count the notices as well as read them. Other commands return false, which marks them
// as not handled.
struct OwnerWindow : vyra::CommandTarget {
    QList<QVariantList> closed;
    bool OnCommand(int id, const QVariant& arg) override
    {
        if (id != CTimerWnd::kAlignmentClosed)
            return false;
        closed << arg.toList();
        return true;
    }
};

// Position 1 gives a 360-degree lens and 3 a 180-degree one. The setup holds only a raw pointer
// into frame, so the caller must keep that vector alive and unresized while the engine uses it. It
// has three bytes per pixel, 120000 in all.
PANORAMA_SETUP AlignmentSetup(int position, std::vector<uint8_t>& frame)
{
    PANORAMA_SETUP s;
    s.viewType = 1;
    s.cameraPosition = position;
    s.imay.slot = 7;
    s.imay.mac = "00:02:D1:00:AL:01";
    s.imay.inWidth = s.imay.inHeight = 200;
    frame.assign(200 * 200 * 3, 90);
    s.imay.inData = frame.data();
    s.imay.outWidth = 160;
    s.imay.outHeight = 120;
    return s;
}

TEST(PanoramaIMAYAlignment, WindowStoresTheCircleAndTheOwnerHearsWhenItCloses)
{
    // The owner and the frame are declared before the engine so that they outlive it; the engine
    // keeps pointers to both.
    OwnerWindow owner;
    std::vector<uint8_t> frame;
    CPanorama_IMAY engine(&owner);
    engine.StartAlignment(); // not ready: nothing opens
    EXPECT_FALSE(engine.TimerWnd().IsTimerSet(2));
    ASSERT_TRUE(engine.Init(AlignmentSetup(1, frame)));
    ASSERT_TRUE(engine.IsReady());

    engine.StartAlignment();
    EXPECT_TRUE(engine.TimerWnd().IsTimerSet(2));
    PanoAlignmentWindow* window = PanoAlignmentWindow::Of(engine.Display());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Panoramic image alignment"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->FieldOfView(), nullptr) << "a 360-degree lens";
    window->grab().save(vyra::test::ShotsDir() + QStringLiteral("/panorama-alignment.png"));
    window->CentreX()->setValue(96);
    window->CentreY()->setValue(104);
    window->Radius()->setValue(88);
    window->accept();
    // Messages are pumped until the notice arrives; by then timer 2, which was set while the
    // window was open, must be off.
    ASSERT_TRUE(vyra::WaitPumping([&] { return !owner.closed.isEmpty(); }, 10000));
    EXPECT_FALSE(engine.TimerWnd().IsTimerSet(2));
    ASSERT_EQ(owner.closed.size(), 1);
    // The engine travels as a number, so both sides must use the address of the CPanorama base; a
    // derived pointer may have a different value.
    EXPECT_EQ(
        owner.closed[0].value(0).value<quintptr>(), quintptr(static_cast<CPanorama*>(&engine)));
    EXPECT_EQ(owner.closed[0].value(1).toInt(), 7) << "the slot";

    double x = 0;
    // Starting at -1 shows that GetAlignment really wrote the 0. Outputs that are not wanted may
    // be null.
    int flip = -1;
    ASSERT_TRUE(engine.GetAlignment(&x, nullptr, &flip));
    EXPECT_EQ(x, 96);
    EXPECT_EQ(flip, 0) << "a ceiling camera is not flipped";
    PanoCameraConfig saved;
    // This reads the kit's shared store, found by MAC and input size, rather than the engine's own
    // copy.
    ASSERT_NE(gPanoramicSystem.FindCamera("00:02:D1:00:AL:01", 200, 200, &saved), 0);
    EXPECT_EQ(saved.a360.centreY, 104) << "kept by the kit for the camera";
    EXPECT_EQ(saved.a360.radius, 88);

    // Cancel keeps the circle; the owner is told all the same.
    engine.StartAlignment();
    window = PanoAlignmentWindow::Of(engine.Display());
    ASSERT_NE(window, nullptr);
    // The 10 is typed but rejected, so the centre must still read 96 afterwards.
    window->CentreX()->setValue(10);
    window->reject();
    ASSERT_TRUE(vyra::WaitPumping([&] { return owner.closed.size() == 2; }, 10000));
    ASSERT_TRUE(engine.GetAlignment(&x, nullptr, nullptr));
    EXPECT_EQ(x, 96);

    // Each name in the list ends with an ampersand, so appending needs no separator in front.
    QString lenses = QStringLiteral("Normal&");
    CPanorama_IMAY::AppendLensName(lenses);
    EXPECT_EQ(lenses, QStringLiteral("Normal&FishEye&"));
}

TEST(PanoramaIMAYAlignment, WallLensAndAWindowLeftOpenWhenTheEngineGoes)
{
    std::vector<uint8_t> frame;
    // The engine is on the heap so that it can be destroyed while its window is still open.
    auto engine = std::make_unique<CPanorama_IMAY>();
    ASSERT_TRUE(engine->Init(AlignmentSetup(3, frame)));
    engine->StartAlignment();
    PanoAlignmentWindow* window = PanoAlignmentWindow::Of(engine->Display());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->FieldOfView(), nullptr) << "a 180-degree lens";
    window->FieldOfView()->setValue(170);
    window->accept();
    double fov = 0;
    ASSERT_TRUE(engine->GetAlignment(nullptr, &fov, nullptr));
    EXPECT_EQ(fov, 170);

    engine->StartAlignment();
    // After the reset this pointer serves only as a lookup key, so Of() must not read through it.
    const PanoramicDisplay* display = engine->Display();
    ASSERT_NE(PanoAlignmentWindow::Of(display), nullptr);
    engine.reset(); // no owner window: nothing to tell, and the window goes with the display
    EXPECT_EQ(PanoAlignmentWindow::Of(display), nullptr);
    // Runs what is still queued, so that a message left for the destroyed engine would show up
    // here.
    vyra::PumpMessages(0);
}

} // namespace
