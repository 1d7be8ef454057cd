/*
 * Checks which paths DeleteMapPictureInFolder agrees to delete: a file whose resolved path lies
 * directly in the given folder, not one below a subfolder, behind a link or outside. The cases run
 * in order on one shared tree of files, and the single successful deletion comes last.
 */
#include "emap/EMapPictureFile.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vyra;

namespace {

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(EMapPictureFileTest, OnlyCopiesInsideTheFolderAreDeleted)
{
    const QString root = test::MakeTempDir(QStringLiteral("emap-pictures"));
    const QString folder = root + QStringLiteral("/EMap");
    QDir().mkpath(folder);
    // Shares its first letters with EMap, so comparing bare path prefixes would take it for the
    // folder.
    QDir().mkpath(root + QStringLiteral("/EMapOther"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    Touch(folder + QStringLiteral("/plan.png"));
    Touch(root + QStringLiteral("/outside.png"));
    Touch(root + QStringLiteral("/EMapOther/plan.png"));
    Touch(folder + QStringLiteral("/sub/deep.png"));
    QFile::link(root + QStringLiteral("/outside.png"), folder + QStringLiteral("/link.png"));

    struct Case {
        QString path;
        bool deleted;
        QString survivor; // a file that must still exist afterwards
    };
    const Case cases[] = {
        { folder + QStringLiteral("/../outside.png"), false,
            root + QStringLiteral("/outside.png") },
        { root + QStringLiteral("/EMapOther/plan.png"), false,
            root + QStringLiteral("/EMapOther/plan.png") },
        { folder + QStringLiteral("/link.png"), false, root + QStringLiteral("/outside.png") },
        { folder + QStringLiteral("/sub/deep.png"), false,
            folder + QStringLiteral("/sub/deep.png") },
        { folder + QStringLiteral("/sub"), false, folder + QStringLiteral("/sub") },
        { folder + QStringLiteral("/missing.png"), false, QString() },
        { QString(), false, QString() },
        { folder + QStringLiteral("/sub/../plan.png"), true, QString() },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeleteMapPictureInFolder(c.path, folder), c.deleted) << c.path.toStdString();
        // A false result also covers a missing file, so it doesn't show by itself that a refused
        // file is still there.
        if (!c.survivor.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(c.survivor)) << c.survivor.toStdString();
        }
    }
    // sub/.. cancels out, so the last case names plan.png directly in the folder, which must
    // really be gone.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/plan.png")));
}

} // namespace
