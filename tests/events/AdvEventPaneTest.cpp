// The advanced event pane's filter page and its device tree: row limit and type boxes against
// the client control, the tree's fill, images and rebuilds, and the tick rules.
#include "tests/events/EventTestSupport.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devicemgmt/VyraClientControl.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "platform/ui/TaskPanel.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace vyra;
using eventtest::MakeCamera;
using eventtest::MakeNVR;

namespace {

class AdvEventPaneTest : public eventtest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
        page = pane.Page();
        pane.SetOwner(&control);
        pane.SetDevices([this] { return &manager; });
    }
    void TearDown() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
        EngineFixture::TearDown();
    }
    CAdvEventDevicePanel* Tree() { return page->Tree(); }
    QTreeWidgetItem* Root() { return Tree()->topLevelItem(0); }
    QTreeWidgetItem* Find(const QString& key)
    {
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (auto* info = CAdvEventDevicePanel::ItemInfo(item); info && info->m_strKey == key)
                found = item;
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i));
        return found;
    }
    // A tick as the user makes it: the box flips, then the tree's rules run.
    void UserTick(QTreeWidgetItem* item, bool on)
    {
        Tree()->NoteClickStart();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    CVyraClientControl control;
    CEventTaskPanelAdvDlg pane;
    CEventSettingTabDlg* page = nullptr;
};

} // namespace

TEST_F(AdvEventPaneTest, RowLimitIsClampedAndWrittenBack)
{
    EXPECT_EQ(page->RowsEdit()->text(), QStringLiteral("1000"));
    EXPECT_EQ(page->RowsEdit()->maxLength(), 5);
    for (auto [typed, limit] :
        { std::pair { "50", 100 }, { "99999", 65535 }, { "", 100 }, { "4000", 4000 } }) {
        // What the operator does: types, then presses Return.
        page->RowsEdit()->setText(QString::fromLatin1(typed));
        QTest::keyClick(page->RowsEdit(), Qt::Key_Return);
        EXPECT_EQ(page->RowsEdit()->text(), QString::number(limit)) << typed;
        EXPECT_EQ(control.GetRowLimit(false), limit) << typed;
    }
    // Typed key by key, a thousands separator is not taken.
    page->RowsEdit()->clear();
    QTest::keyClicks(page->RowsEdit(), QStringLiteral("2,000"));
    QTest::keyClick(page->RowsEdit(), Qt::Key_Return);
    EXPECT_EQ(page->RowsEdit()->text(), QStringLiteral("2000"));
    EXPECT_EQ(control.GetRowLimit(false), 2000);
}

TEST_F(AdvEventPaneTest, TypeBoxesFollowTheMask)
{
    QCheckBox* all = page->TypeBox(CEventSettingTabDlg::kAll);
    QCheckBox* motion = page->TypeBox(CEventSettingTabDlg::kMotion);
    QCheckBox* nvrDi = page->TypeBox(CEventSettingTabDlg::kNvrDI);
    QCheckBox* camDi = page->TypeBox(CEventSettingTabDlg::kCameraDI);
    ASSERT_TRUE(all->isChecked());
    EXPECT_FALSE(motion->isEnabled());
    EXPECT_TRUE(page->TypeBox(CEventSettingTabDlg::kIVA)->isHidden());
    all->click(); // off: every single type
    EXPECT_EQ(control.GetSupportEventType(false), 14);
    for (QCheckBox* box : { motion, nvrDi, camDi })
        EXPECT_TRUE(box->isEnabled() && box->isChecked());
    motion->click();
    EXPECT_EQ(control.GetSupportEventType(false), 12);
    EXPECT_FALSE(motion->isChecked());
    all->click();
    EXPECT_EQ(control.GetSupportEventType(false), 1);
    for (QCheckBox* box : { motion, nvrDi, camDi })
        EXPECT_TRUE(!box->isEnabled() && box->isChecked());
    pane.SetRowsLimit(300, 2 | 8);
    EXPECT_EQ(page->RowsEdit()->text(), QStringLiteral("300"));
    EXPECT_FALSE(all->isChecked());
    EXPECT_TRUE(motion->isChecked() && camDi->isChecked() && !nvrDi->isChecked());
}

TEST_F(AdvEventPaneTest, FillSkipsPlaybackDriversAndShowsFamilyImages)
{
    AddDevice(MakeNVR(QStringLiteral("A"), 2));
    auto second = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    second->SetID(QStringLiteral("K"));
    second->SetPluginName(QStringLiteral("KestNVRLV"));
    auto ch = std::make_shared<CSiteInfo>(second.get());
    ch->SetID(QStringLiteral("Kc0"));
    ch->SetNVRMode();
    second->ReplaceChannels({ ch });
    AddDevice(second);
    auto pb = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRPB"), nullptr);
    pb->SetID(QStringLiteral("P"));
    pb->SetPluginName(QStringLiteral("MollNVRPB"));
    AddDevice(pb);
    auto cam = MakeCamera(QStringLiteral("C"));
    cam->SetAdvEventCheck(false);
    AddDevice(cam);

    page->FillDeviceTree();
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Root()), CEventSettingTabDlg::kImageRoot);
    EXPECT_FALSE(Root()->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Root()->childCount(), 3);
    EXPECT_EQ(Find(QStringLiteral("P")), nullptr);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("A"))), 0);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("A/Ac1"))), 1);
    ASSERT_EQ(second->GetNVRFamily(), 4);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("K"))), 4);
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("K/Kc0"))), 6);
    // A stand-alone camera's box shows its own flag.
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(Find(QStringLiteral("C"))));
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(Find(QStringLiteral("A/Ac0"))));
    pane.resize(640, 420);
    EXPECT_TRUE(
        pane.grab().save(test::ShotsDir() + QStringLiteral("/event-pane-advanced-families.png")));
    // A lost connection shows image 3 after the icons are refreshed.
    ch->SetConnectionLost(true);
    page->UpdateDeviceIcons(QStringLiteral("K"));
    EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("K/Kc0"))), 3);
}

// A second-family NVR's channel on a connection of its own loses and regains it: the refresh
// for its bare site ID shows image 3, then its NVR's family image again (6, not the first
// family's 1).
TEST_F(AdvEventPaneTest, AChannelOnItsOwnConnectionKeepsItsNvrFamilyImage)
{
    auto second = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    second->SetID(QStringLiteral("K"));
    second->SetPluginName(QStringLiteral("KestNVRLV"));
    auto ch = std::make_shared<CSiteInfo>(second.get());
    ch->SetID(QStringLiteral("Kc0"));
    ch->SetDirectMode();
    second->ReplaceChannels({ ch });
    AddDevice(second);
    page->FillDeviceTree();
    ASSERT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("K/Kc0"))), 6);
    for (auto [lost, image] : { std::pair { true, 3 }, { false, 6 } }) {
        ch->SetConnectionLost(lost);
        page->UpdateDeviceIcons(QStringLiteral("Kc0"));
        EXPECT_EQ(CEventSettingTabDlg::ItemImage(Find(QStringLiteral("K/Kc0"))), image) << lost;
    }
}

TEST_F(AdvEventPaneTest, TimerRebuildsOnCountChangesButNotOnZero)
{
    auto nvr = MakeNVR(QStringLiteral("A"), 1);
    AddDevice(nvr);
    page->OnTimer(1);
    EXPECT_EQ(page->FillCount(), 1);
    page->OnTimer(1);
    EXPECT_EQ(page->FillCount(), 1);
    ASSERT_TRUE(manager.RemoveDevice(QStringLiteral("A")));
    page->OnTimer(1); // the count went to 0: the timer leaves the tree
    EXPECT_EQ(page->FillCount(), 1);
    EXPECT_TRUE(page->OnCommand(32898, QStringLiteral("A")));
    EXPECT_EQ(page->FillCount(), 2);
    EXPECT_TRUE(page->OnCommand(32897, QString())); // no device: handled, no rebuild
    EXPECT_EQ(page->FillCount(), 2);
    EXPECT_FALSE(page->OnCommand(32900, QStringLiteral("A")));
}

TEST_F(AdvEventPaneTest, TickRulesOfAnNvrAndItsChannels)
{
    auto nvr = MakeNVR(QStringLiteral("A"), 3);
    AddDevice(nvr);
    page->FillDeviceTree();
    QTreeWidgetItem* nvrItem = Find(QStringLiteral("A"));
    QTreeWidgetItem* c0 = Find(QStringLiteral("A/Ac0"));
    QTreeWidgetItem* c1 = Find(QStringLiteral("A/Ac1"));
    QTreeWidgetItem* c2 = Find(QStringLiteral("A/Ac2"));
    ASSERT_TRUE(nvrItem && c0 && c1 && c2);

    // Clearing one channel of a fully ticked NVR clears the NVR's tick.
    UserTick(c1, false);
    EXPECT_FALSE(nvr->FindChannelShared(QStringLiteral("Ac1"))->GetAdvEventCheck());
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(nvrItem));
    EXPECT_FALSE(nvr->GetAdvEventCheck());
    EXPECT_FALSE(CAdvEventDevicePanel::ItemInfo(nvrItem)->m_bNothingTicked);
    // Ticking it again ticks the NVR: every allowed channel is ticked.
    UserTick(c1, true);
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(nvrItem));
    EXPECT_TRUE(nvr->GetAdvEventCheck());

    // A channel the user may not see: its click changes nothing; the NVR's tick counts only
    // the allowed channels, and ticking the NVR leaves that channel's box clear and its flag as
    // it was.
    g_AccountList.front()->SetDeviceList({ QStringLiteral("A/Ac2") });
    UserTick(c2, false);
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(c2));
    EXPECT_TRUE(nvr->FindChannelShared(QStringLiteral("Ac2"))->GetAdvEventCheck());
    UserTick(nvrItem, false);
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(c0));
    EXPECT_FALSE(nvr->FindChannelShared(QStringLiteral("Ac0"))->GetAdvEventCheck());
    EXPECT_TRUE(nvr->FindChannelShared(QStringLiteral("Ac2"))->GetAdvEventCheck());
    UserTick(nvrItem, true);
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(c0) && CAdvEventDevicePanel::IsTicked(c1));
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(c2));
    EXPECT_TRUE(nvr->FindChannelShared(QStringLiteral("Ac2"))->GetAdvEventCheck());

    // While the root is selected a click changes nothing; so while logged out.
    Tree()->setCurrentItem(Root());
    UserTick(c0, false);
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(c0));
    Tree()->setCurrentItem(c1);
    g_bLoggedOut = 1;
    UserTick(c0, false);
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(c0));
    EXPECT_TRUE(nvr->FindChannelShared(QStringLiteral("Ac0"))->GetAdvEventCheck());
}

TEST_F(AdvEventPaneTest, RightsRedrawAndClearingFreesEveryItemOnce)
{
    auto nvr = MakeNVR(QStringLiteral("A"), 2);
    AddDevice(nvr);
    const int before = CAdvEventDevicePanel::LiveItemInfos();
    page->FillDeviceTree();
    EXPECT_EQ(CAdvEventDevicePanel::LiveItemInfos(), before + 3);
    g_AccountList.front()->SetDeviceList({ QStringLiteral("A/Ac1") });
    page->ApplyAccountRights();
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(Find(QStringLiteral("A/Ac0"))));
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(Find(QStringLiteral("A/Ac1"))));
    EXPECT_EQ(Find(QStringLiteral("A/Ac1"))->foreground(0).color(), QColor(204, 204, 204));
    g_bLoggedOut = 1;
    page->ApplyAccountRights();
    EXPECT_FALSE(page->RowsEdit()->isEnabled());
    g_bLoggedOut = 0;

    // Three levels built by hand: freed once each (ASan reports a second free).
    QTreeWidgetItem* top = Tree()->InsertItem(nullptr, QStringLiteral("x"), true);
    Tree()->SetItemInfo(top, new CDeviceItemInfo);
    QTreeWidgetItem* mid = Tree()->InsertItem(top, QStringLiteral("y"), true);
    Tree()->SetItemInfo(mid, new CDeviceItemInfo);
    Tree()->SetItemInfo(Tree()->InsertItem(mid, QStringLiteral("z"), true), new CDeviceItemInfo);
    Tree()->ClearTree();
    EXPECT_EQ(CAdvEventDevicePanel::LiveItemInfos(), before);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

TEST_F(AdvEventPaneTest, PanelGroupsFollowTheRight)
{
    TaskPanel* panel = pane.Panel();
    ASSERT_EQ(panel->GroupCount(), 2);
    EXPECT_EQ(panel->GroupAt(0)->Caption(), QStringLiteral("Event Filter"));
    EXPECT_EQ(panel->GroupAt(1)->Caption(), QStringLiteral("Event History"));
    pane.EnablePanel(false);
    EXPECT_FALSE(panel->GroupAt(0)->IsEnabled());
    EXPECT_FALSE(panel->GroupAt(0)->IsExpanded());
    pane.EnablePanel(true);
    EXPECT_EQ(
        panel->GroupAt(0)->IsEnabled(), g_AccountList.front()->HasAuthority_EventTaskPanel_Adv());
    int opened = 0;
    pane.SetPeopleCountingOpener([&] { ++opened; });
    emit panel->ItemClicked(CEventTaskPanelAdvDlg::kPeopleCountingLink);
    EXPECT_EQ(opened, 1);
}

// The filter page fills its tree and redraws an NVR's icons while the NVR's reconnect rebuilds
// its channels on its own thread: each channel is read while held, and the tree lists them all.
TEST_F(AdvEventPaneTest, ChannelsRebuiltByAReconnectMeanwhileAreReadWhole)
{
    auto nvr = MakeNVR(QStringLiteral("A"), 4);
    AddDevice(nvr);
    eventtest::ChannelRebuilder reconnect(nvr);
    reconnect.WaitForFirstRound();
    for (int round = 0; round < 150; ++round) {
        page->FillDeviceTree();
        ASSERT_NE(Find(QStringLiteral("A/Ac3")), nullptr);
        for (int redraw = 0; redraw < 5; ++redraw)
            page->UpdateDeviceIcons(QStringLiteral("A"));
    }
    EXPECT_GT(reconnect.Rounds(), 0);
}
