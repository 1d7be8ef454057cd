/*
 * Drives the real login dialog through its widgets: text is put in the edits, buttons are clicked,
 * and the outcome is read from the dialog result, the current user and the recorded message boxes.
 * The fixture redirects the application data folder and sets the brand and product names, so paths
 * and texts are predictable. Message boxes are answered automatically, since a modal box would
 * otherwise stop the test. A login here goes through to an account file on disk, not to a
 * substitute.
 */
#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/LoginDlg.h"
#include "app/VyraClientApp.h"
#include "platform/ui/MessageBox.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The environment variable, the names and the automatic answer are shared by the whole process, so
// SetUp saves or sets them before a dialog is built and TearDown puts them back for later tests.
class LoginDlgTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        m_appData = vyra::test::MakeTempDir("appdata");
        m_oldAppData = qgetenv("VYRA_COMMON_APPDATA_DIR");
        qputenv("VYRA_COMMON_APPDATA_DIR", QFile::encodeName(m_appData));
        m_brand = vyra::g_szBrand;
        m_product = vyra::g_szProduct;
        vyra::g_szBrand = QStringLiteral("Kestrava");
        vyra::g_szProduct = QStringLiteral("KEST-Client");
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        // Texts left by an earlier test would break the exact comparisons with ShownTexts.
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        vyra::MessageBox::SetAutoAnswer(0);
        vyra::g_szBrand = m_brand;
        vyra::g_szProduct = m_product;
        if (m_oldAppData.isEmpty())
            qunsetenv("VYRA_COMMON_APPDATA_DIR");
        else
            qputenv("VYRA_COMMON_APPDATA_DIR", m_oldAppData);
        AccountsTest::TearDown();
    }

    // Finds a control by its object name, which is its id in decimal, such as "1090". The type
    // must match as well; on a miss the check fails and null is returned, which callers use
    // without testing.
    template <typename W> static W* Control(CLoginDlg& dlg, int id)
    {
        auto* w = dlg.findChild<W*>(QString::number(id));
        EXPECT_TRUE(w) << id;
        return w;
    }

    static void Type(CLoginDlg& dlg, const QString& user, const QString& password)
    {
        Control<QLineEdit>(dlg, CLoginDlg::IDC_USERNAME)->setText(user);
        Control<QLineEdit>(dlg, CLoginDlg::IDC_PASSWORD)->setText(password);
    }

    QString m_appData;
    QByteArray m_oldAppData;
    QString m_brand;
    QString m_product;
};

TEST_F(LoginDlgTest, OpensWithItsTextsAndEmptyEdits)
{
    CLoginDlg dlg;
    // Hands over a remembered login first, so that the empty edits checked below mean it was
    // withheld and not merely missing.
    dlg.SetUserAndPassword("remembered", "secret");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "KEST-Client Login Dialog");
    // The ids are written as numbers here, so renumbering a control fails this test even if its
    // constant changes along with it.
    EXPECT_EQ(Control<QPushButton>(dlg, 1090)->text(), "OK");
    EXPECT_EQ(Control<QPushButton>(dlg, 1091)->text(), "Cancel");
    EXPECT_EQ(Control<QLabel>(dlg, 1085)->text(), "Username:");
    EXPECT_EQ(Control<QLabel>(dlg, 1086)->text(), "Password:");
    EXPECT_EQ(Control<QLabel>(dlg, 1089)->text(),
        "Please enter the username and password to login KEST-Client.");
    // The remembered login is never shown.
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1087)->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(dlg, 1088)->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(dlg, 1088)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Control<QPushButton>(dlg, 1090)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dlg, 1090)->isDefault());

    // Typing a name enables Login; clearing it disables it again.
    Control<QLineEdit>(dlg, 1087)->setText("x");
    EXPECT_TRUE(Control<QPushButton>(dlg, 1090)->isEnabled());
    Control<QLineEdit>(dlg, 1087)->clear();
    EXPECT_FALSE(Control<QPushButton>(dlg, 1090)->isEnabled());

    Type(dlg, "operator", "pässwörd");
    // Saves a picture of the filled dialog; only the saving is checked, not how it looks.
    const QString shot = vyra::test::ShotsDir() + "/accounts-login-dialog.png";
    EXPECT_TRUE(dlg.grab().save(shot));
}

TEST_F(LoginDlgTest, FirstRunLogsInAndLeavesTheFile)
{
    CLoginDlg dlg;
    EXPECT_TRUE(dlg.AccountFilePath().startsWith(m_appData + "/"));
    const QString folder = QFileInfo(dlg.AccountFilePath()).absolutePath();
    // Building the dialog must not create the folder; it appears only with a login that stores
    // accounts.
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The spy has to be connected before the click, because the login runs inside click() and the
    // signal has been sent by the time it returns.
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    Type(dlg, "first", "pw");
    Control<QPushButton>(dlg, 1090)->click();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(vyra::MessageBox::ShownTexts().isEmpty());
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "first");
    QString text;
    EXPECT_TRUE(vyra::DecryptSettingsFile(dlg.AccountFilePath(), text));
    // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else. A folder open to its
    // owner alone has bits only above these, so the masked value is 0.
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions()); // owner only
}

// A damaged account file: the dialog names the file and lets nobody in.
TEST_F(LoginDlgTest, DamagedAccountFileIsNamedAndRefused)
{
    CLoginDlg dlg;
    // The dialog makes no folder by itself, so it is created here before the damaged file can be
    // written.
    QDir().mkpath(QFileInfo(dlg.AccountFilePath()).absolutePath());
    QFile file(dlg.AccountFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?x");
    file.close();
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    Type(dlg, "anyone", "pw");
    Control<QPushButton>(dlg, 1090)->click();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList { "The account file " + dlg.AccountFilePath()
            + " cannot be read, so nobody can log in. Restore it from a backup." });
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
}

TEST_F(LoginDlgTest, WrongPasswordAndEmptyFieldsShowTheMessage)
{
    // This first dialog creates the account file with "admin" and "right"; the reset afterwards
    // leaves the file as the only source for the second dialog.
    CLoginDlg first;
    Type(first, "admin", "right");
    Control<QPushButton>(first, 1090)->click();
    ASSERT_EQ(first.result(), QDialog::Accepted);
    ResetAccounts();

    CLoginDlg dlg;
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    Type(dlg, "admin", "wrong");
    Control<QPushButton>(dlg, 1090)->click();
    // The button depends on the name alone, so it stays enabled with an empty password. A click on
    // a disabled button does nothing, and the second message would be missing.
    Type(dlg, "admin", "");
    Control<QPushButton>(dlg, 1090)->click();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(vyra::MessageBox::ShownTexts(),
        QStringList({ "Please enter correct username and password.",
            "Please enter correct username and password." }));
    // The dialog stays usable for another try.
    EXPECT_TRUE(Control<QPushButton>(dlg, 1091)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(dlg, 1090)->isEnabled());
    // Enter in an edit presses the default button, Login.
    dlg.show();
    Type(dlg, "admin", "right");
    // The edit does not consume Return, so the key reaches the dialog, which clicks its default
    // button.
    QTest::keyClick(Control<QLineEdit>(dlg, 1088), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(LoginDlgTest, CancelAndEscapeReject)
{
    for (int way = 0; way < 2; ++way) {
        CLoginDlg dlg;
        // exec() blocks, so the action is queued beforehand and runs once the dialog's own event
        // loop has started. Way 0 clicks Cancel, way 1 presses Escape.
        QTimer::singleShot(0, &dlg, [&] {
            if (way == 0)
                Control<QPushButton>(dlg, 1091)->click();
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected) << way;
        // Giving up must leave no trace on disk, not even an empty folder.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(dlg.AccountFilePath()).absolutePath()));
    }
}

} // namespace
