/*
 * Checks how lines of id and text become a table, what the built-in English table returns, and how
 * a language pack on disk is laid over it. Parse works on bytes in memory and hands back its own
 * table. Load, SetLanguagePack and LanguagePack share one state, so the pack set last decides what
 * later Load calls return.
 */
#include "platform/ui/StringTable.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vyra;

TEST(StringTable, ParsesLinesAndEscapes)
{
    QList<int> dups;
    const auto table = StringTable::Parse("\xEF\xBB\xBF"
                                          "# comment\r\n"
                                          "\r\n"
                                          "10\tplain\r\n"
                                          "11\ttwo\\nlines\\tand\\\\slash\n"
                                          "12\t\n"
                                          "13\tkeeps \\x unknown escapes\n"
                                          "10\tsecond definition\n"
                                          "abc\tnot a number\n"
                                          "-5\tnegative\n"
                                          "14 no tab\n"
                                          "15\ttrailing backslash\\\n",
        &dups);
    // Ids 10, 11, 12, 13 and 15 remain. The non-numeric id, the negative id and the line without a
    // tab add nothing, and the second 10 is reported in dups without replacing the first text.
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(table.at(10), QStringLiteral("plain"));
    EXPECT_EQ(table.at(11), QStringLiteral("two\nlines\tand\\slash"));
    EXPECT_EQ(table.at(12), QString());
    EXPECT_EQ(table.at(13), QStringLiteral("keeps \\x unknown escapes"));
    EXPECT_EQ(table.at(15), QStringLiteral("trailing backslash\\"));
    EXPECT_EQ(dups, QList<int> { 10 });
}

TEST(StringTable, BuiltInEnglishTable)
{
    EXPECT_EQ(StringTable::Load(331),
        QStringLiteral(
            "%1 is being accessed from another location.  Please exit from other location or "
            "try again later."));
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Loading Now"));
    EXPECT_TRUE(StringTable::Load(-1).isEmpty());
    // Every subsystem adds its own file; an id used twice would show the wrong text somewhere.
    EXPECT_EQ(StringTable::DuplicateBuiltInIds(), QList<int>());
}

TEST(StringTable, LanguagePackOverridesAndFallsBackToEnglish)
{
    const QString path = test::MakeTempDir(QStringLiteral("strings"))
        + QStringLiteral("/VyraClient_UIDEU.strings");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("291\tWird geladen\n");
    // Closing flushes QFile's buffer, so the line is on disk before the pack is read by its path.
    f.close();
    ASSERT_TRUE(StringTable::SetLanguagePack(path));
    EXPECT_EQ(StringTable::LanguagePack(), path);
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Wird geladen"));
    // The pack has no 331, so the fallback to English works id by id.
    EXPECT_TRUE(StringTable::Load(331).startsWith(QStringLiteral("%1 is being accessed")));

    // A missing pack leaves English in use.
    EXPECT_FALSE(StringTable::SetLanguagePack(path + QStringLiteral(".missing")));
    // The German text is gone as well: a failed call also drops the pack that was set before it.
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Loading Now"));
    EXPECT_TRUE(StringTable::LanguagePack().isEmpty());
    EXPECT_TRUE(StringTable::SetLanguagePack(QString()));
}
