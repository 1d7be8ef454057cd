/*
 * Checks how CSettingsFiles reads and saves setting.xml, MatrixSetting.xml and ConnectionInfo.xml,
 * with temporary folders in place of the real one. Callbacks stand in for the owners of the
 * sections: a reader is handed an element that was loaded, a writer fills an element that is about
 * to be saved. Several tests depend on what one object remembers between reading and writing, such
 * as kept sections, refusals and unreadable files, so there the reads come before the saves. The
 * results are checked on the deciphered file or through a second object. The message box, the
 * locales and the atomic-write calls are shared by the process and are put back after use.
 */
#include "settings/SettingsFiles.h"

#include "platform/core/AtomicFile.h"
#include "platform/ui/MessageBox.h"

#include "settings/SettingsCipher.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <clocale>
#include <cstdio>

using namespace vyra;

namespace {

// The tests read or copy the fixtures and do their saving in a temporary folder, so the originals
// stay unchanged for the next run.
QString FilesFixture(const char* name)
{
    return vyra::test::DataDir() + QStringLiteral("/settings/") + QLatin1String(name);
}

// Records which section readers ran, in order, with one attribute of each.
struct Recorder {
    // An entry is the bare section name, or name=value when attribute "a" has text: <Devices
    // a="2"/> gives "Devices=2". A missing and an empty "a" look the same here.
    QStringList seen;
    // The returned reader keeps a pointer to this Recorder, so the Recorder must still exist
    // whenever the files object reads. Returning true accepts the section.
    CSettingsFiles::SectionReader For(const QString& name)
    {
        return [this, name](CXmlDocument&, const IEnXMLDOMElement& e) {
            QString a;
            e.GetAttribute(QStringLiteral("a"), a);
            seen << (a.isEmpty() ? name : name + QLatin1Char('=') + a);
            return true;
        };
    }
    void RegisterAll(CSettingsFiles& files)
    {
        for (const QString& s : CSettingsFiles::SettingSections())
            files.SetSectionReader(s, For(s));
        // "Servers" is not among SettingSections(), so the loop above misses it and it needs its
        // own registration.
        files.SetSectionReader(QStringLiteral("Servers"), For(QStringLiteral("Servers")));
    }
};

// The child element names of the root of a plain XML text.
QStringList SectionsOf(const QByteArray& xml, QString* rootName = nullptr)
{
    // The names keep document order and repeats, so comparing the list also catches a section that
    // is misplaced or written twice. A text that does not load fails the test, but the helper
    // still returns.
    CXmlDocument doc;
    EXPECT_TRUE(doc.LoadXmlBytes(xml));
    QStringList names;
    for (const IEnXMLDOMElement& e : doc.DocumentElement().ChildElements())
        names << e.TagName();
    if (rootName)
        *rootName = doc.DocumentElement().TagName();
    return names;
}

} // namespace

// With nothing registered, setting.xml still holds the ten sections in order and no "Servers",
// and it is enciphered on disk.
TEST(SettingsFilesTest, WritesTenSectionsEnciphered)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    CSettingsFiles files(dir);
    ASSERT_TRUE(files.WriteSettings());

    const QByteArray raw = vyra::test::ReadFileBytes(dir + QStringLiteral("/setting.xml"));
    // The root element's name serves as the marker: it would be readable in the raw bytes if the
    // file had been saved as plain text.
    EXPECT_FALSE(raw.contains("Vyra_Client_Setting")) << "plain text on disk";
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(dir + QStringLiteral("/setting.xml"), plain));
    EXPECT_TRUE(plain.startsWith("<?xml version=\"1.0\"?>"));
    EXPECT_FALSE(plain.contains("encoding"));
    QString root;
    EXPECT_EQ(SectionsOf(plain, &root), CSettingsFiles::SettingSections());
    EXPECT_EQ(root, QStringLiteral("Vyra_Client_Setting"));

    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList { QStringLiteral("setting.xml") });
}

// One object writes and a new one reads, so the values must have travelled through the file and
// not through memory.
TEST(SettingsFilesTest, RegisteredWritersFillTheirSectionsAndReadBack)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    CSettingsFiles files(dir);
    for (const QString& s : CSettingsFiles::SettingSections()) {
        // The writer runs later, inside WriteSettings, so it holds its own copy of the name. The
        // value is the first three letters: "Devices" is written with a="Dev" and must be read
        // back as "Devices=Dev".
        ASSERT_TRUE(files.SetSectionWriter(s, [s](CXmlDocument& doc, IEnXMLDOMElement& e) {
            e.SetAttribute(doc, QStringLiteral("a"), s.left(3));
            e.AppendChildElement(doc, QStringLiteral("Child"));
        }));
    }
    // "Servers" may have a reader but no writer: the old server list is still read from
    // setting.xml, but no owner fills it there. An unknown name is refused for both kinds, and the
    // return value is the only sign of it.
    EXPECT_FALSE(files.SetSectionWriter(QStringLiteral("Servers"), [](auto&, auto&) {}));
    EXPECT_FALSE(files.SetSectionWriter(QStringLiteral("Nope"), [](auto&, auto&) {}));
    EXPECT_FALSE(files.SetSectionReader(QStringLiteral("Nope"), [](auto&, auto&) {}));
    ASSERT_TRUE(files.WriteSettings());

    Recorder r;
    CSettingsFiles reader(dir);
    r.RegisterAll(reader);
    ASSERT_TRUE(reader.ReadSettings());
    QStringList expected;
    for (const QString& s : CSettingsFiles::SettingSections())
        expected << s + QLatin1Char('=') + s.left(3);
    EXPECT_EQ(r.seen, expected);
}

// The plain and the enciphered form of one file read the same; the root's name does not
// matter; unknown elements are ignored; "Servers" is read while MatrixSetting.xml is absent.
TEST(SettingsFilesTest, ReadingRule)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    // This is the order in which the readers are called. The names stand without "=value" because
    // no section of the fixtures gives a value for "a".
    const QStringList expected = { QStringLiteral("Devices"), QStringLiteral("Servers"),
        QStringLiteral("BasicSettings"), QStringLiteral("DockPanelSetting") };

    for (const char* fixture : { "setting-plain.xml", "setting-enciphered.xml" }) {
        // QFile::copy does not overwrite an existing file, so the copy from the previous round has
        // to go first.
        QFile::remove(dir + QStringLiteral("/setting.xml"));
        ASSERT_TRUE(QFile::copy(FilesFixture(fixture), dir + QStringLiteral("/setting.xml")));
        CSettingsFiles files(dir);
        Recorder r;
        r.RegisterAll(files);
        EXPECT_TRUE(files.ReadSettings());
        EXPECT_EQ(r.seen, expected) << fixture;
    }

    // Another root name.
    ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/setting.xml"),
        "<Other><BasicSettings a=\"1\"/><Devices a=\"2\"/><Devices a=\"3\"/></Other>"));
    {
        CSettingsFiles files(dir);
        Recorder r;
        r.RegisterAll(files);
        EXPECT_TRUE(files.ReadSettings());
        // Two rules show here. The readers run in the program's section order, so "Devices" comes
        // first although the file has it second. Of two elements with the same name the first one
        // counts, so the result is 2 and not 3.
        EXPECT_EQ(r.seen,
            (QStringList { QStringLiteral("Devices=2"), QStringLiteral("BasicSettings=1") }));
    }

    // With MatrixSetting.xml present the old server list is not read.
    ASSERT_TRUE(QFile::copy(FilesFixture("setting-plain.xml"), dir + QStringLiteral("/plain.xml")));
    // The presence of the file is enough: this one has a root and no servers at all, and the old
    // list is still passed over.
    ASSERT_TRUE(vyra::test::WriteFileBytes(
        dir + QStringLiteral("/MatrixSetting.xml"), "<Client_Matrix_Setting/>"));
    {
        CSettingsFiles files(dir);
        Recorder r;
        r.RegisterAll(files);
        EXPECT_TRUE(files.ReadSettingsFromFile(dir + QStringLiteral("/plain.xml")));
        EXPECT_FALSE(r.seen.contains(QStringLiteral("Servers")));
        // The four sections of the fixture less "Servers" leave three, so the others are still
        // read.
        EXPECT_EQ(r.seen.size(), 3);
    }
}

// A file that cannot be read must fail as a whole: the call returns false and no reader has run,
// so no owner is left with half of the settings.
TEST(SettingsFilesTest, UnreadableFilesGiveNothing)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    QByteArray good = vyra::test::ReadFileBytes(FilesFixture("setting-enciphered.xml"));
    QByteArray damaged = good;
    // Flips a single bit in the fifth byte from the end. The change must be noticed before the
    // sections at the front are handed out.
    damaged[good.size() - 5] = char(damaged[good.size() - 5] ^ 0x10);
    QByteArray plainWithZero = vyra::test::ReadFileBytes(FilesFixture("setting-plain.xml"));

    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        { "one byte changed", damaged }, { "not XML", QByteArray("hello") },
        { "truncated XML", plainWithZero.left(200) }, { "empty", QByteArray() },
        { "only a declaration", QByteArray("<?xml version=\"1.0\"?>") },
        { "deciphers but is no XML", QByteArray() }, // filled below
    };
    for (const auto& c : cases) {
        QByteArray data = c.data;
        if (QByteArray(c.what) == "deciphers but is no XML") {
            // "<BasicSettings>" is never closed. Deciphering this file succeeds and only the XML
            // parser can reject it, which tests the second of the two steps. The table is const,
            // so the bytes go into the local copy.
            ASSERT_TRUE(EncipherSettingsBytes("<BasicSettings>", data));
        }
        ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/setting.xml"), data));
        CSettingsFiles files(dir);
        Recorder r;
        r.RegisterAll(files);
        EXPECT_FALSE(files.ReadSettings()) << c.what;
        EXPECT_TRUE(r.seen.isEmpty()) << c.what;
    }

    // The last case left its file behind. With it removed, none of the three files exists, and a
    // missing file must give false without calling a reader.
    QFile::remove(dir + QStringLiteral("/setting.xml"));
    CSettingsFiles files(dir);
    bool called = false;
    // These readers return nothing; the setters take such callbacks as well as those that answer
    // with a bool.
    files.SetConnectionMapReader([&](auto&, auto&) { called = true; });
    files.SetMatrixServersReader([&](auto&, auto&) { called = true; });
    EXPECT_FALSE(files.ReadSettings());
    EXPECT_FALSE(files.ReadConnectionInfo());
    EXPECT_FALSE(files.ReadMatrixSettings());
    EXPECT_FALSE(called);
}

// Follows the two smaller files through a save and a read with one object, and checks which
// element each callback is given.
TEST(SettingsFilesTest, ConnectionInfoAndMatrixFiles)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    CSettingsFiles files(dir);
    // This writer is given the root itself, so "NVS" becomes a direct child of
    // "DeviceConnectionMap".
    files.SetConnectionMapWriter([](CXmlDocument& doc, IEnXMLDOMElement& root) {
        root.AppendChildElement(doc, QStringLiteral("NVS"))
            .SetAttribute(doc, QStringLiteral("id"), QStringLiteral("N1"));
    });
    // This one is given "MatrixsNode", one level below the root, so "Matrix" does not appear among
    // the root's children in the check below.
    files.SetMatrixServersWriter([](CXmlDocument& doc, IEnXMLDOMElement& node) {
        node.AppendChildElement(doc, QStringLiteral("Matrix"))
            .SetAttribute(doc, QStringLiteral("Name"), QStringLiteral("Wall"));
    });
    ASSERT_TRUE(files.WriteConnectionInfo());
    ASSERT_TRUE(files.WriteMatrixSettings());

    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(dir + QStringLiteral("/ConnectionInfo.xml"), plain));
    QString root;
    EXPECT_EQ(SectionsOf(plain, &root), QStringList { QStringLiteral("NVS") });
    EXPECT_EQ(root, QStringLiteral("DeviceConnectionMap"));
    ASSERT_TRUE(DecryptSettingsFileBytes(dir + QStringLiteral("/MatrixSetting.xml"), plain));
    EXPECT_EQ(SectionsOf(plain, &root), QStringList { QStringLiteral("MatrixsNode") });
    EXPECT_EQ(root, QStringLiteral("Client_Matrix_Setting"));

    QString rootTag, matrixTag;
    // Storing the tag name shows that a reader gets the same element as the writer of its file:
    // the root for the connections, "MatrixsNode" for the servers.
    files.SetConnectionMapReader(
        [&](CXmlDocument&, const IEnXMLDOMElement& e) { rootTag = e.TagName(); });
    files.SetMatrixServersReader(
        [&](CXmlDocument&, const IEnXMLDOMElement& e) { matrixTag = e.TagName(); });
    EXPECT_TRUE(files.ReadConnectionInfo());
    EXPECT_TRUE(files.ReadMatrixSettings());
    EXPECT_EQ(rootTag, QStringLiteral("DeviceConnectionMap"));
    EXPECT_EQ(matrixTag, QStringLiteral("MatrixsNode"));

    // An empty server list still writes the empty "MatrixsNode"; a file without one is read
    // without calling the reader.
    CSettingsFiles empty(dir);
    ASSERT_TRUE(empty.WriteMatrixSettings());
    ASSERT_TRUE(DecryptSettingsFileBytes(dir + QStringLiteral("/MatrixSetting.xml"), plain));
    EXPECT_EQ(SectionsOf(plain), QStringList { QStringLiteral("MatrixsNode") });
    // The read above left "MatrixsNode" in this variable. Without clearing it the check below
    // could not tell an old call from a new one.
    matrixTag.clear();
    EXPECT_TRUE(files.ReadMatrixSettingFromText(QStringLiteral("<Client_Matrix_Setting/>")));
    EXPECT_TRUE(matrixTag.isEmpty());
}

// A failed write leaves the old file as it was, reports the failure, and tells the operator
// once per file, naming the file and its folder.
TEST(SettingsFilesTest, FailedWriteKeepsOldFile)
{
    // The message box answers itself with IDOK and keeps its texts, which are counted below. Texts
    // from earlier tests would spoil the count, so the list is emptied first.
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    vyra::MessageBox::ClearShownTexts();
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    // Saving does not create the missing folder, so this write has to fail. It gives the first of
    // the two messages counted below.
    CSettingsFiles missingFolder(dir + QStringLiteral("/does-not-exist"));
    QString error;
    EXPECT_FALSE(missingFolder.WriteSettings(&error));
    EXPECT_FALSE(error.isEmpty());

    // The target is a folder: it cannot be replaced by a file.
    QDir(dir).mkpath(QStringLiteral("setting.xml"));
    CSettingsFiles files(dir);
    EXPECT_FALSE(files.WriteSettings());
    EXPECT_FALSE(files.WriteSettings());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/setting.xml")).isDir());
    const QStringList told = vyra::MessageBox::ShownTexts();
    // Three saves failed but two messages are expected: one for the missing folder and one for the
    // two failures of the same file in the second folder.
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains(QStringLiteral("\"setting.xml\"")));
    EXPECT_TRUE(told[0].contains(dir + QStringLiteral("/does-not-exist")));
    // The quotes matter: the first message contains this path too, as the start of
    // ".../does-not-exist", but only the exact folder has a closing quote right after it.
    EXPECT_TRUE(told[1].contains(QStringLiteral("\"") + dir + QStringLiteral("\"")));

    // The disk refuses to flush the new file: the saved one stays as it was, and it is told.
    const QString flushDir = vyra::test::MakeTempDir(QStringLiteral("frames-flush"));
    CSettingsFiles saved(flushDir);
    // This first save must succeed, because its bytes are the old file that the failing save has
    // to leave alone.
    ASSERT_TRUE(saved.WriteSettings());
    const QByteArray before = vyra::test::ReadFileBytes(flushDir + QStringLiteral("/setting.xml"));
    // Only the flush is replaced, with one that fails and sets EIO; the rename is the real one. A
    // save that went on after the failed flush would therefore really replace the file and be
    // caught. The table is passed by address and must live as long as it is set, hence static.
    static const vyra::AtomicWriteCalls refusedFlush { [](int) {
                                                          errno = EIO;
                                                          return -1;
                                                      },
        ::rename };
    vyra::SetAtomicWriteCalls(&refusedFlush);
    error.clear();
    const bool written = saved.WriteSettings(&error);
    // Taken back before the checks, so that the checks and later tests do not run with a flush
    // that fails.
    vyra::SetAtomicWriteCalls(nullptr);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("cannot flush"))) << error.toStdString();
    EXPECT_EQ(vyra::test::ReadFileBytes(flushDir + QStringLiteral("/setting.xml")), before);
    // The two earlier messages are still in the list, so it is filtered by this folder's path.
    EXPECT_EQ(vyra::MessageBox::ShownTexts().filter(flushDir).size(), 1);
    vyra::MessageBox::SetAutoAnswer(0);
    vyra::MessageBox::ClearShownTexts();
}

// Numbers written under a comma locale keep their full stop and read back.
TEST(SettingsFilesTest, NumbersIgnoreProcessLocale)
{
    // setlocale returns a pointer to storage that the next call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale that is installed. If none is, the C library's locale stays as it
    // was and only the Qt half below is tested.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE")
        || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    const QLocale oldQt;
    // Qt's default locale is separate from the C library's, so it is set as well. German would
    // write 16.5 as "16,5" and group -1234567 as "-1.234.567".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const QString dir = vyra::test::MakeTempDir(QStringLiteral("frames"));
    CSettingsFiles files(dir);
    files.SetSectionWriter(
        QStringLiteral("GoogleMaps"), [](CXmlDocument& doc, IEnXMLDOMElement& e) {
            e.SetAttributeDouble(doc, QStringLiteral("Zoom"), 16.5);
            e.SetAttributeInt(doc, QStringLiteral("Count"), -1234567);
        });
    ASSERT_TRUE(files.WriteSettings());
    QString zoom, count;
    files.SetSectionReader(
        QStringLiteral("GoogleMaps"), [&](CXmlDocument&, const IEnXMLDOMElement& e) {
            e.GetAttribute(QStringLiteral("Zoom"), zoom);
            e.GetAttribute(QStringLiteral("Count"), count);
        });
    ASSERT_TRUE(files.ReadSettings());
    // Doubles are saved with two decimals, so 16.5 comes back as "16.50". The whole number must
    // come back without group separators.
    EXPECT_EQ(zoom, QStringLiteral("16.50"));
    EXPECT_EQ(count, QStringLiteral("-1234567"));

    QLocale::setDefault(oldQt);
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma)
        std::fprintf(stderr, "note: no comma locale installed; checked under Qt's German only\n");
}

namespace {

} // namespace

// What nobody reads or writes survives a save exactly; a registered writer replaces its own
// section; a section the file never had is written empty; the old "Servers" stays until
// MatrixSetting.xml holds its servers (a program ended without its close keeps them), then goes.
TEST(SettingsFilesTest, SaveKeepsEverySectionItRead)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("keep"));
    const QString path = dir + QStringLiteral("/setting.xml");
    const QByteArray original = vyra::test::ReadFileBytes(FilesFixture("setting-plain.xml"));
    ASSERT_TRUE(vyra::test::WriteFileBytes(path, original));

    CSettingsFiles files(dir);
    // "DockPanelSetting" is the one section with a writer here; the others have no owner and
    // depend on what ReadSettings kept.
    files.SetSectionWriter(
        QStringLiteral("DockPanelSetting"), [](CXmlDocument& doc, IEnXMLDOMElement& e) {
            e.SetAttribute(doc, QStringLiteral("DevicePanel"), QStringLiteral("0"));
        });
    // Reading has to come before the first save: the sections without an owner are written from
    // what this object read.
    ASSERT_TRUE(files.ReadSettings());
    ASSERT_TRUE(files.WriteSettings());
    const QByteArray beforeMatrix = vyra::test::DecipheredFile(path);
    // MatrixSetting.xml does not exist yet, so setting.xml still holds the only copy of the
    // servers and the save must not drop it.
    EXPECT_EQ(test::CanonicalSection(beforeMatrix, QStringLiteral("Servers")),
        test::CanonicalSection(original, QStringLiteral("Servers")));
    // With no server writer registered, the servers read from setting.xml are what goes into
    // MatrixSetting.xml. The next WriteSettings can then leave "Servers" out.
    ASSERT_TRUE(files.WriteMatrixSettings());
    EXPECT_TRUE(vyra::test::DecipheredFile(dir + QStringLiteral("/MatrixSetting.xml"))
                    .contains("<Matrix Name=\"Wall\" ID=\"W1\""));
    ASSERT_TRUE(files.WriteSettings());
    const QByteArray saved = vyra::test::DecipheredFile(path);
    ASSERT_FALSE(saved.isEmpty());

    // Comparing the whole list checks the order as well, and that sections missing from the
    // fixture were added.
    EXPECT_EQ(SectionsOf(saved), CSettingsFiles::SettingSections());
    for (const char* kept : { "Devices", "BasicSettings" }) {
        EXPECT_EQ(test::CanonicalSection(saved, QLatin1String(kept)),
            test::CanonicalSection(original, QLatin1String(kept)))
            << kept;
    }
    // The writer starts from an empty element: its one attribute is all that is left, and nothing
    // of the old section is mixed in.
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("DockPanelSetting")),
        QStringLiteral("<DockPanelSetting DevicePanel=[0]></DockPanelSetting>"));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("HotKeySettings")),
        QStringLiteral("<HotKeySettings></HotKeySettings>"));
    EXPECT_FALSE(saved.contains("<Servers")) << saved.constData();
    EXPECT_FALSE(saved.contains("<Unknown")) << "only the known sections are kept";

    // Saving what was saved changes nothing, byte for byte.
    CSettingsFiles again(dir);
    ASSERT_TRUE(again.ReadSettings());
    ASSERT_TRUE(again.WriteSettings());
    EXPECT_EQ(vyra::test::DecipheredFile(path), saved);
}

// A section its reader refused is written back as read, not by the owner's writer.
TEST(SettingsFilesTest, RefusedSectionIsWrittenBackAsRead)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("refused"));
    const QString path = dir + QStringLiteral("/setting.xml");
    ASSERT_TRUE(vyra::test::WriteFileBytes(path,
        "<Vyra_Client_Setting><GoogleMaps Future=\"2\"><GoogleMap ID=\"g\" Zoom=\"x\">"
        "<Site ID=\"s\"/></GoogleMap></GoogleMaps><HotKeySettings><HotKeySet ID=\"7\"/>"
        "</HotKeySettings></Vyra_Client_Setting>"));
    const QByteArray original = vyra::test::ReadFileBytes(path);

    CSettingsFiles files(dir);
    int writes = 0;
    for (const char* name : { "GoogleMaps", "HotKeySettings" }) {
        const QString section = QLatin1String(name);
        // GetAttribute tells whether the attribute is there. "GoogleMaps" has Future="2" and is
        // refused; "HotKeySettings" has none and is accepted.
        files.SetSectionReader(section, [section](CXmlDocument&, const IEnXMLDOMElement& e) {
            QString future;
            return !e.GetAttribute(QStringLiteral("Future"), future);
        });
        // The writer counts and adds nothing. The accepted section therefore comes out empty,
        // without its old "HotKeySet", while the refused one keeps its children and attributes.
        files.SetSectionWriter(section, [&writes](CXmlDocument&, IEnXMLDOMElement&) { ++writes; });
    }
    ASSERT_TRUE(files.ReadSettings());
    EXPECT_TRUE(files.IsSectionRefused(QStringLiteral("GoogleMaps")));
    EXPECT_FALSE(files.IsSectionRefused(QStringLiteral("HotKeySettings")));
    ASSERT_TRUE(files.WriteSettings());
    EXPECT_EQ(writes, 1) << "only the accepted section is written by its writer";
    const QByteArray saved = vyra::test::DecipheredFile(path);
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("GoogleMaps")),
        test::CanonicalSection(original, QStringLiteral("GoogleMaps")));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("HotKeySettings")),
        QStringLiteral("<HotKeySettings></HotKeySettings>"));
}

// MatrixSetting.xml and ConnectionInfo.xml without their owners keep what they held; servers
// of an old setting.xml move to "MatrixsNode" while nobody writes the servers.
TEST(SettingsFilesTest, MatrixAndConnectionFilesKeptWithoutOwners)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("matrix-keep"));
    // The escaped "&amp;" and the empty attribute value are there on purpose: both must survive
    // being parsed and written again.
    const QByteArray matrix
        = "<Client_Matrix_Setting><MatrixsNode>"
          "<Matrix Name=\"Wall A\" ID=\"1\" IP=\"127.0.0.1\" Port=\"7000\" "
          "Username=\"admin\" Password=\"a&amp;b\"/>"
          "<Matrix Name=\"Wall B\" ID=\"2\" IP=\"127.0.0.2\" Port=\"7001\" "
          "Username=\"op\" Password=\"\"/></MatrixsNode></Client_Matrix_Setting>";
    const QByteArray connections
        = "<DeviceConnectionMap Extra=\"1\"><NVS ID=\"n\"><Site Index=\"3\" DFlag=\"1\"/></NVS>"
          "</DeviceConnectionMap>";
    ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/MatrixSetting.xml"), matrix));
    ASSERT_TRUE(
        vyra::test::WriteFileBytes(dir + QStringLiteral("/ConnectionInfo.xml"), connections));
    {
        // The block ends this object before the second half, so the servers it kept cannot reach
        // the next one.
        CSettingsFiles files(dir);
        ASSERT_TRUE(files.ReadMatrixSettings());
        ASSERT_TRUE(files.ReadConnectionInfo());
        ASSERT_TRUE(files.WriteMatrixSettings());
        ASSERT_TRUE(files.WriteConnectionInfo());
    }
    EXPECT_EQ(test::CanonicalSection(
                  vyra::test::DecipheredFile(dir + QStringLiteral("/MatrixSetting.xml")), {}),
        test::CanonicalSection(matrix, {}));
    EXPECT_EQ(test::CanonicalSection(
                  vyra::test::DecipheredFile(dir + QStringLiteral("/ConnectionInfo.xml")), {}),
        test::CanonicalSection(connections, {}));

    // The old place of the servers.
    QFile::remove(dir + QStringLiteral("/MatrixSetting.xml"));
    ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/setting.xml"),
        vyra::test::ReadFileBytes(FilesFixture("setting-plain.xml"))));
    CSettingsFiles files(dir);
    ASSERT_TRUE(files.ReadSettings());
    // The missing file is reported as false, but that must not discard the servers that
    // ReadSettings has just found.
    EXPECT_FALSE(files.ReadMatrixSettings());
    ASSERT_TRUE(files.WriteSettings());
    ASSERT_TRUE(files.WriteMatrixSettings());
    // Checked after both saves. No further WriteSettings follows the server save here, and
    // "Servers" must already be gone from setting.xml.
    EXPECT_FALSE(
        vyra::test::DecipheredFile(dir + QStringLiteral("/setting.xml")).contains("<Servers"));
    // The entry moves with its attributes, from "Servers" to "MatrixsNode" in the other file.
    EXPECT_EQ(test::CanonicalSection(
                  vyra::test::DecipheredFile(dir + QStringLiteral("/MatrixSetting.xml")), {}),
        QStringLiteral("<Client_Matrix_Setting><MatrixsNode><Matrix Name=[Wall] ID=[W1]></Matrix>"
                       "</MatrixsNode></Client_Matrix_Setting>"));
}

// A file the start could not read is copied aside before the first save replaces it, once.
TEST(SettingsFilesTest, UnreadableFileIsCopiedAsideBeforeItIsReplaced)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("unreadable"));
    QByteArray damaged = vyra::test::ReadFileBytes(FilesFixture("setting-enciphered.xml"));
    // Flips the lowest bit of the byte at index 40, enough for the enciphered file to be rejected.
    // The other file below is plain text that breaks off inside a tag, so both kinds of damage are
    // covered.
    damaged[40] = char(damaged[40] ^ 0x01);
    ASSERT_TRUE(vyra::test::WriteFileBytes(dir + QStringLiteral("/setting.xml"), damaged));
    ASSERT_TRUE(vyra::test::WriteFileBytes(
        dir + QStringLiteral("/MatrixSetting.xml"), "<Client_Matrix_Setting><Matr"));

    // The same object must read and then save: the failed read is what tells it to copy the file
    // aside first.
    CSettingsFiles files(dir);
    EXPECT_FALSE(files.ReadSettings());
    EXPECT_FALSE(files.ReadMatrixSettings());
    EXPECT_FALSE(files.ReadConnectionInfo()); // missing: nothing to keep
    ASSERT_TRUE(files.WriteSettings());
    ASSERT_TRUE(files.WriteMatrixSettings());
    ASSERT_TRUE(files.WriteConnectionInfo());
    // By now setting.xml is a good file. This second save must not copy it over the ".unreadable"
    // one, which still has to hold the damaged bytes.
    ASSERT_TRUE(files.WriteSettings());
    EXPECT_EQ(vyra::test::ReadFileBytes(dir + QStringLiteral("/setting.xml.unreadable")), damaged);
    EXPECT_EQ(vyra::test::ReadFileBytes(dir + QStringLiteral("/MatrixSetting.xml.unreadable")),
        QByteArray("<Client_Matrix_Setting><Matr"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/ConnectionInfo.xml.unreadable")));
    EXPECT_FALSE(vyra::test::DecipheredFile(dir + QStringLiteral("/setting.xml")).isEmpty());
}
