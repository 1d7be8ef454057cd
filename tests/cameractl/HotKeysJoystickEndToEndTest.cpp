// The hot keys and the joystick in the real main window on the simulator's demo world.
#include "mainframe/MainFrame.h"
#include "mainframe/users/UsersController.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/HotKeySettingDlg.h"
#include "cameractl/JoystickControl.h"
#include "cameractl/JoystickSetting.h"
#include "controls/BasicListCtrl.h"
#include "controls/BicListCtrl.h"
#include "controls/HotKeyEdit.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceClock.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/Snapshot.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewLayoutDlg.h"
#include "mainframe/CommandIds.h"
#include "platform/ui/RibbonBar.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "platform/core/Clock.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/cameractl/PtzTestWorld.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace vyra;

namespace {

class HotKeysJoystickEndToEndTest : public test::ClientFrameFixture {
protected:
    HotKeysJoystickEndToEndTest()
        : ClientFrameFixture(QStringLiteral("keys-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        // Every snapshot gets a second of its own, so no file replaces another.
        CSnapshot::SetNowForTest([n = std::make_shared<int>(0)] {
            return QDateTime(QDate(2026, 12, 14), QTime(8, 0)).addSecs((*n)++);
        });
    }
    void TearDown() override
    {
        CSnapshot::SetNowForTest({});
        ClientFrameFixture::TearDown();
    }

    void Start()
    {
        StartDemo(QSize(1400, 900));
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        Passes(3);
    }

    // Runs passes until at least n tiles show pictures (a snapshot of every camera skips the
    // tiles still connecting).
    bool TilesShowing(int n)
    {
        return QTest::qWaitFor([&] {
            Passes(1);
            CViewerManager& viewers = m_doc->GetViewerManager();
            int showing = 0;
            for (int i = 0; i < viewers.GetCount(); ++i) {
                CViewerInfo* tile = nullptr;
                showing += viewers.GetAt(i, &tile) && tile && !tile->GetDeviceID().isEmpty()
                    && !tile->IsConnecting() && !tile->WasConnected();
            }
            return showing >= n;
        });
    }

    static void Click(QWidget* w)
    {
        const QPointF at(10, 10);
        for (auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    }

    int Snapshots() const
    {
        return int(
            QDir(m_frame->Links().LiveCells().SnapshotFolder()).entryList(QDir::Files).size());
    }

    // A user with every right but the given ones.
    void UseAccountWithout(std::initializer_list<int> refused)
    {
        auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 1);
        for (int i = 0; i < 42; ++i)
            user->SetAuthorityByIndex(i, 1);
        for (int i : refused)
            user->SetAuthorityByIndex(i, 0);
        g_AccountList.push_back(std::move(user));
        g_UACManager.SetCurrentUser(QStringLiteral("op"));
        m_frame->Controllers().users->ApplyUserRights();
    }

    // Runs act on the modal window the next command opens, once it runs its own loop.
    static void WhenModal(std::function<void(QWidget*)> act)
    {
        QTimer::singleShot(0, [act = std::move(act)] { act(QApplication::activeModalWidget()); });
    }
};

} // namespace

TEST_F(HotKeysJoystickEndToEndTest, HotKeysRunTheirFunctionsByRight)
{
    Start();
    for (const HOTKEY_SET& row : m_frame->Controllers().hotKeys->HotKeys().Rows())
        EXPECT_EQ(row.Result, 0) << row.ID;
    m_frame->KillTimer(2); // the watch of the front window is the frame's timers' concern
    CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    Click(cell); // the selected cell stands for the focused one

    ASSERT_TRUE(TilesShowing(2));
    const int before = Snapshots();
    // Asked again: the grid may be made anew inside the waits (hostile waits).
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots() > before + 1; }))
        << "Alt+A: a snapshot of every camera";
    // Its progress box is modal while it shows: the keys wait until it has gone.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    const int afterAll = Snapshots();
    // Asked again: the grid may be made anew inside the waits (hostile waits).
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots() == afterAll + 1; }))
        << "Alt+S: the selected cell";

    // The same chord on two rows: the earlier row keeps it, the later gets -1; a cleared key
    // registers nothing.
    std::vector<HOTKEY_SET>& rows = m_frame->Controllers().hotKeys->HotKeys().Rows();
    rows[2].NewModifies = rows[0].NewModifies;
    rows[2].NewVK = rows[0].NewVK; // 230 takes 229's Alt+S
    rows[1].NewModifies = rows[1].NewVK = 0; // 237 cleared
    m_frame->Controllers().hotKeys->RegisterHotKeys(true);
    EXPECT_EQ(rows[0].Result, 0);
    EXPECT_EQ(rows[1].Result, -1);
    EXPECT_EQ(rows[2].Result, -1);
    // Asked again: the grid may be made anew inside the waits (hostile waits).
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots() == afterAll + 2; }))
        << "Alt+S still runs Single Channel";
    // Asked again: the grid may be made anew inside the waits (hostile waits).
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Snapshots(), afterAll + 2) << "Alt+A is free now";

    // Not in front: nothing runs.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(m_frame->Controllers().hotKeys->OnHotKey(229));
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));

    QTest::keyClick(m_frame.get(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(m_frame->IsFullScreen());
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    EXPECT_TRUE(m_frame->Controllers().hotKeys->OnHotKey(151))
        << "already full screen: handled, nothing changes";
    EXPECT_TRUE(m_frame->IsFullScreen());
    m_frame->LeaveFullScreen();
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));

    // Without the snapshot right the keys do nothing (and still count as handled).
    UseAccountWithout({ 32 });
    // The change of user may have shown a busy box (hostile waits start a Reconnect in its
    // stops): the hot keys are the window's while it is in front.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    const int still = Snapshots();
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    Click(cell);
    // Asked again: the grid may be made anew inside the waits (hostile waits).
    cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(m_frame->Controllers().hotKeys->OnHotKey(230));
    EXPECT_EQ(Snapshots(), still);
    EXPECT_FALSE(m_frame->Controllers().hotKeys->OnHotKey(999));
}

TEST_F(HotKeysJoystickEndToEndTest, TheStickSteersTheSelectedPtzTileAndItsButtonSwitchesLayout)
{
    Start();
    m_frame->Controllers().hotKeys->Joystick().SetDeviceName(QStringLiteral("Vyra Virtual Stick"));
    // Button 1: Display Mode 2X2; button 2: Display Mode "User Defined...".
    m_frame->Controllers().hotKeys->Joystick().AddStoredButtonRow(0, 1, 2);
    m_frame->Controllers().hotKeys->Joystick().AddStoredButtonRow(1, 1, 10);
    CScriptedJoystickBackend* stick = PlugScriptedStick(QStringLiteral("Vyra Virtual Stick"));
    ASSERT_TRUE(m_frame->Controllers().hotKeys->Joystick().IsDeviceOpen());

    struct Case {
        const char* tile;
        std::string command;
    };
    for (const Case& c : { Case { "Gate", "UP&RIGHT" }, Case { "Lobby PTZ", "CON_PAN" } }) {
        SCOPED_TRACE(c.tile);
        CLiveviewView* cell = CellOf(QString::fromLatin1(c.tile));
        ASSERT_TRUE(cell);
        Click(cell);
        stick->state = {};
        Passes(1);
        vyrasim::SimControl::ClearPtzLog();
        stick->state.x = 50;
        stick->state.y = -50;
        Passes(2);
        const auto log = vyrasim::SimControl::PtzLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].command, c.command);
    }

    // No PTZ right: the stick moves nothing.
    UseAccountWithout({ 34 });
    CLiveviewView* cell = CellOf(QStringLiteral("Gate"));
    ASSERT_TRUE(cell);
    Click(cell);
    stick->state = {};
    Passes(1);
    vyrasim::SimControl::ClearPtzLog(); // the lobby dome left is stopped
    stick->state.x = -80;
    Passes(2);
    EXPECT_TRUE(vyrasim::SimControl::PtzLog().empty());

    // The right back, but the selected tile is one the user may not watch live: nothing.
    g_AccountList.pop_back();
    g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    m_frame->Controllers().users->ApplyUserRights();
    cell = CellOf(QStringLiteral("Gate"));
    ASSERT_TRUE(cell);
    Click(cell);
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile));
    tile->SetLiveAllowed(false);
    stick->state = {};
    Passes(1);
    vyrasim::SimControl::ClearPtzLog();
    stick->state.x = 80;
    Passes(2);
    EXPECT_TRUE(vyrasim::SimControl::PtzLog().empty());
    tile->SetLiveAllowed(true);

    // Button 1 switches the live view to 2X2.
    stick->state.buttons[0] = true;
    Passes(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_frame->Links().LiveGrid().CurrentCellCount() == 4; }));

    // Button 2 opens the layout editor, as the drop-down's command does. While it is open the
    // buttons do nothing, as the ribbon can do nothing then: button 1 leaves the 3X3 grid, and
    // button 2 again leaves the open editor's edits (a second run would start it over).
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    ASSERT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 9);
    stick->state.buttons[0] = false;
    Passes(1);
    bool editorShown = false;
    int cellsWhileOpen = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<CViewLayoutDlg*>(QApplication::activeModalWidget());
        if (!editor || std::exchange(editorShown, true))
            return;
        stick->state.buttons[1] = false;
        Passes(1);
        stick->state.buttons[0] = true;
        stick->state.buttons[1] = true;
        Passes(1);
        QApplication::processEvents();
        cellsWhileOpen = m_frame->Links().LiveGrid().CurrentCellCount();
        editor->reject();
    });
    closer.start(10);
    stick->state.buttons[1] = true;
    Passes(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editorShown; }));
    closer.stop();
    EXPECT_EQ(cellsWhileOpen, 9);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Modify of an NVR keeps the interface off while its (modeless) dialog is open: the
    // buttons do nothing, and a grid made meanwhile is off too; Cancel gives both back.
    stick->state.buttons[0] = false;
    stick->state.buttons[1] = false;
    Passes(1);
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    QString nvr;
    for (const auto& d : *m_doc->GetDeviceManager().Devices())
        if (d->GetType() == CDevice::TypeNVR && nvr.isEmpty())
            nvr = d->GetID();
    ASSERT_TRUE(tab->FindDeviceItem(nvr));
    tab->Tree()->SelectItem(tab->FindDeviceItem(nvr));
    ASSERT_TRUE(tab->ShowModifyDialog());
    stick->state.buttons[0] = true;
    Passes(1);
    QApplication::processEvents();
    EXPECT_EQ(m_frame->Links().LiveGrid().CurrentCellCount(), 9) << "no layout while Modify is open";
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout4x4)); // as a tour step would
    for (CLiveviewView* c : Cells())
        EXPECT_FALSE(c->isEnabled()) << "a cell made while Modify is open takes no command";
    CModifyNVRDlg* modify = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<CModifyNVRDlg*>(w); d && d->isVisible())
            modify = d;
    ASSERT_TRUE(modify);
    modify->reject(); // Cancel
    for (CLiveviewView* c : Cells())
        EXPECT_TRUE(c->isEnabled());
    stick->state.buttons[0] = false;
    Passes(1);
    stick->state.buttons[0] = true;
    Passes(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_frame->Links().LiveGrid().CurrentCellCount() == 4; }));

    // The shutdown lets the stick go.
    m_frame->CloseDocumentAndFrame();
    EXPECT_FALSE(m_frame->Controllers().hotKeys->Joystick().IsDeviceOpen());
}

// The stick held off centre while the operator selects other tiles or loses the PTZ right: a
// camera it leaves gets its stop once (nothing else would stop it), and a PTZ tile selected
// meanwhile is moved by the held stick.
TEST_F(HotKeysJoystickEndToEndTest, ACameraTheHeldStickLeavesIsStoppedOnce)
{
    Start();
    CJoystickControl& joystick = m_frame->Controllers().hotKeys->Joystick();
    joystick.SetDeviceName(QStringLiteral("Vyra Virtual Stick"));
    CScriptedJoystickBackend* stick = PlugScriptedStick(QStringLiteral("Vyra Virtual Stick"));
    ASSERT_TRUE(joystick.IsDeviceOpen());
    // Looked up at each click: a user change rebuilds the cells.
    const auto click = [this](const char* name) {
        CLiveviewView* cell = CellOf(QString::fromLatin1(name));
        ASSERT_TRUE(cell) << name;
        Click(cell);
    };
    const auto sent = [] {
        std::vector<std::string> out;
        for (const auto& c : vyrasim::SimControl::PtzLog())
            out.push_back(c.device + " " + c.command + " " + std::to_string(c.x) + " "
                + std::to_string(c.y) + " " + std::to_string(c.z));
        vyrasim::SimControl::ClearPtzLog();
        return out;
    };

    click("Gate");
    Passes(1);
    sent();
    stick->state.x = 50;
    stick->state.y = -50;
    stick->state.z = 40;
    Passes(2);
    const auto moved = vyrasim::SimControl::PtzLog();
    ASSERT_EQ(moved.size(), 2u); // "UP&RIGHT", "ZOOM_IN"
    const std::string gateAt = moved[0].device;
    sent();

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> sends;
    };
    const Step steps[] = {
        { "a tile without PTZ selected", [&] { click("Corridor"); },
            { gateAt + " CON_PAN 0 0 0", gateAt + " CON_ZOOMMOVE 0 0 0" } },
        { "Gate again: the held stick moves it", [&] { click("Gate"); },
            { gateAt + " UP&RIGHT 0 0 0", gateAt + " ZOOM_IN 0 0 0" } },
        { "the PTZ right goes", [&] { UseAccountWithout({ 34 }); },
            { gateAt + " CON_PAN 0 0 0", gateAt + " CON_ZOOMMOVE 0 0 0" } },
        { "nothing more while it stays gone", [] {}, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        Passes(3);
        EXPECT_EQ(sent(), step.sends);
    }

    // The right back, another PTZ tile selected with the stick still held: Gate is left
    // stopped, the lobby dome is moved.
    g_AccountList.pop_back();
    g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    m_frame->Controllers().users->ApplyUserRights();
    click("Gate");
    Passes(2);
    sent();
    click("Lobby PTZ");
    Passes(2);
    const std::vector<std::string> last = sent();
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], gateAt + " CON_PAN 0 0 0");
    EXPECT_EQ(last[1], gateAt + " CON_ZOOMMOVE 0 0 0");
    EXPECT_NE(last[2].rfind(gateAt, 0), 0u) << last[2];
    EXPECT_NE(last[2].find(" CON_PAN 50 50 0"), std::string::npos) << last[2];
    EXPECT_NE(last[3].find(" CON_ZOOMMOVE 0 0 40"), std::string::npos) << last[3];
}

TEST_F(HotKeysJoystickEndToEndTest, SettingsSheetCarriesTheHotKeyAndJoystickPages)
{
    Start();
    auto backend = std::make_unique<CScriptedJoystickBackend>();
    backend->devices = { { QStringLiteral("Vyra Virtual Stick"), QStringLiteral("/dev/null") },
        { QStringLiteral("Arcade Pad"), QStringLiteral("/dev/null") } };
    m_frame->Controllers().hotKeys->Joystick().SetDeviceName(QStringLiteral("Vyra Virtual Stick"));
    m_frame->Controllers().hotKeys->Joystick().AddStoredButtonRow(0, 1, 2);
    m_frame->Controllers().hotKeys->Joystick().AddStoredButtonRow(1, 1, 10);
    m_frame->Controllers().hotKeys->SetJoystickBackend(std::move(backend));

    bool seen = false;
    WhenModal([&](QWidget* modal) {
        auto* sheet = qobject_cast<PropertySheet*>(modal);
        ASSERT_TRUE(sheet);
        seen = true;
        // A failed check below still closes the sheet, so the command returns.
        struct Closer {
            PropertySheet* sheet;
            ~Closer()
            {
                if (sheet->isVisible())
                    sheet->reject();
            }
        } closer { sheet };
        // The pages are found by kind: other concerns add theirs to the same sheet.
        int keysAt = -1;
        int stickAt = -1;
        for (int i = 0; i < sheet->PageCount(); ++i) {
            if (qobject_cast<CHotKeySettingDlg*>(sheet->Page(i)))
                keysAt = i;
            if (qobject_cast<CJoysticksetting*>(sheet->Page(i)))
                stickAt = i;
        }
        ASSERT_EQ(keysAt, 1) << "the second page";
        ASSERT_EQ(stickAt, 2) << "the third page";
        EXPECT_EQ(sheet->Page(keysAt)->windowTitle(), QStringLiteral("HotKey Setting"));
        auto* keys = qobject_cast<CHotKeySettingDlg*>(sheet->Page(keysAt));
        sheet->resize(720, 460);
        ASSERT_TRUE(sheet->SetActivePage(keysAt));
        QApplication::processEvents();
        EXPECT_EQ(keys->List()->RowCount(), 4);
        EXPECT_TRUE(sheet->grab().save(test::ShotsDir() + QStringLiteral("/settings-hotkeys.png")));
        // Single Channel becomes Ctrl+Shift+S.
        keys->List()->RowData(0)->m_hotKey->SetHotKey('S', 3);
        ASSERT_TRUE(sheet->SetActivePage(stickAt));
        QApplication::processEvents();
        EXPECT_TRUE(
            sheet->grab().save(test::ShotsDir() + QStringLiteral("/settings-joystick.png")));
        sheet->OkButton()->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    ASSERT_TRUE(seen);
    m_frame->KillTimer(2);
    const HOTKEY_SET& single = m_frame->Controllers().hotKeys->HotKeys().Rows()[0];
    EXPECT_EQ(single.NewModifies, 3);
    EXPECT_EQ(single.NewVK, 'S');
    EXPECT_EQ(single.Result, 0);
    CLiveviewView* cell = CellOf(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(cell);
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    Click(cell);
    const int before = Snapshots();
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots() == before + 1; }))
        << "registered as Ctrl+Shift";
}

// Button 1 cleared on the joystick page stays cleared through later openings of the settings,
// whether the page is visited or not and whether they end with OK or Cancel: the page starts
// from the rows the operator last applied, not from those read at start-up.
TEST_F(HotKeysJoystickEndToEndTest, ClearedButtonStaysClearedThroughLaterSettings)
{
    Start();
    CJoystickControl& joystick = m_frame->Controllers().hotKeys->Joystick();
    joystick.SetDeviceName(QStringLiteral("Vyra Virtual Stick"));
    joystick.AddStoredButtonRow(0, 1, 2); // button 1: Display Mode 2X2
    PlugScriptedStick(QStringLiteral("Vyra Virtual Stick"));
    ASSERT_TRUE(joystick.IsDeviceOpen());
    ASSERT_EQ(joystick.LiveRows()[0].Action, 1);

    // Opens Settings; act gets the sheet and its joystick page and ends with OK or Cancel.
    const auto settings = [&](std::function<void(PropertySheet*, int, CJoysticksetting*)> act) {
        bool seen = false;
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<PropertySheet*>(modal);
            ASSERT_TRUE(sheet);
            seen = true;
            struct Closer {
                PropertySheet* sheet;
                ~Closer()
                {
                    if (sheet->isVisible())
                        sheet->reject();
                }
            } closer { sheet };
            int stickAt = -1;
            for (int i = 0; i < sheet->PageCount(); ++i)
                if (qobject_cast<CJoysticksetting*>(sheet->Page(i)))
                    stickAt = i;
            ASSERT_GE(stickAt, 0);
            act(sheet, stickAt, qobject_cast<CJoysticksetting*>(sheet->Page(stickAt)));
        });
        ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
        ASSERT_TRUE(seen);
    };

    settings([](PropertySheet* sheet, int stickAt, CJoysticksetting* page) {
        ASSERT_TRUE(sheet->SetActivePage(stickAt));
        page->List()->OnCellDoubleClicked(0, 1);
        page->List()->OnActionChosen(0); // the empty action
        sheet->OkButton()->click();
    });
    ASSERT_EQ(joystick.LiveRows()[0].Action, -1);

    const struct {
        const char* name;
        bool visit;
        bool ok;
    } cases[] = {
        { "OK without visiting", false, true },
        { "Cancel without visiting", false, false },
        { "visited, OK", true, true },
        { "visited, changed, Cancel", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings([&](PropertySheet* sheet, int stickAt, CJoysticksetting* page) {
            if (c.visit) {
                ASSERT_TRUE(sheet->SetActivePage(stickAt));
                EXPECT_TRUE(page->List()->topLevelItem(0)->text(1).isEmpty());
                if (!c.ok) {
                    page->List()->OnCellDoubleClicked(0, 1);
                    page->List()->OnActionChosen(1); // Display Mode
                    page->List()->OnLayoutChosen(1);
                }
            }
            if (c.ok)
                sheet->OkButton()->click();
            else
                sheet->CancelButton()->click();
        });
        EXPECT_EQ(joystick.LiveRows()[0].Action, -1);
    }
}

TEST_F(HotKeysJoystickEndToEndTest, ChoicesInTheListTakeEffectAsTheyAreMade)
{
    Start();
    CJoystickControl& joystick = m_frame->Controllers().hotKeys->Joystick();
    joystick.SetDeviceName(QStringLiteral("Vyra Virtual Stick"));
    joystick.AddStoredButtonRow(0, 1, 3); // button 1: Display Mode 3X3
    PlugScriptedStick(QStringLiteral("Vyra Virtual Stick"));
    ASSERT_TRUE(joystick.IsDeviceOpen());

    bool seen = false;
    WhenModal([&](QWidget* modal) {
        auto* sheet = qobject_cast<PropertySheet*>(modal);
        ASSERT_TRUE(sheet);
        seen = true;
        CJoysticksetting* page = nullptr;
        for (int i = 0; i < sheet->PageCount() && !page; ++i)
            if ((page = qobject_cast<CJoysticksetting*>(sheet->Page(i))))
                ASSERT_TRUE(sheet->SetActivePage(i));
        ASSERT_TRUE(page);
        // What the button does while the sheet is open is what the list shows.
        page->List()->OnCellDoubleClicked(0, 1);
        page->List()->OnActionChosen(1); // Display Mode
        page->List()->OnLayoutChosen(1); // "2X2"
        EXPECT_EQ(page->List()->topLevelItem(0)->text(2), QStringLiteral("2X2"));
        EXPECT_EQ(joystick.LiveRows()[0].Action, 1);
        EXPECT_EQ(joystick.LiveRows()[0].Parameter, 2); // as the settings file has 2X2
        page->List()->OnCellDoubleClicked(0, 1);
        page->List()->OnActionChosen(0); // the empty action
        EXPECT_EQ(joystick.LiveRows()[0].Action, -1);
        EXPECT_EQ(CJoyButtonSet::CommandOfParameter(joystick.LiveRows()[0].Parameter), 0);
        sheet->OkButton()->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    ASSERT_TRUE(seen);
    EXPECT_EQ(joystick.LiveRows()[0].Action, -1);
}
