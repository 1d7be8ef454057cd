/*
 * Builds a Qt resource path from a numeric id and loads the picture there.
 */
#include "platform/ui/Resources.h"

namespace vyra {

QPixmap Resources::Bitmap(int id)
{
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id));
}

QImage Resources::Image(int id)
{
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(id));
}

QCursor Resources::Cursor(int id, int hotX, int hotY)
{
    const QPixmap picture(QStringLiteral(":/cursors/%1.png").arg(id));
    // A file that cannot be loaded also ends here.
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(picture, hotX, hotY);
}

} // namespace vyra
