// Each right's ways to its action in the real main window on the demo world, for a Power User
// without that right (nothing happens) and for one with every right (it happens): the ribbon's
// control, the frame's command that the other ways send (menus, hot keys, the joystick), the
// device tree's menu, the panes' own buttons, the records other programs hand the maps.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include "accounts/UACSettingDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "emap/EMapManager.h"
#include "emap/EMapRecord.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqManager.h"
#include "mainframe/eventpanes/EventsController.h"
#include "mainframe/maps/MapsController.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "videowall/MatrixDeviceDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <vector>

using namespace vyra;

namespace {

class RightsPathsEndToEndTest : public test::ClientFrameFixture {
protected:
    RightsPathsEndToEndTest()
        : ClientFrameFixture(QStringLiteral("rights-paths"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        StartDemo(QSize(1400, 900));
        Passes(3);
        test::AddPowerUser(QStringLiteral("all"));
    }

    struct Path {
        const char* name;
        std::function<void()> act;
        // What shows that the action ran (or, for a state, that the way is open); by default the
        // test's own.
        std::function<bool()> happened = {};
    };
    // For each path: a user without `right` takes it and nothing happens; a user with every
    // right takes it and the action runs. `reset` puts things back before each try.
    void CheckPaths(int right, const std::vector<Path>& paths,
        const std::function<bool()>& happened, const std::function<void()>& reset)
    {
        const QString without = QStringLiteral("no%1").arg(right);
        if (!g_UACManager.AccountExists(without))
            test::AddPowerUser(without, { { right } });
        for (const Path& path : paths) {
            SCOPED_TRACE(path.name);
            const auto& ran = path.happened ? path.happened : happened;
            for (const QString& user : { without, QStringLiteral("all") }) {
                test::SwitchUser(*m_frame, user, QStringLiteral("pw"));
                reset();
                path.act();
                QApplication::processEvents();
                EXPECT_EQ(ran(), user != without) << user.toStdString();
            }
            reset();
        }
    }

    RibbonBar* Ribbon() const { return m_frame->GetRibbonBar(); }
    // The operator presses the ribbon control (refused while it is disabled).
    std::function<void()> Press(int id) const
    {
        return [this, id] { Ribbon()->Execute(id); };
    }
    // The frame's command, as the menus, hot keys and the joystick send it.
    std::function<void()> Command(int id, QVariant arg = {}) const
    {
        return [this, id, arg] { m_frame->OnCommand(id, arg); };
    }
    // The modal dialog that came up while `command` ran, closed at once; its object name.
    static QString ModalDuring(const std::function<void()>& command)
    {
        QString name;
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                name = dialog->objectName().isEmpty() ? QStringLiteral("?") : dialog->objectName();
                dialog->close();
            }
        });
        command();
        QApplication::processEvents();
        return name;
    }
    static void Mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(10, 10);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The operator clicks the cell of the channel: it becomes the selected tile.
    CViewerInfo* PickTile(const QString& name)
    {
        CLiveviewView* cell = CellOf(name);
        EXPECT_TRUE(cell);
        if (!cell)
            return nullptr;
        Mouse(cell, QEvent::MouseButtonPress);
        Mouse(cell, QEvent::MouseButtonRelease);
        CViewerInfo* tile = nullptr;
        m_doc->GetViewerManager().FindByCellIndex(cell->GetCellIndex(), &tile);
        return tile;
    }
};

TEST_F(RightsPathsEndToEndTest, AccountManager)
{
    CUACSettingDlg* dialog = m_frame->Controllers().users->AccountDialog();
    ASSERT_TRUE(dialog);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    CheckPaths(
        6,
        { { "ribbon", Press(cmd::kAccountManage) },
            { "frame command", Command(cmd::kAccountManage) },
            { "device tree menu", [tab] { tab->OnPanelCommand(cmd::kAccountManage); } } },
        [dialog] { return dialog->isVisible(); }, [dialog] { dialog->close(); });
}

TEST_F(RightsPathsEndToEndTest, Settings)
{
    bool sheet = false;
    const auto opens = [&](std::function<void()> way) {
        return [&sheet, way] { sheet = ModalDuring(way) == QStringLiteral("SettingsSheet"); };
    };
    CheckPaths(
        8,
        { { "ribbon", opens(Press(cmd::kSettings)) },
            { "frame command", opens(Command(cmd::kSettings)) } },
        [&] { return sheet; }, [&] { sheet = false; });
}

TEST_F(RightsPathsEndToEndTest, OnScreenTexts)
{
    const struct {
        int right;
        int box;
        int applyAll;
        bool (CViewerInfo::*flag)() const;
    } kinds[] = {
        { 10, cmd::kShowChannelName, cmd::kApplyAllOsdName, &CViewerInfo::IsOSDNameEnabled },
        { 11, cmd::kShowChannelTime, cmd::kApplyAllOsdTime, &CViewerInfo::IsOSDTimeEnabled },
        { 12, cmd::kShowRecordingStatus, cmd::kApplyAllRecordState,
            &CViewerInfo::IsRecordStateEnabled },
    };
    const QString name = QStringLiteral("Lobby PTZ");
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.box);
        // The tile's flag before the try, and whether the box or the apply-all changed it.
        bool before = false;
        const auto flagNow = [&] {
            CViewerInfo* tile = PickTile(name);
            return tile && (tile->*kind.flag)();
        };
        const auto reset = [&] { before = flagNow(); };
        // The box turns the tiles' flag to its new state; "apply all" gives them its state.
        const auto box = [&](std::function<void()> way) {
            return [&, way] {
                Ribbon()->SetChecked(kind.box, before);
                way();
            };
        };
        const auto applyAll = [&](std::function<void()> way) {
            return [&, way] {
                Ribbon()->SetChecked(kind.box, !before);
                way();
            };
        };
        CheckPaths(
            kind.right,
            { { "ribbon box", box(Press(kind.box)) }, { "box's command", box(Command(kind.box)) },
                { "ribbon apply all", applyAll(Press(kind.applyAll)) },
                { "apply all's command", applyAll(Command(kind.applyAll)) } },
            [&] { return flagNow() != before; }, reset);
    }
}

TEST_F(RightsPathsEndToEndTest, SequentialMode)
{
    // A group with a layout, made by the Administrator, chosen in the Sequence combo.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    tab->Tree()->SelectItem(tab->FindGroupRootItem());
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceGroup, {}));
    tab->Tree()->SelectItem(tab->FindGroupRootItem()->child(0));
    ASSERT_TRUE(m_frame->OnCommand(cmd::kAddSequenceLayout, {}));
    tab->Tree()->SelectItem(tab->Tree()->topLevelItem(0));
    SequenceController& tours = *m_frame->Controllers().sequences;
    CheckPaths(
        14,
        { { "ribbon", Press(cmd::kEnableSequence) },
            { "frame command", Command(cmd::kEnableSequence) } },
        [&] { return tours.SequenceBusy(); },
        [&] {
            if (tours.SequenceBusy())
                m_frame->OnCommand(cmd::kEnableSequence, {}); // stopping needs no right
            tours.FillSequenceCombos();
        });
}

TEST_F(RightsPathsEndToEndTest, Panels)
{
    DockingPaneManager* panes = m_frame->Panes();
    ASSERT_TRUE(panes && panes->HasPane(kPaneDevice));
    bool wasClosed = false;
    CheckPaths(
        23,
        { { "ribbon toggle", Press(cmd::kDevicePanel) },
            { "toggle's command", Command(cmd::kDevicePanel) },
            { "the pane's close button", [] {},
                [panes] {
                    return panes->FindPane(kPaneDevice)
                        ->features()
                        .testFlag(QDockWidget::DockWidgetClosable);
                } } },
        [&] { return panes->IsPaneClosed(kPaneDevice) != wasClosed; },
        [&] {
            if (panes->IsPaneClosed(kPaneDevice))
                panes->ShowPane(kPaneDevice);
            wasClosed = false;
        });
}

TEST_F(RightsPathsEndToEndTest, DisplayModes)
{
    ILiveGrid& grid = m_frame->Links().LiveGrid();
    // Normal layouts: from 3X3 to 2X2.
    CheckPaths(
        25, { { "ribbon", Press(cmd::kLayout2x2) }, { "frame command", Command(cmd::kLayout2x2) } },
        [&] { return grid.GetTabLayout(kRibbonTabLiveview) == 2; }, [&] { grid.OnLayoutGrid(3); });
    // Full screen.
    CheckPaths(
        26,
        { { "ribbon", Press(cmd::kFullScreen) }, { "frame command", Command(cmd::kFullScreen) } },
        [&] { return m_frame->IsFullScreen(); },
        [&] {
            if (m_frame->IsFullScreen())
                m_frame->LeaveFullScreen();
        });
    // The user-defined layouts' editor.
    bool editor = false;
    CheckPaths(
        27,
        { { "frame command",
            [&] { editor = !ModalDuring(Command(cmd::kUserDefinedLayout)).isEmpty(); } } },
        [&] { return editor; }, [&] { editor = false; });
}

TEST_F(RightsPathsEndToEndTest, MapRecordsOfOtherPrograms)
{
    // A local program (or the map page) hands the frame a geographic map to add.
    QByteArray record;
    ASSERT_TRUE(PackEMapRecord(
        { 3, QStringLiteral("121.5"), QStringLiteral("25.0"), QString(), QStringLiteral("12") },
        record));
    CEMapManager& maps = m_doc->GetEMapManager();
    int before = 0;
    MapsController& mapsController = *m_frame->Controllers().maps;
    CheckPaths(
        39,
        { { "local endpoint", [&] { mapsController.OnCopyData(record); } },
            { "map page", [&] { mapsController.OnMapPageRecord(record); } } },
        [&] { return maps.GetGoogleMapCount() > before; },
        [&] { before = maps.GetGoogleMapCount(); });
}

TEST_F(RightsPathsEndToEndTest, VideoWall)
{
    DockingPaneManager* panes = m_frame->Panes();
    CheckPaths(
        41, { { "connect's command", Command(cmd::kWallConnect) } },
        [&] { return panes->HasPane(kPaneVideoWall) && !panes->IsPaneClosed(kPaneVideoWall); },
        [&] {
            if (panes->HasPane(kPaneVideoWall))
                panes->ClosePane(kPaneVideoWall);
        });
}

TEST_F(RightsPathsEndToEndTest, EventFilterAndHistory)
{
    // The people-counting window from the pane's history link.
    EventsController& events = *m_frame->Controllers().events;
    const auto peopleShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("vyra::CIVADialog") && w->isVisible())
                return true;
        return false;
    };
    CheckPaths(36, { { "history link", [&] { events.OpenPeopleCounting(); } } }, peopleShown, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("vyra::CIVADialog") && w->isVisible())
                w->close();
        m_frame->EnableUserInterface(true);
    });
}

TEST_F(RightsPathsEndToEndTest, PtzFromTheCellsWheel)
{
    // The wheel over a PTZ channel's cell zooms its lens. The cell is found anew each time: a
    // change of user makes the grid anew.
    ASSERT_TRUE(CellOf(QStringLiteral("Lobby PTZ")));
    const auto wheel = [this] {
        Passes(3); // the new grid's tiles have their pictures again
        CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
        ASSERT_TRUE(cell);
        QWheelEvent e(QPointF(10, 10), cell->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(cell, &e);
    };
    const auto zoomed = [] {
        for (const vyrasim::PtzCommand& c : vyrasim::SimControl::PtzLog())
            if (c.command == "ZOOM_IN")
                return true;
        return false;
    };
    CheckPaths(34, { { "wheel", wheel } }, zoomed, [] { vyrasim::SimControl::ClearPtzLog(); });
}

} // namespace
