// The preset and PTZ-sequence pages that nothing opens yet: they build, list the cameras of
// the NVRs' child NVRs, and keep their tab order.
#include "cameractl/PTZSettingSheet.h"
#include "cameractl/PresetSheet.h"
#include "cameractl/TabCtrlEx.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/Resources.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

// The manager holds one NVR but no child NVR, so the preset tree stays empty: an NVR alone
// contributes no item.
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
    // The period comes in as text. 9 lies above the slider's top value, so reading it back gives
    // 5.
    sequence.ShowSequence(QStringLiteral("Gate"), QStringLiteral("9"));
    EXPECT_EQ(sequence.Period()->value(), 5) << "the slider keeps to 1..5";
}

TEST(PTZSheets, CloseCommandTakesTheCurrentTabWithItsPageButNeverTheLast)
{
    CPTZSettingSheet sequence(nullptr);
    CTabCtrlEx* tabs = sequence.Tabs();
    tabs->setCurrentIndex(1);
    QPointer<QWidget> page = tabs->widget(1);
    // The test runs no event loop between the command and the next check, so the page must be
    // destroyed during the command; a deletion put off until later would leave the QPointer set.
    EXPECT_TRUE(vyra::SendCommand(tabs, CTabCtrlEx::kCloseTab));
    EXPECT_TRUE(page.isNull()) << "the page went with its tab";
    ASSERT_EQ(tabs->count(), 3);
    // The remaining tabs keep their titles. With the second tab gone, index 1 holds the former
    // third one and nothing is renumbered.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("PTZ Sequence 3"));
    // Every pass must remove a tab, or this loop would not end.
    while (tabs->count() > 1)
        tabs->OnCommand(CTabCtrlEx::kCloseTab, {});
    page = tabs->widget(0);
    tabs->OnCommand(CTabCtrlEx::kCloseTab, {});
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(page.isNull());
    EXPECT_FALSE(tabs->OnCommand(CTabCtrlEx::kCloseTab + 1, {}));
}

// Both pages list the cameras anew each time they are shown (an NVR child added since shows
// up); the sequence page's tabs carry icons 0 to 3 of their strip and each shows the one patrol
// list, which survives the closing of the tab it was on.
TEST(PTZSheets, PagesRefillTheirTreesWhenShownAndEveryTabShowsThePatrolList)
{
    CDeviceManager devices;
    QString id;
    ASSERT_TRUE(devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("Hall"), id));
    CPresetSheet presets(&devices);
    CPTZSettingSheet sequence(&devices);
    // This empty tree is the baseline: the item found after show() can then only come from a
    // refill.
    ASSERT_EQ(sequence.CameraTree()->topLevelItemCount(), 0);

    CDevice* hall = nullptr;
    ASSERT_TRUE(devices.FindDevice(id, hall));
    // The channel takes a raw pointer to the child NVR, so the child is made first and joined to
    // the hall once its channel is in place.
    auto child = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), hall);
    child->SetID(QStringLiteral("child"));
    child->SetName(QStringLiteral("Annex"));
    auto channel = std::make_shared<CSiteInfo>(child.get());
    channel->SetID(QStringLiteral("c0"));
    channel->SetName(QStringLiteral("Door"));
    child->ReplaceChannels({ channel });
    static_cast<CNVSInfo*>(hall)->AddChild(child);
    for (QWidget* page : { static_cast<QWidget*>(&presets), static_cast<QWidget*>(&sequence) }) {
        page->show();
        QTreeWidget* tree = page == &presets ? presets.CameraTree() : sequence.CameraTree();
        ASSERT_EQ(tree->topLevelItemCount(), 1) << page->windowTitle().toStdString();
        // The camera sits two levels below the top-level item, and with one child NVR holding one
        // channel it is first at each level.
        QTreeWidgetItem* door = tree->topLevelItem(0)->child(0)->child(0);
        ASSERT_TRUE(door);
        EXPECT_EQ(door->text(0), QStringLiteral("Door"));
        EXPECT_FALSE(door->icon(0).isNull());
    }

    CTabCtrlEx* tabs = sequence.Tabs();
    const QImage strip = vyra::Resources::Bitmap(356).toImage();
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(i);
        const QImage icon = tabs->tabIcon(i).pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull());
        int same = 0, drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Cells lie side by side, 16 pixels wide: for tab index 2, x = 3 reads strip
                // column 35. Pure green counts as background and is left out of the comparison.
                const QColor c = strip.pixelColor(i * 16 + x, y);
                if (c == QColor(0, 255, 0))
                    continue;
                ++drawn;
                same += icon.pixelColor(x, y).rgb() == c.rgb();
            }
        // Without this check an all-green cell would pass, since 0 equals 0 below.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(same, drawn) << "tab " << i + 1 << " shows cell " << i;
    }
    QPointer<QTableWidget> list = sequence.PatrolList();
    // Qt hides a widget when it gets a new parent, so the visibility check proves that the list is
    // shown again after each move.
    for (int i : { 2, 3, 0 }) {
        tabs->setCurrentIndex(i);
        EXPECT_EQ(list->parentWidget(), tabs->widget(i));
        EXPECT_TRUE(list->isVisible());
    }
    // The current tab holds the list each time, so the list has to leave the page before closing
    // destroys that page with its children.
    while (tabs->count() > 1)
        tabs->OnCommand(CTabCtrlEx::kCloseTab, {});
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list->parentWidget(), tabs->widget(0));
    EXPECT_TRUE(list->isVisible());
}
