#pragma once

#include <QString>

namespace vyra {

// Deletes a map's picture only when it is a copy kept in the map-picture folder: the file's
// canonical parent must be the folder's canonical path. A path with "..", a sibling folder
// whose name merely contains the folder's, or a link that leads out is kept (and traced).
// True when the file was deleted.
bool DeleteMapPictureInFolder(const QString& picturePath, const QString& pictureFolder);

} // namespace vyra
