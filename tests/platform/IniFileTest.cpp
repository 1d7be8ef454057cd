/*
 * Runs IniFile against real files and compares its answers, or the raw bytes left on disk, with
 * literal expectations. Tests that need existing content write exact bytes through WriteFixture
 * and then open an IniFile on the returned path, so line endings and encodings are under the
 * test's control. Reads are checked through a default that could not come from the file, writes by
 * comparing the whole file. The handler for unreadable files is static state shared by all IniFile
 * objects, so the test that sets it must put the previous one back.
 */
#include "platform/core/IniFile.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>
#include <vector>

using namespace vyra;

namespace {

// The local QFile closes on return, which flushes the bytes to disk before the caller opens the
// path. There is no text mode, so "\r\n" and "\n" arrive in the file exactly as given.
QString WriteFixture(const QByteArray& content)
{
    const QString path = test::MakeTempDir(QStringLiteral("ini")) + QStringLiteral("/test.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

TEST(IniFile, ReadsWithPrivateProfileSemantics)
{
    // The fixture holds one line per rule. "[ brand ]" equals "[Brand]" once trimmed and compared
    // without case, so it is a duplicate, and its Brand line must not replace the first one.
    // "Eq=a=b" splits at the first equals sign only.
    const QString path = WriteFixture("; comment line\r\n"
                                      "[Brand]\r\n"
                                      "  Brand  =  Acme Vision  \r\n"
                                      "Product=\"  Quoted Product \"\r\n"
                                      "Single='one'\r\n"
                                      "Mismatch=\"half'\r\n"
                                      "Empty=\r\n"
                                      ";Hidden=yes\r\n"
                                      "Eq=a=b\r\n"
                                      "[ brand ]\r\n"
                                      "Brand=second section of the same name is ignored\r\n"
                                      "[Other]\r\n"
                                      "Count=  12abc\r\n"
                                      "Neg=-3\r\n");
    const IniFile ini(path);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        { "Brand", "Brand", "Acme Vision" },
        { "BRAND", "brand", "Acme Vision" }, // names are case-insensitive
        { " Brand ", " Brand ", "Acme Vision" }, // and trimmed
        { "Brand", "Product", "  Quoted Product " }, // one quote pair removed, inside kept
        { "Brand", "Single", "one" },
        { "Brand", "Mismatch", "\"half'" },
        { "Brand", "Empty", "" },
        { "Brand", "Hidden", "dflt" }, // commented out
        { "Brand", ";Hidden", "dflt" },
        { "Brand", "Eq", "a=b" },
        { "Brand", "Missing", "dflt" },
        { "Nope", "Brand", "dflt" },
    };
    // The default "dflt" tells a missing key from an empty one: "Empty=" is present and gives "",
    // while the commented-out Hidden gives "dflt".
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                      QStringLiteral("dflt")),
            QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 12abc" gives 12.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Other"), QStringLiteral("Count"), 7), 12);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Other"), QStringLiteral("Neg"), 7), -3);
    // An empty value counts as no number and gives the default 7, the same as a missing key.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Brand"), QStringLiteral("Empty"), 7), 7);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Brand"), QStringLiteral("Missing"), 7), 7);
    // Text that does not start with a number is different from an empty value: "Acme Vision" gives
    // 0, not the default 7.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Brand"), QStringLiteral("Brand"), 7), 0);
    // The duplicate section is not listed again, and names keep the spelling and order of the
    // file.
    EXPECT_EQ(ini.Sections(), (QStringList { QStringLiteral("Brand"), QStringLiteral("Other") }));
    // Empty is listed because its line exists. Hidden is not, as a line starting with a semicolon
    // is no key.
    EXPECT_EQ(ini.Keys(QStringLiteral("brand")),
        (QStringList { QStringLiteral("Brand"), QStringLiteral("Product"), QStringLiteral("Single"),
            QStringLiteral("Mismatch"), QStringLiteral("Empty"), QStringLiteral("Eq") }));
}

TEST(IniFile, BufferCutsValueAndDefault)
{
    const QString path = WriteFixture("[S]\nK=abcdefghij\n");
    // The size passed to GetString counts like a C buffer, with one place reserved for the
    // terminator. A size of 5 therefore leaves four characters: "abcdefghij" becomes "abcd".
    const IniFile ini(path);
    EXPECT_EQ(ini.GetString(QStringLiteral("S"), QStringLiteral("K"), QString(), 5),
        QStringLiteral("abcd"));
    // A default passes through the same cut as a stored value, so "default  " ends as "defa".
    EXPECT_EQ(
        ini.GetString(QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("default  "), 5),
        QStringLiteral("defa"));
    // Trailing blanks of a default are dropped even when no size is given.
    EXPECT_EQ(ini.GetString(QStringLiteral("S"), QStringLiteral("X"), QStringLiteral("dflt   ")),
        QStringLiteral("dflt"));
    // A size of 0 has no room for any character, so the result is empty although the key exists.
    EXPECT_EQ(ini.GetString(QStringLiteral("S"), QStringLiteral("K"), QString(), 0), QString());
}

TEST(IniFile, MissingFileGivesDefaults)
{
    // Opening a path with no file behind it is allowed. Exists() reports the absence, and the
    // reads behave as on an empty file.
    const IniFile ini(test::MakeTempDir(QStringLiteral("ini")) + QStringLiteral("/none.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.GetString(QStringLiteral("Brand"), QStringLiteral("Brand"), QStringLiteral("x")),
        QStringLiteral("x"));
    EXPECT_TRUE(ini.Sections().isEmpty());
}

TEST(IniFile, UnicodeFiles)
{
    // The first three bytes are the UTF-8 byte order mark. It has to be skipped, or the first line
    // would not begin with a bracket and section S would not be found.
    const QString utf8 = WriteFixture("\xEF\xBB\xBF[S]\nName=\xE6\x9D\xB1\xE9\x96\x80\n");
    EXPECT_EQ(IniFile(utf8).GetString(QStringLiteral("S"), QStringLiteral("Name")),
        QStringLiteral("東門"));
    const QString text = QStringLiteral("[S]\r\nName=Süd\r\n");
    // FF FE marks little-endian UTF-16. utf16() gives the units in the machine's own byte order,
    // so the fixture matches its mark on a little-endian host.
    QByteArray utf16("\xFF\xFE");
    // size() counts 16-bit units, hence the doubling: 15 units make 30 bytes. The length must be
    // passed because the ASCII characters carry zero bytes that would end a C string.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(IniFile(WriteFixture(utf16)).GetString(QStringLiteral("S"), QStringLiteral("Name")),
        QStringLiteral("Süd"));
}

TEST(IniFile, WriteKeepsOtherLinesAndSpelling)
{
    const QString path
        = WriteFixture("; keep me\n[PlaybackInfo]\nCOUNT=1\n; inner\nNVR0=a,b\n\n[Other]\nX=1\n");
    IniFile ini(path);
    // The names match without regard to case, and only the value is replaced: the line stays where
    // it was and keeps the spelling COUNT.
    ASSERT_TRUE(ini.WriteString(
        QStringLiteral("playbackinfo"), QStringLiteral("Count"), QStringLiteral("2")));
    // A new key goes after the section's last key and before the blank line, so NVR1 lands under
    // NVR0 and the gap above [Other] remains.
    ASSERT_TRUE(ini.WriteString(
        QStringLiteral("PlaybackInfo"), QStringLiteral("NVR1"), QStringLiteral("c,d")));
    // A section that does not exist yet is appended at the end of the file, set off by a blank
    // line.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_EQ(vyra::test::ReadFileBytes(path),
        QByteArray("; keep me\n[PlaybackInfo]\nCOUNT=2\n; "
                   "inner\nNVR0=a,b\nNVR1=c,d\n\n[Other]\nX=1\n\n[New]\nK=v\n"));
    // The object that wrote the value must also read it back, not the 1 it may have loaded
    // earlier.
    EXPECT_EQ(ini.GetInt(QStringLiteral("PlaybackInfo"), QStringLiteral("Count"), 0), 2);

    // Deleting matches names without case as well, so "nvr0" removes NVR0 and "other" removes
    // [Other] with its key.
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("PlaybackInfo"), QStringLiteral("nvr0")));
    ASSERT_TRUE(ini.DeleteSection(QStringLiteral("other")));
    EXPECT_EQ(ini.Keys(QStringLiteral("PlaybackInfo")),
        (QStringList { QStringLiteral("COUNT"), QStringLiteral("NVR1") }));
    EXPECT_EQ(
        ini.Sections(), (QStringList { QStringLiteral("PlaybackInfo"), QStringLiteral("New") }));
}

TEST(IniFile, WriteCreatesFileAndKeepsCrLf)
{
    const QString dir = test::MakeTempDir(QStringLiteral("ini"));
    // The directory exists but the file does not: the first write creates it, with plain "\n" line
    // ends.
    IniFile fresh(dir + QStringLiteral("/new.ini"));
    ASSERT_TRUE(fresh.WriteString(
        QStringLiteral("Brand"), QStringLiteral("Brand"), QStringLiteral("Acme")));
    EXPECT_EQ(vyra::test::ReadFileBytes(fresh.Path()), QByteArray("[Brand]\nBrand=Acme\n"));

    // An existing file sets the line ending for added lines. Here B=2 must end in "\r\n" like the
    // lines before it.
    const QString crlf = WriteFixture("[S]\r\nA=1\r\n");
    IniFile ini(crlf);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")));
    EXPECT_EQ(vyra::test::ReadFileBytes(crlf), QByteArray("[S]\r\nA=1\r\nB=2\r\n"));
}

// A store that is there but cannot be read is never rewritten from the empty read: the write
// goes ahead only when the handler has kept its bytes aside (no handler, or one that cannot
// copy them as with a file the program may not read: the file stays as it was).
TEST(IniFile, AnUnreadableFileIsWrittenOnlyOnceItsBytesAreKeptAside)
{
    // ExportFolder is not touched by the test's write. It shows whether a rewritten file was built
    // from the old content or from the empty read.
    const QByteArray head = "[Software\\Kestrava]\nLangID=1033\nExportFolder=/srv/export\n";
    // keptAside is what the handler returns, and it decides whether the write may replace the
    // file. It has no effect in the first case, where no handler is installed.
    const struct {
        const char* name;
        bool installed;
        bool keptAside;
    } cases[] = { { "no handler", false, false }, { "copy impossible", true, false },
        { "kept aside", true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFixture(head);
        {
            // ReadWrite keeps the existing content, where WriteOnly alone would truncate it. The
            // inner block closes the file before it is read below.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1)); // too large to be one of ours
        }
        const QByteArray before = test::ReadFileBytes(path);
        // Records each call of the handler as the path and whether the call came before a write.
        std::vector<std::pair<QString, bool>> heard;
        IniFile::UnreadableHandler handler;
        if (c.installed)
            handler = [&](const QString& p, const QString& why, bool beforeWrite) {
                EXPECT_FALSE(why.isEmpty());
                heard.emplace_back(p, beforeWrite);
                return c.keptAside;
            };
        // The setter returns the handler it replaces. This one refers to locals of the loop body,
        // so it must be taken out again before they go out of scope.
        const IniFile::UnreadableHandler previous = IniFile::SetUnreadableHandler(handler);
        IniFile ini(path);
        // The file does contain LangID=1033, but a file that cannot be read answers like an empty
        // one, hence the default "9".
        EXPECT_EQ(ini.GetString(QStringLiteral("Software\\Kestrava"), QStringLiteral("LangID"),
                      QStringLiteral("9")),
            QStringLiteral("9"));
        const bool wrote = ini.WriteString(
            QStringLiteral("Software\\Kestrava"), QStringLiteral("LangID"), QStringLiteral("9"));
        IniFile::SetUnreadableHandler(previous);
        EXPECT_EQ(wrote, c.keptAside);
        // After a permitted write the file holds just the new key, without ExportFolder, because
        // it was built from the empty read. In the other cases the bytes are unchanged.
        EXPECT_EQ(test::ReadFileBytes(path),
            c.keptAside ? QByteArray("[Software\\Kestrava]\nLangID=9\n") : before);
        if (c.installed) {
            // Two reports are expected, in this order: one for the failed read and one that asks
            // before the write.
            const std::vector<std::pair<QString, bool>> expected
                = { { path, false }, { path, true } };
            EXPECT_EQ(heard, expected);
        }
    }
}

TEST(IniFile, RefusesNamesAndValuesThatWouldInjectLines)
{
    const QString path = WriteFixture("[S]\nA=1\n");
    IniFile ini(path);
    const QByteArray before = vyra::test::ReadFileBytes(path);
    // Written as it is, this value would end its line and start a section [Evil] with a key of its
    // own.
    EXPECT_FALSE(ini.WriteString(
        QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1\n[Evil]\nB=2")));
    // The same break-out through the section name: the bracket and line break would close [S]
    // early.
    EXPECT_FALSE(
        ini.WriteString(QStringLiteral("S]\n[Evil"), QStringLiteral("A"), QStringLiteral("1")));
    // A key with an equals sign could not be read back: "A=B=1" would be split into key A and
    // value "B=1".
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("A=B"), QStringLiteral("1")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QString(), QStringLiteral("1")));
    // A refused write must leave the file byte for byte as it was, not partly changed.
    EXPECT_EQ(vyra::test::ReadFileBytes(path), before);
}

TEST(IniFile, ConcurrentWritersLoseNoKey)
{
    // The file does not exist at the start, so the threads also compete to create it.
    const QString path = test::MakeTempDir(QStringLiteral("ini")) + QStringLiteral("/c.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The captures are copies because t changes while earlier threads are still running. Each
        // thread has its own IniFile, so the objects have only the file in common.
        threads.emplace_back([path, t] {
            IniFile ini(path);
            for (int i = 0; i < 10; ++i)
                ini.WriteString(QStringLiteral("S"), QStringLiteral("K%1_%2").arg(t).arg(i),
                    QString::number(i));
        });
    }
    for (auto& th : threads)
        th.join();
    // 4 threads with 10 distinct keys each make 40. A writer that put back a stale copy of the
    // file would drop another thread's key and lower the count.
    EXPECT_EQ(IniFile(path).Keys(QStringLiteral("S")).size(), 40);
}
