// The real program run from a shell for a start-save-exit cycle: VYRA_LOGIN_AUTOANSWER=1
// VYRA_QUIT_AFTER_MS=N Vyra-Client.
#include "app/QuitAfterHook.h"

#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/app/AppTestEnv.h"
#include "tests/app/ProgramRun.h"
#include "tests/common/DecipheredFile.h"
#include "tests/settings/CanonicalXml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

using namespace vyra;

TEST(QuitAfterHook, DelayFromTheEnvironment)
{
    const struct {
        const char* value;
        int ms;
    } cases[] = { { "5000", 5000 }, { "0", 0 }, { "", -1 }, { "-5", -1 }, { "5s", -1 },
        { "99999999999", -1 } };
    for (const auto& c : cases) {
        qputenv("VYRA_QUIT_AFTER_MS", c.value);
        EXPECT_EQ(QuitAfterMsFromEnvironment(), c.ms) << c.value;
    }
    qunsetenv("VYRA_QUIT_AFTER_MS");
    EXPECT_EQ(QuitAfterMsFromEnvironment(), -1);
    QWidget window;
    EXPECT_FALSE(ArmQuitAfterHook(&window));
}

#ifdef VYRA_CLIENT_EXE
namespace {

test::ProgramRun RunProgram(const QProcessEnvironment& env)
{
    return test::RunProgram(QStringLiteral(VYRA_CLIENT_EXE), env);
}

} // namespace

// First run: the saved login of setting.xml makes the first Administrator, the window closes
// itself, every settings file is written, the leftover of an interrupted write is gone and the
// saved login is still there. Second run: that saved login logs in again (the defaults would
// not), so the start found it.
TEST(StartupProcess, QuitAfterHookSavesEverythingAndExitsZero)
{
    test::AppFolders folders;
    const QString docs = folders.root + QStringLiteral("/Documents");
    const QString data = docs + QStringLiteral("/Kestrava/KEST-Client");
    ASSERT_TRUE(QDir().mkpath(data));
    const QByteArray setting = "<?xml version=\"1.0\"?><Vyra_Client_Setting><BasicSettings>"
                               "<SnapshotFormat Bmp=\"0\" Jpg=\"0\" Png=\"1\"/>"
                               "<SnapshotPath Path=\"/srv/snaps\"/><LoginInfo Account=\"night\" "
                               "Password=\""
        + EncodeSavedPassword(QStringLiteral("shift 7")).toLatin1()
        + "\"/></BasicSettings><HotKeySettings><HotKeySet Index=\"0\" Name=\"\" ID=\"1201\" "
          "Modifies=\"2\" VK=\"49\" NewModifies=\"2\" NewVK=\"49\" Enable=\"1\" Result=\"0\"/>"
          "</HotKeySettings></Vyra_Client_Setting>";
    ASSERT_TRUE(WriteEncipheredSettingsFile(data + QStringLiteral("/setting.xml"), setting));
    const QString leftover = data + QStringLiteral("/setting.xml.tmp-Zz9Yx8");
    const QString bystander = data + QStringLiteral("/notes.tmp-keep");
    for (const QString& path : { leftover, bystander }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("VYRA_DOCUMENTS_DIR"), docs);
    env.insert(QStringLiteral("VYRA_COMMON_APPDATA_DIR"), folders.root + QStringLiteral("/common"));

    const test::ProgramRun first = RunProgram(env);
    ASSERT_TRUE(first.finished) << first.err.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(first.err)) << first.err.toStdString();
    for (const char* name : { "setting.xml", "ConnectionInfo.xml", "MatrixSetting.xml" })
        EXPECT_FALSE(vyra::test::DecipheredFile(data + QLatin1Char('/') + QLatin1String(name)).isEmpty()) << name;
    const QByteArray saved = vyra::test::DecipheredFile(data + QStringLiteral("/setting.xml"));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("BasicSettings")),
        test::CanonicalSection(setting, QStringLiteral("BasicSettings")));
    // The hot-key table keeps the row read from the file beside its built-in rows.
    EXPECT_TRUE(saved.contains("ID=\"1201\" Modifies=\"2\" VK=\"49\" NewModifies=\"2\" "
                               "NewVK=\"49\" Enable=\"1\" Result=\"0\""))
        << saved.toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(bystander));
    EXPECT_TRUE(QFile::exists(folders.root + QStringLiteral("/common/Kestrava/AccountData.xml")));

    const test::ProgramRun second = RunProgram(env);
    ASSERT_TRUE(second.finished) << second.err.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(second.err)) << second.err.toStdString();
    EXPECT_EQ(test::CanonicalSection(
                  vyra::test::DecipheredFile(data + QStringLiteral("/setting.xml")), QStringLiteral("BasicSettings")),
        test::CanonicalSection(setting, QStringLiteral("BasicSettings")));
}
#endif
