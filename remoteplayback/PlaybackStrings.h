#pragma once

// The program's three strings in its three languages: 101 the About item ("%1" = the
// product), 102 the NVR menu's title, 103 the busy message. Other language ids use English.

#include <QString>

namespace vyra::playback {

QString PlaybackString(int id, int languageId);

} // namespace vyra::playback
