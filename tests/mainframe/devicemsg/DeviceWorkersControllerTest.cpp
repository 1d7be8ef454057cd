// The device messages' controller on the test window: each message reaches the panes that
// show the device (the maps only on their tab), the changed-device messages only after the
// sender has gone on, and an empty key or an unknown device reaches none. No main frame.
#include "mainframe/devicemsg/DeviceWorkersController.h"
#include "devices/DeviceMessages.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "tests/common/RecordingDeviceTab.h"
#include "tests/common/RecordingEvents.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingMaps.h"
#include "tests/common/RecordingSequences.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vyra;

TEST(DeviceWorkersControllerTest, DeviceMessagesReachThePanesThatShowTheDevice)
{
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingDeviceTab deviceTab;
    test::RecordingMaps maps;
    test::RecordingEvents events;
    test::RecordingSequences sequences;
    links.Use(static_cast<IDeviceTab&>(deviceTab));
    links.Use(static_cast<IMaps&>(maps));
    links.Use(static_cast<IEvents&>(events));
    links.Use(static_cast<ISequences&>(sequences));
    DeviceWorkersController workers(frame, links);
    ASSERT_EQ(&links.DeviceWorkers(), static_cast<IDeviceWorkers*>(&workers));
    workers.RegisterCommands();

    struct Case {
        int id;
        int tab;
        const char* key;
        // What each pane heard: the tree's, the maps', the events', the sequences' calls.
        const char* told;
    };
    const Case cases[] = {
        { ID_CAMERA_CONNECTION_CHANGED, kRibbonTabLiveview, "nvr1",
            "tree: UpdateNvrItemIcons nvr1|events: UpdateAdvEventIcons nvr1" },
        { ID_CAMERA_CONNECTION_CHANGED, kRibbonTabEmap, "nvr1",
            "tree: UpdateNvrItemIcons nvr1|maps: UpdateMapCameraIcons nvr1|"
            "events: UpdateAdvEventIcons nvr1" },
        { ID_NVR_CONNECTION_LOST, kRibbonTabPlayback, "nvr2",
            "tree: UpdateNvrItemIcons nvr2|events: UpdateAdvEventIcons nvr2|"
            "sequences: RefreshSequenceDeviceStates" },
        { ID_NVR_CONNECTION_LOST, kRibbonTabLiveview, "", "" },
        // Changed devices: heard once the event loop runs.
        { 32897, kRibbonTabEmap, "nvr3",
            "tree: OnTreeDeviceMessage 32897 nvr3|maps: OnMapDeviceMessage 32899 nvr3|"
            "events: OnAdvEventDeviceMessage 32897 nvr3" },
        { 32898, kRibbonTabEmap, "nvr3",
            "tree: OnTreeDeviceMessage 32898 nvr3|events: OnAdvEventDeviceMessage 32898 nvr3" },
        { 32899, kRibbonTabLiveview, "nvr3",
            "tree: OnTreeDeviceMessage 32899 nvr3|events: OnAdvEventDeviceMessage 32899 nvr3" },
        // A device the frame does not know.
        { ID_NVR_RECONNECTED, kRibbonTabLiveview, "nvr9", "" },
        { ID_NVR_RECONNECT_STARTING, kRibbonTabLiveview, "nvr9", "" },
        { ID_NVR_KEEPALIVE_FAILED, kRibbonTabLiveview, "nvr9", "" },
        { ID_DEVICE_STREAM_CHANGED, kRibbonTabLiveview, "nvr9/1", "" },
    };
    QStringList told;
    const auto hear = [&told](const char* pane, const test::CallLog& log) {
        for (const QString& call : log.calls)
            told << QStringLiteral("%1: %2").arg(QLatin1String(pane), call);
    };
    for (const Case& c : cases) {
        deviceTab.Clear();
        maps.Clear();
        events.Clear();
        sequences.Clear();
        frame.currentTab = c.tab;
        ASSERT_TRUE(frame.ExecuteCommand(c.id, QString::fromLatin1(c.key))) << c.id;
        const bool queued = c.id >= 32897 && c.id <= 32899;
        if (queued) {
            EXPECT_TRUE(events.calls.isEmpty() && deviceTab.calls.isEmpty()) << c.id;
            QCoreApplication::processEvents();
        }
        told.clear();
        hear("tree", deviceTab);
        hear("maps", maps);
        hear("events", events);
        hear("sequences", sequences);
        EXPECT_EQ(told.join(QLatin1Char('|')), QString::fromLatin1(c.told)) << c.id << " " << c.tab;
    }
}
