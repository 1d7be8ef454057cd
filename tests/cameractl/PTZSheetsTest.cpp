// The preset and PTZ-sequence pages that nothing opens yet: they build, list the cameras of
// the NVRs' child NVRs, and keep their tab order.
#include "cameractl/PTZSettingSheet.h"
#include "cameractl/PresetSheet.h"
#include "cameractl/TabCtrlEx.h"

#include "devices/DeviceManager.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

TEST(PTZSheets, BuildWithTheirControls)
{
    CDeviceManager devices;
    QString id;
    ASSERT_TRUE(devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("Hall"), id));
    CPresetSheet presets(&devices);
    EXPECT_EQ(presets.CameraTree()->topLevelItemCount(), 0) << "an NVR without child NVRs";
    CPTZSettingSheet sequence(&devices);
    ASSERT_EQ(sequence.Tabs()->count(), 4);
    EXPECT_EQ(sequence.Tabs()->tabText(0), QStringLiteral("PTZ Sequence 1"));
    EXPECT_EQ(sequence.Tabs()->tabText(3), QStringLiteral("PTZ Sequence 4"));
    sequence.ShowSequence(QStringLiteral("Gate"), QStringLiteral("9"));
    EXPECT_EQ(sequence.Period()->value(), 5) << "the slider keeps to 1..5";
}

TEST(PTZSheets, CloseCommandTakesTheCurrentTabWithItsPageButNeverTheLast)
{
    CPTZSettingSheet sequence(nullptr);
    CTabCtrlEx* tabs = sequence.Tabs();
    tabs->setCurrentIndex(1);
    QPointer<QWidget> page = tabs->widget(1);
    EXPECT_TRUE(vyra::SendCommand(tabs, CTabCtrlEx::kCloseTab));
    EXPECT_TRUE(page.isNull()) << "the page went with its tab";
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("PTZ Sequence 3"));
    while (tabs->count() > 1)
        tabs->OnCommand(CTabCtrlEx::kCloseTab, {});
    page = tabs->widget(0);
    tabs->OnCommand(CTabCtrlEx::kCloseTab, {});
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(page.isNull());
    EXPECT_FALSE(tabs->OnCommand(CTabCtrlEx::kCloseTab + 1, {}));
}
