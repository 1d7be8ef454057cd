#include "tests/accounts/AccountsTestSupport.h"

#include "app/StartupLogin.h"
#include "app/VyraClientApp.h"
#include "tests/common/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

namespace {

// Every file and folder below root.
QStringList Tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    entries.sort();
    return entries;
}

class StartupLoginTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        m_appData = vyra::test::MakeTempDir("startup-appdata");
        qputenv("VYRA_COMMON_APPDATA_DIR", QFile::encodeName(m_appData));
        m_brand = vyra::g_szBrand;
        vyra::g_szBrand = QStringLiteral("Kestrava");
    }
    void TearDown() override
    {
        qunsetenv("VYRA_COMMON_APPDATA_DIR");
        qunsetenv("VYRA_LOGIN_AUTOANSWER");
        vyra::g_szBrand = m_brand;
        AccountsTest::TearDown();
    }

    QString m_appData;
    QString m_brand;
};

TEST_F(StartupLoginTest, UnattendedAnswers)
{
    qputenv("VYRA_LOGIN_AUTOANSWER", "2");
    EXPECT_FALSE(vyra::RunStartupLogin("quorp", "quorp"));
    EXPECT_TRUE(Tree(m_appData).isEmpty());

    // Submitting goes through the normal check: the first start makes the Administrator...
    qputenv("VYRA_LOGIN_AUTOANSWER", "1");
    EXPECT_TRUE(vyra::RunStartupLogin("quorp", "quorp"));
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "quorp");
    EXPECT_TRUE(QFile::exists(m_appData + "/Kestrava/AccountData.xml"));
    // ...and a later start with another login is refused, saying why where the run is
    // watched (never with the password).
    ResetAccounts();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    EXPECT_FALSE(vyra::RunStartupLogin("quorp", "other"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("\"quorp\" was refused")) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("other"));
}

#ifdef VYRA_CLIENT_EXE
// Cancelling the login ends the program with exit code 1 and leaves no file behind.
TEST(StartupLoginProcess, CancelExitsWithOneAndWritesNothing)
{
    const QString root = vyra::test::MakeTempDir("startup-process");
    const QString data = root + "/data";
    QDir().mkpath(data + "/program");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VYRA_LOGIN_AUTOANSWER", "2");
    env.insert("VYRA_MESSAGEBOX_AUTOANSWER", "1");
    env.insert("VYRA_PROGRAM_DIR", data + "/program/");
    env.insert("VYRA_COMMON_APPDATA_DIR", data + "/appdata");
    env.insert("VYRA_DOCUMENTS_DIR", data + "/documents");
    env.insert("VYRA_REGISTRY_HKCU", data + "/hkcu.ini");
    env.insert("VYRA_REGISTRY_HKLM", data + "/hklm.ini");
    env.insert("HOME", data + "/home");
    env.insert("XDG_CONFIG_HOME", data + "/home/.config");
    env.insert("XDG_DATA_HOME", data + "/home/.local/share");
    env.insert("XDG_CACHE_HOME", data + "/home/.cache");
    const QStringList before = Tree(data);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << program.readAllStandardError().toStdString();
    EXPECT_EQ(Tree(data), before);
}
#endif

} // namespace
