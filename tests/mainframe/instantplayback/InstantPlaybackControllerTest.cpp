// The instant-playback controller on the test window: the pop-ups wait for the document, an
// unknown camera opens none, and the shutdown step that closes them has its place, without the
// main frame.
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/InstantPlaybackRequest.h"
#include "tests/common/RecordingCameraControl.h"
#include "tests/common/RecordingFrameServices.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(InstantPlaybackControllerTest, PopupsWaitForTheDocumentAndCloseAtTheirShutdownStep)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingCameraControl cameraControl;
    links.Use(static_cast<ICameraControl&>(cameraControl));
    InstantPlaybackController instant(frame, links);
    ASSERT_EQ(&links.InstantPlayback(), static_cast<IInstantPlayback*>(&instant));
    instant.RegisterCommands();

    ASSERT_EQ(frame.ShutdownSteps().size(), 1u);
    EXPECT_EQ(frame.ShutdownSteps()[0].order, IFrameServices::kShutdownInstantPopups);
    EXPECT_EQ(frame.ShutdownSteps()[0].name, QStringLiteral("instant playback pop-ups"));

    InstantPlaybackRequest request;
    request.cameraKey = QStringLiteral("nvr1/1");
    request.time = QStringLiteral("2024/01/02 03:04:05");
    request.seconds = 30;
    const QVariant arg = QVariant::fromValue(request);

    // No document yet: nothing is made, the commands do nothing.
    EXPECT_EQ(instant.InstantPlaybackPopups(), nullptr);
    EXPECT_TRUE(frame.ExecuteCommand(cmd::kOpenInstantPlayback, arg));
    EXPECT_FALSE(instant.HasInstantPlaybackPopups());
    EXPECT_TRUE(instant.CloseAllInstantPlaybackPopups());

    CVyraClientDoc doc;
    frame.document = &doc;
    CInstantPlaybackPopups* popups = instant.InstantPlaybackPopups();
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(instant.InstantPlaybackPopups(), popups) << "made once";
    // A camera the device manager does not know opens no pop-up.
    EXPECT_TRUE(frame.ExecuteCommand(cmd::kOpenInstantPlayback, arg));
    EXPECT_TRUE(frame.ExecuteCommand(cmd::kForgetInstantPlayback, QStringLiteral("nvr1/1")));
    EXPECT_EQ(popups->Count(), 0);
    EXPECT_FALSE(instant.HasInstantPlaybackPopups());

    frame.ShutdownSteps()[0].run();
    EXPECT_FALSE(instant.HasInstantPlaybackPopups());
    frame.document = nullptr;
    EXPECT_EQ(instant.InstantPlaybackPopups(), nullptr) << "the shutdown step freed them";
}
