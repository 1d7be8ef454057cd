#pragma once

// The NVR list that Vyra-Client hands to QXM-Playback ("playback_info.ini", section
// "PlaybackInfo": "Count", "NVR<k>=name,address,port,account,password" and "Export", 1 when the
// account may export) and the language codes of the command line. Pure functions; thread-safe.

#include <QString>

#include <map>

struct PLAYBACK_NVR_INFO {
    QString name;
    QString address;
    int port = 0;
    QString account;
    QString password; // plain text, as the list file gives it; never traced
    bool enabled = true; // false: the port is outside 1..65535 or the entry is past the menu's ids
};

// Ordered by the names' UTF-16 code units (upper case before lower case). Two NVRs may have
// the same name: both are kept, in the order of their "NVR<k>" numbers.
using PlaybackNvrMap = std::multimap<QString, PLAYBACK_NVR_INFO>;

namespace vyra::playback {

inline constexpr int kMaxListFileBytes = 1 << 20;
inline constexpr int kMaxValueChars = 259;

// Reads the list file once. A missing file, a file over 1 MiB (traced) or one without "Count"
// gives an empty map. Only NVR<k> keys present with 1 <= k <= Count are used; each value is
// cut at 259 characters and split at commas into the five fields (missing ones stay empty,
// further ones are ignored); entries of the same name are each kept.
// exportAllowed (when given) is whether "Export" is 1: a list without it, or with anything
// else, allows no export.
void LoadPlaybackNvrList(const QString& path, PlaybackNvrMap& map, bool* exportAllowed = nullptr);
// The same on the file's text (UTF-8), with private-profile rules (names case-insensitive,
// blanks trimmed, one pair of quotes removed, ';' comments, the first section of the name).
void ParsePlaybackNvrList(
    const QByteArray& text, PlaybackNvrMap& map, bool* exportAllowed = nullptr);

// "zh-tw" → 1028 and so on (exact, case included); any other code → 9.
int LanguageCodeToId(const QString& code);

} // namespace vyra::playback

// The module-level names the program uses.
using vyra::playback::LanguageCodeToId;
using vyra::playback::LoadPlaybackNvrList;
