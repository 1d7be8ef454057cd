/*
 * Exercises CLoginCheck against real account files in a temporary folder. A typical test fills
 * g_AccountList, saves it to m_path, clears the globals and logs in, so that the accounts have to
 * come back from the file. The results separate empty input, a wrong login, an unusable file and
 * success; only a path with nothing at it may lead to a new Administrator. The last test stands
 * apart from the fixture and covers the guest defaults read from the machine registry.
 */
#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/AccountDefaults.h"
#include "accounts/LoginCheck.h"
#include "platform/core/Registry.h"
#include "settings/LoginDefaults.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

// Gives each test a path in a fresh temporary folder. No file is written there during setup, so a
// test that stores nothing sees a first run.
class LoginCheckTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        m_path = CLoginCheck::AccountFilePath(vyra::test::MakeTempDir("login"));
    }

    // Writes the accounts currently in the list as the account file, then forgets them, as
    // a fresh start of the program would.
    void StoreListAndForget()
    {
        ASSERT_TRUE(g_UACManager.SaveAccounts(m_path));
        ResetAccounts();
    }

    QString m_path;
};

using Result = CLoginCheck::Result;

TEST_F(LoginCheckTest, FirstRunMakesTheFirstAdministrator)
{
    CLoginCheck check(m_path);
    // Empty input has to be turned down before the first-run step; otherwise an Administrator
    // without a name or password would be stored.
    EXPECT_EQ(check.Login("", "pw"), Result::EmptyInput);
    EXPECT_EQ(check.Login("anyone", ""), Result::EmptyInput);
    EXPECT_FALSE(QFile::exists(m_path));

    ASSERT_EQ(check.Login("anyone", "pässwörd"), Result::Ok);
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "anyone");
    EXPECT_EQ(g_bLoggedOut, 0);

    // The file holds exactly that Administrator with every flag set.
    ResetAccounts();
    QString text;
    ASSERT_TRUE(vyra::DecryptSettingsFile(m_path, text));
    // The digest is compared as text, so a change in how a password is encoded or digested fails
    // here. The password has non-ASCII letters because plain ASCII would hide a change of
    // encoding.
    EXPECT_TRUE(text.contains("PSW=\"12841e4ba5e37d2fbfc78458c6714ade\""));
    EXPECT_EQ(text.count("=\"1\""), 42) << text.toStdString();
    // The Administrator's grade is 0, which accounts for the single "0" beside the 42 flags at
    // "1".
    EXPECT_EQ(text.count("=\"0\""), 1); // the grade
    ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
    ASSERT_EQ(g_AccountList.size(), 1u);
    EXPECT_EQ(g_AccountList[0]->GetName(), "anyone");
    EXPECT_EQ(g_AccountList[0]->GetGrade(), kGradeAdministrator);

    // The next start checks against it.
    ResetAccounts();
    // Three near misses: another name, "a" in place of "ä", and a capital first letter. Names are
    // therefore compared with case, and a failed try leaves no current user.
    EXPECT_EQ(check.Login("other", "pässwörd"), Result::NoMatch);
    EXPECT_EQ(check.Login("anyone", "passwörd"), Result::NoMatch);
    EXPECT_EQ(check.Login("Anyone", "pässwörd"), Result::NoMatch);
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    EXPECT_EQ(check.Login("anyone", "pässwörd"), Result::Ok);
}

TEST_F(LoginCheckTest, ReadableFileWithoutAccountsNeverLogsIn)
{
    // A file that can be read but lists nobody counts as an existing installation: the answer is
    // NoMatch, not AccountFileDamaged, and no first Administrator is made.
    StoreListAndForget(); // an empty AccountList
    CLoginCheck check(m_path);
    EXPECT_EQ(check.Login("quorp", "quorp"), Result::NoMatch);
    EXPECT_EQ(check.Login("anyone", "x"), Result::NoMatch);
    EXPECT_TRUE(g_AccountList.empty());
}

// Only an empty path makes the first Administrator. Whatever stands there but gives no account
// list refuses every login, also with accounts of an earlier read still in memory, and is left
// exactly as it was.
TEST_F(LoginCheckTest, DamagedOrUnreadableFileMakesNoAdministrator)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool directory = false;
    } cases[] = {
        { "1 byte", QByteArray("\x3c", 1) },
        { "3 bytes", QByteArray("\xEF\xBB\xBF", 3) },
        { "3 bytes garbage", QByteArray("\x01\x9c\xff", 3) },
        { "100 bytes garbage", QByteArray(100, '\xa7') },
        { "not xml", QByteArray("this is no account file") },
        { "damaged cipher", QByteArray(200, '\x5a') },
        { "xml without an account list", QByteArray("<VYRA_SERVER version=\"1.0.0.0\"/>") },
        { "empty file", QByteArray() },
        { "a folder", QByteArray(), true },
    };
    for (const auto& c : cases) {
        // In the second pass "intruder" is already in memory with the very password typed below,
        // so a login that fell back on the old list would succeed and be noticed.
        for (const bool earlierList : { false, true }) {
            ResetAccounts();
            // The previous round may have left a file or a folder at this path; the first call
            // removes the one, the second the other.
            QFile::remove(m_path);
            QDir(m_path).removeRecursively();
            if (earlierList)
                Put("intruder", "x", kGradeAdministrator);
            if (c.directory) {
                ASSERT_TRUE(QDir().mkpath(m_path));
            } else {
                // The file object lives only in this block, so its bytes are flushed and the file
                // closed before Login reads it.
                QFile file(m_path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(c.bytes);
            }
            CLoginCheck check(m_path);
            EXPECT_EQ(check.Login("intruder", "x"), Result::AccountFileDamaged) << c.name;
            EXPECT_EQ(check.Login("admin", "admin"), Result::AccountFileDamaged) << c.name;
            EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty()) << c.name;
            EXPECT_FALSE(g_UACManager.AccountExists("admin")) << c.name;
            if (c.directory) {
                EXPECT_TRUE(QFileInfo(m_path).isDir()) << c.name;
            } else {
                QFile again(m_path);
                ASSERT_TRUE(again.open(QIODevice::ReadOnly));
                // The bytes must be unchanged after two refused logins, so that a damaged file can
                // still be examined or repaired.
                EXPECT_EQ(again.readAll(), c.bytes) << c.name;
            }
        }
    }
    // The folder case runs last, so a folder still stands at m_path here.
    QDir(m_path).removeRecursively();
}

// A path that cannot be looked at for another reason than its absence (here: through a
// regular file) is no new installation either.
TEST_F(LoginCheckTest, PathThroughAFileMakesNoAdministrator)
{
    const QString blocker = vyra::test::MakeTempDir("login-blocker") + "/plain";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    // The account file would lie below a regular file, so looking it up fails although nothing
    // could ever have been stored there.
    CLoginCheck check(CLoginCheck::AccountFilePath(blocker));
    EXPECT_EQ(check.Login("anyone", "pw"), Result::AccountFileDamaged);
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    EXPECT_FALSE(g_UACManager.AccountExists("anyone"));
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(LoginCheckTest, PlainFileIsAccepted)
{
    Put("plain", "pw", kGradeUser);
    // WriteAccountsXml gives the XML without the cipher, and the three bytes in front are the
    // UTF-8 byte order mark. The same mark with nothing after it is one of the damaged cases
    // above.
    const QByteArray xml = "\xEF\xBB\xBF" + g_UACManager.WriteAccountsXml();
    ResetAccounts();
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    EXPECT_EQ(CLoginCheck(m_path).Login("plain", "pw"), Result::Ok);
}

// Each namesake is compared with one digest of the typed password; a later namesake never
// logs in with the first one's rights.
TEST_F(LoginCheckTest, NamesakesAndOneDigest)
{
    Put("twin", "first", kGradeAdministrator);
    Put("twin", "second", kGradeGuest);
    StoreListAndForget();
    CLoginCheck check(m_path);
    // "second" fits only the later twin, so the first entry of that name decides and the login
    // fails.
    EXPECT_EQ(check.Login("twin", "second"), Result::NoMatch);
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    EXPECT_EQ(check.Login("twin", "first"), Result::Ok);
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeAdministrator);
}

TEST_F(LoginCheckTest, LoginClearsLoggedOut)
{
    Put("op", "pw", kGradeOperator);
    StoreListAndForget();
    // Set after StoreListAndForget, because ResetAccounts puts the flag back to 0 and the check
    // below would then prove nothing.
    g_bLoggedOut = 1;
    EXPECT_EQ(CLoginCheck(m_path).Login("op", "pw"), Result::Ok);
    EXPECT_EQ(g_bLoggedOut, 0);
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeOperator);
}

TEST(AccountDefaults, GuestIsBuiltInUnlessTheMachineSettingReplacesIt)
{
    const QString store = vyra::test::MakeTempDir("hklm") + "/machine.ini";
    const QByteArray old = qgetenv("VYRA_REGISTRY_HKLM");
    // Points the machine registry at a temporary file, so neither real settings nor earlier values
    // reach the test.
    qputenv("VYRA_REGISTRY_HKLM", QFile::encodeName(store));
    EXPECT_EQ(CAccountDefaults::GuestUserName(), "tower4418736");
    EXPECT_EQ(CAccountDefaults::GuestPassword(), "tower4418736");
    const QString key = QString::fromLatin1(vyra::kLoginDefaultsRegistryKey);
    ASSERT_TRUE(
        vyra::Registry::SetValue(vyra::Hive::LocalMachine, key, "GuestUserName", "visitor"));
    // Each value falls back by itself: the stored name "visitor" is used while the empty password
    // gives way to the built-in one.
    ASSERT_TRUE(vyra::Registry::SetValue(vyra::Hive::LocalMachine, key, "GuestPassword", ""));
    EXPECT_EQ(CAccountDefaults::GuestUserName(), "visitor");
    EXPECT_EQ(CAccountDefaults::GuestPassword(), "tower4418736"); // empty counts as absent
    // qgetenv returns an empty array for an unset variable, so an empty old value is restored by
    // unsetting it.
    if (old.isEmpty())
        qunsetenv("VYRA_REGISTRY_HKLM");
    else
        qputenv("VYRA_REGISTRY_HKLM", old);
}

} // namespace
