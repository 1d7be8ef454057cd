// The real program run from a shell for a start-save-exit cycle: VYRA_LOGIN_AUTOANSWER=1
// VYRA_LOGIN_USER=... VYRA_LOGIN_PASSWORD=... VYRA_QUIT_AFTER_MS=N Vyra-Client.
#include "app/QuitAfterHook.h"

#include "settings/LoginDefaults.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/app/AppTestEnv.h"
#include "tests/app/ProgramRun.h"
#include "tests/common/DecipheredFile.h"
#include "tests/settings/CanonicalXml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
          "</HotKeySettings><DockPanelSetting DevicePanel=\"1\" ToolPanel=\"0\"/>"
          "</Vyra_Client_Setting>";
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
    env.insert(QStringLiteral("VYRA_LOGIN_USER"), DefaultAccountName());
    env.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), DefaultAccountPassword());
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("VYRA_DOCUMENTS_DIR"), docs);
    env.insert(QStringLiteral("VYRA_COMMON_APPDATA_DIR"), folders.root + QStringLiteral("/common"));
    // No pane arrangement beside the settings, as on a machine they were copied to.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.root + QStringLiteral("/config"));

    const test::ProgramRun first = RunProgram(env);
    ASSERT_TRUE(first.finished) << first.err.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(first.err)) << first.err.toStdString();
    for (const char* name : { "setting.xml", "ConnectionInfo.xml", "MatrixSetting.xml" })
        EXPECT_FALSE(
            vyra::test::DecipheredFile(data + QLatin1Char('/') + QLatin1String(name)).isEmpty())
            << name;
    const QByteArray saved = vyra::test::DecipheredFile(data + QStringLiteral("/setting.xml"));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("BasicSettings")),
        test::CanonicalSection(setting, QStringLiteral("BasicSettings")));
    // The hot-key table keeps the row read from the file beside its built-in rows.
    EXPECT_TRUE(saved.contains("ID=\"1201\" Modifies=\"2\" VK=\"49\" NewModifies=\"2\" "
                               "NewVK=\"49\" Enable=\"1\" Result=\"0\""))
        << saved.toStdString();
    // The stored pane choice decided the panes and was written back as it was.
    EXPECT_TRUE(saved.contains("ToolPanel=\"0\"")) << saved.toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(bystander));
    EXPECT_TRUE(QFile::exists(folders.root + QStringLiteral("/common/Kestrava/AccountData.xml")));

    const test::ProgramRun second = RunProgram(env);
    ASSERT_TRUE(second.finished) << second.err.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(second.err)) << second.err.toStdString();
    const QByteArray savedAgain = vyra::test::DecipheredFile(data + QStringLiteral("/setting.xml"));
    EXPECT_EQ(test::CanonicalSection(savedAgain, QStringLiteral("BasicSettings")),
        test::CanonicalSection(setting, QStringLiteral("BasicSettings")));
    EXPECT_TRUE(savedAgain.contains("ToolPanel=\"0\"")) << savedAgain.toStdString();
}

// A per-user registry store whose bytes cannot be read (a folder in its place) cannot be kept
// aside either: the start says that it is left as it is and not written, and it is.
TEST(StartupProcess, AnUnreadableRegistryStoreIsToldAsLeftAsItIs)
{
    test::AppFolders folders;
    const QString store = folders.root + QStringLiteral("/hkcu.ini");
    ASSERT_TRUE(QDir().mkpath(store));
    {
        QFile inside(store + QStringLiteral("/inside"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_LOGIN_USER"), DefaultAccountName());
    env.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), DefaultAccountPassword());
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("VYRA_DOCUMENTS_DIR"), folders.root + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("VYRA_COMMON_APPDATA_DIR"), folders.root + QStringLiteral("/common"));

    const test::ProgramRun run = RunProgram(env);
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(test::HasSanitizerReport(run.err)) << run.err.toStdString();
    const qsizetype told = run.err.indexOf(QStringLiteral("\"hkcu.ini\" in the folder"));
    ASSERT_GE(told, 0) << run.err.toStdString();
    const QString fate = QStringLiteral("It is left as it is and is not written in this run.");
    const qsizetype end = run.err.indexOf(fate, told);
    ASSERT_GE(end, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.mid(told, end - told).contains(QStringLiteral(".unreadable")))
        << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral(".unreadable")));
    QFile inside(store + QStringLiteral("/inside"));
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    EXPECT_EQ(inside.readAll(), "kept");
}

// Starts with setting.xml unreadable must not cost the files that name its devices, however
// many there are: the live view and the channels' direct-connection flags are as before once
// setting.xml is back, and the operator was told at each start.
TEST(StartupProcess, UnreadableDeviceListKeepsTheFilesThatNameItsDevices)
{
    test::AppFolders folders;
    const QString data = folders.root + QStringLiteral("/Documents/Kestrava/KEST-Client");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_LOGIN_USER"), DefaultAccountName());
    env.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), DefaultAccountPassword());
    env.insert(QStringLiteral("VYRA_DOCUMENTS_DIR"), folders.root + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("VYRA_COMMON_APPDATA_DIR"), folders.root + QStringLiteral("/common"));
    env.remove(QStringLiteral("VYRA_MESSAGEBOX_AUTOANSWER"));
    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.start(QStringLiteral(VYRA_DEMO_SEED_EXE), {});
    ASSERT_TRUE(seed.waitForFinished(120000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    // One channel on a connection of its own.
    const QString connections = data + QStringLiteral("/ConnectionInfo.xml");
    QByteArray plain = vyra::test::DecipheredFile(connections);
    const qsizetype flag = plain.indexOf("DFlag=\"0\"");
    ASSERT_GE(flag, 0) << plain.toStdString();
    plain.replace(flag, 9, "DFlag=\"1\"");
    ASSERT_TRUE(WriteEncipheredSettingsFile(connections, plain));
    const QString profile = data + QStringLiteral("/LastProfileInfo.xml");
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray profileBefore = bytes(profile);
    const QByteArray profilePlain = vyra::test::DecipheredFile(profile);
    const QByteArray connectionsBefore = bytes(connections);
    ASSERT_EQ(profilePlain.count("<Viewer"), 4) << profilePlain.toStdString();

    const QString setting = data + QStringLiteral("/setting.xml");
    const QByteArray settingBefore = bytes(setting);
    const QByteArray cut = settingBefore.left(settingBefore.size() / 2);
    {
        QFile f(setting);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cut);
    }
    env.insert(QStringLiteral("VYRA_QUIT_AFTER_MS"), QStringLiteral("300"));
    // Two starts: what the first one saves must not make the second take the lost device list
    // for a valid empty one.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const test::ProgramRun damaged = RunProgram(env);
        ASSERT_TRUE(damaged.finished) << damaged.err.toStdString();
        EXPECT_EQ(damaged.exitCode, 0) << damaged.err.toStdString();
        EXPECT_FALSE(test::HasSanitizerReport(damaged.err)) << damaged.err.toStdString();
        EXPECT_EQ(damaged.err.count(QStringLiteral("\"setting.xml\" in the folder")), 1)
            << damaged.err.toStdString();
        EXPECT_EQ(bytes(profile), profileBefore);
        EXPECT_EQ(bytes(connections), connectionsBefore);
        // Nothing replaced the damaged list, so nothing had to be kept aside.
        EXPECT_EQ(bytes(setting), cut);
    }

    {
        QFile f(setting);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(settingBefore);
    }
    const test::ProgramRun restored = RunProgram(env);
    ASSERT_TRUE(restored.finished) << restored.err.toStdString();
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_FALSE(restored.err.contains(QStringLiteral("could not be read")))
        << restored.err.toStdString();
    EXPECT_EQ(vyra::test::DecipheredFile(connections), plain);
    // The four tiles of the live view from before the damage, rewritten by the restored run.
    const QByteArray tilesAfter = vyra::test::DecipheredFile(profile);
    EXPECT_EQ(tilesAfter.count("<Viewer"), 4) << tilesAfter.toStdString();
    const auto tiles = [](const QByteArray& xml) {
        QStringList keys;
        const QRegularExpression tile(
            QStringLiteral("<Viewer Index=\"(\\d+)\" DeviceID=\"([^\"]+)\""));
        for (auto it = tile.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            keys << m.captured(1) + QLatin1Char(' ') + m.captured(2);
        }
        return keys;
    };
    EXPECT_EQ(tiles(tilesAfter), tiles(profilePlain)) << tilesAfter.toStdString();
}
#endif
