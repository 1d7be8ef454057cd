#pragma once
// Whether a tile shows a picture of its own: no waiting text, and light over most of it.

#include "liveview/ViewerInfo.h"

#include <QImage>

namespace vyra::test {

inline bool TileShowsOwnPicture(CViewerInfo* tile)
{
    if (!tile || tile->IsConnecting() || tile->WasConnected() || !tile->HasSurface())
        return false;
    const QImage& s = tile->Surface();
    int lit = 0, all = 0;
    for (int y = 4; y < s.height() - 4; y += 8)
        for (int x = 4; x < s.width() - 4; x += 8, ++all)
            lit += qGray(s.pixel(x, y)) > 24 ? 1 : 0;
    return all > 0 && lit * 2 > all;
}

} // namespace vyra::test
