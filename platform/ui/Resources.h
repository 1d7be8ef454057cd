#pragma once
// Pictures by resource id, the stand-in of bitmap, icon and cursor resources:
// resources/bitmaps/<id>.png and resources/cursors/<id>.png built into the program. UI thread
// (QPixmap, QCursor).

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace vyra {

class Resources {
public:
    // A null pixmap when the id has no picture.
    static QPixmap Bitmap(int id);
    // The same as an image; usable off the UI thread.
    static QImage Image(int id);
    // Cursor `id` with its hot spot; the arrow when the id has no picture.
    static QCursor Cursor(int id, int hotX, int hotY);
};

} // namespace vyra
