#pragma once

// Delete All (or another command that stops the shown streams) with one operator action run
// inside the wait of its stops, in the real main window, and the streams left without a tile.
#include "mainframe/FrameControllers.h"
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/MainFrame.h"

#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "mainframe/maps/MapsController.h"
#include "settings/SettingsCipher.h"

#include "liveview/CellMenu.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/layouts/SequenceController.h"
#include "platform/core/Clock.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/common/UserSwitch.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vyra::test {

class EntriesInsideStops : public MassStopLockTest {
protected:
    void SetUp() override
    {
        MassStopLockTest::SetUp();
        // Whether a camera plays is read off the cameras: no hostile Reconnect makes them anew.
        m_hostileReconnect = false;
    }

    // Delete All, with `entry` run once inside the wait of its stops; then what was held comes.
    void DeleteAllWith(const std::function<void()>& entry)
    {
        CommandWith([this] { m_frame->OnCommand(cmd::kDeleteAllLiveviews, {}); }, entry);
    }
    // `command`, with `entry` run once inside the wait of the stops it runs.
    void CommandWith(const std::function<void()>& command, const std::function<void()>& entry)
    {
        ASSERT_TRUE(RunInsideAWait(command, entry, [this] { return StopsRun(); }))
            << "no wait inside the stops";
        Passes(3);
    }

    SequenceController& Sequences() const { return *m_frame->Controllers().sequences; }
    // The tour's next step, as timer 0's pass takes it.
    void TourTick()
    {
        m_tourClock.Advance(60000);
        Sequences().CheckSequenceTour();
    }

    // The program closed and started again with `name` placed on a stored picture map.
    void RestartWithMapOf(const QString& name)
    {
        const QStringList keys { KeyOf(name) };
        Stop();
        StorePictureMap("plan-1", QStringLiteral("Plan"), keys, 400);
        if (HasFatalFailure())
            return;
        ShowNewFrame(QSize(1400, 900));
        m_hostileArmed = true;
    }

    ManualClock m_tourClock { 1000000 };
};

} // namespace vyra::test
