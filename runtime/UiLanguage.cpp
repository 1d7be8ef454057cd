/*
 * Turns a language id into two separate results through one table: a pack file name, handed to
 * StringTable, and a locale id, made the QLocale default. LoadUiLanguageDll and
 * SetUiThreadLanguage do not call each other, so a full change of language needs both. An id that
 * is not in the table ends with no pack and locale 1033.
 */
#include "runtime/UiLanguage.h"

#include "runtime/Globals.h"
#include "platform/core/Paths.h"
#include "platform/ui/StringTable.h"

#include <QFileInfo>

#include <atomic>

namespace vyra {

QString g_strUiResourceLibrary;

namespace {

// threadLanguage can't be computed from languageId: 7 gives 1031, but 1124 gives 1033 and 2070
// gives 1046. A new row needs the array size raised here and in UiLanguageTable, and a case in
// LocaleForLcid if its locale id has none yet, or its locale becomes English (United States).
constexpr std::array<UiLanguage, 21> kLanguages { {
    { 2, "BGR", 1033 },
    { 5, "CZE", 1029 },
    { 7, "DEU", 1031 },
    { 8, "GRE", 1032 },
    { 10, "SPA", 1034 },
    { 16, "ITA", 1040 },
    { 17, "JPN", 1041 },
    { 18, "KOR", 1042 },
    { 19, "NLD", 1043 },
    { 21, "POL", 1045 },
    { 25, "RUS", 1049 },
    { 30, "THA", 1054 },
    { 31, "TUR", 1055 },
    { 1028, "CHT", 1028 },
    { 1036, "FRA", 1036 },
    { 1066, "VNM", 1066 },
    { 1081, "IND", 1081 },
    { 1124, "PHL", 1033 },
    { 2052, "SCHT", 2052 },
    { 2070, "POR", 1046 },
    { 5121, "ARA", 1025 },
} };

// Holds a locale id, not a language id; atomic because threads may set and read it at the same
// time.
std::atomic<int> g_uiThreadLanguage { 1033 };

// Callers append the file name directly, so the folder must end with a separator.
QString ProgramFolder()
{
    return g_strAppFolder.isEmpty() ? Paths::ProgramFolder() : g_strAppFolder;
}

} // namespace

const std::array<UiLanguage, 21>& UiLanguageTable()
{
    return kLanguages;
}

const UiLanguage* FindUiLanguage(int languageId)
{
    for (const auto& l : kLanguages) {
        if (l.languageId == languageId)
            return &l;
    }
    return nullptr;
}

QString UiResourceLibraryName(int languageId)
{
    const UiLanguage* l = FindUiLanguage(languageId);
    return l ? QStringLiteral("VyraClient_UI") + QLatin1String(l->code) + QStringLiteral(".strings")
             : QString();
}

int UiThreadLanguageFor(int languageId)
{
    const UiLanguage* l = FindUiLanguage(languageId);
    return l ? l->threadLanguage : 1033;
}

// The name is cleared first, so when the id has no pack or its file is missing,
// ApplyUiResourceLibrary drops the previous pack instead of keeping it. Id 7 looks for
// VyraClient_UIDEU.strings.
void LoadUiLanguageDll(int languageId)
{
    g_strUiResourceLibrary.clear();
    const QString name = UiResourceLibraryName(languageId);
    if (!name.isEmpty() && QFileInfo(ProgramFolder() + name).isFile())
        g_strUiResourceLibrary = name;
    ApplyUiResourceLibrary();
}

void ApplyUiResourceLibrary()
{
    // The emptiness test comes first so that the bare folder is never passed as a pack; a pack
    // that fails to load also ends in the reset below.
    if (g_strUiResourceLibrary.isEmpty()
        || !StringTable::SetLanguagePack(ProgramFolder() + g_strUiResourceLibrary))
        StringTable::SetLanguagePack(QString());
}

QLocale LocaleForLcid(int lcid)
{
    switch (lcid) {
    case 1025:
        return QLocale(QLocale::Arabic, QLocale::SaudiArabia);
    case 1028:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    case 1029:
        return QLocale(QLocale::Czech, QLocale::CzechRepublic);
    case 1031:
        return QLocale(QLocale::German, QLocale::Germany);
    case 1032:
        return QLocale(QLocale::Greek, QLocale::Greece);
    case 1034:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case 1036:
        return QLocale(QLocale::French, QLocale::France);
    case 1040:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case 1041:
        return QLocale(QLocale::Japanese, QLocale::Japan);
    case 1042:
        return QLocale(QLocale::Korean, QLocale::SouthKorea);
    case 1043:
        return QLocale(QLocale::Dutch, QLocale::Netherlands);
    case 1045:
        return QLocale(QLocale::Polish, QLocale::Poland);
    case 1046:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 1049:
        return QLocale(QLocale::Russian, QLocale::Russia);
    case 1054:
        return QLocale(QLocale::Thai, QLocale::Thailand);
    case 1055:
        return QLocale(QLocale::Turkish, QLocale::Turkey);
    case 1066:
        return QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    case 1081:
        return QLocale(QLocale::Hindi, QLocale::India);
    case 2052:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // Also the normal path for 1033, which the table gives to ids 2 and 1124.
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

int SetUiThreadLanguage(int languageId)
{
    const int lcid = UiThreadLanguageFor(languageId);
    QLocale::setDefault(LocaleForLcid(lcid));
    g_uiThreadLanguage.store(lcid);
    return lcid;
}

int CurrentUiThreadLanguage()
{
    return g_uiThreadLanguage.load();
}

} // namespace vyra
