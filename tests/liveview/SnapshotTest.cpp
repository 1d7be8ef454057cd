/*
 * Checks how snapshots are named, where they go, and how a raw camera picture becomes files. One
 * test follows the path of a snapshot: resolve the folder, build a base name from a fixed time,
 * turn bottom-up BGR rows into an image, then save it in the chosen formats. The later steps write
 * into the folder made by the earlier ones, so their order matters.
 */
#include "liveview/Snapshot.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(SnapshotTest, NamesFolderAndFiles)
{
    // Fixes the time at 2024-01-02 03:04:05, which gives the 20240102030405 in both names below.
    CSnapshot::SetNowForTest([] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    const QString root = vyra::test::MakeTempDir(QStringLiteral("snap"));
    const QString data = root + QStringLiteral("/data");
    const QString snapshots = data + QStringLiteral("/Snapshot");
    struct Case {
        QString configured, expected;
    } cases[] = {
        { QString(), snapshots },
        { QStringLiteral("relative/dir"), snapshots },
        { root + QStringLiteral("/a/../b"), root + QStringLiteral("/b") },
    };
    // canonicalFilePath is empty for a path that does not exist, so a match with a non-empty
    // result also proves that ResolveFolder left the folder on disk.
    for (const Case& c : cases) {
        const QString resolved = CSnapshot::ResolveFolder(c.configured, data);
        EXPECT_FALSE(resolved.isEmpty());
        EXPECT_EQ(resolved, QFileInfo(c.expected).canonicalFilePath())
            << c.configured.toStdString();
    }

    const QString base = CSnapshot::CameraBaseName(snapshots, 3, CSnapshot::Now());
    EXPECT_EQ(base, snapshots + QStringLiteral("/Snapshot_Site0_Cam3_20240102030405"));
    EXPECT_EQ(CSnapshot::MatrixBaseName(snapshots, CSnapshot::Now()),
        snapshots + QStringLiteral("/Snapshot_Matrix_20240102030405"));

    // Width 333: rows are packed (999 bytes), not padded to four bytes; bottom row first.
    const int w = 333, h = 2;
    std::vector<uint8_t> rows(size_t(w) * h * 3, 0);
    // Byte 998 is the last of the first 999-byte row and holds red, the third byte of BGR.
    rows[3 * 332 + 2] = 200; // bottom row, last pixel: red
    // Offset 999 starts the second row; a reader that assumed 1000-byte rows would miss this blue
    // byte.
    rows[size_t(w) * 3 + 0] = 100; // top row, first pixel: blue
    const QImage image = CSnapshot::FromBottomUpBgr(rows.data(), w, h);
    ASSERT_EQ(image.width(), 333);
    EXPECT_EQ(image.pixelColor(332, 1), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 100));

    // A symbolic link at a name is replaced, its target left alone.
    const QString target = root + QStringLiteral("/target.png");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.close();
    // The link sits exactly where SavePicture will put its PNG.
    ASSERT_TRUE(QFile::link(target, base + QStringLiteral(".png")));
    CSnapshot::Formats f;
    f.bmp = f.png = true;
    // The result counts the files written: BMP and PNG make 2, and no chosen format gives 0.
    EXPECT_EQ(CSnapshot::SavePicture(image, base, f), 2);
    EXPECT_FALSE(QFileInfo(base + QStringLiteral(".png")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".bmp")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".jpg")));
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("keep"));
    QImage back(base + QStringLiteral(".bmp"));
    EXPECT_EQ(back.pixelColor(332, 1), QColor(200, 0, 0));
    EXPECT_EQ(CSnapshot::SavePicture(image, base, CSnapshot::Formats {}), 0);
    // The time source is static and would outlast this test.
    CSnapshot::SetNowForTest({});
}
