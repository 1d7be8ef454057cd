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

} // namespace vyra
