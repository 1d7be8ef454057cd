/*
 * Tests reading and writing of the account document through the global manager and account list.
 * AccountFileTest feeds small hand-made texts to the loader to fix how it treats odd grades,
 * flags, lists and broken input. SavedFileTest builds three accounts covering the format's special
 * cases, then checks the XML text, the enciphered file on disk and the way back from file to list.
 */
#include "tests/accounts/AccountsTestSupport.h"

#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps account elements in the document's root and list. The text goes in as raw XML, so callers
// escape it themselves; an empty string gives a list without accounts.
QString Doc(const QString& accounts)
{
    return QStringLiteral("<?xml version=\"1.0\"?><VYRA_SERVER version=\"1.0.0.0\"><AccountList>")
        + accounts + QStringLiteral("</AccountList></VYRA_SERVER>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

class AccountFileTest : public AccountsTest { };

// An unreadable grade must never make an Administrator.
TEST_F(AccountFileTest, GradeTextTable)
{
    // A leading number counts, after a space or plus sign and with trailing text dropped: " 2"
    // gives 2, "+3" gives 3, "1abc" gives 1. Without digits, or outside the range, the account is
    // a Guest. "x" must not turn into 0, as 0 is the Administrator.
    struct Case {
        const char* attribute; // the whole Grade attribute, or empty for none
        int grade;
    } cases[] = {
        { "", kGradeGuest },
        { "Grade=\"\"", kGradeGuest },
        { "Grade=\"x\"", kGradeGuest },
        { "Grade=\"9\"", kGradeGuest },
        { "Grade=\"-1\"", kGradeGuest },
        { "Grade=\" 2\"", kGradeUser },
        { "Grade=\"+3\"", kGradeOperator },
        { "Grade=\"1abc\"", kGradePowerUser },
        { "Grade=\"0\"", kGradeAdministrator },
    };
    for (const auto& c : cases) {
        const QString text
            = Doc(QStringLiteral("<Account Name=\"a\" PSW=\"d\" %1 bPlayback=\"0\"/>")
                      .arg(QLatin1String(c.attribute)));
        ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk) << c.attribute;
        ASSERT_EQ(g_AccountList.size(), 1u);
        const CAccount& account = *g_AccountList[0];
        EXPECT_EQ(account.GetGrade(), c.grade) << c.attribute;
        // An Administrator's flags read back as 1 whatever the file says.
        EXPECT_EQ(account.GetAuthorityFlag(QLatin1String(g_AuthorityIDs[40])),
            c.grade == kGradeAdministrator ? 1 : 0)
            << c.attribute;
    }
}

TEST_F(AccountFileTest, OnlyTheValueOneAllows)
{
    // Flags are compared as text, not read as numbers: "01" and " 1" would both give 1 by number
    // but stay 0 here, unlike the grades above.
    struct Case {
        const char* value;
        uint8_t flag;
    } cases[] = { { "1", 1 }, { "true", 0 }, { "01", 0 }, { " 1", 0 }, { "", 0 }, { "2", 0 } };
    for (const auto& c : cases) {
        const QString text = Doc(QStringLiteral("<Account Name=\"a\" PSW=\"d\" Grade=\"2\" "
                                                "bMatrix=\"%1\"/>")
                                     .arg(QLatin1String(c.value)));
        ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
        EXPECT_EQ(g_AccountList[0]->GetAuthorityFlag(QLatin1String(g_AuthorityIDs[41])), c.flag)
            << c.value;
        EXPECT_EQ(g_AccountList[0]->HasAuthority_Matrix(), c.flag == 1);
    }
}

TEST_F(AccountFileTest, ListsRootAndNamesakes)
{
    // The root's name and version do not matter. Of the four Device elements, the one with an
    // empty ID and the one without are dropped, and the rest keep file order with the extra
    // attribute ignored. Unknown elements are skipped at both levels.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\"?><OTHER_ROOT version=\"9\"><AccountList>\n"
        "  <Account Name=\"dup\" PSW=\"one\" Grade=\"2\">\n"
        "    <Layout ID=\"G/L\"/><Device ID=\"N/1\"/><Device ID=\"\"/><Device/>\n"
        "    <Group ID=\"G\"/><NVR ID=\"N\"/><Device ID=\"C\" Extra=\"x\"/><Other ID=\"o\"/>\n"
        "  </Account>\n"
        "  <!-- comment --><NotAccount Name=\"x\"/>\n"
        "  <Account Name=\"dup\" PSW=\"two\" Grade=\"3\"/>\n"
        "</AccountList></OTHER_ROOT>");
    ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
    ASSERT_EQ(g_AccountList.size(), 2u);
    QStringList list;
    g_AccountList[0]->GetDeviceList(list);
    EXPECT_EQ(list, QStringList({ "N/1", "C" }));
    // The same list is passed to each getter, so this also shows that a getter replaces the
    // contents instead of adding to them.
    g_AccountList[0]->GetNVRList(list);
    EXPECT_EQ(list, QStringList({ "N" }));
    g_AccountList[0]->GetLayoutList(list);
    EXPECT_EQ(list, QStringList({ "G/L" }));
    g_AccountList[0]->GetGroupList(list);
    EXPECT_EQ(list, QStringList({ "G" }));
    EXPECT_EQ(g_AccountList[0]->GetPassword(), "one");
    CAccount found;
    // Of two accounts with one name the first in the file is found, and each still gets an
    // identifier of its own.
    ASSERT_TRUE(g_UACManager.FindAccount("dup", found));
    EXPECT_EQ(found.GetPassword(), "one");
    EXPECT_NE(g_AccountList[0]->GetID(), g_AccountList[1]->GetID());
}

TEST_F(AccountFileTest, FailuresKeepOrEmptyTheList)
{
    Put("kept", "k", kGradeUser);
    // Text that cannot be parsed, cut off, garbage or empty, must fail before the list is touched,
    // so the account put in above is still there.
    EXPECT_NE(g_UACManager.LoadAccountsFromXml(QStringLiteral("<VYRA_SERVER><AccountList>")),
        kAccountsOk);
    EXPECT_NE(g_UACManager.LoadAccountsFromXml(QStringLiteral("garbage")), kAccountsOk);
    EXPECT_NE(g_UACManager.LoadAccountsFromXml(QString()), kAccountsOk);
    ASSERT_EQ(g_AccountList.size(), 1u);
    // No AccountList: the list stays as it was.
    EXPECT_EQ(g_UACManager.LoadAccountsFromXml(QStringLiteral("<VYRA_SERVER/>")), kAccountsNoList);
    ASSERT_EQ(g_AccountList.size(), 1u);
    // An AccountList without accounts empties the list.
    EXPECT_EQ(g_UACManager.LoadAccountsFromXml(Doc(QString())), kAccountsEmpty);
    EXPECT_TRUE(g_AccountList.empty());
}

TEST_F(AccountFileTest, ReadTextFileSkipsByteOrderMarks)
{
    const QString dir = vyra::test::MakeTempDir("bom");
    // Marks are only cut off; they do not switch the decoding, so the bytes after a UTF-16 mark
    // are still read singly. FF FE 00 00 loses just its first two bytes and the zeros stay as
    // text. Three bytes or none are refused, four are enough. The lengths are given because a zero
    // byte would otherwise end the literal.
    struct Case {
        QByteArray bytes;
        bool ok;
        QString text;
    } cases[] = {
        { QByteArray("\xFF\xFE<ab>", 6), true, "<ab>" },
        { QByteArray("\xFE\xFF<ab>", 6), true, "<ab>" },
        { QByteArray("\x00\x00\xFE\xFF<ab>", 8), true, "<ab>" },
        { QByteArray("\xEF\xBB\xBF<ab>", 7), true, "<ab>" },
        { QByteArray("\xFF\xFE\x00\x00<ab>", 8), true, QString(QChar(0)) + QChar(0) + "<ab>" },
        { QByteArray("<ab>"), true, "<ab>" },
        { QByteArray("<a>"), false, "" },
        { QByteArray("\xEF\xBB\xBF", 3), false, "" },
        { QByteArray(), false, "" },
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
        ASSERT_TRUE(WriteAll(path, c.bytes));
        QString out = QStringLiteral("former");
        // n was raised when the path was built, so a failure prints one more than the number in
        // the file name: 1 for f0.xml.
        EXPECT_EQ(g_UACManager.ReadTextFile(out, path), c.ok) << n;
        if (c.ok) {
            EXPECT_EQ(out, c.text) << n;
        }
    }
    QString out;
    EXPECT_FALSE(g_UACManager.ReadTextFile(out, dir + "/missing.xml"));
}

class SavedFileTest : public AccountFileTest {
protected:
    // The golden file describes exactly these accounts, so a change here needs the same change
    // there. The second account covers escaping in its name, letters beyond ASCII in its password
    // and all four lists; the third has an empty password.
    void PutThree()
    {
        CAccount* admin = Put("quorp", "quorp", kGradeAdministrator);
        admin->ApplyGradeDefaults(kGradeAdministrator);
        CAccount* power = Put("Ops & \"Night\"", "pässwörd", kGradePowerUser);
        power->SetAuthorityByIndex(0, 1);
        power->SetAuthorityByIndex(40, 1);
        power->SetDeviceList({ "NVR-1/CAM-2", "CAM-3" });
        power->SetNVRList({ "NVR-1" });
        power->SetLayoutList({ "G-1/L-1", "G-2" });
        power->SetGroupList({ "G-2" });
        CAccount* guest = Put("visitor", "", kGradeGuest);
        guest->SetAuthorityByIndex(35, 1);
    }
};

// The document text is what stored files and other installations read: byte for byte.
TEST_F(SavedFileTest, GoldenDocument)
{
    PutThree();
    const QByteArray golden = vyra::test::ReadFileBytes(vyra::test::DataDir() + "/accounts/three_accounts.xml");
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(g_UACManager.WriteAccountsXml(), golden);
}

TEST_F(SavedFileTest, SavedEncipheredOwnerOnlyAndRoundTrips)
{
    PutThree();
    const QString dir = vyra::test::MakeTempDir("save");
    const QString path = dir + "/AccountData.xml";
    ASSERT_TRUE(g_UACManager.SaveAccounts(path));

    const QByteArray disk = vyra::test::ReadFileBytes(path);
    EXPECT_FALSE(disk.contains("AccountList"));
    EXPECT_FALSE(disk.contains("quorp"));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask keeps the permission bits; 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QByteArray plain;
    ASSERT_TRUE(vyra::DecryptSettingsFileBytes(path, plain));
    EXPECT_EQ(plain, g_UACManager.WriteAccountsXml());

    AccountList before;
    g_UACManager.GetAccounts(before);
    g_AccountList.clear();
    QString text;
    ASSERT_TRUE(vyra::DecryptSettingsFile(path, text));
    ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
    ASSERT_EQ(g_AccountList.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const CAccount& a = *before[i];
        const CAccount& b = *g_AccountList[i];
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetPassword(), b.GetPassword());
        EXPECT_EQ(a.GetGrade(), b.GetGrade());
        // The identifier is not carried over by the file; loading makes a new one.
        EXPECT_NE(a.GetID(), b.GetID());
        for (int k = 0; k < 42; ++k) {
            const QString id = QString::fromLatin1(g_AuthorityIDs[k]);
            EXPECT_EQ(a.GetAuthorityFlag(id), b.GetAuthorityFlag(id)) << i << " " << k;
        }
        QStringList la, lb;
        a.GetDeviceList(la), b.GetDeviceList(lb);
        EXPECT_EQ(la, lb);
        a.GetNVRList(la), b.GetNVRList(lb);
        EXPECT_EQ(la, lb);
        a.GetLayoutList(la), b.GetLayoutList(lb);
        EXPECT_EQ(la, lb);
        a.GetGroupList(la), b.GetGroupList(lb);
        EXPECT_EQ(la, lb);
    }
}

TEST_F(SavedFileTest, EmptyListSavesEmptyAccountList)
{
    const QString path = vyra::test::MakeTempDir("empty") + "/AccountData.xml";
    ASSERT_TRUE(g_UACManager.SaveAccounts(path));
    QString text;
    ASSERT_TRUE(vyra::DecryptSettingsFile(path, text));
    EXPECT_TRUE(text.contains("<AccountList />") || text.contains("<AccountList/>"))
        << text.toStdString();
    Put("x", "x", kGradeUser);
    EXPECT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsEmpty);
    EXPECT_TRUE(g_AccountList.empty());
}

TEST_F(SavedFileTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    PutThree();
    const QString dir = vyra::test::MakeTempDir("readonly");
    QString error;
    EXPECT_FALSE(g_UACManager.SaveAccounts(dir + "/no/such/folder/AccountData.xml", &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder the writer cannot write to (root can, so that half needs an ordinary user).
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString path = dir + "/AccountData.xml";
    ASSERT_TRUE(g_UACManager.SaveAccounts(path));
    const QByteArray old = vyra::test::ReadFileBytes(path);
    // Without write permission on the folder no file can be made in it, yet the old file itself
    // could still be overwritten. Expecting failure therefore also demands that saving goes
    // through a new file rather than writing in place.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Makes the new contents differ from the old, so a write that slipped through would show.
    g_AccountList.pop_back();
    const bool saved = g_UACManager.SaveAccounts(path);
    QFile::setPermissions(
        dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(vyra::test::ReadFileBytes(path), old);
}

} // namespace
