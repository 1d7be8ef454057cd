/*
 * Exercises the text, version, playback path and channel count helpers, mostly through globals
 * that the helpers read and write. The playback test builds a temporary program folder, sets the
 * brand and product globals, and then compares the path left in the result global with the one
 * expected from defaults or from machine settings.
 */
#include "runtime/SystemHelpers.h"

#include "app/VyraClientApp.h"
#include "platform/core/Registry.h"
#include "tests/app/AppTestEnv.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vyra;

TEST(SystemHelpers, AddTextIfMissing)
{
    const struct {
        const char* text;
        const char* part;
        bool atEnd;
        const char* expected;
    } cases[] = {
        { "ab", "b", true, "ab" },
        { "ab", "b", false, "ab" },
        { "ab", "c", true, "abc" },
        { "ab", "c", false, "cab" },
        { "ab", "", false, "ab" },
        { "AB", "b", true, "ABb" }, // case-sensitive
        { "1.0.0.1", "ver. C", false, "ver. C1.0.0.1" },
        { "ver. C2.1", "ver. C", false, "ver. C2.1" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddTextIfMissing(QString::fromUtf8(c.text), QString::fromUtf8(c.part), c.atEnd),
            QString::fromUtf8(c.expected))
            << c.text << " + " << c.part;
    }
}

TEST(SystemHelpers, NewGuidStringForm)
{
    // The letter case differs by position: 12 uppercase digits, 4 lowercase and 16 uppercase,
    // which together make the 32 characters without separators.
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}$"));
    for (int i = 0; i < 50; ++i) {
        const QString g = NewGuidString();
        EXPECT_EQ(g.size(), 32);
        EXPECT_TRUE(form.match(g).hasMatch()) << g.toStdString();
    }
}

TEST(SystemHelpers, VersionStringsFromTheBuild)
{
    QString version;
    // The non-empty start value shows that the call clears the text rather than leaving it alone.
    QString special = QStringLiteral("stale");
    EXPECT_TRUE(GetVersionStrings(version, special));
    EXPECT_EQ(version, QStringLiteral("1.0.0.1"));
    EXPECT_TRUE(special.isEmpty());
    std::string oem;
    WideToOemString(QStringLiteral("Süd"), oem);
    // The literal is split because a hex escape takes in every hex digit that follows, so a "d"
    // directly after \xBC would become part of the escape.
    EXPECT_EQ(oem,
        std::string("S\xC3\xBC"
                    "d"));
}

TEST(SystemHelpers, FindPlaybackProgram)
{
    test::AppFolders folders;
    g_strAppFolder = folders.programDir;
    g_szBrand = QStringLiteral("Kestrava");
    g_szProduct = QStringLiteral("KEST-Client");
    const QString key = QStringLiteral("Software\\Kestrava\\KEST-Client");

    // Defaults: <program folder>/Playback/QXM-Playback, where the build puts it.
    g_szPlaybackExePath.clear();
    EXPECT_FALSE(FindPlaybackProgram());
    // The path is kept even though the file is missing. The folder and the relative path are
    // joined without a separator, so programDir has to end with a slash, unlike folders.root
    // further down.
    EXPECT_EQ(g_szPlaybackExePath, folders.programDir + QStringLiteral("Playback/QXM-Playback"));
    // The name follows from g_szProduct: "KEST-Client" gives "KEST-Playback".
    EXPECT_EQ(g_szPlaybackProduct, QStringLiteral("KEST-Playback"));
    QDir().mkpath(folders.programDir + QStringLiteral("Playback"));
    folders.WriteProgramFile(QStringLiteral("Playback/QXM-Playback"), "x");
    EXPECT_TRUE(FindPlaybackProgram());

    // Machine settings name another place; a missing file is reported while the path is kept.
    Registry::SetValue(Hive::LocalMachine, key, QStringLiteral("DefaultPath"),
        folders.root + QStringLiteral("/opt"));
    Registry::SetValue(
        Hive::LocalMachine, key, QStringLiteral("PB_ExeFile"), QStringLiteral("Player"));
    EXPECT_FALSE(FindPlaybackProgram());
    // DefaultPath replaces the program folder and PB_ExeFile the file name, while the Playback
    // folder between them stays.
    EXPECT_EQ(g_szPlaybackExePath, folders.root + QStringLiteral("/opt/Playback/Player"));
}

TEST(SystemHelpers, ChannelCountWithoutDocument)
{
    // The count depends on theApp's document, so this test needs a state in which no document is
    // set.
    ASSERT_EQ(theApp.m_pDoc, nullptr);
    EXPECT_EQ(GetTotalChannelCount(), 36);
}
