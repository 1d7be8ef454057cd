// The settings-file tool as an operator runs it: a process with arguments, exit codes and
// standard output.
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace vyra;

namespace {

// -1 means that the tool gave no exit code of its own. The tests expect 0, 1, 2 and 64, so it
// cannot pass for one of them.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// If the tool does not start, crashes or needs more than 60 seconds, the result keeps exit code -1
// and empty output, so the caller's checks fail.
ToolRun Tool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(VYRA_SETTINGS_TOOL), args);
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper, not the calling
// test. The file is closed on return, so the data is written out before the tool opens it.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Compared byte for byte with the deciphered file and with standard output, so the tool may not
// add or drop even the final line break.
const QByteArray kPlain = "<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><BasicSettings>"
                          "<SnapshotPath Path=\"/home/operator/Pictures\"/></BasicSettings>"
                          "</Vyra_Client_Setting>\n";

} // namespace

TEST(VyraSettingsTool, EncryptThenDecryptGivesThePlainTextBack)
{
    const QString dir = test::MakeTempDir(QStringLiteral("tool"));
    const QString path = dir + QStringLiteral("/setting.xml");
    WriteAll(path, kPlain);

    // Encrypting works in place: the file at this path is replaced, and the folder must hold no
    // second file afterwards.
    const ToolRun encrypt = Tool({ QStringLiteral("encrypt"), path });
    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err.constData();
    const QByteArray onDisk = vyra::test::ReadFileBytes(path);
    EXPECT_FALSE(onDisk.contains("Vyra_Client_Setting")) << "plain text left on disk";
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(path, plain)) << "the program reads what the tool wrote";
    EXPECT_EQ(plain, kPlain);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList { QStringLiteral("setting.xml") });

    const ToolRun decrypt = Tool({ QStringLiteral("decrypt"), path });
    EXPECT_EQ(decrypt.exitCode, 0) << decrypt.err.constData();
    EXPECT_EQ(decrypt.out, kPlain);
    EXPECT_EQ(vyra::test::ReadFileBytes(path), onDisk) << "decrypt only prints";

    // Enciphering twice would make a file nothing reads: refused, file unchanged.
    EXPECT_EQ(Tool({ QStringLiteral("encrypt"), path }).exitCode, 2);
    EXPECT_EQ(vyra::test::ReadFileBytes(path), onDisk);
}

TEST(VyraSettingsTool, DamagedOrMissingFilesAreRefused)
{
    const QString dir = test::MakeTempDir(QStringLiteral("tool-bad"));
    const QString path = dir + QStringLiteral("/setting.xml");
    QByteArray enciphered;
    ASSERT_TRUE(EncipherSettingsBytes(kPlain, enciphered));

    QByteArray flipped = enciphered;
    // Flips one bit in the third byte from the end. It must stop the output as a whole, since
    // nothing may be printed for a damaged file.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x01);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "one bit changed", flipped },
        { "cut short", enciphered.left(enciphered.size() - 16) },
        { "plain text", kPlain },
        { "three bytes", QByteArray("\x01\x00\x00", 3) },
    };
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        const ToolRun run = Tool({ QStringLiteral("decrypt"), path });
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        EXPECT_FALSE(run.err.isEmpty()) << c.what;
        EXPECT_EQ(vyra::test::ReadFileBytes(path), c.bytes) << c.what;
    }

    EXPECT_EQ(Tool({ QStringLiteral("decrypt"), dir + QStringLiteral("/none.xml") }).exitCode, 1);
    EXPECT_EQ(Tool({ QStringLiteral("encrypt"), dir + QStringLiteral("/none.xml") }).exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/none.xml")));
    // The path exists here, so 64 is for the unknown command itself. Calling the tool without
    // arguments gives the same code.
    EXPECT_EQ(Tool({ QStringLiteral("scramble"), path }).exitCode, 64);
    EXPECT_EQ(Tool({}).exitCode, 64);
}
