// The account dialog in the real main window on the demo world with sequence groups: the
// "Vyra Groups" panel shows the document's groups, and Apply writes back what the panels show
// together with what they cannot show.
#include "accounts/UACPanelTree.h"
#include "accounts/UACSettingDlg.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/users/UsersController.h"
#include "tests/accounts/AccountsTestSupport.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

namespace {

// Adds to the main window fixture the path of the account file and a reader for the list elements
// stored in it.
class AccountDialogFrameTest : public vyra::test::ClientFrameFixture {
protected:
    AccountDialogFrameTest()
        : ClientFrameFixture(QStringLiteral("uacframe"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocksAsAdministrator();
        vyra::MessageBox::ClearShownTexts();
    }
    QString File() const { return m_root + QStringLiteral("/AccountData.xml"); }
    // The "Layout" and "Group" elements of the account as the deciphered file holds them.
    QByteArray StoredLists(const QString& name) const
    {
        const QByteArray plain = vyra::test::DecipheredFile(File());
        // The name goes in unescaped and must directly follow the tag name, so this finds only
        // names without characters that XML escapes, such as "op".
        const QByteArray start = "<Account Name=\"" + name.toUtf8() + '"';
        const qsizetype from = plain.indexOf(start);
        const qsizetype to = plain.indexOf("</Account>", from);
        // An unknown account leaves from at -1; the end tag may still be found then, so both
        // positions are tested before the text between them is cut out.
        if (from < 0 || to < 0)
            return QByteArray();
        const QString account = QString::fromUtf8(plain.mid(from, to - from));
        QByteArray lists;
        // Matches self-closed elements whose attributes hold no '>'. They come out in file order,
        // one per line, so a comparison also catches a changed order.
        static const QRegularExpression element(QStringLiteral("<(Layout|Group) [^>]*/>"));
        for (const auto& m : element.globalMatch(account))
            lists += m.captured(0).toUtf8() + '\n';
        return lists;
    }
};

} // namespace

TEST_F(AccountDialogFrameTest, GroupPanelShowsTheDocumentsGroupsAndApplyKeepsTheLists)
{
    StartDemo(QSize(1400, 900));
    // The demo site's tours, as the operator made them on the device tab.
    CSeqManager& tours = m_doc->GetSeqManager();
    // The second argument is the group's key. A layout's key in the account lists is the group's
    // key, a slash and its own, such as GRP-ENTRANCE/LAY-GATES.
    CSeqGroupInfo* entrance = tours.InsertGroup(QStringLiteral("Entrance Tour"), "GRP-ENTRANCE");
    entrance->InsertLayout(QStringLiteral("Gates"), "LAY-GATES", 5);
    entrance->InsertLayout(QStringLiteral("Lobby"), "LAY-LOBBY", 5);
    CSeqGroupInfo* night = tours.InsertGroup(QStringLiteral("Night Watch"), "GRP-NIGHT");
    night->InsertLayout(QStringLiteral("Yard"), "LAY-YARD", 8);
    night->InsertLayout(QStringLiteral("Dock"), "LAY-DOCK", 8);
    tours.InsertGroup(QStringLiteral("Parking"), "GRP-PARKING");

    // The Operator may not see the night tour nor the lobby, nor a group another site had.
    auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3);
    // These lists name what is refused. The night tour is there as a group and with each of its
    // layouts, the entrance tour only with its lobby; GONE/L1 and GONE match nothing in the
    // document, so the panel has no item for them.
    op->SetLayoutList({ "GRP-ENTRANCE/LAY-LOBBY", "GONE/L1", "GRP-NIGHT", "GRP-NIGHT/LAY-YARD",
        "GRP-NIGHT/LAY-DOCK" });
    op->SetGroupList({ "GRP-NIGHT", "GONE" });
    g_AccountList.push_back(std::move(op));
    // Saved through the manager first, so that before holds the elements as its own writer puts
    // them and can be compared byte for byte after the first Apply.
    ASSERT_TRUE(g_UACManager.SaveAccounts(File()));
    const QByteArray before = StoredLists(QStringLiteral("op"));
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(vyra::cmd::kAccountManage));
    CUACSettingDlg* dlg = m_frame->Controllers().users->AccountDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    dlg->SetAccountFilePath(File());
    dlg->AccountTree()->setCurrentItem(dlg->FindItem(QStringLiteral("op")));
    const CUACPanelModel& groups = dlg->GroupModel();
    // Root, three groups, four layouts, shown as the account's lists say.
    ASSERT_EQ(groups.items.size(), 8u);
    // A ticked box means allowed, the reverse of the lists. A negative index from Find counts as
    // not found; EXPECT_GE does not stop the test, so the index is tested again before it is used.
    auto box = [&](CUACPanelItem::Kind kind, const char* key) {
        const int i = groups.Find(kind, QString::fromLatin1(key));
        EXPECT_GE(i, 0) << key;
        return i >= 0 && groups.items[i].box;
    };
    EXPECT_TRUE(box(CUACPanelItem::Group, "GRP-ENTRANCE"));
    EXPECT_TRUE(box(CUACPanelItem::Layout, "GRP-ENTRANCE/LAY-GATES"));
    EXPECT_FALSE(box(CUACPanelItem::Layout, "GRP-ENTRANCE/LAY-LOBBY"));
    EXPECT_FALSE(box(CUACPanelItem::Group, "GRP-NIGHT"));
    EXPECT_FALSE(box(CUACPanelItem::Layout, "GRP-NIGHT/LAY-YARD"));
    EXPECT_TRUE(box(CUACPanelItem::Group, "GRP-PARKING"));
    auto* tabs = dlg->findChild<QTabBar*>(QString::number(CUACSettingDlg::IDC_TAB));
    ASSERT_TRUE(tabs);
    // Tab 2 is the page of Panel(2), the groups. Pending events are handled before the grab so
    // that the picture shows the new page.
    tabs->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(
        dlg->grab().save(vyra::test::ShotsDir() + QStringLiteral("/accounts-manage-groups.png")));

    auto* apply = dlg->findChild<QPushButton*>(QString::number(CUACSettingDlg::IDC_APPLY));
    // One change followed by Apply, with the lists expected afterwards. The steps build on each
    // other, so their order matters.
    struct Step {
        const char* what;
        const char* clickGroup; // nullptr: a password change only
        QStringList layouts, groupList;
    };
    // The password step leaves all five layout keys and both group keys. Ticking GRP-NIGHT takes
    // its own key and its two layout keys out, 5 to 2, and its key out of the group list, 2 to 1.
    // Unticking GRP-PARKING appends its key to both lists. GONE/L1 and GONE stay throughout,
    // though no box stands for them.
    const Step steps[] = {
        { "password", nullptr,
            { "GRP-ENTRANCE/LAY-LOBBY", "GONE/L1", "GRP-NIGHT", "GRP-NIGHT/LAY-YARD",
                "GRP-NIGHT/LAY-DOCK" },
            { "GRP-NIGHT", "GONE" } },
        { "tick the night tour", "GRP-NIGHT", { "GRP-ENTRANCE/LAY-LOBBY", "GONE/L1" }, { "GONE" } },
        { "untick parking", "GRP-PARKING", { "GRP-ENTRANCE/LAY-LOBBY", "GONE/L1", "GRP-PARKING" },
            { "GONE", "GRP-PARKING" } },
    };
    for (const Step& s : steps) {
        if (s.clickGroup) {
            dlg->Panel(2)->ClickItem(
                groups.Find(CUACPanelItem::Group, QString::fromLatin1(s.clickGroup)));
        } else {
            // Both fields get the same text. They are cleared first because key clicks add to what
            // a field already holds.
            for (int id : { CUACSettingDlg::IDC_PASSWORD, CUACSettingDlg::IDC_CONFIRM }) {
                auto* edit = dlg->findChild<QLineEdit*>(QString::number(id));
                edit->clear();
                QTest::keyClicks(edit, QStringLiteral("n3w"));
            }
        }
        // A disabled button ignores click(), so without this check a missed change would show up
        // only as wrong lists.
        ASSERT_TRUE(apply->isEnabled()) << s.what;
        apply->click();
        EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty())
            << vyra::MessageBox::ShownTexts().join('|').toStdString();
        CAccount* stored = StoredAccount(QStringLiteral("op"));
        ASSERT_TRUE(stored);
        QStringList layouts, groupList;
        stored->GetLayoutList(layouts);
        stored->GetGroupList(groupList);
        EXPECT_EQ(layouts, s.layouts) << s.what;
        EXPECT_EQ(groupList, s.groupList) << s.what;
        // The new password from the first step stays.
        EXPECT_TRUE(stored->CheckPassword(QStringLiteral("n3w"))) << s.what;
        if (!s.clickGroup) {
            // Byte for byte as before in the file.
            EXPECT_EQ(StoredLists(QStringLiteral("op")).toStdString(), before.toStdString());
        } else {
            // Builds the text in the form StoredLists returns, layouts before groups. After the
            // second step that is three lines: Layout GRP-ENTRANCE/LAY-LOBBY, Layout GONE/L1 and
            // Group GONE.
            QByteArray expected;
            for (const QString& key : s.layouts)
                expected += "<Layout ID=\"" + key.toUtf8() + "\" />\n";
            for (const QString& key : s.groupList)
                expected += "<Group ID=\"" + key.toUtf8() + "\" />\n";
            EXPECT_EQ(StoredLists(QStringLiteral("op")).toStdString(), expected.toStdString())
                << s.what;
        }
    }
    dlg->hide();
}

TEST_F(AccountDialogFrameTest, DeviceAndGroupPanelsShowEachItemsImage)
{
    StartDemo(QSize(1400, 900));
    CSeqGroupInfo* tour = m_doc->GetSeqManager().InsertGroup(QStringLiteral("Tour"), "GRP-T");
    tour->InsertLayout(QStringLiteral("Gates"), "LAY-G", 5);
    // One device of each kind the panels draw differently; a camera whose link went down.
    CDevice* moll = nullptr;
    CDevice* kest = nullptr;
    CDevice* camera = nullptr;
    CDevice* lost = nullptr;
    // Assignments overwrite, so the last NVR of each sort wins; the first camera goes to camera
    // and the last of the others to lost. With cameras A, B, C that gives A and C. NVRs without
    // channels are passed over because firstChannel asks for channel 0.
    for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
        if (d->GetType() == CDevice::TypeNVR
            && static_cast<CNVSInfo*>(d.get())->GetChannelCount()) {
            (d->GetNVRFamily() == 4 ? kest : moll) = d.get();
        } else if (d->GetType() == CDevice::TypeCamera) {
            (camera ? lost : camera) = d.get();
        }
    }
    ASSERT_TRUE(moll && kest && camera && lost);
    lost->SetConnectionLost(true);
    auto firstChannel = [](CDevice* nvr) {
        QString id;
        static_cast<CNVSInfo*>(nvr)->GetChannelID(0, id);
        return nvr->GetID() + QLatin1Char('/') + id;
    };

    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(vyra::cmd::kAccountManage));
    CUACSettingDlg* dlg = m_frame->Controllers().users->AccountDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    // An empty key stands for the first item of the kind, which serves the root of either panel.
    // Channels of the two NVR families expect different images: the camera image for moll, one of
    // its own for kest.
    const struct {
        const char* what;
        int panel;
        CUACPanelItem::Kind kind;
        QString key;
        int image;
    } cases[] = {
        { "root", 1, CUACPanelItem::Root, QString(), devtree::kIconRoot },
        { "maker's NVR", 1, CUACPanelItem::Nvr, moll->GetID(), devtree::kIconMollNvr },
        { "its channel", 1, CUACPanelItem::Channel, firstChannel(moll), devtree::kIconCamera },
        { "second-family NVR", 1, CUACPanelItem::Nvr, kest->GetID(), devtree::kIconKestNvr },
        { "its channel", 1, CUACPanelItem::Channel, firstChannel(kest), devtree::kIconKestChannel },
        { "camera", 1, CUACPanelItem::Camera, camera->GetID(), devtree::kIconCamera },
        { "lost camera", 1, CUACPanelItem::Camera, lost->GetID(), devtree::kIconLost },
        { "group root", 2, CUACPanelItem::Root, QString(), devtree::kIconGroupRoot },
        { "group", 2, CUACPanelItem::Group, QStringLiteral("GRP-T"), devtree::kIconGroup },
        { "layout", 2, CUACPanelItem::Layout, QStringLiteral("GRP-T/LAY-G"), devtree::kIconLayout },
    };
    for (const auto& c : cases) {
        const CUACPanelModel& model = c.panel == 1 ? dlg->DeviceModel() : dlg->GroupModel();
        int index = -1;
        for (size_t i = 0; i < model.items.size(); ++i) {
            if (model.items[i].kind == c.kind && (c.key.isEmpty() || model.items[i].key == c.key))
                index = int(i);
            if (index >= 0)
                break;
        }
        QTreeWidgetItem* item = dlg->Panel(c.panel)->ItemOf(index);
        ASSERT_TRUE(item) << c.what;
        // QIcon has no equality operator, so both icons are drawn at the same size and their
        // pixels compared.
        EXPECT_EQ(item->icon(0).pixmap(32, 32).toImage(),
            devtree::TreeIcon(c.image).pixmap(32, 32).toImage())
            << c.what;
    }
    auto* tabs = dlg->findChild<QTabBar*>(QString::number(CUACSettingDlg::IDC_TAB));
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/accounts-manage-device-images.png")));
    dlg->hide();
}
