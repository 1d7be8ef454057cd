// The account dialog: what the current user is offered, Add, Apply, Delete and their
// refusals, the password edits, and the account file they write.
#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/UACPanelTree.h"
#include "accounts/UACSettingDlg.h"
#include "controls/MutiTreeCtrl.h"
#include "platform/ui/MessageBox.h"
#include "settings/LoginDefaults.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

// Runs the account dialog against six fixed accounts and checks its tree, edits and panels, the
// messages shown, the stored accounts and the encrypted file. SetUp fills the account list, then a
// test calls Open, which sets the current user, the file path and the device source before showing
// the dialog; Select and Control then act on it as a user would. The account list, the current
// user and the recorded message texts outlive any one dialog, so a test with several steps clears
// the texts before the action it checks.
class UACSettingDlgTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        m_dir = vyra::test::MakeTempDir("uac");
        // The password "root" is checked again by the test of the password edits.
        Put(vyra::DefaultAccountName(), "root", kGradeAdministrator)
            ->ApplyGradeDefaults(kGradeAdministrator);
        // The expected lists depend on these names and on their order. There are two
        // Administrators but only one account in each other grade, so deleting "guest", for
        // example, empties its group.
        Put("admin2", "a", kGradeAdministrator);
        Put("power", "p", kGradePowerUser);
        Put("user", "u", kGradeUser);
        Put("op", "o", kGradeOperator);
        Put("guest", "g", kGradeGuest);
        // Every message box is answered with OK from code, so a refusal cannot leave the test
        // waiting for a click. The texts stay readable through ShownTexts.
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        // The answer is a static setting, so it is put back to 0 here; otherwise it would carry
        // over into whatever runs next in the process.
        vyra::MessageBox::SetAutoAnswer(0);
        AccountsTest::TearDown();
    }

    // The current user is set before the dialog is shown, because the groups, accounts and grades
    // offered depend on it. A failed ASSERT leaves only this helper, not the test that called it.
    void Open(CUACSettingDlg& dlg, const QString& current)
    {
        ASSERT_TRUE(g_UACManager.SetCurrentUser(current));
        dlg.SetAccountFilePath(File());
        CUACPanelSource source;
        source.hasDocument = true;
        source.devices.push_back({ "CAM1", "Lobby", "Cam", false, false, 0, {}, {} });
        CUACPanelSource::Device nvr { "NVR1", "East NVR", "MollNVRLV", true, false, 0, {}, {} };
        // Accounts name a channel by device and channel and a layout by group and layout: CH2 here
        // is "NVR1/CH2" in a device list, and L2 below is "G1/L2" in a layout list.
        nvr.channels = { { "CH1", "Gate", false }, { "CH2", "Yard", true } };
        source.devices.push_back(nvr);
        source.groups = { { "G1", "Floors", { { "L1", "First" }, { "L2", "Second" } } } };
        // The lambda holds its own copy of the source, so the dialog can ask for it again after
        // this function has returned.
        dlg.SetPanelSource([source] { return source; });
        dlg.hide();
        dlg.ShowDialog();
    }
    QString File() const { return m_dir + "/AccountData.xml"; }
    // The raw bytes serve to show that nothing was written. A file that cannot be opened gives an
    // empty array, so a test must make sure the file exists before it compares.
    QByteArray FileBytes() const
    {
        QFile f(File());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The decrypted text, used to look for account names and digests in what was saved.
    QString Plain() const
    {
        QString text;
        vyra::DecryptSettingsFile(File(), text);
        return text;
    }
    // Controls are found by object name, which is the decimal id. A wrong id or widget type
    // records a failure with the id and returns null, and the callers use the pointer at once, so
    // both must match.
    template <typename W> static W* Control(QWidget& dlg, int id)
    {
        auto* w = dlg.findChild<W*>(QString::number(id));
        EXPECT_TRUE(w) << id;
        return w;
    }
    // Account names in tree order, grade by grade. An empty name with a grade finds the group
    // item; a group that is not offered gives null and adds nothing.
    static QStringList Listed(CUACSettingDlg& dlg)
    {
        QStringList names;
        for (int g = 0; g < kGradeCount; ++g) {
            QTreeWidgetItem* group = dlg.FindItem(QString(), g);
            for (int i = 0; group && i < group->childCount(); ++i)
                names << group->child(i)->text(0);
        }
        return names;
    }
    static CAccount* Stored(const QString& name) { return StoredAccount(name); }
    // A name selects that account, an empty name with a grade selects the group, and an empty name
    // with -1 selects the root item. Setting the current item makes the dialog load its edits and
    // panels.
    static void Select(CUACSettingDlg& dlg, const QString& name, int grade = -1)
    {
        QTreeWidgetItem* item = dlg.FindItem(name, grade);
        ASSERT_TRUE(item);
        dlg.AccountTree()->setCurrentItem(item);
    }

    QString m_dir;
};

TEST_F(UACSettingDlgTest, WhatEachGradeIsOffered)
{
    struct Case {
        QString current;
        std::vector<int> groups;
        QStringList listed;
        std::vector<int> radios;
    };
    // The default Administrator is offered every grade, its own included. Any other account is
    // offered only the grades below its own: "admin2" has grade 0 and starts at 1, "power" has
    // grade 1 and starts at 2, and "guest" has nothing below it.
    const Case cases[] = {
        { vyra::DefaultAccountName(), { 0, 1, 2, 3, 4 },
            { vyra::DefaultAccountName(), "admin2", "power", "user", "op", "guest" },
            { 0, 1, 2, 3, 4 } },
        { "admin2", { 1, 2, 3, 4 }, { "power", "user", "op", "guest" }, { 1, 2, 3, 4 } },
        { "power", { 2, 3, 4 }, { "user", "op", "guest" }, { 2, 3, 4 } },
        { "user", { 3, 4 }, { "op", "guest" }, { 3, 4 } },
        { "op", { 4 }, { "guest" }, { 4 } },
        { "guest", {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        CUACSettingDlg dlg;
        Open(dlg, c.current);
        std::vector<int> groups;
        for (int g = 0; g < kGradeCount; ++g) {
            if (dlg.FindItem(QString(), g))
                groups.push_back(g);
        }
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(Listed(dlg), c.listed);
        std::vector<int> radios;
        for (int g = 0; g < kGradeCount; ++g) {
            // The radio ids follow each other in grade order, so the id of grade g is IDC_GRADE0 +
            // g.
            if (Control<QRadioButton>(dlg, CUACSettingDlg::IDC_GRADE0 + g)->isEnabled())
                radios.push_back(g);
        }
        EXPECT_EQ(radios, c.radios);
        const bool guest = c.current == "guest";
        EXPECT_EQ(Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->isEnabled(), !guest);
        if (guest) {
            // Add only reports the missing name.
            EXPECT_TRUE(Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD)->isEnabled());
            // The texts were last cleared in SetUp and are compared as a whole below, so this also
            // shows that none of the earlier grades brought up a message.
            Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD)->click();
            EXPECT_EQ(
                vyra::MessageBox::ShownTexts(), QStringList { "Please input the account name." });
        }
        dlg.hide();
    }
}

TEST_F(UACSettingDlgTest, ApplyRenamesAndKeepsOrChangesThePassword)
{
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    auto* name = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT);
    auto* password = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD);
    auto* confirm = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM);
    auto* apply = Control<QPushButton>(dlg, CUACSettingDlg::IDC_APPLY);

    // The default Administrator cannot be renamed or deleted; its password can change.
    Select(dlg, vyra::DefaultAccountName());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dlg, CUACSettingDlg::IDC_DELETE)->isEnabled());
    EXPECT_TRUE(password->isEnabled());

    Select(dlg, "power");
    // Copied before the rename, because the account can no longer be found as "power" afterwards.
    const QString digest = Stored("power")->GetPassword();
    // The edits never hold the digest.
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(confirm->text().isEmpty());
    EXPECT_FALSE(apply->isEnabled());

    // Rename with the password untouched: tree, list and file follow; the digest stays.
    name->setText("power-renamed");
    // Qt sends textEdited only for typing, not for setText, so the test sends it itself to mark
    // the account changed.
    emit name->textEdited(name->text());
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_TRUE(dlg.FindItem("power-renamed"));
    ASSERT_TRUE(Stored("power-renamed"));
    EXPECT_FALSE(Stored("power"));
    EXPECT_EQ(Stored("power-renamed")->GetPassword(), digest);
    EXPECT_TRUE(Plain().contains("power-renamed"));
    // The quotes matter: without them the search would also find the start of "power-renamed".
    EXPECT_FALSE(Plain().contains("\"power\""));

    // Typing the digest text itself twice stores the digest of that text, never the text.
    password->setText(digest);
    confirm->setText(digest);
    // Only the password edit reports typing here; that is enough to enable Apply, which then reads
    // both edits.
    emit password->textEdited(digest);
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    QString expected = digest;
    // HashPassword replaces its argument with the digest, so it works on a copy and leaves the old
    // digest as it was.
    HashPassword(expected);
    EXPECT_EQ(Stored("power-renamed")->GetPassword(), expected);
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(UACSettingDlgTest, PasswordEditsTypedAndEmptiedAgainKeepTheStoredPassword)
{
    // The built-in Administrator edits its own account, the only Administrator there may be.
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    auto* password = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD);
    auto* confirm = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM);
    auto* apply = Control<QPushButton>(dlg, CUACSettingDlg::IDC_APPLY);
    Select(dlg, vyra::DefaultAccountName());
    const QString digest = Stored(vyra::DefaultAccountName())->GetPassword();
    // Does what typing does: sets the text and sends textEdited, which setText alone does not.
    auto type = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        emit edit->textEdited(text);
    };
    // A null confirm means that the confirmation edit is never touched; an empty string means that
    // it is typed into and then emptied.
    struct Case {
        const char* what;
        const char* password; // typed, then replaced by this
        const char* confirm;
        QStringList messages;
    };
    // Two empty edits mean "keep the password", so the first two cases apply without a message. In
    // the third the confirmation still holds "x" while the password is empty, which is refused.
    // The stored digest must stay the same in all three.
    const Case cases[] = {
        { "password typed and deleted", "", nullptr, {} },
        { "both typed and deleted", "", "", {} },
        { "password deleted, confirmation kept", "", "x", { "Please input the password." } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyra::MessageBox::ClearShownTexts();
        type(password, QStringLiteral("x"));
        type(password, QString::fromUtf8(c.password));
        if (c.confirm) {
            type(confirm, QStringLiteral("x"));
            type(confirm, QString::fromUtf8(c.confirm));
        }
        // Emptying the edits again does not take back the change mark: Apply stays enabled and has
        // to cope with empty edits.
        ASSERT_TRUE(apply->isEnabled());
        apply->click();
        EXPECT_EQ(vyra::MessageBox::ShownTexts(), c.messages);
        EXPECT_EQ(Stored(vyra::DefaultAccountName())->GetPassword(), digest);
        EXPECT_TRUE(Stored(vyra::DefaultAccountName())->CheckPassword(QStringLiteral("root")));
        // Going to another account and back drops what the case left behind, such as the "x" in
        // the confirmation edit, so that the next case starts from freshly loaded edits.
        Select(dlg, "power");
        Select(dlg, vyra::DefaultAccountName());
    }
    // A new password still goes through, by the manager's rule.
    vyra::MessageBox::ClearShownTexts();
    type(password, QStringLiteral("n3w"));
    type(confirm, QStringLiteral("n3w"));
    apply->click();
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    EXPECT_TRUE(Stored(vyra::DefaultAccountName())->CheckPassword(QStringLiteral("n3w")));
    EXPECT_TRUE(Plain().contains(Stored(vyra::DefaultAccountName())->GetPassword()));
}

TEST_F(UACSettingDlgTest, RefusalsLeaveTheFileAsItWas)
{
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    // Saved first so that there is real content to compare with; without a file, both reads could
    // be empty and equal.
    ASSERT_TRUE(g_UACManager.SaveAccounts(File()));
    const QByteArray before = FileBytes();
    auto* name = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT);
    auto* password = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD);
    auto* confirm = Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM);
    auto* add = Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD);

    Select(dlg, QString(), kGradeOperator);
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        const char* message;
    };
    // Each row breaks one rule and keeps the others: the row with the taken name "op" has matching
    // passwords, and the rows with bad passwords use the free name "new". So the one message
    // expected can only come from that rule.
    const Case cases[] = {
        { "", "a", "a", "Please input the account name." },
        { "op", "a", "a", "This account name already exists. Please rename." },
        { "new", "", "", "Please input the password." },
        { "new", "a", "b", "The new password and the confirmation password do not match." },
    };
    for (const Case& c : cases) {
        vyra::MessageBox::ClearShownTexts();
        name->setText(c.name);
        password->setText(c.password);
        confirm->setText(c.confirm);
        add->click();
        EXPECT_EQ(vyra::MessageBox::ShownTexts(), QStringList { c.message });
        EXPECT_EQ(FileBytes(), before) << c.message;
        EXPECT_FALSE(Stored("new"));
    }

    // A User may not add an Administrator: the manager refuses and nothing is saved.
    dlg.hide();
    CUACSettingDlg userDlg;
    // The current user is now "user", of grade 2, while the file still holds what the
    // Administrator saved above.
    Open(userDlg, "user");
    Select(userDlg, QString(), -1);
    vyra::MessageBox::ClearShownTexts();
    // The radios do not offer grade 0; force it to show that the manager's rule holds.
    Control<QRadioButton>(userDlg, CUACSettingDlg::IDC_GRADE0)->setEnabled(true);
    Control<QRadioButton>(userDlg, CUACSettingDlg::IDC_GRADE0)->click();
    // Add works from the text the edits hold, so no textEdited is sent here.
    Control<QLineEdit>(userDlg, CUACSettingDlg::IDC_ACCOUNT)->setText("sneaky");
    Control<QLineEdit>(userDlg, CUACSettingDlg::IDC_PASSWORD)->setText("s");
    Control<QLineEdit>(userDlg, CUACSettingDlg::IDC_CONFIRM)->setText("s");
    Control<QPushButton>(userDlg, CUACSettingDlg::IDC_ADD)->click();
    EXPECT_EQ(
        vyra::MessageBox::ShownTexts(), QStringList { "Your account may not make this change." });
    EXPECT_FALSE(Stored("sneaky"));
    // Still compared with the bytes read at the start, so this covers the refusals in both
    // dialogs.
    EXPECT_EQ(FileBytes(), before);
    userDlg.hide();
}

TEST_F(UACSettingDlgTest, AddDeleteAndAFailedWrite)
{
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    // With a group selected, a new account takes the grade of that group, as the check on "night"
    // shows.
    Select(dlg, QString(), kGradeOperator);
    // Deny the camera on the device tab before adding.
    CUACPanelTree* devices = dlg.Panel(1);
    // Find gives a negative index for an item that is not in the model. The camera must also not
    // be the first item, so index 0 fails as well.
    const int cam = dlg.DeviceModel().Find(CUACPanelItem::Camera, "CAM1");
    ASSERT_GT(cam, 0);
    // A click turns the box over. The camera starts out allowed, so one click denies it.
    devices->ClickItem(cam);
    Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->setText("night");
    Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD)->setText("pw");
    Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM)->setText("pw");
    Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD)->click();
    ASSERT_TRUE(Stored("night"));
    EXPECT_EQ(Stored("night")->GetGrade(), kGradeOperator);
    EXPECT_TRUE(Stored("night")->CheckPassword("pw"));
    EXPECT_FALSE(Stored("night")->IsDeviceAllowed("CAM1"));
    // Add moves the selection to the new account.
    EXPECT_EQ(dlg.AccountTree()->currentItem()->text(0), "night");
    EXPECT_TRUE(Plain().contains("night"));
    // Selecting it again shows the camera unchecked.
    EXPECT_FALSE(
        dlg.DeviceModel().items[dlg.DeviceModel().Find(CUACPanelItem::Camera, "CAM1")].box);

    // Deleting the last account of a group selects the group and empties the edits.
    Select(dlg, "op");
    // "night" is still in the Operator group at this point, so the group becomes empty only with
    // the second deletion below.
    Control<QPushButton>(dlg, CUACSettingDlg::IDC_DELETE)->click();
    EXPECT_FALSE(Stored("op"));
    Select(dlg, "night");
    Control<QPushButton>(dlg, CUACSettingDlg::IDC_DELETE)->click();
    EXPECT_EQ(dlg.AccountTree()->currentItem(), dlg.FindItem(QString(), kGradeOperator));
    EXPECT_TRUE(Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->text().isEmpty());
    EXPECT_FALSE(Plain().contains("night"));

    // The file cannot be written (a folder stands at its path): shown with path and reason;
    // the change stays in memory.
    QFile::remove(File());
    ASSERT_TRUE(QDir().mkpath(File()));
    vyra::MessageBox::ClearShownTexts();
    Select(dlg, "guest");
    Control<QPushButton>(dlg, CUACSettingDlg::IDC_DELETE)->click();
    EXPECT_FALSE(Stored("guest"));
    ASSERT_EQ(vyra::MessageBox::ShownTexts().size(), 1);
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(vyra::MessageBox::ShownTexts()[0].startsWith(
        "The account file " + File() + " was not written: "));
    dlg.hide();
}

// The account list is the multi-selection tree: a press on an account selects it (the edits show
// it) and is reported as an item click; its items show no check state, so neither a click nor
// the space key changes one.
TEST_F(UACSettingDlgTest, AccountListIsTheMultiSelectionTree)
{
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    auto* tree = qobject_cast<CMutiTreeCtrl*>(dlg.AccountTree());
    ASSERT_TRUE(tree);
    // Both spies are set up before the click, so a change of state caused by the click would be
    // counted along with one caused by the space key.
    QSignalSpy clicks(tree, &CMutiTreeCtrl::Clicked);
    QSignalSpy states(tree, &CMutiTreeCtrl::StateChanged);
    QTreeWidgetItem* op = dlg.FindItem("op");
    ASSERT_TRUE(op);
    // The click goes to the viewport at the item's rectangle, so the item has to be scrolled into
    // view first.
    tree->scrollToItem(op);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(op).center());
    EXPECT_EQ(tree->currentItem(), op);
    EXPECT_EQ(Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->text(), "op");
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].value<QTreeWidgetItem*>(), op);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(states.size(), 0);
    // State index 0 means that no check state is shown. An account, its group and the root item
    // are looked at, one of each kind in the tree.
    for (QTreeWidgetItem* item : { op, op->parent(), tree->topLevelItem(0) })
        EXPECT_EQ(CMutiTreeCtrl::StateIndex(item), 0);
    dlg.hide();
}

TEST_F(UACSettingDlgTest, PanelsFollowTheSelectedAccount)
{
    CUACSettingDlg dlg;
    Open(dlg, vyra::DefaultAccountName());
    // These lists are written straight to the stored account while the dialog is open, so it is
    // closed and shown again before the account is selected.
    Stored("guest")->SetLayoutList({ "G1/L2" });
    Stored("guest")->SetDeviceList({ "NVR1/CH2" });
    dlg.hide();
    dlg.ShowDialog();
    Select(dlg, "guest");
    // A Guest: the greyed permissions are shown white on light grey.
    int greyed = 0;
    for (const CUACPanelItem& item : dlg.PermissionModel().items) {
        if (!item.enabled) {
            ++greyed;
            // The index is worked out from the item's address within the vector. The loop must
            // therefore take the items by reference; a copy would lie outside the vector and give
            // a meaningless index.
            QTreeWidgetItem* shown
                = dlg.Panel(0)->ItemOf(int(&item - &dlg.PermissionModel().items[0]));
            EXPECT_EQ(shown->background(0).color(), QColor(204, 204, 204));
            EXPECT_FALSE(shown->flags() & Qt::ItemIsUserCheckable);
            // Its children keep their own state: Qt must not grey them with it.
            EXPECT_TRUE(shown->flags() & Qt::ItemIsEnabled);
        }
    }
    // All but ten rights are greyed for a Guest. This number has to follow any change to the
    // rights that grade can hold.
    EXPECT_EQ(greyed, kAuthorityCount - 10);
    EXPECT_TRUE(dlg.grab().save(vyra::test::ShotsDir() + "/accounts-manage-authority.png"));
    auto* tabs = Control<QTabBar>(dlg, CUACSettingDlg::IDC_TAB);
    EXPECT_EQ(tabs->tabText(1), "Vyra Devices");
    // Tab and panel share one index: 0 is permissions, 1 devices, 2 groups.
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(dlg.Panel(1)->isVisible() && !dlg.Panel(0)->isVisible());
    const auto& devices = dlg.DeviceModel();
    // The result of Find is used as an index without a check, so the key must be one that the
    // source in Open provides.
    EXPECT_FALSE(devices.items[devices.Find(CUACPanelItem::Channel, "NVR1/CH2")].box);
    // The NVR itself is not listed, so its box stays checked.
    EXPECT_TRUE(devices.items[devices.Find(CUACPanelItem::Nvr, "NVR1")].box);
    EXPECT_TRUE(dlg.grab().save(vyra::test::ShotsDir() + "/accounts-manage-devices.png"));
    tabs->setCurrentIndex(2);
    const auto& groups = dlg.GroupModel();
    EXPECT_FALSE(groups.items[groups.Find(CUACPanelItem::Layout, "G1/L2")].box);
    EXPECT_TRUE(groups.items[groups.Find(CUACPanelItem::Layout, "G1/L1")].box);

    // A panel click marks the shown account changed; selecting another drops the change.
    dlg.Panel(2)->ClickItem(groups.Find(CUACPanelItem::Layout, "G1/L1"));
    EXPECT_TRUE(dlg.IsChanged());
    EXPECT_TRUE(Control<QPushButton>(dlg, CUACSettingDlg::IDC_APPLY)->isEnabled());
    Select(dlg, "op");
    EXPECT_FALSE(dlg.IsChanged());
    QStringList layouts;
    Stored("guest")->GetLayoutList(layouts);
    EXPECT_EQ(layouts, QStringList { "G1/L2" });
    dlg.hide();
}

// An account added from the root item starts with nothing denied, whichever account was shown
// before (the denials of that account were carried into the new one, hidden keys too).
TEST_F(UACSettingDlgTest, AccountAddedFromTheRootDeniesNothingOfTheAccountShownBefore)
{
    // "GONE" matches no device in the source, so no box stands for it; it tests keys that the
    // panels cannot show.
    Stored("guest")->SetDeviceList({ "NVR1/CH2", "GONE" });
    Stored("guest")->SetNVRList({ "NVR1" });
    Stored("guest")->SetLayoutList({ "G1/L2" });
    Stored("guest")->SetGroupList({ "G1" });
    // A radio of -1 leaves the grade alone. With reopen set, the root becomes current by showing
    // the dialog again instead of by selecting it.
    const struct {
        const char* what;
        bool reopen;
        int radio;
    } cases[] = { { "root clicked after the account", false, -1 },
        { "root clicked, then a grade chosen", false, kGradeUser },
        { "dialog opened again after the account was shown", true, -1 } };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CUACSettingDlg dlg;
        Open(dlg, vyra::DefaultAccountName());
        Select(dlg, "guest");
        if (c.reopen) {
            dlg.hide();
            dlg.ShowDialog();
        } else {
            dlg.AccountTree()->setCurrentItem(dlg.FindItem(QString(), -1));
        }
        // Both ways must end on the root item, or the account would be added from somewhere else.
        ASSERT_EQ(dlg.AccountTree()->currentItem(), dlg.FindItem(QString(), -1));
        if (c.radio >= 0)
            Control<QRadioButton>(dlg, CUACSettingDlg::IDC_GRADE0 + c.radio)->click();
        const auto& devices = dlg.DeviceModel();
        EXPECT_TRUE(devices.items[devices.Find(CUACPanelItem::Channel, "NVR1/CH2")].box);
        // Accounts from earlier cases stay in the list, so each case needs its own name: "new1",
        // "new2", "new3".
        const QString name = QStringLiteral("new%1").arg(++n);
        Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->setText(name);
        Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD)->setText("pw");
        Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM)->setText("pw");
        Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD)->click();
        CAccount* added = Stored(name);
        ASSERT_TRUE(added);
        QStringList list;
        added->GetDeviceList(list);
        EXPECT_TRUE(list.isEmpty()) << list.join(',').toStdString();
        added->GetNVRList(list);
        EXPECT_TRUE(list.isEmpty()) << list.join(',').toStdString();
        added->GetLayoutList(list);
        EXPECT_TRUE(list.isEmpty()) << list.join(',').toStdString();
        added->GetGroupList(list);
        EXPECT_TRUE(list.isEmpty()) << list.join(',').toStdString();
        dlg.hide();
    }
}

// A Power User with Account Manage, denied the camera "Lobby" and the layout "Second" and
// without Playback, gives no other account more than it holds: the panels do not show what it
// may not use, its missing rights stay greyed, and whatever reaches the manager (the dialog's
// Add or Apply, or a request straight to it) keeps those as stored: a new account is denied
// them, an existing one keeps what the Administrator gave it. The Administrator keeps it all.
TEST_F(UACSettingDlgTest, ManagerGivesOnlyWhatItHolds)
{
    // Indexes of two rights. The cases below repeat them as plain 40 and 32 in g_AuthorityIDs, so
    // both places must change together.
    const int kPlayback = 40, kSnapshot = 32;
    CAccount* power = Stored("power");
    // The comparison gives 0 for index 40 and 1 for every other, so only Playback is missing.
    for (int i = 0; i < kAuthorityCount; ++i)
        power->SetAuthorityByIndex(i, i != kPlayback);
    // Device and layout lists name what is denied, not what is allowed.
    power->SetDeviceList({ "CAM1" });
    power->SetLayoutList({ "G1/L2" });
    // What the Administrator gave "user": Playback and the camera, not the layout.
    Stored("user")->SetAuthorityByIndex(kPlayback, 1);
    Stored("user")->SetAuthorityByIndex(kSnapshot, 1);
    Stored("user")->SetLayoutList({ "G1/L2" });

    // Puts the six answers into one line of 0 and 1, so a failure shows them together. Layouts are
    // asked for through IsNVRAllowed with their group and layout key.
    auto rights = [](const QString& name) {
        const CAccount* a = Stored(name);
        return QStringLiteral("playback=%1 snapshot=%2 cam=%3 channel=%4 layout=%5 first=%6")
            .arg(a->HasAuthority(kPlayback))
            .arg(a->HasAuthority(kSnapshot))
            .arg(a->IsDeviceAllowed("CAM1"))
            .arg(a->IsDeviceAllowed("NVR1/CH1"))
            .arg(a->IsNVRAllowed("G1/L2"))
            .arg(a->IsNVRAllowed("G1/L1"));
    };
    // Ticks every box the manager is offered.
    auto tickAll = [](CUACSettingDlg& dlg, int panel, const CUACPanelModel& model) {
        // A click turns a box over, so only unchecked ones are clicked. The model is read anew at
        // each step, so a box that an earlier click has already ticked is not turned off again.
        for (size_t i = 0; i < model.items.size(); ++i)
            if (model.items[i].hasBox && model.items[i].enabled && !model.items[i].box)
                dlg.Panel(panel)->ClickItem(int(i));
    };
    // Every right, nothing denied.
    const auto everything
        = std::make_shared<CAccount>(QStringLiteral("forged"), QStringLiteral("x"), kGradeUser);
    for (int i = 0; i < kAuthorityCount; ++i)
        everything->SetAuthorityByIndex(i, 1);

    struct Case {
        const char* what;
        QString manager;
        std::function<void(CUACSettingDlg&)> act;
        QString account;
        QString expected;
    };
    // The rows run in this order and build on each other: the third takes Snapshot from "user",
    // and the fourth starts from that. In the Add rows, cam=0 and layout=0 are the denials of
    // "power" passed on to the new account, and playback=0 is the right it lacks.
    const Case cases[] = {
        { "Add in the dialog, every offered box ticked", "power",
            [&](CUACSettingDlg& dlg) {
                const auto& perms = dlg.PermissionModel();
                const int playback = perms.Find(CUACPanelItem::Permission, g_AuthorityIDs[40]);
                EXPECT_FALSE(perms.items[playback].enabled);
                EXPECT_LT(dlg.DeviceModel().Find(CUACPanelItem::Camera, "CAM1"), 0);
                EXPECT_LT(dlg.GroupModel().Find(CUACPanelItem::Layout, "G1/L2"), 0);
                for (const auto& item : dlg.DeviceModel().items)
                    EXPECT_NE(item.caption.toStdString(), "Lobby");
                Control<QRadioButton>(dlg, CUACSettingDlg::IDC_GRADE0 + kGradeUser)->click();
                tickAll(dlg, 0, dlg.PermissionModel());
                Control<QLineEdit>(dlg, CUACSettingDlg::IDC_ACCOUNT)->setText("U");
                Control<QLineEdit>(dlg, CUACSettingDlg::IDC_PASSWORD)->setText("pw");
                Control<QLineEdit>(dlg, CUACSettingDlg::IDC_CONFIRM)->setText("pw");
                Control<QPushButton>(dlg, CUACSettingDlg::IDC_ADD)->click();
            },
            "U", "playback=0 snapshot=1 cam=0 channel=1 layout=0 first=1" },
        { "Add straight to the manager with every right and nothing denied", "power",
            [&](CUACSettingDlg&) { EXPECT_TRUE(g_UACManager.AddAccount(*everything)); }, "forged",
            "playback=0 snapshot=1 cam=0 channel=1 layout=0 first=1" },
        { "Apply in the dialog on an account the Administrator made", "power",
            [&](CUACSettingDlg& dlg) {
                Select(dlg, "user");
                tickAll(dlg, 1, dlg.DeviceModel());
                tickAll(dlg, 2, dlg.GroupModel());
                const auto& perms = dlg.PermissionModel();
                // "user" has Snapshot, so this one click takes it away: "power" holds that right
                // and may change it. Playback, the camera and the denied layout are out of its
                // reach and stay at 1, 1 and 0.
                dlg.Panel(0)->ClickItem(perms.Find(CUACPanelItem::Permission, g_AuthorityIDs[32]));
                Control<QPushButton>(dlg, CUACSettingDlg::IDC_APPLY)->click();
            },
            "user", "playback=1 snapshot=0 cam=1 channel=1 layout=0 first=1" },
        { "Update straight to the manager: nothing, all denied", "power",
            [&](CUACSettingDlg&) {
                CAccount none;
                // Copied first so that name and grade stay as they are and only rights and denials
                // differ.
                none.CopyFrom(*Stored("user"));
                for (int i = 0; i < kAuthorityCount; ++i)
                    none.SetAuthorityByIndex(i, 0);
                // "power" may use the channel and "First", so these denials take effect and give
                // channel=0 and first=0. It may not use the camera, so cam stays 1 although it is
                // listed here, and "Second" stays denied although it is left out.
                none.SetDeviceList({ "CAM1", "NVR1/CH1" });
                none.SetLayoutList({ "G1/L1" });
                EXPECT_TRUE(g_UACManager.UpdateAccount("user", none));
            },
            "user", "playback=1 snapshot=0 cam=1 channel=0 layout=0 first=0" },
        { "the Administrator's Add gives everything", vyra::DefaultAccountName(),
            [&](CUACSettingDlg& dlg) {
                EXPECT_GE(dlg.DeviceModel().Find(CUACPanelItem::Camera, "CAM1"), 0);
                EXPECT_TRUE(g_UACManager.AddAccount(*everything));
            },
            "forged", "playback=1 snapshot=1 cam=1 channel=1 layout=1 first=1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second row leaves "forged" behind, and the last one adds that name again, so it has
        // to go first. The list owns its accounts through smart pointers, hence the comparison by
        // address.
        if (CAccount* old = Stored("forged"))
            std::erase_if(g_AccountList, [old](const auto& a) { return a.get() == old; });
        CUACSettingDlg dlg;
        Open(dlg, c.manager);
        c.act(dlg);
        ASSERT_TRUE(Stored(c.account));
        EXPECT_EQ(rights(c.account).toStdString(), c.expected.toStdString());
        dlg.hide();
    }
}

} // namespace
