// The device tree's Reconnect of an NVR in the real main window on the demo devices: the live
// view's stored stream comes back to the channel made anew, and the video wall's stream stays
// the wall's, whichever tab is in front.
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/DemoOperatorFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace vyra;

namespace reconnect_streams {

class ReconnectStreamsTest : public test::DemoOperatorFixture {
protected:
    ReconnectStreamsTest()
        : DemoOperatorFixture(QStringLiteral("reconnect-streams"))
    {
    }
    CSiteInfo* Channel(const QString& key) const
    {
        CSiteInfo* camera = nullptr;
        return m_doc->GetDeviceManager().FindChannel(key, camera) ? camera : nullptr;
    }
    // The operator picks Stream 1 in the cell's menu; true once the camera plays it.
    bool ChooseStream1(CLiveviewView* cell, CSiteInfo* camera)
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
        QPointer<QMenu> menu = cell->LastMenu();
        QAction* choice = nullptr;
        for (QAction* a : menu ? menu->findChildren<QAction*>() : QList<QAction*>())
            if (a->data().toInt() == cellcmd::kStream1)
                choice = a;
        if (!choice || !choice->isEnabled())
            return false;
        choice->trigger();
        const bool taken = QTest::qWaitFor(
            [&] { return camera->GetStreamIndex() == 0 && camera->IsConnected(); }, 10000);
        if (menu)
            menu->close();
        return taken;
    }
};

// Lobby PTZ left on Stream 1 in the live view; its NVR reconnected from the device tree with
// the live view, then the video wall, in front: the channel made anew plays Stream 1 in the
// live view and keeps the wall's own stream, the same on both tabs.
TEST_F(ReconnectStreamsTest, ReconnectOnTheVideoWallTabLeavesTheWallStreamTheWalls)
{
    StartOperating(QSize(1400, 900));
    const QString key = KeyOf(QStringLiteral("Lobby PTZ"));
    CSiteInfo* lobby = Channel(key);
    ASSERT_TRUE(lobby && lobby->HasSecondStream());
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, lobby));
    ASSERT_TRUE(ChooseStream1(cell, lobby));
    const QString nvr = key.section(QLatin1Char('/'), 0, 0);

    std::vector<int> wallStreams;
    for (const int tab : { kRibbonTabLiveview, kRibbonTabVideoWall }) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(m_ribbon->SelectTab(tab));
        const CSiteInfo* before = Channel(key);
        m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(nvr));
        ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
        QTest::qWait(0);
        lobby = Channel(key);
        ASSERT_TRUE(lobby && lobby != before) << "the channel is made anew";
        EXPECT_EQ(lobby->GetLiveStreamIndex(), 0) << "the live view's stored choice";
        EXPECT_FALSE(lobby->GetAutoSwitch());
        wallStreams.push_back(lobby->GetWallStreamIndex());
    }
    EXPECT_EQ(wallStreams[1], wallStreams[0]) << "the wall's stream whichever tab is in front";
    EXPECT_EQ(wallStreams[1], 1) << "not the live view's choice";
}

} // namespace reconnect_streams
