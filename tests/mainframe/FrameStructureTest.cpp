// The shape the code keeps: controllers of the main frame that know one another only by their
// interfaces, and product files short enough to read.
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QString SourceRoot()
{
    return QDir::cleanPath(vyra::test::DataDir() + QStringLiteral("/../.."));
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// Every C++ source of the product (not its tests, benchmarks or fuzz targets), relative to the
// source root.
QStringList ProductSources()
{
    const QString root = SourceRoot();
    const QStringList skipped { QStringLiteral("tests"), QStringLiteral("bench"),
        QStringLiteral("fuzz"), QStringLiteral("docs"), QStringLiteral("resources") };
    QStringList files;
    for (const QString& top : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (skipped.contains(top) || top.startsWith(QLatin1Char('.')) || top.startsWith("build"))
            continue;
        if (!QFile::exists(root + '/' + top + QStringLiteral("/CMakeLists.txt")))
            continue;
        QDirIterator it(root + '/' + top, { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

TEST(FrameStructure, ProductFilesStayShort)
{
    const QStringList files = ProductSources();
    ASSERT_FALSE(files.isEmpty()) << SourceRoot().toStdString();
    for (const QString& file : files) {
        const qsizetype lines = ReadLines(SourceRoot() + '/' + file).size();
        EXPECT_LE(lines, 600) << file.toStdString();
    }
}

// A controller includes the interfaces of the others (I*.h), never their classes, and reaches
// the window through the frame services, never through the frame's class.
TEST(FrameStructure, ControllersMeetOnlyThroughInterfaces)
{
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s+"mainframe/(\w+)/(\w+Controller)\.h")"));
    int seen = 0;
    for (const QString& file : ProductSources()) {
        const QStringList parts = file.split('/');
        if (parts.size() != 3 || parts[0] != QStringLiteral("mainframe"))
            continue;
        ++seen;
        for (const QString& line : ReadLines(SourceRoot() + '/' + file)) {
            EXPECT_FALSE(line.contains(QStringLiteral("#include \"mainframe/MainFrame.h\"")))
                << file.toStdString();
            const auto m = include.match(line);
            if (m.hasMatch()) {
                EXPECT_EQ(m.captured(1), parts[1])
                    << file.toStdString() << " includes " << line.toStdString();
            }
        }
    }
    EXPECT_GT(seen, 0);
}

// The window itself stays small: what it declares fits a screenful or two, and its own state is
// the window's (the concerns' state lives in their controllers).
TEST(FrameStructure, MainFrameStaysSmall)
{
    const QStringList lines = ReadLines(SourceRoot() + QStringLiteral("/mainframe/MainFrame.h"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size(), 300);
    // A member field: a declaration of an m_ name ending in ';', with or without a default.
    static const QRegularExpression field(
        QStringLiteral(R"(^\s+[\w:<>,*&\s()]+[\s*&]m_\w+\s*(=[^;]*|\{[^;]*\})?;)"));
    QStringList fields;
    for (const QString& line : lines)
        if (field.match(line).hasMatch())
            fields << line.trimmed();
    EXPECT_LE(fields.size(), 30) << fields.join('\n').toStdString();
    EXPECT_GE(fields.size(), 10) << "the field pattern no longer finds the frame's fields";
}

} // namespace
