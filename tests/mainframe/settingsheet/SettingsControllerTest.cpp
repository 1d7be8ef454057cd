// The Settings sheet's controller on the test window: the sheet's pages in their order with
// the hot-key watch stopped while it is open, and the exit question of a close, without the
// main frame.
#include "mainframe/settingsheet/SettingsController.h"
#include "mainframe/BasicSettingDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "tests/common/RecordingFrameServices.h"
#include "tests/common/RecordingHotKeys.h"
#include "tests/common/UserSwitch.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vyra;

namespace {

// Gives each test a fresh controller on recording doubles, so calls to the frame and the hot keys
// can be read back as text. The settings member comes last because it is built from frame and
// links, and the constructor body then puts hotKeys into links before a command can open the
// sheet. One test opens the sheet through its command and works it from a timer while that command
// is still running. The other calls OnClose directly with the answer to its question set
// beforehand.
struct SettingsSheetOnItsOwn {
    SettingsSheetOnItsOwn() { links.Use(static_cast<IHotKeys&>(hotKeys)); }
    test::SignedInAdministrator admin; // the sheet opens only with the settings right
    test::RecordingFrameServices frame;
    ControllerLinks links;
    test::RecordingHotKeys hotKeys;
    SettingsController settings { frame, links };
};

} // namespace

TEST(SettingsControllerTest, SheetShowsThePagesByOrderAndSavesOnlyOnOk)
{
    SettingsSheetOnItsOwn t;
    t.settings.RegisterCommands();
    for (const char* name : { "two", "one-a", "one-b" }) {
        // Only "two" starts with t and gets order 2. It is added first yet must come after both
        // pages of order 1, which keep the order they were added in.
        const int order = name[0] == 't' ? 2 : 1;
        // The name is captured by value because the page is built when the sheet opens, after this
        // loop variable is gone.
        t.settings.AddSettingsPage(order, 0, 0, [name] {
            auto* page = new PropertyPage;
            page->setObjectName(QString::fromLatin1(name));
            return page;
        });
    }

    // Cancel runs before OK on the same controller, so the second pass also shows that reopening
    // neither doubles the pages nor loses one.
    for (const bool ok : { false, true }) {
        t.frame.Clear();
        t.hotKeys.Clear();
        QStringList pages;
        QStringList watchWhileOpen;
        // Queued before the command, which returns only once the sheet is closed; the locals
        // captured by reference are therefore still alive when it fires.
        QTimer::singleShot(0, [&] {
            PropertySheet* sheet = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("SettingsSheet") && w->isVisible())
                    sheet = qobject_cast<PropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            for (int i = 0; i < sheet->PageCount(); ++i)
                pages << (dynamic_cast<CBasicSettingDlg*>(sheet->Page(i))
                        ? QStringLiteral("basic")
                        : sheet->Page(i)->objectName());
            // Copied before the sheet closes, so the stop is seen without the start that follows.
            watchWhileOpen = t.hotKeys.calls;
            ok ? sheet->accept() : sheet->reject();
        });
        ASSERT_TRUE(t.frame.ExecuteCommand(cmd::kSettings, {}));

        EXPECT_EQ(pages,
            QStringList({ QStringLiteral("basic"), QStringLiteral("one-a"), QStringLiteral("one-b"),
                QStringLiteral("two") }));
        EXPECT_EQ(watchWhileOpen, QStringList { QStringLiteral("StopFrontWatch") });
        EXPECT_EQ(t.hotKeys.calls,
            QStringList({ QStringLiteral("StopFrontWatch"), QStringLiteral("StartFrontWatch") }));
        EXPECT_EQ(t.frame.Count(QStringLiteral("SaveSettings")), ok ? 1 : 0);
    }
    // A language chosen on a page reaches the frame's texts, registered once however often
    // the sheet opens.
    const auto& dialogs = t.frame.DialogRegistry().Dialogs();
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), &t.frame.FrameTexts()), 1);
}

TEST(SettingsControllerTest, ExitQuestionYesClosesTheMapAndWallPanes)
{
    struct Case {
        int answer;
        bool closes;
    };
    // Cancel counts as No: only IDYES lets the close go on.
    for (const Case c : { Case { IDNO, false }, Case { IDCANCEL, false }, Case { IDYES, true } }) {
        SettingsSheetOnItsOwn t;
        DockingPaneManager& panes = *t.frame.Panes();
        for (int id : { kPaneMap, kPaneVideoWall }) {
            panes.CreatePane(
                id, QStringLiteral("pane"), QSize(200, 200), DockingPaneManager::Direction::Right);
            // Both panes must be open beforehand, or the closed state checked at the end would
            // prove nothing.
            panes.ShowPane(id);
            ASSERT_FALSE(panes.IsPaneClosed(id));
        }
        t.frame.messageAnswer = c.answer;

        EXPECT_EQ(t.settings.OnClose(), c.closes) << c.answer;
        const QStringList asked = t.frame.Calls(QStringLiteral("ShowMessage "));
        ASSERT_EQ(asked.size(), 1) << c.answer;
        EXPECT_TRUE(asked[0].endsWith(QStringLiteral(" %1").arg(MB_YESNO)))
            << asked[0].toStdString();
        for (int id : { kPaneMap, kPaneVideoWall })
            EXPECT_EQ(panes.IsPaneClosed(id), c.closes) << c.answer << " " << id;
    }
}
