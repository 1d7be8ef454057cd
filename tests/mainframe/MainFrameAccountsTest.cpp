// Switching user, logging out and managing accounts in the real main window with its
// document (the demo data on the simulator).
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/layouts/SequenceController.h"
#include "mainframe/users/UsersController.h"

#include "accounts/SwitchUserCheck.h"
#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "accounts/UACPanelTree.h"
#include "accounts/UACSettingDlg.h"
#include "app/VyraClientDoc.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceClock.h"
#include "devices/SiteInfo.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/LoginDefaults.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace vyra;

namespace {

// The fixture gives the tests the real frame and document, and three ways to look at or drive
// them: a switch of user through the dialog, the live permission of each tile, and the visibility
// of a ribbon tab. The tests change global account state as well, so a check reads the managers
// and the ribbon again after each step instead of keeping earlier answers.
class MainFrameAccountsTest : public test::ClientFrameFixture {
protected:
    MainFrameAccountsTest()
        : ClientFrameFixture(QStringLiteral("users"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        MessageBox::ClearShownTexts();
    }

    // Not part of SetUp, so that a test can change the account list and the current user before
    // the frame is built, as the test of the tab row does.
    void Start() { StartDemo(QSize(1400, 900)); }

    // Types into the switch-user dialog that command 62510 opens and presses OK.
    void SwitchTo(const QString& user, const QString& password)
    {
        // An ASSERT in this helper returns from the helper only and the calling test goes on, so
        // callers check the resulting user or state themselves. keyClicks types at the cursor and
        // clears nothing first, so the fields must not open with leftover text.
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = m_frame->Controllers().users->SwitchUserDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        auto* name = dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME));
        auto* pw = dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD));
        QTest::keyClicks(name, user);
        QTest::keyClicks(pw, password);
        QTest::mouseClick(
            dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
        // OK hides the dialog only when the switch is accepted, so this helper is for names and
        // passwords that are expected to work.
        EXPECT_FALSE(dlg->isVisible());
    }

    std::map<QString, bool> TileFlags() const
    {
        // Keyed by device id, so two maps compare equal whatever the order of the tiles. If two
        // tiles show the same channel they share one entry, and the later tile's flag is the one
        // kept.
        std::map<QString, bool> flags;
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile)
                flags[tile->GetDeviceID()] = tile->IsLiveAllowed();
        }
        return flags;
    }

    // The tab is dereferenced unchecked: the id must be one the ribbon has. A hidden tab is still
    // found and answers false.
    bool TabShown(int tab) const { return m_frame->GetRibbonBar()->FindTab(tab)->IsVisible(); }
};

} // namespace

TEST_F(MainFrameAccountsTest, SwitchLogoutAndBackLeaveNothingOfThePreviousUser)
{
    Start();
    // One channel will be denied and at least one other has to stay allowed, otherwise the later
    // wait for an image lock of another channel could not end.
    ASSERT_GE(m_shown.size(), 2);
    const QString denied = m_shown[0];
    // Every authority of the account is switched on, so the tabs and commands it still lacks below
    // are withheld because of its grade 3 and not because of a cleared flag.
    auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3);
    for (const auto& authority : op->Authorities())
        authority->SetAllowed(1);
    // The list names the channels the account may not see, not those it may: below, the tile with
    // this id is the one that loses its live permission.
    op->SetDeviceList({ denied });
    // The global list owns its accounts, and op is null after the move; from here on the account
    // is reached by its name.
    g_AccountList.push_back(std::move(op));

    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const auto adminTiles = TileFlags();
    for (const auto& [key, allowed] : adminTiles)
        EXPECT_TRUE(allowed) << key.toStdString();
    // The Playback tab fills its search drop-down on the first visit, the Video Wall tab sets
    // its controls on each (hiding the current tab passes through it): the ribbon to come back
    // to is taken after both.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabVideoWall));
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabPlayback));
    ribbon->RunIdleUpdate();
    const QString adminDump = ribbon->Dump();
    // The flag is set by hand, which stands for a running tour without the need to start one; the
    // switch of user has to clear it.
    m_frame->Controllers().sequences->m_bSequenceRunning = true;

    // The Operator: the tabs of rights it does not have go, the Playback tab was current so
    // the first tab comes in front; its denied channel is no longer live; the tour stopped.
    SwitchTo(QStringLiteral("op"), QStringLiteral("oppw"));
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), QStringLiteral("op"));
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption, QStringLiteral("Current User: op"));
    EXPECT_FALSE(TabShown(kRibbonTabEmap));
    EXPECT_FALSE(TabShown(kRibbonTabPlayback));
    EXPECT_FALSE(TabShown(kRibbonTabVideoWall));
    EXPECT_EQ(ribbon->CurrentTabId(), kRibbonTabLiveview);
    EXPECT_FALSE(m_frame->Controllers().sequences->m_bSequenceRunning);
    EXPECT_FALSE(ribbon->State(cmd::kSettings).enabled);
    EXPECT_FALSE(ribbon->State(cmd::kAccountManage).enabled);
    // Full screen is open to every grade that has the flag.
    EXPECT_TRUE(ribbon->State(cmd::kFullScreen).enabled);
    const auto opTiles = TileFlags();
    for (const auto& [key, allowed] : opTiles)
        EXPECT_EQ(allowed, key != denied) << key.toStdString();
    // The denied channel's tile is black and the image pump locks no image of it any more,
    // while the other tiles are still fed.
    CSiteInfo* deniedCamera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(denied, deniedCamera) && deniedCamera);
    const std::string deniedChannel = deniedCamera->GetEngineChannel().toStdString();
    const int deniedConnection = deniedCamera->GetConnectionID();
    vyrasim::SimCallWatch locks({ "CurImageLock" });
    // Splits the recorded lock calls in two: true counts those of the denied channel, false all
    // others. Connection and channel must both match, so the same channel name on another
    // connection counts among the others. A call without arguments is in neither count.
    auto locksOf = [&](bool ofDenied) {
        return locks.Count([&](const vyrasim::SimCall& call) {
            return !call.args.empty()
                && (call.id == deniedConnection && call.args[0] == deniedChannel) == ofDenied;
        });
    };
    ASSERT_TRUE(m_frame->Links().LiveGrid().LivePump());
    // The pump is driven by hand: each round moves the client's clock and the simulator's clock by
    // the same 40 and then runs one pass. The wait ends as soon as some other channel's image is
    // locked. Only that makes the zero expected next meaningful, since a pump that did nothing at
    // all would also lock no denied image.
    EXPECT_TRUE(WaitPumping(
        [&] {
            m_clock.Advance(40);
            vyrasim::SimControl::AdvanceClock(40);
            m_frame->Links().LiveGrid().LivePump()->Pass();
            return locksOf(false) > 0;
        },
        20000));
    EXPECT_EQ(locksOf(true), 0);
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        // A tile of another channel, or one that has no surface yet, has no picture to check here.
        if (!viewers.GetAt(i, &tile) || !tile || tile->GetDeviceID() != denied
            || !tile->HasSurface())
            continue;
        const QImage& surface = tile->Surface();
        bool black = true;
        // Every fourth pixel in both directions is enough to find a leftover picture, and the
        // loops stop at the first one that is not black. The mask drops the alpha byte: opaque
        // black, 0xFF000000, becomes 0 and counts as black.
        for (int y = 0; y < surface.height() && black; y += 4)
            for (int x = 0; x < surface.width() && black; x += 4)
                black = (surface.pixel(x, y) & 0xFFFFFF) == 0;
        EXPECT_TRUE(black) << denied.toStdString();
    }

    // Logout: every key refused, the label without a name.
    ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
    // Logout is pressed with nothing typed: it needs no name or password, unlike OK.
    QTest::mouseClick(m_frame->Controllers().users->SwitchUserDialog()->findChild<QPushButton*>(
                          QString::number(CSwitchUserDlg::IDC_LOGOUT)),
        Qt::LeftButton);
    EXPECT_EQ(g_bLoggedOut, 1);
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption, QStringLiteral("Current User: "));
    for (const auto& [key, allowed] : TileFlags())
        EXPECT_FALSE(allowed) << key.toStdString();
    // Full Screen is in this list on purpose: it was enabled for the Operator a moment ago, so a
    // refresh that left the old states in place would show here.
    for (int id : { cmd::kSearchDevice, cmd::kLayout2x2, cmd::kFullScreen })
        EXPECT_FALSE(ribbon->State(id).enabled) << id;
    EXPECT_FALSE(TabShown(kRibbonTabEmap));
    EXPECT_FALSE(TabShown(kRibbonTabPlayback));
    EXPECT_FALSE(TabShown(kRibbonTabVideoWall));
    ribbon->RunIdleUpdate();
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/mainframe-logged-out.png"));
    // The black tiles say why they are black.
    int tiled = 0;
    for (CLiveviewView* cell : Cells()) {
        bool hasTile = false;
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            // A cell belongs to a tile when the tile's window is that very cell. Cells without a
            // tile are passed over, because only a black tile owes an explanation.
            hasTile = hasTile || (viewers.GetAt(i, &tile) && tile && tile->GetWindow() == cell);
        }
        if (!hasTile)
            continue;
        ++tiled;
        const QImage shown = cell->grab().toImage();
        int bright = 0;
        // Any pixel with a grey value above 200 of 255 is taken as part of a text, since the
        // picture itself is black. One such pixel is enough, so the check does not depend on font
        // or wording.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                bright += qGray(shown.pixel(x, y)) > 200 ? 1 : 0;
        EXPECT_GT(bright, 0) << "cell " << cell->GetCellIndex() << " is black without a word";
    }
    // Without this the loop would pass when no cell had a tile.
    EXPECT_GT(tiled, 0);

    // Back as the default Administrator: the first state again.
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    EXPECT_EQ(g_bLoggedOut, 0);
    EXPECT_TRUE(
        TabShown(kRibbonTabEmap) && TabShown(kRibbonTabPlayback) && TabShown(kRibbonTabVideoWall));
    EXPECT_EQ(TileFlags(), adminTiles);
    // The first dump was taken with Playback in front and after an idle update, so both are
    // repeated before the two texts are compared.
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabPlayback));
    ribbon->RunIdleUpdate();
    EXPECT_EQ(ribbon->Dump().toStdString(), adminDump.toStdString());
}

// A run that started with a user who has only the Liveview tab, then Logout and the
// Administrator: every tab caption is whole on the tab row, not squeezed into the room the one
// tab took.
TEST_F(MainFrameAccountsTest, TabsShownAgainGetTheirRoomOnTheTabRow)
{
    // The account gets no authority switched on and is made current before Start, so the frame
    // lays out its tab row for the first time with these three tabs hidden.
    g_AccountList.push_back(
        std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3));
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_FALSE(
        TabShown(kRibbonTabEmap) || TabShown(kRibbonTabPlayback) || TabShown(kRibbonTabVideoWall));
    auto* tabRow = ribbon->findChild<QTabBar*>(QStringLiteral("9604"));
    ASSERT_TRUE(tabRow);
    // Tab rectangles say something about the real layout only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
    QTest::mouseClick(m_frame->Controllers().users->SwitchUserDialog()->findChild<QPushButton*>(
                          QString::number(CSwitchUserDlg::IDC_LOGOUT)),
        Qt::LeftButton);
    ASSERT_EQ(g_bLoggedOut, 1);
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    ASSERT_TRUE(
        TabShown(kRibbonTabEmap) && TabShown(kRibbonTabPlayback) && TabShown(kRibbonTabVideoWall));
    // A tab fits when its whole rectangle lies inside the tab bar; one that is cut off at the
    // right edge fails. Hidden tabs are left out. The condition is polled because the new layout
    // may take some turns of the event loop.
    const auto allTabsFit = [&] {
        for (int i = 0; i < tabRow->count(); ++i)
            if (tabRow->isTabVisible(i) && !tabRow->rect().contains(tabRow->tabRect(i)))
                return false;
        return true;
    };
    EXPECT_TRUE(WaitPumping(allTabsFit, 5000))
        << tabRow->width() << " wide for " << tabRow->sizeHint().width();
}

// Logout rebuilds the live view and waits while it does so, and events can run inside those waits.
// The test puts an action into the first such wait, first presses on the dialog and then a
// complete switch of user, and checks who is current when the logout has returned.
TEST_F(MainFrameAccountsTest, LogoutsRefreshEndsWithTheUserThatHoldsAfterItsWaits)
{
    Start();
    ASSERT_GE(m_shown.size(), 2);
    const QString denied = m_shown[0];
    auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3);
    for (const auto& authority : op->Authorities())
        authority->SetAllowed(1);
    op->SetDeviceList({ denied });
    g_AccountList.push_back(std::move(op));
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_EQ(ribbon->CurrentTabId(), kRibbonTabLiveview);
    UsersController& users = *m_frame->Controllers().users;

    // Inside the refresh's waits (the guest is current by then), once.
    std::function<void()> inside;
    int insideRuns = 0;
    // Puts the wait settings back however the test ends, including an ASSERT that returns early.
    // The hook refers to the local variables inside and insideRuns, so this object is declared
    // after them: it is destroyed first, and the hook is gone before they are.
    struct HookScope {
        bool wasOn;
        int id;
        ~HookScope()
        {
            RemoveHostileWaitHook(id);
            SetHostileWaits(wasOn);
        }
    };
    const bool wasOn = HostileWaits();
    SetHostileWaits(true);
    const HookScope hook { wasOn, AddHostileWaitHook([&] {
                              // The count rises only while nobody is logged in and an action is
                              // set. It rises before the action runs, so a wait within the action
                              // finds 1 and does not start it again: with three waits the count
                              // ends at 3 and the action has run once.
                              if (g_bLoggedOut == 1 && inside && insideRuns++ == 0)
                                  inside();
                          }) };
    // Set the action before calling this. It restarts the count, so each logout gets its action
    // once more.
    const auto logout = [&](const QString& user, const QString& password) {
        insideRuns = 0;
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = users.SwitchUserDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME)), user);
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD)), password);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)),
            Qt::LeftButton);
        // Proves that the action really ran during the refresh; without it the checks after the
        // logout could pass although nothing had come in between.
        EXPECT_GT(insideRuns, 0) << "the refresh waited";
        EXPECT_FALSE(dlg->isVisible());
    };

    // The operator typed another user before pressing Logout and presses OK (or Enter) while
    // the live view is rebuilt: the dialog takes nothing until the logout is done.
    inside = [&] {
        // OK, Return and Logout are all tried. Had OK or Return been taken, the typed name and
        // password are valid and op would be the current user at the end.
        CSwitchUserDlg* dlg = users.SwitchUserDialog();
        QTest::mouseClick(
            dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
        QTest::keyClick(dlg, Qt::Key_Return);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)),
            Qt::LeftButton);
    };
    logout(QStringLiteral("op"), QStringLiteral("oppw"));
    EXPECT_EQ(g_bLoggedOut, 1);
    // The name itself is not fixed here, only that it is not the user whose credentials were
    // typed.
    EXPECT_NE(g_UACManager.GetCurrentUserName(), QStringLiteral("op"));
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption, QStringLiteral("Current User: "));
    for (const auto& [key, allowed] : TileFlags())
        EXPECT_FALSE(allowed) << key.toStdString();

    // A switch that completes inside the refresh by any other way: what it set holds at the end.
    SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    ASSERT_EQ(g_bLoggedOut, 0);
    // Goes past the dialog, which takes no input at this moment, and applies the rights as a
    // finished switch needs. When the outer refresh resumes after its wait, it must use the user
    // who is current then and not the guest it began with.
    inside = [&] {
        ASSERT_EQ(CSwitchUserCheck::Switch(QStringLiteral("op"), QStringLiteral("oppw")),
            CSwitchUserCheck::Result::Ok);
        users.ApplyUserRights();
    };
    logout(QString(), QString());
    EXPECT_EQ(g_bLoggedOut, 0);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), QStringLiteral("op"));
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption, QStringLiteral("Current User: op"));
    const auto tiles = TileFlags();
    // The loop that follows checks nothing on an empty map.
    EXPECT_FALSE(tiles.empty());
    for (const auto& [key, allowed] : tiles)
        EXPECT_EQ(allowed, key != denied) << key.toStdString();
    EXPECT_FALSE(ribbon->State(cmd::kAccountManage).enabled);
    EXPECT_TRUE(ribbon->State(cmd::kFullScreen).enabled);
}

TEST_F(MainFrameAccountsTest, AccountDialogFromTheRibbonListsTheDevicesAndRefreshesRights)
{
    Start();
    auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3);
    g_AccountList.push_back(std::move(op));
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->State(cmd::kAccountManage).enabled);
    ASSERT_TRUE(ribbon->Execute(cmd::kAccountManage));
    CUACSettingDlg* dlg = m_frame->Controllers().users->AccountDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    // Has to come before Apply, so that the accounts are written below the test's own root folder.
    dlg->SetAccountFilePath(m_root + QStringLiteral("/AccountData.xml"));
    // The device panel shows the document's devices under its root.
    ASSERT_FALSE(dlg->DeviceModel().items.empty());
    EXPECT_GT(dlg->DeviceModel().items[0].children.size(), 0u);
    // The device id is the part of the channel id before the first slash: an id of the form a/b
    // gives a. Find answers with an index into the items, and a negative one means not found.
    const QString nvr = m_shown[0].section(QLatin1Char('/'), 0, 0);
    EXPECT_GE(dlg->DeviceModel().Find(CUACPanelItem::Nvr, nvr), 0);

    // The Operator loses a channel; Apply saves it and the frame follows at once.
    dlg->AccountTree()->setCurrentItem(dlg->FindItem(QStringLiteral("op")));
    const int channel = dlg->DeviceModel().Find(CUACPanelItem::Channel, m_shown[0]);
    // Strictly above 0, as item 0 is the root that holds the devices and cannot be a channel.
    ASSERT_GT(channel, 0);
    dlg->Panel(1)->ClickItem(channel);
    dlg->findChild<QPushButton*>(QString::number(CUACSettingDlg::IDC_APPLY))->click();
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join("|").toStdString();
    // The account is read back from the manager and not from the dialog, which shows that Apply
    // passed the change on.
    CAccount stored;
    ASSERT_TRUE(g_UACManager.FindAccount(QStringLiteral("op"), stored));
    EXPECT_FALSE(stored.IsDeviceAllowed(m_shown[0]));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/AccountData.xml")));
    // Hidden first, so that being visible afterwards can only come from the menu command.
    dlg->hide();
    // The device tree's root menu opens the same dialog.
    ASSERT_TRUE(m_frame->Links().DeviceTab().DeviceTab());
    m_frame->Links().DeviceTab().DeviceTab()->OnPanelCommand(cmd::kAccountManage);
    EXPECT_TRUE(dlg->isVisible());
    dlg->hide();

    // A language change reaches the dialogs through the frame's registry.
    m_frame->DialogRegistry().UpdateAll();
    EXPECT_EQ(m_frame->Controllers().users->SwitchUserDialog()->windowTitle(),
        QStringLiteral("KEST-Client Switch User Dialog"));
}

TEST_F(MainFrameAccountsTest, LanguageChangeReloadsCaptionsAndPaneStates)
{
    Start();
    const QString pack = m_root + QStringLiteral("/VyraClient_UItest.strings");
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each row is a string id, a tab and the text. The new texts differ from the built-in ones, so
    // a caption that was not reloaded is noticed.
    file.write("106\tLIVE\n552\tWechseln\n711\tBenutzer\n127\tGeraete\n120\tAnsicht\n"
               "554\tBenutzerwechsel\n434\tEigenes Raster\n");
    // Closing writes out what is still buffered; the string table reads the file on the next line.
    file.close();
    ASSERT_TRUE(StringTable::SetLanguagePack(pack));
    // Pane 429 is remembered closed while it is open: the reload closes it, whatever 402 does.
    DockingPaneManager* panes = m_frame->GetPaneManager();
    const bool has429 = panes->HasPane(kPaneAdvEvent);
    if (has429) {
        panes->ShowPane(kPaneAdvEvent);
        // Set after ShowPane, so that the remembered state and the real one differ when the reload
        // begins: the pane is open and its flag says closed.
        m_frame->m_paneVisible[4] = false;
    }
    // Two separate steps: the registry reaches the dialogs registered with it, and ReloadString
    // renews the frame's own ribbon and panes.
    m_frame->DialogRegistry().UpdateAll();
    m_frame->ReloadString();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    EXPECT_EQ(ribbon->FindTab(kRibbonTabLiveview)->Caption(), QStringLiteral("LIVE"));
    EXPECT_EQ(ribbon->State(cmd::kSwitchUser).caption, QStringLiteral("Wechseln"));
    EXPECT_EQ(ribbon->State(cmd::kSwitchUser).tooltip, QStringLiteral("Wechseln"));
    EXPECT_EQ(ribbon->State(cmd::kUserDefinedLayout).tooltip, QStringLiteral("Eigenes Raster"));
    EXPECT_EQ(ribbon->FindGroup(grp::kDisplayMode)->Caption(), QStringLiteral("Ansicht"));
    // Only the words in front come from the language pack; the account name is added unchanged.
    EXPECT_EQ(ribbon->State(cmd::kCurrentUserLabel).caption,
        QStringLiteral("Benutzer: ") + DefaultAccountName());
    EXPECT_EQ(m_frame->Controllers().users->SwitchUserDialog()->windowTitle(),
        QStringLiteral("KEST-Client Benutzerwechsel"));
    if (has429) {
        EXPECT_TRUE(panes->IsPaneClosed(kPaneAdvEvent));
    }
    // The string table is shared by the whole process, so the test must not leave its own pack in
    // force. Only EXPECT checks stand between setting the pack and this line, so a failed one does
    // not skip it.
    StringTable::SetLanguagePack(QString());
}

TEST_F(MainFrameAccountsTest, RightsTableByGradeAndFlag)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    // One permission taken away at a time: the controls it governs follow it, for every grade
    // but the Administrator's, which ignores the flags.
    const struct {
        int index; // the permission
        std::vector<int> commands;
        std::vector<int> tabs;
    } rows[] = {
        { 4, { cmd::kSearchDevice }, {} },
        { 6, { cmd::kAccountManage }, {} },
        { 8, { cmd::kSettings }, {} },
        { 10, { cmd::kApplyAllOsdName }, {} },
        { 11, { cmd::kApplyAllOsdTime }, {} },
        { 12, { cmd::kApplyAllRecordState }, {} },
        { 25, { cmd::kLayout1x1, cmd::kLayout2x2, cmd::kLayout8x8 }, {} },
        { 26, { cmd::kFullScreen }, {} },
        { 27, { cmd::kUserDefinedLayout }, {} },
        { 30, { cmd::kDeleteAllLiveviews }, {} },
        { 39, {}, { kRibbonTabEmap } },
        { 40, {}, { kRibbonTabPlayback } },
        { 41, {}, { kRibbonTabVideoWall } },
    };
    // Thirteen rows for two grades make 26 rounds. Grade 0 is the Administrator and keeps
    // everything; grade 1 obeys the flags. With index 26 cleared, for example, Full Screen stays
    // enabled for grade 0 and is disabled for grade 1, while the other twelve rows stay granted in
    // both.
    for (int grade : { 0, 1 }) {
        for (const auto& row : rows) {
            // Keeps the first account and destroys the one of the previous round, so the name u is
            // in the list only once when it is looked up.
            g_AccountList.resize(1);
            auto account
                = std::make_unique<CAccount>(QStringLiteral("u"), QStringLiteral("p"), grade);
            // Covers indexes 0 to 41, the last being the Video Wall tab's. All are granted but the
            // one of this row, so a control that is off can be traced to a single permission.
            for (int i = 0; i < 42; ++i)
                account->SetAuthorityByIndex(i, i == row.index ? 0 : 1);
            g_AccountList.push_back(std::move(account));
            ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("u")));
            // Liveview is brought to the front first, so the tab that a round hides is never the
            // current one and no change of tab mixes into the result.
            ribbon->SelectTab(kRibbonTabLiveview);
            // Making the account current does not by itself refresh the window in this test: the
            // rights are applied here, and the idle update then brings the command states up to
            // date before they are read.
            m_frame->Controllers().users->ApplyUserRights();
            ribbon->RunIdleUpdate();
            const bool expected = grade == 0;
            for (int id : row.commands)
                EXPECT_EQ(ribbon->State(id).enabled, expected)
                    << grade << " " << row.index << " " << id;
            for (int tab : row.tabs)
                EXPECT_EQ(TabShown(tab), expected) << grade << " " << row.index << " " << tab;
            // Everything else of the table stays granted.
            for (const auto& other : rows) {
                if (other.index == row.index)
                    continue;
                for (int id : other.commands)
                    EXPECT_TRUE(ribbon->State(id).enabled)
                        << grade << " " << row.index << " " << id;
                for (int tab : other.tabs)
                    EXPECT_TRUE(TabShown(tab)) << grade << " " << row.index << " " << tab;
            }
        }
    }
}
