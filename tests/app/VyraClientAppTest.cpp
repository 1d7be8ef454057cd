/*
 * Tests the client's start-up: the brand, product and language it settles on, its refusal of a
 * second running copy of the same brand, and its cutting of long text. Most tests run
 * LoadBrandAndLanguage or a whole CVyraClientApp inside the test process, on a fixture that
 * supplies a program folder and answers the login through the environment. Results land in globals
 * such as g_szBrand and g_nLanguageID, which outlive a test and are therefore cleared or set back.
 * An app whose InitInstance succeeded needs ExitInstance, which removes the main window and frees
 * the brand's name. Where VYRA_CLIENT_EXE is defined, the refusal is also tried with real
 * processes.
 */
#include "app/VyraClientApp.h"

#include "mainframe/MainFrame.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/Waits.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"
#include "runtime/UiLanguage.h"
#include "settings/LoginDefaults.h"
#include "tests/app/AppTestEnv.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>

using namespace vyra;

namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own AppFolders. As a member
// it exists before SetUp reads programDir and is destroyed only after TearDown.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals keep their values between tests in one process; a name left by an earlier
        // test must not pass for one that this start has loaded.
        g_szBrand.clear();
        g_szProduct.clear();
        g_szPlaybackProduct.clear();
        g_strAppFolder = folders.programDir;
        // No one answers the login window: the built-in account logs in.
        qputenv("VYRA_LOGIN_AUTOANSWER", "1");
        qputenv("VYRA_LOGIN_USER", DefaultAccountName().toUtf8());
        qputenv("VYRA_LOGIN_PASSWORD", DefaultAccountPassword().toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variables are removed again;
        // otherwise later tests outside this fixture would also have their login answered.
        qunsetenv("VYRA_LOGIN_AUTOANSWER");
        qunsetenv("VYRA_LOGIN_USER");
        qunsetenv("VYRA_LOGIN_PASSWORD");
    }
    test::AppFolders folders;
};

// Every file below the test root with its size and modification time.
QStringList Snapshot()
{
    QStringList files;
    // Hidden files are listed too, so one that a start leaves behind shows up. Folders are not
    // listed: a new empty folder does not change the snapshot.
    QDirIterator it(
        test::TempRoot(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo& fi = it.fileInfo();
        // The time is taken in milliseconds so that a file rewritten with the same size still
        // gives a different line.
        files.append(fi.filePath() + QLatin1Char(' ') + QString::number(fi.size())
            + QLatin1Char(' ') + QString::number(fi.lastModified().toMSecsSinceEpoch()));
    }
    // The iterator promises no order; sorted lists can be compared directly.
    files.sort();
    return files;
}

} // namespace

// A missing Brand.ini and one without a usable brand differ: the first gives "Kestrava", the
// second "Mollavex". The product falls back to "KEST-Client" in both cases.
TEST_F(StartupTest, BrandAndProductFromBrandIni)
{
    const struct {
        const char* name;
        const char* brandIni; // nullptr: no file
        const char* brand;
        const char* product;
        // Unless Product_Playback names it, this is built from the product: the part before the
        // dash plus "-Playback", so "VU-RAD" gives "VU-Playback". Without a dash the whole name is
        // used ("Recorder-Playback"). With a leading dash nothing stands before it, and the
        // default "KEST-Playback" applies.
        const char* playback;
    } cases[] = {
        { "no file", nullptr, "Kestrava", "KEST-Client", "KEST-Playback" },
        { "empty keys", "[Brand]\nBrand=\nProduct=\n", "Mollavex", "KEST-Client", "KEST-Playback" },
        { "no section", "; nothing\n", "Mollavex", "KEST-Client", "KEST-Playback" },
        { "both set", "[Brand]\nBrand=Acme\nProduct=VU-RAD\n", "Acme", "VU-RAD", "VU-Playback" },
        { "product without dash", "[Brand]\nBrand=Acme\nProduct=Recorder\n", "Acme", "Recorder",
            "Recorder-Playback" },
        { "playback named", "[Brand]\nBrand=Acme\nProduct=VU-RAD\nProduct_Playback=Acme Player\n",
            "Acme", "VU-RAD", "Acme Player" },
        { "product starting with dash", "[Brand]\nBrand=Acme\nProduct=-X\n", "Acme", "-X",
            "KEST-Playback" },
        // Names become folders, registry keys and the lock name: only single path components.
        { "brand with path", "[Brand]\nBrand=../../etc\nProduct=P/Q\n", "Mollavex", "KEST-Client",
            "KEST-Playback" },
        { "brand dot-dot", "[Brand]\nBrand=..\n", "Mollavex", "KEST-Client", "KEST-Playback" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row with a null brandIni writes nothing, so the file of the row before must be gone.
        // The name is appended without a slash because programDir already ends with one.
        QFile::remove(folders.programDir + QStringLiteral("Brand.ini"));
        if (c.brandIni)
            folders.WriteProgramFile(QStringLiteral("Brand.ini"), c.brandIni);
        // Several rows expect the same names as the row before them. Without clearing, a load that
        // set nothing would still pass those.
        g_szBrand.clear();
        g_szProduct.clear();
        g_szPlaybackProduct.clear();
        // The locale is fixed so that the result does not depend on the machine that runs the
        // test.
        LoadBrandAndLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(g_szBrand, QString::fromUtf8(c.brand));
        EXPECT_EQ(g_szProduct, QString::fromUtf8(c.product));
        EXPECT_EQ(g_szPlaybackProduct, QString::fromUtf8(c.playback));
    }
}

TEST_F(StartupTest, LongBrandIsCutToItsBuffers)
{
    // The value has 400 characters, more than the buffer takes. One of the buffer's 260 places
    // goes to the terminator, which leaves 259.
    folders.WriteProgramFile(
        QStringLiteral("Brand.ini"), "[Brand]\nBrand=" + QByteArray(400, 'b') + "\n");
    LoadBrandAndLanguage(QLocale::c());
    EXPECT_EQ(g_szBrand.size(), 259); // the 260-character read buffer
}

// The user's value is asked first, then the machine's, then the system locale. A value that is
// present ends the search even if it is no number: "abc" gives 0 and not the machine's 7.
TEST_F(StartupTest, LanguageIdFromRegistryThenSystem)
{
    // The user's key lies under brand and product, the machine's under the brand alone. Both use
    // the default names, as this test writes no Brand.ini.
    const QString user = QStringLiteral("Software\\Kestrava\\KEST-Client");
    const QString machine = QStringLiteral("Software\\Kestrava");
    const struct {
        const char* name;
        const char* userValue; // nullptr: absent
        const char* machineValue;
        QLocale system;
        int expected;
    } cases[] = {
        { "user wins", "1028", "7", QLocale(QLocale::German), 1028 },
        { "machine next", nullptr, "7", QLocale(QLocale::French), 7 },
        { "no number", "abc", "7", QLocale(QLocale::German), 0 },
        { "only 7 characters read", "12345678", nullptr, QLocale::c(), 1234567 },
        { "system", nullptr, nullptr, QLocale(QLocale::French, QLocale::France), 1036 },
        { "hong kong is english", nullptr, nullptr, QLocale(QLocale::Chinese, QLocale::HongKong),
            9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are deleted before each row, so that nullptr really means absent. The last
        // rows set neither, so the test also ends with both values gone.
        Registry::DeleteValue(Hive::CurrentUser, user, QStringLiteral("LangID"));
        Registry::DeleteValue(Hive::LocalMachine, machine, QStringLiteral("LangID"));
        if (c.userValue)
            Registry::SetValue(
                Hive::CurrentUser, user, QStringLiteral("LangID"), QString::fromUtf8(c.userValue));
        if (c.machineValue)
            Registry::SetValue(Hive::LocalMachine, machine, QStringLiteral("LangID"),
                QString::fromUtf8(c.machineValue));
        EXPECT_EQ(LoadBrandAndLanguage(c.system), c.expected);
    }
}

// Chinese is split by country: Taiwan and China have IDs of their own, while Hong Kong, Singapore
// and Macao get the English 9. For other languages a regional variant gets the language's ID:
// Canadian French gives 1036, as French of France does in the test above. A language without an
// entry, such as Swedish, and the C locale give 9.
TEST(SystemLanguage, TableOfLocales)
{
    const struct {
        QLocale locale;
        int expected;
    } cases[] = {
        { QLocale(QLocale::Chinese, QLocale::Taiwan), 1028 },
        { QLocale(QLocale::Chinese, QLocale::China), 2052 },
        { QLocale(QLocale::Chinese, QLocale::HongKong), 9 },
        { QLocale(QLocale::Chinese, QLocale::Singapore), 9 },
        { QLocale(QLocale::Chinese, QLocale::Macao), 9 },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), 9 },
        { QLocale(QLocale::Arabic, QLocale::Egypt), 5121 },
        { QLocale(QLocale::Czech), 5 },
        { QLocale(QLocale::Danish), 6 },
        { QLocale(QLocale::Dutch), 19 },
        { QLocale(QLocale::French, QLocale::Canada), 1036 },
        { QLocale(QLocale::German, QLocale::Austria), 7 },
        { QLocale(QLocale::Greek), 8 },
        { QLocale(QLocale::Hindi), 1081 },
        { QLocale(QLocale::Italian), 16 },
        { QLocale(QLocale::Japanese), 17 },
        { QLocale(QLocale::Korean), 18 },
        { QLocale(QLocale::Polish), 21 },
        { QLocale(QLocale::Portuguese, QLocale::Brazil), 2070 },
        { QLocale(QLocale::Russian), 25 },
        { QLocale(QLocale::Spanish, QLocale::Mexico), 10 },
        { QLocale(QLocale::Thai), 30 },
        { QLocale(QLocale::Turkish), 31 },
        { QLocale(QLocale::Vietnamese), 1066 },
        { QLocale(QLocale::Bulgarian), 2 },
        { QLocale(QLocale::Swedish), 9 },
        { QLocale::c(), 9 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdForSystemLocale(c.locale), c.expected) << c.locale.name().toStdString();
}

// A start checks both places, so a name held in either one must be enough to refuse it. The
// refusal has to come before anything is created: one message, the special exit code, no main
// frame and no changed file.
TEST_F(StartupTest, SecondInstanceOfABrandIsRefusedWithoutWritingAFile)
{
    // The first instance of the default brand already runs: it holds the brand's name in the
    // runtime folder, or (started with another runtime folder) in the data folder.
    const QString name = SingleInstanceName(QStringLiteral("Kestrava"));
    const QString data = Paths::DocumentsFolder() + QStringLiteral("/Kestrava/KEST-Client");
    // Both passes acquire a name in this folder, one for the first instance and one for the probe,
    // so it is made ahead of the loop and before any snapshot.
    ASSERT_TRUE(QDir().mkpath(data));
    for (bool inDataFolder : { false, true }) {
        SCOPED_TRACE(inDataFolder ? "data folder" : "runtime folder");
        // Declared inside the loop so that the name is let go at the end of each pass; the next
        // pass needs both places free again.
        SingleInstance first;
        ASSERT_TRUE(inDataFolder ? first.AcquireIn(data, name) : first.Acquire(name));
        // The answer is set beforehand because no one is there to close the box. The list of texts
        // is emptied so that it can be compared with exactly one message.
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        // Taken after the first instance holds its name, so whatever that wrote is already part of
        // the picture and only the second start can cause a difference.
        const QStringList before = Snapshot();

        CVyraClientApp second;
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ(second.StartupExitCode(), CVyraClientApp::kAnotherInstanceExitCode);
        EXPECT_EQ(MessageBox::ShownTexts(),
            QStringList { QStringLiteral(
                "KEST-Client is being accessed from another location.  Please exit from "
                "other location or try again later.") });
        EXPECT_EQ(second.MainFrame(), nullptr);
        EXPECT_FALSE(MainWindowExists());
        EXPECT_EQ(Snapshot(), before);
        // The refused start let go of whatever it held.
        SingleInstance probe;
        // The probe tries the place that the first instance does not hold, which the refused start
        // may have taken before it found the other one occupied. The second app object still
        // exists here, so the release comes from InitInstance and not from its destructor.
        EXPECT_TRUE(inDataFolder ? probe.Acquire(name) : probe.AcquireIn(data, name));
        MessageBox::SetAutoAnswer(0);
        MessageBox::ClearShownTexts();
    }
}

// The lock name is made from the brand alone, so "Acme" does not collide with the "Kestrava" held
// here. This start runs to its end, through the login to a visible main window.
TEST_F(StartupTest, AnotherBrandRunsSideBySide)
{
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(SingleInstanceName(QStringLiteral("Kestrava"))));
    folders.WriteProgramFile(
        QStringLiteral("Brand.ini"), "[Brand]\nBrand=Acme\nProduct=Acme-View\n");
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();

    CVyraClientApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_EQ(app.MainFrame()->windowTitle(), QStringLiteral("Acme Acme-View"));
    EXPECT_EQ(MainWindow(), app.MainFrame());
    // While it runs it holds the "Acme" name (a second program would be refused).
    SingleInstance probe;
    // The probe fails although it is in the same process as the app: the name belongs to one
    // SingleInstance object, not to the process.
    EXPECT_FALSE(probe.Acquire(SingleInstanceName(QStringLiteral("Acme"))));

    // Called explicitly, while the app object is still alive, so that the window and the name are
    // shown to be released by the exit itself.
    app.ExitInstance();
    EXPECT_FALSE(MainWindowExists());
    // After the exit the name is free again.
    SingleInstance again;
    EXPECT_TRUE(again.Acquire(SingleInstanceName(QStringLiteral("Acme"))));
    MessageBox::SetAutoAnswer(0);
    MessageBox::ClearShownTexts();
}

TEST_F(StartupTest, LanguagePackChosenAtStartup)
{
    // A line of a language pack holds a string's number, a tab and the text. The LangID "7" below
    // makes the start choose this file, so string 291 must come from it.
    folders.WriteProgramFile(QStringLiteral("VyraClient_UIDEU.strings"), "291\tWird geladen\n");
    Registry::SetValue(Hive::CurrentUser, QStringLiteral("Software\\Kestrava\\KEST-Client"),
        QStringLiteral("LangID"), QStringLiteral("7"));
    CVyraClientApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(g_nLanguageID, 7);
    EXPECT_EQ(g_strUiResourceLibrary, QStringLiteral("VyraClient_UIDEU.strings"));
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Wird geladen"));
    EXPECT_EQ(CurrentUiThreadLanguage(), 1031);
    app.ExitInstance();
    // The loaded strings and the thread language outlive the app, so English is put back for the
    // tests that follow; the last check shows that 291 is no longer the German text.
    LoadUiLanguageDll(9);
    SetUiThreadLanguage(9);
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Loading Now"));
}

// One of the 512 places is for the terminator, so 600 characters become 511. The second copy goes
// into the same string, to show that a shorter text replaces the longer one completely.
TEST(CopyString512, CutsTo511Characters)
{
    QString dst;
    CopyString512(dst, QString(600, QLatin1Char('x')));
    EXPECT_EQ(dst.size(), 511);
    CopyString512(dst, QStringLiteral("short"));
    EXPECT_EQ(dst, QStringLiteral("short"));
}

#ifdef VYRA_CLIENT_EXE
// Uses no fixture: the login answers go into the environment given to the child processes and
// leave that of the test process alone.
TEST(StartupProcess, SecondProgramOfTheSameBrandShowsTheMessageAndEnds)
{
    test::AppFolders folders; // no Brand.ini: the brand is "Kestrava"
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its windows without a display, and the
    // automatic answers take the place of a user; a box left open would keep the program from
    // ending.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VYRA_MESSAGEBOX_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_LOGIN_AUTOANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYRA_LOGIN_USER"), DefaultAccountName());
    env.insert(QStringLiteral("VYRA_LOGIN_PASSWORD"), DefaultAccountPassword());
    env.insert(QStringLiteral("VYRA_TRACE"), QStringLiteral("1"));
    // Builds the line a program prints once it has its name. The test waits for it from the first
    // program and checks that the refused one never printed it.
    const auto holding = [](const char* brand) {
        return QStringLiteral("Single instance: holding ")
            + SingleInstanceName(QString::fromLatin1(brand));
    };
    // The program says when it holds the name. (Probing the lock while the program starts
    // would race with it: a probe that holds the name for a moment refuses the program.)
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    QString firstOut;
    ASSERT_TRUE(test::WaitForOutput(first, firstOut, holding("Kestrava")))
        << firstOut.toStdString();
    SingleInstance probe;
    EXPECT_FALSE(probe.Acquire(SingleInstanceName(QStringLiteral("Kestrava"))));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    // Refused at once; one still running after the deadline took the name it must not have.
    if (!second.waitForFinished(test::kProgramDeadlineMs)) {
        // FAIL leaves the test at once, so the program that is still running has to be ended
        // before it.
        second.kill();
        second.waitForFinished();
        FAIL() << "a second program of the same brand did not end";
    }
    // The exit code means something only after a normal exit, so the status is checked along with
    // it.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), CVyraClientApp::kAnotherInstanceExitCode);
    // QProcess keeps the output it has collected, so it can still be read after the program has
    // ended.
    const QString secondOut = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(secondOut.contains(
        QStringLiteral("MessageBox: KEST-Client is being accessed from another location.  "
                       "Please exit from other location or try again later.")))
        << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains(holding("Kestrava")));
    EXPECT_EQ(first.state(), QProcess::Running); // the first is untouched

    // Another brand runs side by side.
    folders.WriteProgramFile(
        QStringLiteral("Brand.ini"), "[Brand]\nBrand=Acme\nProduct=Acme-View\n");
    // Gets the same environment as the two before; only the Brand.ini just written makes it
    // another brand. The first program goes on under the name it took before that file existed.
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(QStringLiteral(VYRA_CLIENT_EXE), {});
    QString otherOut;
    EXPECT_TRUE(test::WaitForOutput(other, otherOut, holding("Acme"))) << otherOut.toStdString();
    SingleInstance otherProbe;
    EXPECT_FALSE(otherProbe.Acquire(SingleInstanceName(QStringLiteral("Acme"))));
    EXPECT_EQ(other.state(), QProcess::Running);

    // Both are killed first and then waited for, so that neither still uses the folders when these
    // are destroyed at the end of the test.
    other.kill();
    first.kill();
    other.waitForFinished();
    first.waitForFinished();
}
#endif
