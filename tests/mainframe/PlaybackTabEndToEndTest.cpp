// The Playback tab in the real main window against the simulator: the tab's 2x2 view and time
// line pane, a time search that plays two cells driven from the time line (pause, speed, seek),
// the audio of the clicked cell, the tree of the playing driver, and the driver gone again once
// Liveview is chosen.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "controls/AFCYearSelectWnd.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "mainframe/PlaybackLaunch.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/PBTimeLineDlg.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "sdk/vyrasite/SimControl.h"
#include "sdk/vyrasite/vyrasite.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

using namespace vyra;

namespace {

class PlaybackTabEndToEndTest : public test::ClientFrameFixture {
protected:
    PlaybackTabEndToEndTest()
        : ClientFrameFixture(QStringLiteral("playback-tab-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        StartDemo(QSize(1600, 1000), false);
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        g_nPlayState = 0;
        g_nShownPlayState = 0;
    }

    // Two cameras of the NVR, two minutes of yesterday from 10:30 on its clock, played.
    int64_t PlayTwoCameras(const QString& nvr)
    {
        CTimeSearchDlg* dlg = OpenTimeSearch(nvr);
        EXPECT_TRUE(dlg && dlg->isVisible());
        if (!dlg)
            return 0;
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        dlg->OnCalendarSelChange();
        EXPECT_GE(dlg->NameView()->Rows().size(), 2u);
        dlg->NameView()->SetRowChecked(0, true);
        dlg->NameView()->SetRowChecked(1, true);
        const int64_t wall = QDateTime(day, QTime(10, 30), Qt::UTC).toSecsSinceEpoch();
        dlg->SetPickers(wall, wall + 120);
        dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
            << MessageBox::ShownTexts().join('|').toStdString();
        EXPECT_FALSE(dlg->isVisible());
        return dlg->RequestTimes().first;
    }
    CNVSInfo* PlaybackDevice() const
    {
        CDevice* device = nullptr;
        CTimeSearchDlg* dlg = m_frame->Links().PlaybackTab().TimeSearchDialog();
        if (!dlg || !m_doc->GetDeviceManager().FindDevice(dlg->GetPlaybackDeviceID(), device))
            return nullptr;
        return dynamic_cast<CNVSInfo*>(device);
    }
    static bool Logged(const char* name, const std::function<bool(const vyrasim::SimCall&)>& match)
    {
        for (const auto& c : vyrasim::SimControl::CallLog())
            if (c.name == name && (!match || match(c)))
                return true;
        return false;
    }
    void Click(CPBTimeLineDlg* line, int id)
    {
        auto* button = line->findChild<QToolButton*>(QString::number(id));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    // The playing channels' engine time now (the time of the picture they hand out).
    int64_t PlayedTime(CNVSInfo* pb, int slot)
    {
        VyraSite_Client client;
        client.Object(pb->GetConnectionID());
        return client.CurTimeGet(std::to_string(slot).c_str());
    }
};

} // namespace

TEST_F(PlaybackTabEndToEndTest, TimeLineDrivesTheSearchedPlaybackAndLeavingRemovesTheDriver)
{
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    DockingPaneManager* panes = m_frame->GetPaneManager();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabPlayback));

    // The tab's own view: 2x2 cells, "File" over the device pane, the time line shown.
    EXPECT_EQ(m_frame->Links().LiveGrid().GetTabLayout(kRibbonTabPlayback), 2);
    EXPECT_EQ(Cells().size(), 4u);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0);
    ASSERT_TRUE(panes->HasPane(kPaneTimeLine));
    EXPECT_FALSE(panes->IsPaneClosed(kPaneTimeLine));
    EXPECT_EQ(panes->FindPane(kPaneDevice)->windowTitle(), QStringLiteral("File"));
    CPBTimeLineDlg* line = m_frame->Links().PlaybackTab().TimeLineDlg();
    ASSERT_TRUE(line);
    EXPECT_EQ(panes->PaneWindow(kPaneTimeLine), line);
    EXPECT_TRUE(line->IsTimerSet(0));
    // 315 follows the pane and toggles it.
    EXPECT_TRUE(ribbon->State(cmd::kTimelinePanel).enabled);
    EXPECT_TRUE(ribbon->State(cmd::kTimelinePanel).checked);
    ASSERT_TRUE(ribbon->Execute(cmd::kTimelinePanel));
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTimeLine));
    ASSERT_TRUE(ribbon->Execute(cmd::kTimelinePanel));
    EXPECT_FALSE(panes->IsPaneClosed(kPaneTimeLine));
    // Full screen closes it; Esc brings it back (not the tool pane).
    m_frame->OnFullScreen();
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTimeLine));
    m_frame->LeaveFullScreen();
    EXPECT_FALSE(panes->IsPaneClosed(kPaneTimeLine));
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTool));
    EXPECT_EQ(panes->FindPane(kPaneDevice)->windowTitle(), QStringLiteral("File"));

    // A time search on the second family's NVR plays two cells.
    vyrasim::SimControl::ClearCallLog();
    const int64_t start = PlayTwoCameras(QStringLiteral("S-NVR East"));
    ASSERT_GT(start, 0);
    CNVSInfo* pb = PlaybackDevice();
    ASSERT_TRUE(pb);
    const QString pbId = pb->GetID();
    const int pbConnection = pb->GetConnectionID();
    EXPECT_EQ(line->StateText(), QStringLiteral("Play"));
    EXPECT_EQ(line->SpeedText(), QStringLiteral("x1"));
    EXPECT_EQ(line->Slider()->maximum(), 120);
    // The Playback tree lists the playing driver with the two channels its playback opened.
    ASSERT_TRUE(m_frame->Links().DeviceTab().DeviceTab());
    QTreeWidgetItem* pbItem = nullptr;
    for (QTreeWidgetItemIterator it(m_frame->Links().DeviceTab().DeviceTab()->Tree()); *it; ++it) {
        CDeviceItemInfo* data = CDevicePanel::DeviceData(*it);
        if (data && data->m_strKey == pbId)
            pbItem = *it;
    }
    ASSERT_TRUE(pbItem);
    EXPECT_EQ(pbItem->text(0), QStringLiteral("S-NVR East"));
    EXPECT_EQ(pbItem->childCount(), 2);

    // Pause: the engine is asked and the pane says so.
    vyrasim::SimControl::ClearCallLog();
    Click(line, CPBTimeLineDlg::kPause);
    EXPECT_TRUE(Logged("Pause", {}));
    EXPECT_EQ(line->StateText(), QStringLiteral("Pause"));
    // Two steps faster: x4, rate code 3 to the engine.
    Click(line, CPBTimeLineDlg::kFaster);
    Click(line, CPBTimeLineDlg::kFaster);
    EXPECT_TRUE(Logged("ChangePlayRate", [](const auto& c) { return c.args[1] == "3"; }));
    EXPECT_EQ(line->StateText(), QStringLiteral("Fastward"));
    EXPECT_EQ(line->SpeedText(), QStringLiteral("x4"));
    // Back to x1, then the thumb let go at the span's middle: play goes on from there.
    Click(line, CPBTimeLineDlg::kPlay);
    EXPECT_EQ(line->SpeedText(), QStringLiteral("x1"));
    line->Slider()->setValue(60);
    EXPECT_TRUE(Logged("Seek", {}));
    m_frame->Links().LiveGrid().LivePump()->Pass();
    for (int slot : { 0, 1 }) {
        const int64_t t = PlayedTime(pb, slot);
        EXPECT_GE(t, start + 60 - 2) << slot;
        EXPECT_LE(t, start + 60 + 2) << slot;
    }
    // Timer 0 keeps the pane with the playback: its thumb follows the played time.
    ASSERT_TRUE(WaitPumping(
        [&] { return !line->Slider()->isSliderDown() && line->Slider()->value() >= 60; }, 5000));
    // A click on the groove at three quarters seeks to that time, not one page on.
    {
        QSlider* slider = line->Slider();
        vyrasim::SimControl::ClearCallLog();
        const int x
            = slider->style()->sliderPositionFromValue(0, 120, 90,
                  slider->width()
                      - slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider))
            + slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider) / 2;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
        EXPECT_NEAR(slider->value(), 90, 6);
        EXPECT_TRUE(Logged("Seek", {}));
        m_frame->Links().LiveGrid().LivePump()->Pass();
        EXPECT_NEAR(double(PlayedTime(pb, 0)), double(start + 90), 8);
    }

    // Both playing cells have drawn a picture.
    ASSERT_EQ(m_doc->GetViewerManager().GetCount(), 2);
    ASSERT_TRUE(WaitPumping(
        [&] {
            m_frame->Links().LiveGrid().LivePump()->Pass();
            for (int cell : { 0, 1 }) {
                CViewerInfo* tile = nullptr;
                if (!m_doc->GetViewerManager().FindByCellIndex(cell, &tile) || !tile
                    || tile->IsConnecting())
                    return false;
            }
            return true;
        },
        20000));
    QApplication::processEvents();
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/playback-timeline.png"));

    // Back to Liveview: the driver is stopped, disconnected and gone; the list file names the
    // NVR once.
    vyrasim::SimControl::ClearCallLog();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabLiveview));
    EXPECT_TRUE(
        Logged("De_Si", [&](const auto& c) { return c.args[0] == std::to_string(pbConnection); }));
    CDevice* gone = nullptr;
    EXPECT_FALSE(m_doc->GetDeviceManager().FindDevice(pbId, gone));
    EXPECT_TRUE(panes->IsPaneClosed(kPaneTimeLine));
    EXPECT_FALSE(line->IsTimerSet(0));
    const QString list = QString::fromUtf8(BuildPlaybackInfo(m_doc->GetDeviceManager()));
    EXPECT_EQ(list.count(QStringLiteral("=S-NVR East,")), 1) << list.toStdString();
}

TEST_F(PlaybackTabEndToEndTest, ClickedCellTakesTheSoundOfTheMakersDriver)
{
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback));
    ASSERT_GT(PlayTwoCameras(QStringLiteral("VU-RAD Main")), 0);
    CNVSInfo* pb = PlaybackDevice();
    ASSERT_TRUE(pb);
    // The cell is asked for after the waits: the grid may be made anew inside them.
    auto secondCell = [&]() -> CLiveviewView* {
        for (CLiveviewView* cell : Cells())
            if (cell->GetCellIndex() == 1)
                return cell;
        return nullptr;
    };
    ASSERT_TRUE(secondCell());
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(1, &tile));
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device));
    const int channel = static_cast<CSiteInfo*>(device)->GetChannelIndex();
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(WaitPumping(
        [&] {
            m_frame->Links().LiveGrid().LivePump()->Pass();
            return tile->IsStreamConnected();
        },
        20000));

    vyrasim::SimControl::ClearCallLog();
    CLiveviewView* second = secondCell();
    ASSERT_TRUE(second);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    // Every channel of the driver off, then the clicked one on.
    EXPECT_TRUE(Logged("SetChAudioState", [&](const auto& c) {
        return c.id == pb->GetConnectionID() && c.args[0] == std::to_string(channel)
            && c.args[1] == "3";
    }));
    EXPECT_TRUE(Logged("SetChAudioState",
        [&](const auto& c) { return c.args[0] != std::to_string(channel) && c.args[1] == "2"; }));
}

// The operator listens to a clicked playback cell; the next user may still play back but may
// not use that camera: its cell goes at the switch, and so does its sound.
TEST_F(PlaybackTabEndToEndTest, SoundOfAPlaybackCellTheNextUserMayNotUseGoesWithIt)
{
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabPlayback));
    ASSERT_GT(PlayTwoCameras(QStringLiteral("VU-RAD Main")), 0);
    CNVSInfo* pb = PlaybackDevice();
    ASSERT_TRUE(pb);
    const int pbConnection = pb->GetConnectionID();
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(1, &tile));
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device));
    const QString name = device->GetName();
    const std::string channel = std::to_string(static_cast<CSiteInfo*>(device)->GetChannelIndex());
    ASSERT_TRUE(WaitPumping(
        [&] {
            m_frame->Links().LiveGrid().LivePump()->Pass();
            return tile->IsStreamConnected();
        },
        20000));
    CLiveviewView* cell = CellOf(name);
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    // The last word the playback driver heard about the channel's sound.
    auto lastSound = [&] {
        std::string last;
        for (const auto& c : vyrasim::SimControl::CallLog())
            if (c.name == "SetChAudioState" && c.id == pbConnection && c.args.size() > 1
                && c.args[0] == channel)
                last = c.args[1];
        return last;
    };
    ASSERT_EQ(lastSound(), "3");

    test::PutPowerUser(QStringLiteral("op"), {}, { KeyOf(name) });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    ASSERT_EQ(CellOf(name), nullptr) << Keys();
    EXPECT_EQ(g_nPlayState.load(), 1) << "the other camera plays on";
    EXPECT_EQ(lastSound(), "2");
}

// The window closing while a time search opens takes the dialog away in one of the opening's
// waits: the opening stops there and shows nothing.
TEST_F(PlaybackTabEndToEndTest, TimeSearchDialogGoneWhileItOpensIsLeftAlone)
{
    const bool hostile = HostileWaits();
    int deleted = 0;
    const int hook = AddHostileWaitHook([&] {
        if (deleted == 0) {
            if (CTimeSearchDlg* dlg = m_frame->Links().PlaybackTab().TimeSearchDialog()) {
                ++deleted;
                delete dlg;
            }
        }
    });
    SetHostileWaits(true);
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    SetHostileWaits(hostile);
    RemoveHostileWaitHook(hook);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(dlg, nullptr);
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join('|').toStdString();
}

// Search opened again while a recording plays lets go of that playback cleanly: its cells go
// with its driver (no still pictures stay), the time line shows nothing playing, and the next
// search plays with a time line that drives it.
TEST_F(PlaybackTabEndToEndTest, SearchAgainWhilePlayingStartsAFreshPlayback)
{
    ASSERT_GT(PlayTwoCameras(QStringLiteral("VU-RAD Main")), 0);
    CNVSInfo* first = PlaybackDevice();
    ASSERT_TRUE(first);
    const QString firstId = first->GetID();
    ASSERT_EQ(m_doc->GetViewerManager().GetCount(), 2);

    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("VU-RAD Main"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 0) << "cells of the stopped playback stay";
    CDevice* gone = nullptr;
    EXPECT_FALSE(m_doc->GetDeviceManager().FindDevice(firstId, gone));
    CPBTimeLineDlg* line = m_frame->Links().PlaybackTab().TimeLineDlg();
    ASSERT_TRUE(line);
    EXPECT_NE(line->StateText(), QStringLiteral("Play"));
    m_frame->Links().LiveGrid().LivePump()->Pass(); // a pass with the driver gone draws nothing

    ASSERT_GT(PlayTwoCameras(QStringLiteral("VU-RAD Main")), 0);
    CNVSInfo* second = PlaybackDevice();
    ASSERT_TRUE(second);
    EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 2);
    EXPECT_EQ(line->StateText(), QStringLiteral("Play"));
    vyrasim::SimControl::ClearCallLog();
    Click(line, CPBTimeLineDlg::kPause);
    EXPECT_TRUE(Logged("Pause", [&](const auto& c) { return c.id == second->GetConnectionID(); }));
    EXPECT_EQ(line->StateText(), QStringLiteral("Pause"));
}
