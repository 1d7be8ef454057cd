#pragma once
// The user-interface language: which language pack (the stand-in of the language resource
// library) a language id selects, and the UI locale. UI thread, except where noted.

#include <QLocale>
#include <QString>

#include <array>

namespace vyra {

struct UiLanguage {
    int languageId; // Windows language id as chosen in the settings
    const char* code; // pack "VyraClient_UI<code>.strings"
    int threadLanguage; // the locale id made current for the user interface
};

// The 21 languages that have a pack.
const std::array<UiLanguage, 21>& UiLanguageTable();
// The entry of languageId, nullptr when the language has no pack (English among them).
const UiLanguage* FindUiLanguage(int languageId);
// "VyraClient_UI<code>.strings", empty when the language has no pack.
QString UiResourceLibraryName(int languageId);
// The locale id the user interface uses for languageId (1033 for languages without a pack).
int UiThreadLanguageFor(int languageId);

// File name of the pack chosen last; empty when the program's own English texts are used.
extern QString g_strUiResourceLibrary;

// Chooses the pack of languageId when that file exists in the program folder, else none, and
// applies it. Called at start-up and when the operator changes the language.
void LoadUiLanguageDll(int languageId);
// Makes g_strUiResourceLibrary the string table's language pack (English when empty or
// unreadable). A pack is only ever read as data.
void ApplyUiResourceLibrary();

// Sets the UI locale (QLocale default) to the language's locale id and returns that id. The C
// library's locale is never touched: files and the wire stay in the C locale. Any thread.
int SetUiThreadLanguage(int languageId);
// The locale id last set, 1033 before any call.
int CurrentUiThreadLanguage();
// The QLocale of a Windows locale id (English, United States for unknown ids).
QLocale LocaleForLcid(int lcid);

} // namespace vyra
