// Runs the vyrasim-dump tool twice and compares what it wrote.

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

namespace {

// The tool is looked for beside the test program, so both must be built into one directory. Qt
// knows that directory only once an application object exists.
QString Tool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vyrasim-dump");
}

// Returns the tool's exit code, or -1 when it did not start, crashed or ran longer than two
// minutes. In the last case the QProcess destructor kills it.
int RunTool(const QStringList& args)
{
    QProcess p;
    p.start(Tool(), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(VyrasimDumpTest, TwoRunsWriteTheSameBytesAndAPngForReview)
{
    if (!QFileInfo::exists(Tool()))
        GTEST_SKIP() << "vyrasim-dump is not built";
    struct Case {
        const char* device;
        const char* channel;
        const char* ext;
    } cases[] = {
        { "127.0.0.1:18081", "0", "jpg" }, // JPEG camera
        { "127.0.0.1:1095", "2", "jpg" }, // panorama channel of the maker's NVR
        { "127.0.0.1:18082", "0", "bmp" }, // rows
    };
    for (const Case& c : cases) {
        const QString a = vyra::test::MakeTempDir(QStringLiteral("dumpA"));
        const QString b = vyra::test::MakeTempDir(QStringLiteral("dumpB"));
        const QString png = vyra::test::ShotsDir()
            + QStringLiteral("/vyrasim-dump-%1-ch%2.png")
                  .arg(QString::fromLatin1(c.device).replace(':', '_'))
                  .arg(QString::fromLatin1(c.channel));
        const QStringList common { "--device", c.device, "--channel", c.channel, "--frames", "3" };
        // Only the first run writes the PNG, and it goes outside the frame directory: the count of
        // three files stays right, and the comparison also shows that the PNG option leaves the
        // frames unchanged.
        ASSERT_EQ(RunTool(common + QStringList { QStringLiteral("--png"), png, a }), 0) << c.device;
        ASSERT_EQ(RunTool(common + QStringList { b }), 0) << c.device;
        // Sorted by name so that neighbours in the list can be compared as successive frames.
        const QStringList files = QDir(a).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 3) << c.device;
        // Empty at first, so the first frame passes the comparison as long as it has any bytes.
        QByteArray previous;
        for (const QString& f : files) {
            EXPECT_TRUE(f.endsWith(QString::fromLatin1(c.ext))) << f.toStdString();
            QFile fa(a + "/" + f), fb(b + "/" + f);
            ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
            ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
            const QByteArray bytes = fa.readAll();
            EXPECT_EQ(bytes, fb.readAll()) << f.toStdString();
            EXPECT_NE(bytes, previous) << "the picture moves from frame to frame";
            previous = bytes;
        }
        QImage shot(png);
        EXPECT_FALSE(shot.isNull()) << png.toStdString();
    }
    EXPECT_NE(RunTool({ "--device", "127.0.0.1:9", "/tmp/never" }), 0);
    EXPECT_NE(RunTool({ "--frames", "x", "--device", "127.0.0.1:18081", "/tmp/never" }), 0);
}

} // namespace
