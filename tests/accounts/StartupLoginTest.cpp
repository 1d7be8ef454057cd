#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/LoginCheck.h"
#include "accounts/LoginDlg.h"
#include "app/StartupLogin.h"
#include "app/VyraClientApp.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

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

// Sets (or, for null, removes) an environment variable.
void SetEnv(const char* name, const char* value)
{
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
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
        m_accountFile = CLoginCheck::AccountFilePath(CLoginCheck::AccountDataFolder());
        m_warnings.clear();
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg)
                    m_warnings << text;
            });
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        qunsetenv("VYRA_COMMON_APPDATA_DIR");
        qunsetenv("VYRA_LOGIN_AUTOANSWER");
        qunsetenv("VYRA_LOGIN_USER");
        qunsetenv("VYRA_LOGIN_PASSWORD");
        vyra::g_szBrand = m_brand;
        AccountsTest::TearDown();
    }

    // An installation whose account file holds "keeper" with the password "k33p-pw".
    void MakeAccountFile()
    {
        ASSERT_EQ(CLoginCheck(m_accountFile).Login("keeper", "k33p-pw"), CLoginCheck::Result::Ok);
        ResetAccounts();
    }

    QString m_appData;
    QString m_brand;
    QString m_accountFile;
    QtMessageHandler m_previousHandler = nullptr;
    static inline QStringList m_warnings;
};

// An unattended start logs in only with the name and password its starter gave, through the
// same check as typed input; the login saved in the settings never gets anyone in.
TEST_F(StartupLoginTest, UnattendedLoginTakesOnlyTheGivenCredentials)
{
    const struct {
        const char* name;
        bool installed; // the account file of "keeper" exists
        const char* savedUser; // the login saved in the settings
        const char* savedPassword;
        const char* answer; // VYRA_LOGIN_AUTOANSWER; null: unset
        const char* user; // VYRA_LOGIN_USER
        const char* password; // VYRA_LOGIN_PASSWORD
        const char* loggedIn; // the current user afterwards; empty: refused
        const char* warning; // part of the one warning; null: none
    } cases[] = {
        { "saved login, no credentials", true, "keeper", "k33p-pw", "1", nullptr, nullptr, "",
            "VYRA_LOGIN_USER" },
        { "saved login, no password given", true, "keeper", "k33p-pw", "1", "keeper", nullptr, "",
            "VYRA_LOGIN_PASSWORD" },
        { "saved login, empty password given", true, "keeper", "k33p-pw", "1", "keeper", "", "",
            "VYRA_LOGIN_PASSWORD" },
        { "wrong password given", true, "keeper", "k33p-pw", "1", "keeper", "guess-pw", "",
            "\"keeper\" was refused" },
        { "unknown account given", true, "keeper", "k33p-pw", "1", "intruder", "k33p-pw", "",
            "\"intruder\" was refused" },
        { "right login given", true, "night", "shift-pw", "1", "keeper", "k33p-pw", "keeper",
            nullptr },
        // A new installation: the first Administrator is made from what was given.
        { "new installation, no credentials", false, "keeper", "k33p-pw", "1", nullptr, nullptr, "",
            "VYRA_LOGIN_USER" },
        { "new installation, login given", false, "night", "shift-pw", "1", "first", "f1rst-pw",
            "first", nullptr },
        { "cancel", true, "keeper", "k33p-pw", "2", "keeper", "k33p-pw", "", nullptr },
        { "cancel on a new installation", false, "keeper", "k33p-pw", "2", "keeper", "k33p-pw", "",
            nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_accountFile);
        if (c.installed)
            MakeAccountFile();
        const QStringList before = Tree(m_appData);
        m_warnings.clear();
        SetEnv("VYRA_LOGIN_AUTOANSWER", c.answer);
        SetEnv("VYRA_LOGIN_USER", c.user);
        SetEnv("VYRA_LOGIN_PASSWORD", c.password);

        EXPECT_EQ(vyra::RunStartupLogin(c.savedUser, c.savedPassword), *c.loggedIn != '\0');
        EXPECT_EQ(g_UACManager.GetCurrentUserName().toStdString(), c.loggedIn);
        if (c.installed || !*c.loggedIn) {
            EXPECT_EQ(Tree(m_appData).join('\n').toStdString(),
                before.join('\n').toStdString()); // a refused start makes no account file
        } else {
            // The first Administrator is the given login, not the saved one.
            ASSERT_TRUE(QFile::exists(m_accountFile));
            ASSERT_EQ(g_AccountList.size(), 1u);
            EXPECT_EQ(g_AccountList.front()->GetName().toStdString(), c.loggedIn);
            EXPECT_EQ(g_AccountList.front()->GetGrade(), kGradeAdministrator);
            EXPECT_TRUE(g_AccountList.front()->CheckPassword(c.password));
        }
        if (c.warning) {
            ASSERT_EQ(m_warnings.size(), 1) << m_warnings.join('\n').toStdString();
            EXPECT_TRUE(m_warnings[0].contains(c.warning)) << m_warnings[0].toStdString();
        } else {
            EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
        }
        // Neither password is ever written out.
        for (const QString& w : std::as_const(m_warnings)) {
            EXPECT_FALSE(w.contains(c.savedPassword)) << w.toStdString();
            if (c.password && *c.password) {
                EXPECT_FALSE(w.contains(c.password)) << w.toStdString();
            }
        }
        ResetAccounts();
    }
}

// Without the hook the dialog runs modally, also with no screen, and opens with empty edits
// whatever login was saved; only what is typed there logs in.
TEST_F(StartupLoginTest, WithoutTheHookTheDialogRunsAlsoOffscreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    MakeAccountFile();
    // Credentials in the environment alone do not answer the dialog.
    qputenv("VYRA_LOGIN_USER", "keeper");
    qputenv("VYRA_LOGIN_PASSWORD", "k33p-pw");

    struct Seen {
        bool dialog = false;
        bool modal = false;
        QString user;
        QString password;
    } seen;
    QObject context; // ends the polling with the test
    QTimer poll(&context);
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        auto* dlg = dynamic_cast<CLoginDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        seen.dialog = true;
        seen.modal = dlg->isModal();
        auto* user = dlg->findChild<QLineEdit*>(QString::number(CLoginDlg::IDC_USERNAME));
        auto* password = dlg->findChild<QLineEdit*>(QString::number(CLoginDlg::IDC_PASSWORD));
        auto* login = dlg->findChild<QPushButton*>(QString::number(CLoginDlg::IDC_LOGIN));
        if (!user || !password || !login) {
            dlg->reject();
            return;
        }
        seen.user = user->text();
        seen.password = password->text();
        user->setText("keeper");
        password->setText("k33p-pw");
        login->click();
    });
    poll.start(10);

    EXPECT_TRUE(vyra::RunStartupLogin("night", "shift-pw"));
    EXPECT_TRUE(seen.dialog);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.user, QString());
    EXPECT_EQ(seen.password, QString());
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "keeper");
}

#ifdef VYRA_CLIENT_EXE
// The program started headless: Cancel, and the hook without credentials, both end it with exit
// code 1 before anything is written, whatever login is saved in its settings.
TEST(StartupLoginProcess, UnattendedStartWithoutCredentialsExitsWithOneAndWritesNothing)
{
    const struct {
        const char* name;
        const char* answer;
        const char* says; // on standard error; null: nothing asked
    } cases[] = {
        { "cancel", "2", nullptr },
        { "hook without credentials", "1", "VYRA_LOGIN_USER" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = vyra::test::MakeTempDir("startup-process");
        const QString data = root + "/data";
        QDir().mkpath(data + "/program");
        // A login saved in the settings, as an earlier operator left it.
        const QString settings = data + "/documents/Kestrava/KEST-Client";
        QDir().mkpath(settings);
        ASSERT_TRUE(vyra::WriteEncipheredSettingsFile(settings + "/setting.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Vyra_Client_Setting><BasicSettings>"
            "<LoginInfo Account=\"night\" Password=\""
                + vyra::EncodeSavedPassword(QStringLiteral("shift-pw")).toLatin1()
                + "\"/></BasicSettings></Vyra_Client_Setting>"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VYRA_LOGIN_AUTOANSWER", c.answer);
        env.remove("VYRA_LOGIN_USER");
        env.remove("VYRA_LOGIN_PASSWORD");
        env.insert("VYRA_QUIT_AFTER_MS", "1"); // a start that got in ends at once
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
        // The data folder's lock is left aside: it exists only while a program runs.
        const auto written = [&] {
            QStringList tree = Tree(data);
            tree.removeIf(
                [](const QString& path) { return QFileInfo(path).fileName().startsWith('.'); });
            return tree;
        };
        const QStringList before = written();

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VYRA_CLIENT_EXE), {});
        ASSERT_TRUE(program.waitForFinished(60000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
        EXPECT_EQ(written().join('\n').toStdString(), before.join('\n').toStdString());
        if (c.says) {
            EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        }
        EXPECT_FALSE(err.contains("shift-pw")) << err.toStdString();
    }
}
#endif

} // namespace
