/*
 * Checks how a language id leads to a text pack and to a UI locale, first as plain lookups and
 * then with their effect on the running process. Loading writes the name of the pack to a global
 * and switches the string table, falling back to the built-in texts when there is no pack. The
 * loaded pack and the locale are process-wide, so the order of calls matters and the tests end on
 * English.
 */
#include "runtime/UiLanguage.h"

#include "app/VyraClientApp.h"
#include "platform/ui/StringTable.h"
#include "tests/app/AppTestEnv.h"

#include <gtest/gtest.h>

#include <set>

using namespace vyra;

TEST(UiLanguage, TableOfPacksAndLocales)
{
    const struct {
        int id;
        const char* pack; // "" for none
        int threadLanguage;
    } cases[] = {
        { 2, "VyraClient_UIBGR.strings", 1033 }, { 5, "VyraClient_UICZE.strings", 1029 },
        { 7, "VyraClient_UIDEU.strings", 1031 }, { 8, "VyraClient_UIGRE.strings", 1032 },
        { 10, "VyraClient_UISPA.strings", 1034 }, { 16, "VyraClient_UIITA.strings", 1040 },
        { 17, "VyraClient_UIJPN.strings", 1041 }, { 18, "VyraClient_UIKOR.strings", 1042 },
        { 19, "VyraClient_UINLD.strings", 1043 }, { 21, "VyraClient_UIPOL.strings", 1045 },
        { 25, "VyraClient_UIRUS.strings", 1049 }, { 30, "VyraClient_UITHA.strings", 1054 },
        { 31, "VyraClient_UITUR.strings", 1055 }, { 1028, "VyraClient_UICHT.strings", 1028 },
        { 1036, "VyraClient_UIFRA.strings", 1036 }, { 1066, "VyraClient_UIVNM.strings", 1066 },
        { 1081, "VyraClient_UIIND.strings", 1081 }, { 1124, "VyraClient_UIPHL.strings", 1033 },
        { 2052, "VyraClient_UISCHT.strings", 2052 }, { 2070, "VyraClient_UIPOR.strings", 1046 },
        { 5121, "VyraClient_UIARA.strings", 1025 }, { 9, "", 1033 }, { 1033, "", 1033 },
        { 0, "", 1033 }, { 6, "", 1033 }, // Danish has a name in the settings list but no pack
    };
    // Collecting the ids that have a pack and comparing their number with the table catches a
    // table entry that has no case here; the list above holds 21 of them.
    std::set<int> withPack;
    for (const auto& c : cases) {
        EXPECT_EQ(UiResourceLibraryName(c.id), QString::fromUtf8(c.pack)) << c.id;
        // The locale does not follow from the id or from having a pack: 2070 gives 1046, while 2
        // and 1124 have packs and still use 1033.
        EXPECT_EQ(UiThreadLanguageFor(c.id), c.threadLanguage) << c.id;
        if (*c.pack)
            withPack.insert(c.id);
    }
    EXPECT_EQ(withPack.size(), UiLanguageTable().size());
}

TEST(UiLanguage, PackOnlyWhenTheFileExists)
{
    test::AppFolders folders;
    g_strAppFolder = folders.programDir;
    // A pack line consists of the string id, a tab and the text.
    folders.WriteProgramFile(QStringLiteral("VyraClient_UISCHT.strings"), "291\t正在加载\n");

    LoadUiLanguageDll(2052);
    EXPECT_EQ(g_strUiResourceLibrary, QStringLiteral("VyraClient_UISCHT.strings"));
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("正在加载"));

    // A language whose pack is missing switches back to the built-in English texts.
    LoadUiLanguageDll(7);
    EXPECT_TRUE(g_strUiResourceLibrary.isEmpty());
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Loading Now"));

    // The pack is loaded again so that the switch to 9, a language without any pack, starts from
    // foreign texts and has something to undo.
    LoadUiLanguageDll(2052);
    LoadUiLanguageDll(9);
    EXPECT_TRUE(g_strUiResourceLibrary.isEmpty());
    EXPECT_EQ(StringTable::Load(291), QStringLiteral("Loading Now"));
}

TEST(UiLanguage, ThreadLanguageSetsOnlyTheUiLocale)
{
    EXPECT_EQ(SetUiThreadLanguage(2070), 1046);
    // 1046 is Brazilian Portuguese, so both language and territory of Qt's default locale change.
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().territory(), QLocale::Brazil);
    EXPECT_EQ(SetUiThreadLanguage(2), 1033);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(SetUiThreadLanguage(5121), 1025);
    EXPECT_EQ(CurrentUiThreadLanguage(), 1025);
    // QString::number() formats in the C locale whatever the default locale is, so the decimal
    // point survives the Arabic setting.
    EXPECT_EQ(QString::number(2.5), QStringLiteral("2.5")); // number texts stay C locale
    // Leaves the process on the English locale for the tests that follow.
    SetUiThreadLanguage(9);
}
