/*
 * Checks how the snapshot formats, the snapshot path and the saved login get into a settings file
 * and back. Register ties Write and Read to a CSettingsFiles object, which calls them while it
 * handles the whole file; the ReadSavedLogin functions take a shorter way and fetch only account
 * and password, with nothing registered. The password has an encoding of its own beneath the
 * file's cipher. Read changes only what the XML holds, so values set beforehand act as defaults.
 */
#include "settings/BasicSettingsSection.h"

#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "settings/SettingsFiles.h"
#include "xml/XmlDocument.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vyra;

namespace {

QString Fixture(const char* name)
{
    return vyra::test::DataDir() + QStringLiteral("/settings/") + QLatin1String(name);
}

// Wires the section into the frames the way the document does.
void Register(CSettingsFiles& files, BasicSettingValues& values)
{
    // Both callbacks keep a reference to values, not a copy, so it must outlive the reads and
    // writes of files.
    files.SetSectionWriter(
        CBasicSettingsSection::kSectionName, [&values](CXmlDocument& doc, IEnXMLDOMElement& e) {
            CBasicSettingsSection::Write(doc, e, values);
        });
    files.SetSectionReader(
        CBasicSettingsSection::kSectionName, [&values](CXmlDocument&, const IEnXMLDOMElement& e) {
            CBasicSettingsSection::Read(e, values);
        });
}

IEnXMLDOMElement Section(CXmlDocument& doc, const char* xml)
{
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. The element belongs to the caller's document, which each caller keeps alive while
    // reading it.
    EXPECT_TRUE(doc.LoadXml(QString::fromUtf8(xml)));
    return doc.DocumentElement();
}

} // namespace

TEST(BasicSettingsSectionTest, DefaultsAreWrittenInOrder)
{
    CXmlDocument doc;
    IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("BasicSettings"));
    CBasicSettingsSection::Write(doc, root, BasicSettingValues());
    const QByteArray xml = doc.SaveToBytes();
    // Even an empty password is stored encoded, as 640 characters, never as an empty attribute.
    // The comparison needs the encoder to give the same text each time for the same input.
    const QByteArray emptyPassword = EncodeSavedPassword(QString()).toLatin1();
    EXPECT_EQ(xml.toStdString(),
        ("<BasicSettings><SnapshotFormat Bmp=\"1\" Jpg=\"0\" Png=\"0\"/><SnapshotPath Path=\"\"/>"
         "<LoginInfo Account=\"\" Password=\""
            + emptyPassword + "\"/></BasicSettings>")
            .toStdString());
    EXPECT_EQ(emptyPassword.size(), 640);
}

TEST(BasicSettingsSectionTest, RoundTripThroughSettingFile)
{
    const QString dir = vyra::test::MakeTempDir(QStringLiteral("basic"));
    BasicSettingValues written;
    written.bmpFormat = 0;
    written.jpgFormat = 1;
    // The formats are plain integers, not booleans: 7 must come back as 7 and not as 1.
    written.pngFormat = 7;
    // Quotes, an ampersand and angle brackets have to be escaped in an XML attribute and restored
    // on reading.
    written.snapshotPath = QStringLiteral("/home/op/Snap \"shots\" & <more>");
    written.account = QStringLiteral("J\u00fcrgen \u6f22");
    // The last character lies outside the 16-bit range, so QString holds it as two units; the
    // encoding must keep both.
    written.password = QStringLiteral("s3cr\u00e9t \U0001F511");
    {
        // This object goes out of scope before the file is read, so the values further down can
        // only come from disk, through a second object.
        CSettingsFiles files(dir);
        Register(files, written);
        ASSERT_TRUE(files.WriteSettings());
    }
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(dir + QStringLiteral("/setting.xml"), plain));
    // Looked for after the file's cipher has been removed: anyone who can decrypt the file still
    // must not see the password itself.
    EXPECT_FALSE(plain.contains(written.password.toUtf8())) << "password stored as typed";
    EXPECT_TRUE(plain.contains(EncodeSavedPassword(written.password).toLatin1()));

    BasicSettingValues read;
    CSettingsFiles files(dir);
    Register(files, read);
    ASSERT_TRUE(files.ReadSettings());
    EXPECT_EQ(read.bmpFormat, 0);
    EXPECT_EQ(read.jpgFormat, 1);
    EXPECT_EQ(read.pngFormat, 7);
    EXPECT_EQ(read.snapshotPath, written.snapshotPath);
    EXPECT_EQ(read.account, written.account);
    EXPECT_EQ(read.password, written.password);

    // The start-up reader finds the same login without any registration.
    QString account, password;
    CBasicSettingsSection::ReadSavedLogin(dir + QStringLiteral("/setting.xml"), account, password);
    EXPECT_EQ(account, written.account);
    EXPECT_EQ(password, written.password);
}

TEST(BasicSettingsSectionTest, FlagsAndAbsentValues)
{
    // Numbers are read leniently: leading blanks are skipped and reading stops at the first
    // non-digit, so " 3x" gives 3; "" and "abc" give 0, and 99999999999 is held at the largest
    // 32-bit int. An absent attribute differs from an empty one: without Path the old path stays,
    // with an empty Path it is cleared. Of two SnapshotPath elements the last wins.
    const struct {
        const char* xml;
        int bmp, jpg, png;
        const char* path;
    } cases[] = {
        { "<B><SnapshotFormat Bmp=\"\" Jpg=\"2\" Png=\" 3x\"/></B>", 0, 2, 3, "keep" },
        { "<B><SnapshotFormat Jpg=\"1\"/></B>", 1, 1, 0, "keep" }, // absent keep their value
        { "<B><SnapshotFormat Bmp=\"abc\" Jpg=\"-1\" Png=\"99999999999\"/></B>", 0, -1, 2147483647,
            "keep" },
        { "<B><Other Bmp=\"5\"/><SnapshotPath/></B>", 1, 0, 0, "keep" },
        { "<B><SnapshotPath Path=\"\"/></B>", 1, 0, 0, "" },
        { "<B>text<SnapshotPath Path=\"/x\"/><SnapshotPath Path=\"/y\"/></B>", 1, 0, 0, "/y" },
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        // Fresh for each row, so an attribute that is absent shows the defaults 1, 0, 0 and not
        // the previous row's numbers.
        BasicSettingValues v;
        v.snapshotPath = QStringLiteral("keep");
        CBasicSettingsSection::Read(Section(doc, c.xml), v);
        EXPECT_EQ(v.bmpFormat, c.bmp) << c.xml;
        EXPECT_EQ(v.jpgFormat, c.jpg) << c.xml;
        EXPECT_EQ(v.pngFormat, c.png) << c.xml;
        EXPECT_EQ(v.snapshotPath, QString::fromUtf8(c.path)) << c.xml;
    }
}

// The start-up readers: plain and enciphered files, missing pieces, damaged password forms.
TEST(BasicSettingsSectionTest, StartUpReaders)
{
    const QString expectedAccount = QStringLiteral("operator \u00fc");
    const QString expectedPassword = QStringLiteral("p\u00e4ss \u6f22");
    // One call must cope with both forms of the file; the caller does not say which it is.
    for (const char* fixture : { "setting-plain.xml", "setting-enciphered.xml" }) {
        QString account, password;
        CBasicSettingsSection::ReadSavedLogin(Fixture(fixture), account, password);
        EXPECT_EQ(account, expectedAccount) << fixture;
        EXPECT_EQ(password, expectedPassword) << fixture;
    }
    {
        // The same login by the two narrower ways: from text that is already deciphered, and
        // straight from a plain file.
        QString text, account, password;
        ASSERT_TRUE(DecryptSettingsFile(Fixture("setting-enciphered.xml"), text));
        CBasicSettingsSection::ReadSavedLoginFromText(text, account, password);
        EXPECT_EQ(account, expectedAccount);
        CBasicSettingsSection::ReadSavedLoginFromFile(
            Fixture("setting-plain.xml"), account, password);
        EXPECT_EQ(password, expectedPassword);
    }

    // The root's name does not matter, but LoginInfo counts only inside BasicSettings. A password
    // that cannot be decoded, such as "ZZZZ", and text that is not XML both end in empty strings
    // rather than an error.
    const struct {
        const char* xml;
        const char* account;
        const char* password;
    } cases[] = {
        { "<R/>", "", "" },
        { "<R><BasicSettings/></R>", "", "" },
        { "<R><LoginInfo Account=\"a\"/></R>", "", "" }, // not inside BasicSettings
        { "<R><BasicSettings><LoginInfo Account=\"a\"/></BasicSettings></R>", "a", "" },
        { "<R><BasicSettings><LoginInfo Account=\"a\" Password=\"\"/></BasicSettings></R>", "a",
            "" },
        { "<R><BasicSettings><LoginInfo Password=\"ZZZZ\"/></BasicSettings></R>", "", "" },
        { "not xml", "", "" },
    };
    for (const auto& c : cases) {
        QString account, password;
        CBasicSettingsSection::ReadSavedLoginFromText(QString::fromUtf8(c.xml), account, password);
        EXPECT_EQ(account, QString::fromUtf8(c.account)) << c.xml;
        EXPECT_EQ(password, QString::fromUtf8(c.password)) << c.xml;
    }

    // A file that is not there leaves both strings alone, so a caller can fill in its own defaults
    // before asking.
    QString account = QStringLiteral("keep"), password = QStringLiteral("keep");
    CBasicSettingsSection::ReadSavedLogin(
        vyra::test::TempRoot() + QStringLiteral("/no-such/setting.xml"), account, password);
    EXPECT_EQ(account, QStringLiteral("keep"));
    EXPECT_EQ(password, QStringLiteral("keep"));
}
