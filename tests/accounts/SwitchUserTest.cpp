// Switching user and logging out: the rules (CSwitchUserCheck, CUACManager::Logout) and the
// dialog around them.
#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/AccountDefaults.h"
#include "accounts/SwitchUserCheck.h"
#include "accounts/SwitchUserDlg.h"
#include "platform/ui/MessageBox.h"
#include "runtime/Globals.h"
#include "tests/common/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SwitchUserTest : public AccountsTest {
protected:
    // The base class prepares the account list first, then this adds three accounts and makes
    // "admin" current. A failed switch therefore shows as an unchanged current name.
    void SetUp() override
    {
        AccountsTest::SetUp();
        m_admin = Put("admin", "secret", kGradeAdministrator);
        m_admin->ApplyGradeDefaults(kGradeAdministrator);
        Put("op", "oppw", kGradeOperator)->SetDeviceList({ "CAM-X" });
        // A later namesake with another password must never log in as the first one.
        Put("op", "other", kGradeAdministrator);
        ASSERT_TRUE(g_UACManager.SetCurrentUser("admin"));
        // The answer is set in advance because a refused switch shows a message box, and no one is
        // there to press its button.
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        // The automatic answer is static state and would carry over into later tests, so it is
        // reset to 0 here.
        vyra::MessageBox::SetAutoAnswer(0);
        AccountsTest::TearDown();
    }

    // Finds a control by its object name, which is the control ID as decimal text. A missing
    // control is reported with EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value.
    template <typename W> static W* Control(QWidget& dlg, int id)
    {
        auto* w = dlg.findChild<W*>(QString::number(id));
        EXPECT_TRUE(w) << id;
        return w;
    }

    // Kept so that a test can compare the ID of the current account with the Administrator set up
    // here.
    CAccount* m_admin = nullptr;
};

// The rows run in order on one dialog, and each starts with the user the row before it left. The
// wrong password in the second row therefore expects "op", set by the first row, and not the
// "admin" of SetUp. Moving a row means working out currentAfter again for those that follow.
TEST_F(SwitchUserTest, SwitchTable)
{
    const QString kMessage = "Please enter correct username and password.";
    struct Case {
        const char* user;
        const char* password;
        bool switched;
        const char* currentAfter;
        bool message;
    };
    const Case cases[] = {
        { "op", "oppw", true, "op", false },
        { "admin", "wrong", false, "op", true },
        { "", "secret", false, "op", true },
        { "admin", "", false, "op", true },
        { "op", "other", false, "op", true }, // the second namesake's password
        { "nobody", "x", false, "op", true },
        { "op", "oppw", true, "op", false }, // the current account again
        { "admin", "secret", true, "admin", false },
    };
    CSwitchUserDlg dlg;
    int rightsApplied = 0;
    // Counts how often the dialog asks its owner to apply the rights. The count runs on over all
    // rows and ends at 3, one for each row that switches.
    dlg.SetApplyUserRights([&] { ++rightsApplied; });
    int expectedApplied = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        // Cleared for each row, so that the comparison below sees just the message of this
        // attempt.
        vyra::MessageBox::ClearShownTexts();
        // ShowDialog returns while the dialog is still open, which lets the test fill the edits
        // afterwards. The texts must be set after it, because opening empties both edits.
        dlg.ShowDialog();
        Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_USERNAME)->setText(c.user);
        Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_PASSWORD)->setText(c.password);
        auto* ok = Control<QPushButton>(dlg, CSwitchUserDlg::IDC_OK);
        // Without a name OK stays disabled; Enter then reaches the check itself.
        EXPECT_EQ(ok->isEnabled(), *c.user != 0);
        // Qt ignores click() on a disabled button, so the row with the empty name calls accept()
        // instead. The call goes through QDialog, where accept() is public.
        if (ok->isEnabled())
            ok->click();
        else
            static_cast<QDialog&>(dlg).accept();
        // Switching to the account that is already current counts as well: the second "op"/"oppw"
        // row raises the count from 1 to 2.
        if (c.switched)
            ++expectedApplied;
        EXPECT_EQ(rightsApplied, expectedApplied);
        EXPECT_EQ(dlg.isVisible(), !c.switched);
        EXPECT_EQ(g_bLoggedOut, 0);
        EXPECT_EQ(g_UACManager.GetCurrentUserName(), c.currentAfter);
        // The whole list is compared, so a second message box for one attempt fails too.
        EXPECT_EQ(
            vyra::MessageBox::ShownTexts(), c.message ? QStringList { kMessage } : QStringList());
        if (!c.switched) {
            // Ready for another try.
            EXPECT_TRUE(Control<QPushButton>(dlg, CSwitchUserDlg::IDC_CANCEL)->isEnabled());
            EXPECT_TRUE(Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_USERNAME)->isEnabled());
        }
        // A refused attempt leaves the dialog open. Hiding it gives the next row a fresh opening.
        dlg.hide();
    }
    // The Operator's current rights are its own, not the namesake Administrator's.
    ASSERT_EQ(CSwitchUserCheck::Switch("op", "oppw"), CSwitchUserCheck::Result::Ok);
    // Both accounts are named "op", so the name alone cannot tell which one became current. The
    // grade can: the first is an Operator, the second an Administrator.
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeOperator);
}

// When an account with the guest name is stored, Logout makes that very account current, with the
// rights and denied keys it was given.
TEST_F(SwitchUserTest, LogoutUsesTheStoredGuestNamedAccountWithItsOwnRights)
{
    // The site gave its guests an Operator's view of everything but one camera.
    CAccount* guest = Put(CAccountDefaults::GuestUserName(), "whatever", kGradeOperator);
    guest->ApplyGradeDefaults(kGradeOperator);
    // Both lists name what is refused. A key that is not listed, such as "CAM1", stays allowed for
    // this account.
    guest->SetDeviceList({ "CAM-HIDDEN" });
    guest->SetLayoutList({ "G1/L1" });
    // Taken before the logout. The size shows that nothing was added or removed, and the ID shows
    // that the account was not replaced by another of the same name.
    const QString guestId = guest->GetID();
    const size_t stored = g_AccountList.size();

    CSwitchUserDlg dlg;
    int rightsApplied = 0;
    QString nameWhenApplied;
    // The name is read inside the callback to check the order: the guest must already be current
    // when the rights are applied, or the frame would apply those of the previous user.
    dlg.SetApplyUserRights([&] {
        ++rightsApplied;
        nameWhenApplied = g_UACManager.GetCurrentUserName();
    });
    dlg.ShowDialog();
    Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->click();
    EXPECT_EQ(rightsApplied, 1);
    EXPECT_EQ(g_bLoggedOut, 1);
    // The frame, asking the usual way, already saw the guest account.
    EXPECT_EQ(nameWhenApplied, CAccountDefaults::GuestUserName());
    // No password was asked and the account stays stored.
    ASSERT_EQ(g_AccountList.size(), stored);
    EXPECT_EQ(g_AccountList.back()->GetID(), guestId);

    // The current account is reached in two ways, by looking up the current name and by asking for
    // it directly. Both must give the stored guest.
    CAccount probe;
    ASSERT_TRUE(g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), probe));
    EXPECT_EQ(probe.GetID(), guestId);
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeOperator);
    CAccount current;
    ASSERT_TRUE(g_UACManager.GetCurrentAccount(current));
    EXPECT_EQ(current.GetID(), guestId);
    EXPECT_TRUE(current.IsDeviceAllowed("CAM1"));
    EXPECT_FALSE(current.IsDeviceAllowed("CAM-HIDDEN"));
    // IsNVRAllowed also answers for layout keys: this one is refused because of the entry made
    // with SetLayoutList.
    EXPECT_FALSE(current.IsNVRAllowed("G1/L1"));
    EXPECT_EQ(current.HasAuthority_Playback(), probe.HasAuthority_Playback());

    // Logout stays off while logged out; a switch ends it as usual.
    dlg.ShowDialog();
    EXPECT_FALSE(Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->isEnabled());
    dlg.hide();
    ASSERT_EQ(CSwitchUserCheck::Switch("admin", "secret"), CSwitchUserCheck::Result::Ok);
    EXPECT_EQ(g_bLoggedOut, 0);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "admin");
    EXPECT_EQ(g_AccountList.size(), stored);
}

TEST_F(SwitchUserTest, LogoutWithoutAGuestAccountMakesADetachedGuestThatRefusesEverything)
{
    // No account with the guest name is stored in this test, so the guest that Logout makes must
    // not change this count.
    const size_t stored = g_AccountList.size();

    CSwitchUserDlg dlg;
    int rightsApplied = 0;
    dlg.SetApplyUserRights([&] {
        ++rightsApplied;
        // The frame re-applies the rights while the guest is already current.
        if (rightsApplied == 1) {
            EXPECT_EQ(g_bLoggedOut, 1);
        }
    });
    dlg.ShowDialog();
    EXPECT_TRUE(Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->isEnabled());
    Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->click();
    EXPECT_EQ(rightsApplied, 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(g_bLoggedOut, 1);
    EXPECT_EQ(g_AccountList.size(), stored);
    // The detached guest has a name of its own, checked below, but the current user name is empty.
    // Code that looks up the current name thus cannot reach a stored account by chance.
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeGuest);

    CAccount current;
    ASSERT_TRUE(g_UACManager.GetCurrentAccount(current));
    EXPECT_EQ(current.GetName(), CAccountDefaults::GuestUserName());
    for (int i = 0; i < kAuthorityCount; ++i)
        EXPECT_FALSE(current.HasAuthority(i)) << i;
    // A camera, a channel, and a key that appears only later: all refused.
    for (const char* key : { "CAM1", "NVR1/CH1", "made-after-logout" }) {
        EXPECT_FALSE(current.IsDeviceAllowed(key)) << key;
        EXPECT_FALSE(current.IsNVRAllowed(key)) << key;
    }
    // The usual checking pattern finds nothing and refuses as well.
    CAccount probe;
    EXPECT_FALSE(g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), probe));
    EXPECT_FALSE(probe.IsDeviceAllowed("CAM1"));
    // Nobody logged out may manage accounts.
    EXPECT_FALSE(g_UACManager.AddAccount(CAccount("new", "pw", kGradeGuest)));

    // Logout is disabled while logged out; a switch brings it back on the next opening.
    dlg.ShowDialog();
    EXPECT_FALSE(Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->isEnabled());
    Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_USERNAME)->setText("admin");
    Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_PASSWORD)->setText("secret");
    // Return is pressed in the password edit, so this switch takes the keyboard path and not a
    // click on OK.
    QTest::keyClick(Control<QLineEdit>(dlg, CSwitchUserDlg::IDC_PASSWORD), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(g_bLoggedOut, 0);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "admin");
    EXPECT_TRUE(g_UACManager.GetCurrentAccount(current));
    // The same variable held the detached guest before, so the ID shows that it was filled again
    // with the stored Administrator.
    EXPECT_EQ(current.GetID(), m_admin->GetID());
    dlg.ShowDialog();
    EXPECT_TRUE(Control<QPushButton>(dlg, CSwitchUserDlg::IDC_LOGOUT)->isEnabled());
    dlg.hide();
}

TEST_F(SwitchUserTest, CancelKeepsTheUserAndTheDialogHasItsTexts)
{
    // The window title begins with the product name, so the name is set before the dialog is
    // created.
    vyra::g_szProduct = QStringLiteral("KEST-Client");
    CSwitchUserDlg dlg;
    int rightsApplied = 0;
    dlg.SetApplyUserRights([&] { ++rightsApplied; });
    dlg.ShowDialog();
    EXPECT_TRUE(dlg.isModal());
    EXPECT_EQ(dlg.windowTitle(), "KEST-Client Switch User Dialog");
    // The controls are looked up by plain numbers here, so a control that gets another ID fails
    // this test even if its constant changes along with it.
    EXPECT_EQ(Control<QLabel>(dlg, 1089)->text(),
        "Please enter the username and password to switch user.");
    EXPECT_EQ(Control<QLabel>(dlg, 1085)->text(), "Username:");
    EXPECT_EQ(Control<QPushButton>(dlg, 1283)->text(), "Logout");
    EXPECT_FALSE(Control<QPushButton>(dlg, 1090)->isEnabled());
    Control<QLineEdit>(dlg, 1087)->setText("op");
    // A name is enough to enable the button; the password edit is still empty at this point.
    EXPECT_TRUE(Control<QPushButton>(dlg, 1090)->isEnabled());
    Control<QLineEdit>(dlg, 1088)->setText("oppw");
    EXPECT_EQ(Control<QLineEdit>(dlg, 1088)->echoMode(), QLineEdit::Password);
    // Saves a picture of the filled dialog. save() returns false when the file cannot be written,
    // so the target folder has to be usable.
    EXPECT_TRUE(dlg.grab().save(vyra::test::ShotsDir() + "/accounts-switch-user.png"));
    // Name and password are valid at this point, so Escape must drop them without switching or
    // applying rights.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(rightsApplied, 0);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "admin");
    // Opening again starts with empty edits.
    dlg.ShowDialog();
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1087)->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1088)->text().isEmpty());
    dlg.hide();
}

} // namespace
