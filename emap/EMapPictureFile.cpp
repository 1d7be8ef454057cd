/*
 * Resolves picture and folder to canonical paths and deletes the picture only if it is a regular
 * file directly in that folder; of the refusals, only a wrong place or kind is traced.
 */
#include "emap/EMapPictureFile.h"

#include "platform/core/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vyra {

bool DeleteMapPictureInFolder(const QString& picturePath, const QString& pictureFolder)
{
    if (picturePath.isEmpty() || pictureFolder.isEmpty())
        return false;
    const QString folder = QFileInfo(pictureFolder).canonicalFilePath();
    const QFileInfo picture(picturePath);
    // canonicalFilePath resolves links and ".."; a missing file gives an empty text.
    const QString canonical = picture.canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty())
        return false;
    const QFileInfo target(canonical);
    // With folder /m, the picture /m/a.png may go while /m/sub/a.png stays.
    if (!target.isFile() || target.absolutePath() != folder) {
        Trace(QStringLiteral("Map picture kept, not inside the map folder: ") + picturePath);
        return false;
    }
    return QFile::remove(canonical);
}

} // namespace vyra
