/*
 * Tests hot keys from the decision to the settings page. The first test feeds key ids and window
 * states to the function that picks a target and a command. The others open the page on a default
 * table, change chords in its cell editors and end with OK or Cancel. They then check what reached
 * the table and, through hooks that replace real registration, what would be registered. Rows are
 * addressed by table position: 0 Single Channel, 1 Matrix, 2 All Channels, 3 Full Screen.
 */
#include "cameractl/HotKeyActions.h"
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/HotKeySettingDlg.h"
#include "controls/BasicListCtrl.h"
#include "controls/BasicListRow.h"
#include "controls/HotKeyEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <QTest>
#include <functional>

namespace {

TEST(HotKeyActions, WhatEachKeyDoes)
{
    using A = HotKeyAction;
    // handled and target are separate answers: a known key may be handled and still do nothing
    // (true with None), while false means the key was not taken at all.
    struct Case {
        const char* name;
        int id;
        HotKeyContext context;
        bool handled;
        A::Target target;
        int command;
    };
    // The one false is fullScreen; each variant below flips a single field, so a changed result
    // has one cause.
    const HotKeyContext all { true, true, true, false, true };
    HotKeyContext away = all;
    away.live = false;
    HotKeyContext noSnapshot = all;
    noSnapshot.snapshotRight = false;
    HotKeyContext noFull = all;
    noFull.fullScreenRight = false;
    HotKeyContext full = all;
    full.fullScreen = true;
    HotKeyContext noTiles = all;
    noTiles.hasTiles = false;
    // Leaving the front makes a key unhandled, but a missing right only empties its action.
    // Without tiles, 230 still targets the first cell, with command 0.
    const Case cases[] = {
        { "single", 229, all, true, A::FocusedCells, 32793 },
        { "all", 230, all, true, A::FirstCell, 32794 },
        { "matrix", 237, all, true, A::FirstCell, 32795 },
        { "full screen", 151, all, true, A::Frame, 151 },
        { "not in front", 229, away, false, A::None, 0 },
        { "not in front, full screen", 151, away, false, A::None, 0 },
        { "no snapshot right", 230, noSnapshot, true, A::None, 0 },
        { "no full-screen right", 151, noFull, true, A::None, 0 },
        { "already full screen", 151, full, true, A::None, 0 },
        { "no tiles: focus only", 230, noTiles, true, A::FirstCell, 0 },
        { "unknown id", 999, all, false, A::None, 0 },
    };
    for (const Case& c : cases) {
        const HotKeyAction a = DecideHotKey(c.id, c.context);
        EXPECT_EQ(a.handled, c.handled) << c.name;
        EXPECT_EQ(a.target, c.target) << c.name;
        EXPECT_EQ(a.command, c.command) << c.name;
    }
}

TEST(HotKeySettingPage, UnregistersWhileOpenStoresOnOkAndRegistersOnCancel)
{
    CHotKeySettingControl table;
    table.AddDefault();
    // A row stored under another language's name shows the current one.
    table.Rows()[0].Name = QStringLiteral("Einzelkanal");
    // Ctrl is 2 and Shift is 1. The built-in Modifies stays 4, so the two fields differ and a
    // mix-up would show.
    table.Rows()[0].NewModifies = 3; // Ctrl+Shift+S
    std::vector<int> unregistered;
    int registered = 0;
    CHotKeySettingDlg::Hooks hooks;
    hooks.registerAll = [&] { ++registered; };
    hooks.unregister = [&](int id) { unregistered.push_back(id); };
    {
        CHotKeySettingDlg page(table, hooks);
        page.OnInitDialog();
        // Opening the page releases each key once, in table order, so that a chord typed into a
        // cell is not caught as a hot key.
        EXPECT_EQ(unregistered, (std::vector<int> { 229, 237, 230, 151 }));
        CBasicListCtrl* list = page.List();
        ASSERT_EQ(list->RowCount(), 4);
        EXPECT_EQ(
            list->GetCellText(0, CHotKeySettingDlg::kNameCell), QStringLiteral("Single Channel"));
        // Stored as control bits 3, shown to the editor in registration order 6.
        EXPECT_EQ(list->GetCellText(0, kCellHotKey), QStringLiteral("3\t83"));
        EXPECT_EQ(list->RowData(0)->m_hotKey->HotKeyFlags(), 3);
        list->RowData(1)->m_hotKey->SetHotKey(0, 0); // Matrix cleared
        list->RowData(3)->m_hotKey->SetHotKey(0x75, 2); // Ctrl+F6
        // Cancel registers the keys again from the unchanged table. The edits stay in the cells,
        // which is why apply on the same page can still store them below.
        page.cancel();
        EXPECT_EQ(registered, 1);
        EXPECT_EQ(table.Rows()[1].NewVK, 'M') << "Cancel keeps the table";
        page.apply();
    }
    // Counted after the page is destroyed: apply and the destruction together add exactly one
    // registration to the one from Cancel.
    EXPECT_EQ(registered, 2);
    EXPECT_EQ(table.Rows()[1].NewModifies, 0);
    EXPECT_EQ(table.Rows()[1].NewVK, 0);
    EXPECT_EQ(table.Rows()[3].NewVK, 0x75);
    EXPECT_EQ(table.Rows()[3].NewModifies, 2);
    EXPECT_EQ(table.Rows()[0].NewModifies, 3);
    // Editing writes the New fields only, so the built-in chord remains available beside the
    // operator's.
    EXPECT_EQ(table.Rows()[0].Modifies, 4) << "the built-in key stays";
}

TEST(HotKeySettingPage, RefusesAKeyAlreadyTakenNamingItsFunction)
{
    // The message box answers itself with OK; otherwise the refusal would wait for an operator.
    // The answer and the list of shown texts are static, hence the clearing here and the reset at
    // the end.
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    CHotKeySettingControl table;
    table.AddDefault();
    vyra::PropertySheet sheet(QStringLiteral("Settings"), 129, QStringLiteral("Settings"),
        QStringLiteral("OK"), QStringLiteral("Cancel"));
    // The hooks are left unset, so the page has to open, refuse and store without them.
    auto* page = new CHotKeySettingDlg(table, {});
    sheet.AddPage(page, QStringLiteral("HotKey Setting"));
    sheet.show();
    page->OnInitDialog();
    CBasicListCtrl* list = page->List();
    ASSERT_EQ(list->RowCount(), 4);
    // The operator types Alt+S, Single Channel's key, for All Channels and presses OK.
    CHotKeyEdit* allChannels = list->RowData(2)->m_hotKey;
    ASSERT_TRUE(allChannels);
    QTest::keyClick(allChannels, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(allChannels->VirtualKey(), 'S');
    sheet.OkButton()->click();
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open";
    ASSERT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    const QString told = vyra::MessageBox::ShownTexts().front();
    EXPECT_TRUE(told.contains(QStringLiteral("\"Single Channel\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\"All Channels\""))) << told.toStdString();
    // The check for duplicates comes before any row is stored: a refused OK leaves the table as it
    // was.
    EXPECT_EQ(table.Rows()[2].NewVK, 'A') << "nothing stored";
    // Another key is taken.
    QTest::keyClick(allChannels, Qt::Key_B, Qt::AltModifier);
    // Alt+B is used by no other row, so the same sheet now closes; the count of texts staying at 1
    // shows that no second refusal came up.
    sheet.OkButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(table.Rows()[2].NewVK, 'B');
    EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    vyra::MessageBox::SetAutoAnswer(0);
}

// The operator types on the page of the settings sheet and presses OK: what each cell shows
// when OK is pressed is what is stored and registered.
TEST(HotKeySettingPage, TypedKeysAreStoredAsTheCellsShowThem)
{
    // One row of the table: the cell to type into, the keystrokes, then the text, flags and key
    // code expected after OK.
    struct Case {
        const char* name;
        int row;
        std::function<void(CHotKeyEdit*)> type;
        QString shown;
        int flags;
        int vk;
    };
    const auto click = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Captures by value, since the lambda runs long after click has returned and its
        // parameters are gone.
        return [=](CHotKeyEdit* e) { QTest::keyClick(e, key, mods); };
    };
    const Case cases[] = {
        { "Backspace empties the cell", 1, click(Qt::Key_Backspace), QStringLiteral("None"), 0, 0 },
        { "Delete empties the cell", 3, click(Qt::Key_Delete), QStringLiteral("None"), 0, 0 },
        { "Ctrl+Delete is a key", 2, click(Qt::Key_Delete, Qt::ControlModifier),
            CHotKeyEdit::ChordText(0x2E, 2), 2, 0x2E },
        { "Ctrl pressed and released alone keeps the key", 0, click(Qt::Key_Control),
            QStringLiteral("Alt + S"), 4, 'S' },
        { "Alt and Shift released one by one keep the key", 0,
            [](CHotKeyEdit* e) {
                // Presses without releases, so both modifiers count as held when the text is
                // checked.
                QTest::keyPress(e, Qt::Key_Alt);
                QTest::keyPress(e, Qt::Key_Shift, Qt::AltModifier);
                EXPECT_EQ(e->text().toStdString(), "Shift + Alt") << "shows what is held";
                // A release still carries its own modifier, as the X server reports it.
                QKeyEvent altUp(
                    QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
                QApplication::sendEvent(e, &altUp);
                // The release event above still lists Alt among its modifiers, so the editor must
                // take the released key out itself; showing the event's modifiers as they are
                // would give "Shift + Alt".
                EXPECT_EQ(e->text().toStdString(), "Shift");
                QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
                QApplication::sendEvent(e, &shiftUp);
            },
            QStringLiteral("Alt + S"), 4, 'S' },
        { "Ctrl held while OK is clicked keeps the key", 0,
            [](CHotKeyEdit* e) { QTest::keyPress(e, Qt::Key_Control); }, QStringLiteral("Alt + S"),
            4, 'S' },
        { "Shift+F7 after a cleared cell", 3,
            [](CHotKeyEdit* e) {
                // Clearing first shows that an emptied cell accepts a new chord: 0x76 is F7 and
                // flag 1 is Shift.
                QTest::keyClick(e, Qt::Key_Backspace);
                QTest::keyClick(e, Qt::Key_F7, Qt::ShiftModifier);
            },
            CHotKeyEdit::ChordText(0x76, 1), 1, 0x76 },
    };
    // Each case gets its own table and sheet, so a chord stored by one cannot clash with the next.
    for (const Case& c : cases) {
        CHotKeySettingControl table;
        table.AddDefault();
        std::vector<HOTKEY_SET> registered;
        CHotKeySettingDlg::Hooks hooks;
        // Copies the rows at the moment of the call, so the checks fail if the page registers
        // before it has stored the cells.
        hooks.registerAll = [&] { registered = table.Rows(); };
        vyra::PropertySheet sheet(QStringLiteral("Settings"), 129, QStringLiteral("Settings"),
            QStringLiteral("OK"), QStringLiteral("Cancel"));
        auto* page = new CHotKeySettingDlg(table, hooks);
        sheet.AddPage(page, QStringLiteral("HotKey Setting"));
        sheet.show();
        sheet.activateWindow();
        // Qt gives a widget keyboard focus only while its window is active, so setFocus below
        // depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet)) << c.name;
        page->OnInitDialog();
        ASSERT_EQ(page->List()->RowCount(), 4) << c.name;
        CHotKeyEdit* cell = page->List()->RowData(c.row)->m_hotKey;
        ASSERT_TRUE(cell) << c.name;
        cell->setFocus();
        c.type(cell);
        QTest::mouseClick(sheet.OkButton(), Qt::LeftButton);
        // A sheet still visible would mean that OK was refused, for example over a duplicate key.
        ASSERT_FALSE(sheet.isVisible()) << c.name;
        EXPECT_EQ(cell->text().toStdString(), c.shown.toStdString()) << c.name;
        // The vector starts empty, so a size of 4 proves the hook ran, and it makes the indexing
        // below valid.
        ASSERT_EQ(registered.size(), 4u) << c.name;
        EXPECT_EQ(registered[size_t(c.row)].NewModifies, c.flags) << c.name;
        EXPECT_EQ(registered[size_t(c.row)].NewVK, c.vk) << c.name;
    }
}

} // namespace
