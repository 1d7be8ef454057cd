// The exit's waits still take the operator's clicks and drops while the devices go: none of them
// stops, plays or connects a stream beside the exit's own disconnects (the engine would be
// called from two threads on one connection, and a dead camera would hold the window for its
// connect time).
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceMessages.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/DemoOperatorFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

using namespace vyra;

namespace {

class ExitDoorsTest : public test::DemoOperatorFixture {
protected:
    ExitDoorsTest()
        : DemoOperatorFixture(QStringLiteral("exit-doors"))
    {
    }
    // A frame of its own on the demo devices.
    void Start()
    {
        Stop();
        StartOperating(QSize(1400, 900));
    }

    // The layout AddGroupLayout made.
    QTreeWidgetItem* GroupLayoutItem() const
    {
        return m_tab->FindGroupRootItem()->child(0)->child(0);
    }
    // Until the camera plays (a tour's first layout, a profile's tile).
    bool PlaysSoon(const CSiteInfo* camera)
    {
        for (int pass = 0; pass < 250 && !camera->IsPlaying(); ++pass)
            Passes(1);
        return camera->IsPlaying();
    }
    // The cell of the NVR channel is the selected one once its channel plays.
    CSiteInfo* SelectPlayingChannel(const QString& channel)
    {
        CLiveviewView* cell = CellOf(channel);
        CViewerInfo* tile = nullptr;
        CDevice* device = nullptr;
        if (!cell || !m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile)
            || !m_doc->GetDeviceManager().FindDevice(tile->GetDeviceID(), device)
            || !PlaysSoon(static_cast<CSiteInfo*>(device))) {
            ADD_FAILURE() << channel.toStdString() << " does not play in a cell";
            return nullptr;
        }
        m_frame->Links().Selection().SetCurrentViewerID(cell->GetViewerID());
        return static_cast<CSiteInfo*>(device);
    }
    QString NvrId(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetName() == name && d->GetType() == CDevice::TypeNVR)
                return d->GetID();
        return {};
    }
};

} // namespace

// Each door is used inside the exit, once the window's close is confirmed and before the
// devices are disconnected: nothing is stopped, played or connected, and the exit ends.
TEST_F(ExitDoorsTest, NoDoorStopsPlaysOrConnectsOnceTheExitIsUnderWay)
{
    const QString door = QStringLiteral("Front Door");
    const QString room = QStringLiteral("Server Room");
    const struct {
        const char* name;
        std::function<void()> prepare; // before the close: what the door would act on
        std::function<void()> use; // inside the exit
    } doors[] = {
        { "Display Mode 2x2 from 3x3, a camera in cell 5",
            [&] {
                ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout3x3));
                ASSERT_TRUE(DropAndPlay(Cells().at(5), Camera(room)));
            },
            [&] { m_ribbon->Execute(cmd::kLayout2x2); } },
        { "Delete All", [&] { ASSERT_TRUE(DropAndPlay(Cells().at(0), Camera(room))); },
            [&] { m_ribbon->Execute(cmd::kDeleteAllLiveviews); } },
        { "Enable Sequence",
            [&] {
                AddGroupLayout(Camera(door));
                ASSERT_TRUE(DropAndPlay(Cells().at(0), Camera(room)));
            },
            [&] { m_ribbon->Execute(cmd::kEnableSequence); } },
        { "a group layout clicked in the device pane",
            [&] {
                AddGroupLayout(Camera(door));
                ASSERT_TRUE(DropAndPlay(Cells().at(0), Camera(room)));
            },
            [&] { m_tab->Tree()->SelectItem(GroupLayoutItem()); } },
        { "a direct camera double-clicked in the device tree",
            [&] { ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout3x3)); }, // cells free to place in
            [&] {
                m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(Camera(door)->GetFullID()));
                m_tab->OnTreeDoubleClick();
            } },
        { "a direct camera dropped on a cell", [] {},
            [&] {
                Cells().at(1)->DropDeviceKey(
                    DragFormats::EncodeDeviceKey(Camera(door)->GetFullID()));
            } },
        { "Enable Sequence unticked while the tour runs",
            [&] {
                AddGroupLayout(Camera(door));
                ASSERT_TRUE(m_ribbon->Execute(cmd::kEnableSequence));
                ASSERT_TRUE(PlaysSoon(Camera(door)));
            },
            [&] { m_ribbon->Execute(cmd::kEnableSequence); } },
        { "Time Search of an NVR", [] {},
            [&] {
                const QString nvr = NvrId(QStringLiteral("VU-RAD Main"));
                ASSERT_FALSE(nvr.isEmpty());
                m_frame->OnCommand(cmd::kFirstNvrTimeSearch, nvr);
                EXPECT_FALSE(m_frame->Links().PlaybackTab().TimeSearchDialog());
            } },
        { "Stream 2 of an NVR channel's cell",
            [&] { SelectPlayingChannel(QStringLiteral("Corridor")); },
            [&] { m_frame->OnCommand(cellcmd::kStream2, {}); } },
        { "Stream 2 of all cells",
            [&] {
                // A channel with two streams, its optimisation off: it would take the change.
                if (CSiteInfo* lobby = SelectPlayingChannel(QStringLiteral("Lobby PTZ")))
                    lobby->SetAutoSwitch(false);
            },
            [&] { m_frame->OnCommand(cellcmd::kAllStream2, {}); } },
        { "Stream From Record of an NVR channel's cell",
            [&] { SelectPlayingChannel(QStringLiteral("Corridor")); },
            [&] { m_frame->OnCommand(cellcmd::kFromRecord, {}); } },
        { "a stream change posted for a direct camera", [] {},
            [&] {
                QString key;
                for (const auto& d : *m_doc->GetDeviceManager().Devices())
                    if (d->GetType() == CDevice::TypeCamera && !d->GetParent()
                        && static_cast<CSiteInfo*>(d.get())->IsConnected())
                        key = d->GetID();
                ASSERT_FALSE(key.isEmpty()) << "a connected direct camera";
                m_frame->ExecuteCommand(ID_DEVICE_STREAM_CHANGED, key);
            } },
        { "Settings, then OK", [] {},
            [&] {
                // The sheet, were it shown, is confirmed as the operator would.
                auto shown = std::make_shared<bool>(false);
                QTimer::singleShot(0, [shown] {
                    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (sheet && sheet->objectName() == QLatin1String("SettingsSheet")) {
                        *shown = true;
                        sheet->accept();
                    }
                });
                m_frame->OnCommand(cmd::kSettings, {});
                EXPECT_FALSE(*shown) << "the settings sheet opened inside the exit";
            } },
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.name);
        Start();
        ASSERT_TRUE(Camera(door) && Camera(room));
        ASSERT_FALSE(Camera(door)->IsPlaying());
        d.prepare();
        if (HasFatalFailure())
            return;
        int calls = -1;
        m_frame->AddShutdownStep(IFrameServices::kShutdownDevices - 1, QStringLiteral("door"), [&] {
            const vyrasim::SimCallWatch watch(
                { "Stop", "Play", "Cr_Si", "De_Si", "SetStreamChg", "EnableStreamFromRecord" });
            d.use();
            calls = watch.Count();
        });
        MessageBox::SetAutoAnswer(IDYES);
        EXPECT_TRUE(m_frame->close());
        EXPECT_EQ(calls, 0) << "the door called the engine beside the exit's disconnects";
        MessageBox::SetAutoAnswer(IDOK);
    }
}

// Inside the exit the operator's real clicks and keys reach nothing of the window (a grid button,
// a shortcut, the device tree), while a message box the exit shows still takes its answer.
TEST_F(ExitDoorsTest, TheOperatorsInputReachesOnlyTheExitsOwnMessageBox)
{
    Start();
    auto* grid = qobject_cast<QAbstractButton*>(m_ribbon->FindControl(cmd::kLayout2x2));
    ASSERT_TRUE(grid && grid->isEnabled());
    QShortcut shortcut(
        QKeySequence(Qt::Key_F7), m_frame.get(), nullptr, nullptr, Qt::ApplicationShortcut);
    QTreeWidget* tree = m_tab->Tree();
    tree->setCurrentItem(tree->topLevelItem(0));
    {
        // Before the exit both reach the window: the test would show nothing otherwise.
        QSignalSpy clicks(grid, &QAbstractButton::clicked);
        QSignalSpy keys(&shortcut, &QShortcut::activated);
        QTest::mouseClick(grid, Qt::LeftButton);
        QTest::keyClick(m_frame.get(), Qt::Key_F7);
        ASSERT_EQ(clicks.count(), 1);
        ASSERT_EQ(keys.count(), 1);
        ASSERT_TRUE(m_ribbon->Execute(cmd::kLayout3x3));
    }
    QTreeWidgetItem* current = tree->currentItem();
    bool ran = false;
    m_frame->AddShutdownStep(IFrameServices::kShutdownDevices - 1, QStringLiteral("input"), [&] {
        ran = true;
        QSignalSpy clicks(grid, &QAbstractButton::clicked);
        QSignalSpy keys(&shortcut, &QShortcut::activated);
        QTest::mouseClick(grid, Qt::LeftButton);
        QTest::keyClick(m_frame.get(), Qt::Key_F7);
        QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_EQ(clicks.count(), 0) << "the grid button took the click";
        EXPECT_EQ(keys.count(), 0) << "the shortcut fired";
        EXPECT_EQ(tree->currentItem(), current) << "the device tree took the key";
        EXPECT_EQ(Cells().size(), 9u) << "the grid changed";

        QMessageBox box(QMessageBox::Question, QStringLiteral("Exit"), QStringLiteral("Go on?"),
            QMessageBox::Yes | QMessageBox::No, m_frame.get());
        QTimer::singleShot(
            0, &box, [&box] { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
        EXPECT_EQ(box.exec(), QMessageBox::Yes);
    });
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(ran);
    MessageBox::SetAutoAnswer(IDOK);
}
