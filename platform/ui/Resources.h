#pragma once
// Pictures by resource id, the stand-in of bitmap and icon resources: resources/bitmaps/<id>.png
// built into the program. UI thread (QPixmap).

#include <QImage>
#include <QPixmap>

namespace vyra {

class Resources {
public:
    // A null pixmap when the id has no picture.
    static QPixmap Bitmap(int id);
    // The same as an image; usable off the UI thread.
    static QImage Image(int id);
};

} // namespace vyra
