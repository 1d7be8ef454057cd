// The frame's Settings sheet, about box and close, on a frame without a document.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "mainframe/AboutDlg.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/hotkeys/HotKeysController.h"
#include "mainframe/settingsheet/SettingsController.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/TaskPanel.h"
#include "runtime/Globals.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

// Creates a frame for an administrator, with pane layout and user settings redirected to temporary
// folders. The redirection has to be in place before Create(), and TearDown destroys the frame
// before it undoes the globals the frame was built on.
class MainFrameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_AccountList.clear();
        auto admin = std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0);
        g_AccountList.push_back(std::move(admin));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        DockingPaneManager::SetLayoutFolder(test::MakeTempDir(QStringLiteral("dock")));
        SetPlaybackProgramCheck([] { return false; });
        qputenv("VYRA_REGISTRY_HKCU",
            (test::MakeTempDir(QStringLiteral("reg")) + QStringLiteral("/user.ini")).toUtf8());
        // CloseAsksOnceAndNoKeepsEverything expects this product name in the exit question.
        g_szProduct = QStringLiteral("KEST-Client");
        g_szBrand = QStringLiteral("Kestrava");
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
    }
    void TearDown() override
    {
        m_frame.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SetPlaybackProgramCheck({});
        // The answer is static: without this reset the IDYES of the close test would carry over to
        // later tests.
        MessageBox::SetAutoAnswer(0);
        qunsetenv("VYRA_REGISTRY_HKCU");
    }

    // Runs act on the modal window the next command opens, once it runs its own loop.
    static void WhenModal(std::function<void(QWidget*)> act)
    {
        // The zero timer only fires once an event loop runs, so WhenModal() must be called before
        // the command that blocks in its modal loop. The active window is looked up when the timer
        // fires, since it does not exist yet at the call.
        QTimer::singleShot(0, [act = std::move(act)] { act(QApplication::activeModalWidget()); });
    }

    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(MainFrameSettingsTest, RibbonSettingsOpensTheSheetWithTheHotKeyWatchOff)
{
    int watches = 0;
    m_frame->RegisterTimerWork(2, [&] { ++watches; });
    ASSERT_TRUE(m_frame->IsTimerSet(2));
    // Set by hand, so that the false read inside the sheet shows that opening it cleared the flag.
    m_frame->Controllers().hotKeys->m_bHotKeysRegistered = true;
    for (bool ok : { true, false }) {
        bool seen = false;
        WhenModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<PropertySheet*>(modal);
            ASSERT_TRUE(sheet);
            // An ASSERT in this lambda leaves only the lambda, so the outer test relies on this
            // flag to know that the sheet was really reached.
            seen = true;
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Settings"));
            TaskPanelGroup* links = sheet->Navigator()->FindGroup(129);
            ASSERT_TRUE(links);
            EXPECT_EQ(links->Caption(), QStringLiteral("Settings"));
            // The page's link, laid out and shown once the sheet has settled.
            ASSERT_TRUE(links->FindItem(0));
            EXPECT_TRUE(QTest::qWaitFor([&] { return links->FindItem(0)->height() > 0; }));
            EXPECT_EQ(sheet->Page(0)->windowTitle(), QStringLiteral("Basic Setting"));
            EXPECT_FALSE(m_frame->IsTimerSet(2));
            EXPECT_FALSE(m_frame->Controllers().hotKeys->m_bHotKeysRegistered);
            sheet->findChild<QCheckBox*>(QStringLiteral("1105"))->setChecked(true);
            if (ok) {
                sheet->adjustSize();
                EXPECT_TRUE(
                    sheet->grab().save(test::ShotsDir() + QStringLiteral("/settings-sheet.png")));
            }
            // Either click closes the sheet and thereby lets the Execute() call below return.
            if (ok)
                sheet->OkButton()->click();
            else
                sheet->CancelButton()->click();
        });
        ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(m_frame->IsTimerSet(2)) << ok;
        // Jpg was checked both times; only the OK stored it.
        EXPECT_EQ(m_frame->Controllers().settings->BasicSettings().Values().jpgFormat, ok ? 1 : 0) << ok;
        // Clears the 1 that the OK pass stored; otherwise the Cancel pass, which expects 0, would
        // read the old value.
        m_frame->Controllers().settings->BasicSettings().SetFormats(1, 0, 0);
    }
    // Opened twice, registered once.
    const auto& dialogs = m_frame->DialogRegistry().Dialogs();
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), static_cast<IDialog*>(m_frame.get())), 1);
}

TEST_F(MainFrameSettingsTest, RibbonAboutShowsTheAboutBox)
{
    bool seen = false;
    WhenModal([&](QWidget* modal) {
        // Stays false when another kind of window opens, so the check after Execute() covers the
        // type as well.
        seen = qobject_cast<CAboutDlg*>(modal) != nullptr;
        EXPECT_TRUE(modal->grab().save(test::ShotsDir() + QStringLiteral("/about-box.png")));
        EXPECT_FALSE(modal->windowFlags() & Qt::WindowMaximizeButtonHint);
        modal->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAbout));
    EXPECT_TRUE(seen);
    // The box left the registry with its window.
    for (IDialog* d : m_frame->DialogRegistry().Dialogs())
        EXPECT_FALSE(dynamic_cast<CAboutDlg*>(d));
}

TEST_F(MainFrameSettingsTest, CloseAsksOnceAndNoKeepsEverything)
{
    MessageBox::ClearShownTexts();
    DockingPaneManager* panes = m_frame->GetPaneManager();
    // The map pane is not among the default panes, so it is made here to have one that must stay
    // open on No and close on Yes.
    panes->CreatePane(
        kPaneMap, QStringLiteral("Map"), { 200, 120 }, DockingPaneManager::Direction::Left);
    m_frame->show();

    // No makes close() return false and must leave window, pane and closing flag as they were.
    MessageBox::SetAutoAnswer(IDNO);
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(panes->IsPaneClosed(kPaneMap));
    EXPECT_FALSE(m_frame->IsClosing());
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList { QStringLiteral("Do you want to exit KEST-Client?") });

    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    EXPECT_TRUE(panes->IsPaneClosed(kPaneMap));
    EXPECT_TRUE(m_frame->IsClosing());
    m_frame->show();
    EXPECT_TRUE(m_frame->close()); // asked once
    // Two texts in all: one for the No, one for the Yes, none for the third close().
    EXPECT_EQ(MessageBox::ShownTexts().size(), 2);
}

TEST_F(MainFrameSettingsTest, ShutdownRunsItsStepsInOrder)
{
    std::vector<QString> order;
    // Registered in the reverse of the expected order, so the result shows that the kShutdown
    // constants decide, not the order of the calls.
    m_frame->AddShutdownStep(CMainFrame::kShutdownWallServers, QStringLiteral("wall"),
        [&] { order.push_back(QStringLiteral("wall")); });
    m_frame->AddShutdownStep(CMainFrame::kShutdownHotKeys, QStringLiteral("hot keys"), [&] {
        order.push_back(QStringLiteral("hot keys"));
        EXPECT_FALSE(m_frame->IsTimerSet(0)); // timers are off before anything else goes
    });
    auto* dialog = new QWidget;
    // QPointer turns null when the widget is deleted, which makes the deletion by the frame
    // visible without touching the freed object.
    QPointer<QWidget> watch(dialog);
    m_frame->SetPaneDialog(kPaneTool, dialog);
    // Gives timer 0 work and a period, so that the hot-key step has a running timer to find
    // stopped.
    m_frame->SetTimerWork(0, 20, [] {});
    m_frame->OnDestroy();
    EXPECT_EQ(order, (std::vector<QString> { QStringLiteral("hot keys"), QStringLiteral("wall") }));
    EXPECT_TRUE(m_frame->IsClosing());
    EXPECT_TRUE(m_frame->GetPaneManager()->IsPaneClosed(kPaneEvent));
    EXPECT_TRUE(watch.isNull()); // pane windows are destroyed
    m_frame->OnDestroy(); // runs once
    EXPECT_EQ(order.size(), 2u);
}
