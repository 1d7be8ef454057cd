// The camera control's controller on the test window: the task pane made hidden with its texts
// in the language registry until the controller goes, the dewarping engines let go by number
// through the frame's queue, and what the kits are told of a camera. No main frame.
#include "mainframe/cameracontrol/CameraController.h"
#include "app/VyraClientDoc.h"
#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TasklPanelDlg.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "tests/common/RecordingFrameServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace vyra;

TEST(CameraControllerTest, TaskPaneAndEnginesLiveWithTheController)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    auto control = std::make_unique<CameraController>(frame, links);
    ASSERT_EQ(&links.CameraControl(), static_cast<ICameraControl*>(control.get()));
    control->RegisterCommands();
    EXPECT_EQ(control->TaskPane(), nullptr);
    EXPECT_EQ(control->PanoramaManager(), nullptr);

    control->CreateWindows();
    CTasklPanelDlg* pane = control->TaskPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(frame.GetPaneDialog(kPaneTool), pane);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(frame.DialogRegistry().Dialogs().size(), 1u);
    ASSERT_EQ(frame.ShutdownSteps().size(), 1u);
    EXPECT_EQ(frame.ShutdownSteps()[0].order, IFrameServices::kShutdownPanes);
    EXPECT_EQ(frame.ShutdownSteps()[0].name, QStringLiteral("panorama settings"));

    // An engine is let go by its number once the frame's queue runs; one the list does not
    // hold, or a number already gone, changes nothing.
    CPanoramaManager& engines = *control->PanoramaManager();
    CPanorama* first = nullptr;
    CPanorama* second = nullptr;
    ASSERT_TRUE(engines.Create(&first, 1));
    ASSERT_TRUE(engines.Create(&second, 1));
    const int firstId = engines.IdOf(first);
    CPanoramaManager elsewhere;
    CPanorama* foreign = nullptr;
    ASSERT_TRUE(elsewhere.Create(&foreign, 1));
    control->ReleasePanorama(foreign);
    control->ReleasePanorama(first);
    EXPECT_TRUE(engines.Holds(first)) << "posted, not run";
    QCoreApplication::processEvents();
    EXPECT_EQ(engines.Find(firstId), nullptr);
    EXPECT_TRUE(engines.Holds(second));
    EXPECT_TRUE(elsewhere.Holds(foreign));
    EXPECT_TRUE(frame.ExecuteCommand(2023, firstId));
    EXPECT_EQ(engines.Count(), 1);

    // What kit 2 needs of the tile's camera: its MAC text, and no login.
    CVyraClientDoc doc;
    frame.document = &doc;
    QString id;
    auto* camera = static_cast<CSiteInfo*>(doc.GetDeviceManager().CreateDevice(
        1, QStringLiteral("Mollavex"), QStringLiteral("Door"), id));
    ASSERT_NE(camera, nullptr);
    camera->SetMAC(QStringLiteral("00:11:22:33:44:55"));
    camera->SetIP(QStringLiteral("10.0.0.7"));
    camera->SetUsername(QStringLiteral("admin"));
    camera->SetPassword(QStringLiteral("secret"));
    camera->SetHttpPort(8080);
    CTileDewarper::CameraAccess access;
    ASSERT_TRUE(control->DewarpCameraAccess(camera->GetID(), access));
    EXPECT_EQ(access.mac, "00:11:22:33:44:55");
    EXPECT_FALSE(control->DewarpCameraAccess(QStringLiteral("nobody"), access));

    control.reset();
    EXPECT_TRUE(frame.DialogRegistry().Dialogs().empty());
    frame.document = nullptr;
}
