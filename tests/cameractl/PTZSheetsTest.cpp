// The preset and PTZ-sequence pages that nothing opens yet: they build, list the cameras of
// the NVRs' child NVRs, and keep their tab order.
#include "cameractl/PTZSettingSheet.h"
#include "cameractl/PresetSheet.h"

#include "devices/DeviceManager.h"

#include <gtest/gtest.h>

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
