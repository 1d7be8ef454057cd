#include "cameractl/HotKeyActions.h"
#include "cameractl/HotKeySettingControl.h"
#include "cameractl/HotKeySettingDlg.h"
#include "controls/BasicListCtrl.h"
#include "controls/BasicListRow.h"
#include "controls/HotKeyEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

TEST(HotKeyActions, WhatEachKeyDoes)
{
    using A = HotKeyAction;
    struct Case {
        const char* name;
        int id;
        HotKeyContext context;
        bool handled;
        A::Target target;
        int command;
    };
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
    table.Rows()[0].NewModifies = 3; // Ctrl+Shift+S
    std::vector<int> unregistered;
    int registered = 0;
    CHotKeySettingDlg::Hooks hooks;
    hooks.registerAll = [&] { ++registered; };
    hooks.unregister = [&](int id) { unregistered.push_back(id); };
    {
        CHotKeySettingDlg page(table, hooks);
        page.OnInitDialog();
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
        page.cancel();
        EXPECT_EQ(registered, 1);
        EXPECT_EQ(table.Rows()[1].NewVK, 'M') << "Cancel keeps the table";
        page.apply();
    }
    EXPECT_EQ(registered, 2);
    EXPECT_EQ(table.Rows()[1].NewModifies, 0);
    EXPECT_EQ(table.Rows()[1].NewVK, 0);
    EXPECT_EQ(table.Rows()[3].NewVK, 0x75);
    EXPECT_EQ(table.Rows()[3].NewModifies, 2);
    EXPECT_EQ(table.Rows()[0].NewModifies, 3);
    EXPECT_EQ(table.Rows()[0].Modifies, 4) << "the built-in key stays";
}

TEST(HotKeySettingPage, RefusesAKeyAlreadyTakenNamingItsFunction)
{
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    CHotKeySettingControl table;
    table.AddDefault();
    vyra::PropertySheet sheet(QStringLiteral("Settings"), 129, QStringLiteral("Settings"),
        QStringLiteral("OK"), QStringLiteral("Cancel"));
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
    EXPECT_EQ(table.Rows()[2].NewVK, 'A') << "nothing stored";
    // Another key is taken.
    QTest::keyClick(allChannels, Qt::Key_B, Qt::AltModifier);
    sheet.OkButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(table.Rows()[2].NewVK, 'B');
    EXPECT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    vyra::MessageBox::SetAutoAnswer(0);
}

} // namespace
