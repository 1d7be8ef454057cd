/*
 * Drives a picture slider and a skinned button with simulated mouse and key input and checks the
 * signals and states that result. Both load pictures from the test data directory, so the expected
 * sizes and hit points depend on those files. Slider signals and the unticking of a radio group
 * are posted, so a test has to pump messages before it can see them.
 */
#include "controls/BitmapSlider.h"
#include "controls/xSkinButton.h"

#include "platform/core/Waits.h"
#include "platform/ui/DialogGroup.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

QImage Fixture(const char* name)
{
    return QImage(vyra::test::DataDir() + QStringLiteral("/controls/") + QLatin1String(name));
}

// The parent owns the slider and deletes it. It has to be declared first, because members are
// built in order and the slider's initialiser takes its address.
struct SliderFixture {
    QWidget parent;
    CBitmapSlider* slider = new CBitmapSlider(&parent);
    SliderFixture()
    {
        slider->setObjectName(QStringLiteral("1200"));
        EXPECT_TRUE(
            slider->SetChannelImages(Fixture("channel.png"), Fixture("channel-active.png"), false));
        EXPECT_TRUE(
            slider->SetThumbImages(Fixture("thumb.png"), Fixture("thumb-active.png"), true));
        parent.resize(220, 30);
        parent.show();
    }
};

TEST(BitmapSliderTest, DragPostsTrackOnNewPixelsAndFinalOnRelease)
{
    SliderFixture f;
    CBitmapSlider* s = f.slider;
    EXPECT_EQ(s->size(), QSize(200, 12)) << "the channel picture sets the size";
    QSignalSpy track(s, &CBitmapSlider::SliderPosTrack);
    QSignalSpy final(s, &CBitmapSlider::SliderPosFinal);
    // The channel is 200 wide, so a press at x = 100 lands on position 50.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(100, 6));
    EXPECT_EQ(track.count(), 0) << "posted, not sent";
    vyra::PumpMessages(0);
    ASSERT_EQ(track.count(), 1);
    EXPECT_EQ(track[0][0].toInt(), 1200);
    EXPECT_EQ(track[0][1].toInt(), 50);
    // Only y changes here, so this move posts nothing; the move to x = 300 is held at 100 and
    // brings the second track signal.
    QTest::mouseMove(s, QPoint(100, 8));
    QTest::mouseMove(s, QPoint(300, 8));
    QTest::mouseMove(s, QPoint(400, 8)); // held at the end: no new pixel
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(400, 8));
    vyra::PumpMessages(0);
    EXPECT_EQ(track.count(), 2);
    ASSERT_EQ(final.count(), 1);
    EXPECT_EQ(final[0][1].toInt(), 100);

    // The release's signal has index 0, so Home, End and Page Down fill 1 to 3 with 0, 100 and
    // 100.
    QTest::keyClick(s, Qt::Key_Home);
    QTest::keyClick(s, Qt::Key_End);
    QTest::keyClick(s, Qt::Key_PageDown);
    vyra::PumpMessages(0);
    ASSERT_EQ(final.count(), 4);
    EXPECT_EQ(final[1][1].toInt(), 0);
    EXPECT_EQ(final[3][1].toInt(), 100) << "paging at the maximum posts the maximum again";
}

TEST(BitmapSliderTest, KeyColourFromTheTopLeftPixelIsTransparent)
{
    // An invalid colour makes Masked take the key colour from the pixel at the given position,
    // here 0, 0.
    const QImage masked = CBitmapSlider::Masked(Fixture("thumb.png"), QColor(), 0, 0);
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(5, 5)), 255);
    CBitmapSlider s;
    EXPECT_FALSE(s.SetBitmapThumb(999999, 0, false)) << "no such picture";
    EXPECT_EQ(s.Model().ThumbWidth(), 0);
}

TEST(SkinButtonTest, DrawModeMarginAndShape)
{
    // Only the low 16 bits count, read as signed, and the result is held within 0 to 2: 5 gives 2,
    // -1 gives 0 and 0x10001 becomes 1.
    EXPECT_EQ(CxSkinButton::DrawModeOf(5), 2);
    EXPECT_EQ(CxSkinButton::DrawModeOf(-1), 0);
    EXPECT_EQ(CxSkinButton::DrawModeOf(1), 1);
    EXPECT_EQ(CxSkinButton::DrawModeOf(0x10001), 1) << "taken as a 16-bit value";

    QWidget parent;
    auto* b = new CxSkinButton(&parent, CxSkinButton::CheckBox);
    CxSkinButton::Images images;
    images.normal = Fixture("skin-normal.png");
    images.down = Fixture("skin-down.png");
    images.mask = Fixture("skin-mask.png");
    // 0x8003 is -32765 as a signed 16-bit number, and a negative margin becomes 0.
    b->SetSkinImages(images, 0, 0, 0x8003);
    EXPECT_EQ(b->Margin(), 0) << "a margin with bit 15 set is 0";
    EXPECT_EQ(b->size(), QSize(40, 20)) << "mode 0 takes the mask's size";
    parent.show();
    QSignalSpy clicked(b, &QPushButton::clicked);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(1, 1)); // white corner of the mask
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(b->GetCheck());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(b->GetCheck());

    // Pressed, dragged off and released outside: no toggle.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(b, QPoint(100, 100));
    EXPECT_FALSE(b->isDown());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(b->GetCheck());
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(b->GetCheck()) << "a double click toggles twice";
}

TEST(SkinButtonTest, RadioGroupIsUntickedAfterTheClick)
{
    QWidget parent;
    CxSkinButton* radios[3];
    for (auto*& r : radios) {
        r = new CxSkinButton(&parent, CxSkinButton::RadioButton);
        r->resize(40, 20);
        vyra::SetDialogGroup(r, 1);
    }
    auto* other = new CxSkinButton(&parent, CxSkinButton::RadioButton);
    vyra::SetDialogGroup(other, 2);
    other->SetCheck(true);
    parent.show();
    radios[0]->SetCheck(true);
    // Delivers whatever SetCheck may have posted, so that the later untick of radios[0] can only
    // come from the click.
    vyra::PumpMessages(0);
    QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(radios[2]->GetCheck());
    EXPECT_TRUE(radios[0]->GetCheck()) << "the untick is posted";
    vyra::PumpMessages(0);
    EXPECT_FALSE(radios[0]->GetCheck());
    EXPECT_TRUE(radios[2]->GetCheck());
    EXPECT_TRUE(other->GetCheck()) << "another group is left alone";

    CxSkinButton push(nullptr, CxSkinButton::PushButton);
    // A plain push button takes no check state, so the call has no effect.
    push.SetCheck(true);
    EXPECT_FALSE(push.GetCheck());
}

} // namespace
