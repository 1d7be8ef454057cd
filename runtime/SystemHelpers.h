#pragma once
// Small process-wide helpers: identifier texts, text joins, the program's version texts and
// the location of the remote playback program. Waiting with messages is vyra::PumpMessages
// (platform/core/Waits.h), the network state vyra::IsInternetConnected
// (platform/core/NetState.h). UI thread unless noted.

#include <QString>

#include <string>

#include <functional>

namespace vyra {

// Full path of the remote playback program (at most 511 characters); written by
// FindPlaybackProgram, read by the main window when it starts the program.
extern QString g_szPlaybackExePath;

// A new GUID as 32 hexadecimal characters, upper case except characters 13 to 16. Any thread.
QString NewGuidString();

// The Windows version class callers branch on; this system is none of the listed Windows
// versions, so the answer is always 10 ("any other version").
int GetWindowsVersionClass();

// The text in the "OEM code page", which is UTF-8 here. Any thread.
void WideToOemString(const QString& text, std::string& out);

// text when it already contains part (case-sensitive; an empty part is always contained),
// else text + part (atEnd) or part + text. Any thread.
QString AddTextIfMissing(const QString& text, const QString& part, bool atEnd);

// A label text with its colon: text + ":" unless text already has one. Any thread.
QString WithColon(const QString& text);

// The product version ("1.0.0.1" form, from the build) and the special-build text (empty
// unless the build names one). Always true: the texts are built into the program.
bool GetVersionStrings(QString& productVersion, QString& specialBuild);

// Resolves the remote playback program: g_szPlaybackProduct from Brand.ini ("Product_Playback")
// or from the product name, then the path from the machine settings "DefaultPath" and
// "PB_ExeFile" under "Software\<brand>\<product>": <DefaultPath>/Playback/<PB_ExeFile>. Their
// built-in defaults are the program folder and "QXM-Playback", which is where the build puts
// it. True when that file exists.
bool FindPlaybackProgram();

// The channels of all devices of the document (an NVR counts its channels, a camera 1); 36
// while there is no document.
int GetTotalChannelCount();
// The document registers where the count comes from for its lifetime (empty to unregister).
// UI thread only.
void SetTotalChannelCountSource(std::function<int()> source);

} // namespace vyra
