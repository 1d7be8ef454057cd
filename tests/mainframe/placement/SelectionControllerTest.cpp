// The selection's controller on the test window: what a selected NVR, camera, channel or nothing
// tells the task pane and the ribbon's four device buttons, each button also held by the current
// user's right. No main frame.
#include "mainframe/placement/SelectionController.h"
#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/RecordingCameraControl.h"
#include "tests/common/RecordingDeviceTab.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingLiveGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace vyra;

TEST(SelectionControllerTest, SelectedDeviceSetsTheTaskPaneAndTheDeviceButtonsByRight)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingCameraControl cameraControl;
    test::RecordingLiveGrid grid;
    links.Use(static_cast<ICameraControl&>(cameraControl));
    links.Use(static_cast<ILiveGrid&>(grid));
    test::RecordingDeviceTab deviceTab; // no device pane: Delete follows the rights alone
    links.Use(static_cast<IDeviceTab&>(deviceTab));
    SelectionController selection(frame, links);
    ASSERT_EQ(&links.Selection(), static_cast<ISelection*>(&selection));

    CDeviceManager devices;
    QString id;
    CDevice* nvr = devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("VU"), id);
    CDevice* camera
        = devices.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("Door"), id);
    ASSERT_TRUE(nvr && camera);
    const QString nvrId = nvr->GetID();
    QString channelId;
    CSiteInfo* channel
        = static_cast<CNVSInfo*>(nvr)->AddChannel(QStringLiteral("VU ch1"), channelId);
    ASSERT_TRUE(channel);

    AccountList keptAccounts;
    std::swap(keptAccounts, g_AccountList);
    const QString keptUser = g_strCurrentUserID;
    g_AccountList.push_back(
        std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));

    struct Case {
        const char* what;
        std::function<void()> select;
        bool user; // the administrator is logged in (else no one: no right)
        QString taskPane; // what the task pane was told; empty: nothing
        const char* buttons; // add, delete, modify, search: 1 on
    };
    auto* site = static_cast<CSiteInfo*>(camera);
    const QString cameraPane = QStringLiteral("ShowTaskPaneCameraInfo ptr");
    const QString nvrPane = QStringLiteral("ShowTaskPaneNvrInfo ") + nvrId;
    // The order matters: a camera handed in as a device (the stream optimisation) is shown
    // only while the pane shows it already; the buttons are then left as they were ("0000").
    const Case cases[] = {
        { "nothing", [&] { selection.ShowNoDeviceInfo(); }, true,
            QStringLiteral("ClearTaskPaneInfo"), "1001" },
        { "NVR", [&] { selection.ShowDeviceInfo(nvr); }, true, nvrPane, "1111" },
        { "another camera handed in as a device", [&] { selection.ShowDeviceInfo(camera); }, true,
            QString(), "0000" },
        { "camera", [&] { selection.ShowCameraInfo(site); }, true, cameraPane, "1001" },
        { "the shown camera handed in as a device", [&] { selection.ShowDeviceInfo(camera); }, true,
            cameraPane, "1001" },
        { "NVR handed in as a camera", [&] { selection.ShowCameraInfo(nvr); }, true, nvrPane,
            "1111" },
        { "a channel of the NVR", [&] { selection.ShowCameraInfo(channel); }, true, cameraPane,
            "1001" },
        { "camera, no user", [&] { selection.ShowCameraInfo(site); }, false, cameraPane, "0000" },
    };
    RibbonBar& ribbon = *frame.Ribbon();
    for (const Case& c : cases) {
        if (c.user)
            ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
        else
            g_strCurrentUserID.clear();
        cameraControl.Clear();
        grid.Clear();
        for (int button :
            { cmd::kAddNvr, cmd::kDeleteDevice, cmd::kModifyDevice, cmd::kSearchDevice })
            ribbon.SetEnabled(button, !c.user);

        c.select();
        const bool shown = !c.taskPane.isEmpty();
        EXPECT_EQ(cameraControl.calls, shown ? QStringList { c.taskPane } : QStringList {})
            << c.what;
        EXPECT_EQ(
            grid.calls, shown ? QStringList { QStringLiteral("EnableAllViews 1") } : QStringList {})
            << c.what;
        QString buttons;
        for (int button :
            { cmd::kAddNvr, cmd::kDeleteDevice, cmd::kModifyDevice, cmd::kSearchDevice })
            buttons += ribbon.State(button).enabled ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(buttons, QString::fromLatin1(c.buttons)) << c.what;
    }
    std::swap(keptAccounts, g_AccountList);
    g_strCurrentUserID = keptUser;
}
