// What the document does with settings files it only partly understands: start, save, close and
// start again keep every section it read.
#include "app/VyraClientDoc.h"

#include "settings/SavedLogin.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"
#include "xml/XmlDocument.h"
#include "tests/common/DecipheredFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vyra;

namespace {

const QString kSavedPassword = QStringLiteral("Nacht-Schicht 7");

// The fixture with every section filled, the saved login's password in its stored form.
QByteArray AllSectionsFixture()
{
    QByteArray xml
        = vyra::test::ReadFileBytes(test::DataDir() + QStringLiteral("/settings/setting-all-sections.xml"));
    xml.replace("@LOGIN_PASSWORD@", EncodeSavedPassword(kSavedPassword).toLatin1());
    return xml;
}

const QByteArray kTwoServers
    = "<?xml version=\"1.0\"?>\n<Client_Matrix_Setting>\n\t<MatrixsNode>\n"
      "\t\t<Matrix Name=\"Control room\" ID=\"5e8d2b71-0c4a-4f3e-a9d6-1f2e00000001\" "
      "IP=\"127.0.0.1\" Port=\"7000\" Username=\"admin\" Password=\"w&amp;all\"/>\n"
      "\t\t<Matrix Name=\"Lobby wall\" ID=\"5e8d2b71-0c4a-4f3e-a9d6-1f2e00000002\" "
      "IP=\"127.0.0.1\" Port=\"7001\" Username=\"viewer\" Password=\"\"/>\n"
      "\t</MatrixsNode>\n</Client_Matrix_Setting>\n";

class DocSettingsRoundTripTest : public test::ClientFrameFixture {
protected:
    DocSettingsRoundTripTest()
        : ClientFrameFixture(QStringLiteral("doc-keep"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        QDir().mkpath(DataFolder());
    }

    QString Path(const char* name) const { return DataPath(QLatin1String(name)); }

    // Stored enciphered, as the program stores it.
    void Place(const char* name, const QByteArray& plain)
    {
        ASSERT_TRUE(WriteEncipheredSettingsFile(Path(name), plain));
    }

    void Start() { StartFrameAndDocument(); }
};

} // namespace

// setting.xml with all ten sections and an unknown attribute: after start and save every
// section but "Devices" is what was read; "Devices" is the document's own writing; the old
// "Servers" section is gone from setting.xml. MatrixSetting.xml keeps its two servers although
// no video-wall code reads them.
TEST_F(DocSettingsRoundTripTest, StartAndSaveKeepsEverySection)
{
    const QByteArray original = AllSectionsFixture();
    Place("setting.xml", original);
    Place("MatrixSetting.xml", kTwoServers);
    Start();
    ASSERT_TRUE(m_doc->SaveAllSettings());

    const QByteArray saved = vyra::test::DecipheredFile(Path("setting.xml"));
    ASSERT_FALSE(saved.isEmpty());
    for (const QString& section : CSettingsFiles::SettingSections()) {
        // These have their owners' writers: checked below.
        if (section == QLatin1String("Devices") || section == QLatin1String("HotKeySettings")
            || section == QLatin1String("SeqManagerSetting"))
            continue;
        EXPECT_EQ(test::CanonicalSection(saved, section), test::CanonicalSection(original, section))
            << section.toStdString();
    }
    EXPECT_TRUE(
        test::CanonicalSection(saved, QStringLiteral("EMaps")).contains("LegacyTheme=[dark]"));
    // The hot-key table keeps the rows read beside its built-in ones (the start registered
    // every row, so Result is that registration's outcome: Ctrl+Alt+F1 was free); the sequence
    // groups keep their groups, layouts, dwell times and cells.
    for (const char* row : { "ID=\"1201\" Modifies=\"2\" VK=\"49\"",
             "ID=\"1202\" Modifies=\"6\" VK=\"112\" NewModifies=\"6\" NewVK=\"112\" "
             "Enable=\"0\" Result=\"0\"",
             "Name=\"Night tour\" ID=\"c3f1a7e2-4b6d-4c8a-9e0f-2a1b00000001\"",
             "Name=\"Gates\" ID=\"c3f1a7e2-4b6d-4c8a-9e0f-2a1b00000002\" Time=\"20\"",
             "<Cell Square=\"1\" LocationX=\"2\" LocationY=\"0\" WidthUnit=\"1\" "
             "LengthUnit=\"1\" Select=\"0\"" })
        EXPECT_TRUE(saved.contains(row)) << row;

    CXmlDocument own;
    IEnXMLDOMElement devices = own.AppendRootElement(QStringLiteral("Devices"));
    m_doc->WriteDevicesSection(own, devices);
    ASSERT_EQ(devices.ChildElements().size(), 1u);
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("Devices")),
        test::CanonicalSection(own.SaveToBytes(), QString()));

    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("Servers")), QStringLiteral("<none>"));
    EXPECT_EQ(test::CanonicalSection(vyra::test::DecipheredFile(Path("MatrixSetting.xml")), QString()),
        test::CanonicalSection(kTwoServers, QString()));
}

// The saved login survives a start and a close untouched, and the next start finds it for the
// login dialog.
TEST_F(DocSettingsRoundTripTest, SavedLoginKeptAcrossStartAndClose)
{
    const QByteArray original = AllSectionsFixture();
    Place("setting.xml", original);
    Start();
    Stop();
    const QByteArray saved = vyra::test::DecipheredFile(Path("setting.xml"));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("BasicSettings")),
        test::CanonicalSection(original, QStringLiteral("BasicSettings")));

    QString account, password;
    ReadSavedLogin(account, password);
    EXPECT_EQ(account, QStringLiteral("operator"));
    EXPECT_EQ(password, kSavedPassword);

    // And once more round.
    Start();
    Stop();
    account.clear();
    password.clear();
    ReadSavedLogin(account, password);
    EXPECT_EQ(account, QStringLiteral("operator"));
    EXPECT_EQ(password, kSavedPassword);
}

// The two event-list sections go through the frame's client control: read into it at start,
// written from it at save ("%d"); a mask with bits beyond 2, 4 and 8 is read as its known bits.
TEST_F(DocSettingsRoundTripTest, EventListSectionsGoThroughTheClientControl)
{
    QByteArray original = AllSectionsFixture();
    original.replace("<AdvEvent_History RowLimit=\"2000\" SupportEventType=\"1\"/>",
        "<AdvEvent_History RowLimit=\"2000\" SupportEventType=\"31\"/>");
    Place("setting.xml", original);
    Start();
    CVyraClientControl& control = m_frame->GetClientControl();
    EXPECT_EQ(control.GetRowLimit(false), 500);
    EXPECT_EQ(control.GetSupportEventType(false), 6);
    EXPECT_EQ(control.GetRowLimit(true), 2000);
    EXPECT_EQ(control.GetSupportEventType(true), 14);

    control.SetRowLimit(250, false);
    control.AddSupportEventType(8, false);
    ASSERT_TRUE(m_doc->SaveAllSettings());
    const QByteArray saved = vyra::test::DecipheredFile(Path("setting.xml"));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("AdvEvent_Current")),
        test::CanonicalSection(
            "<AdvEvent_Current RowLimit=\"250\" SupportEventType=\"14\"/>", QString()));
    EXPECT_EQ(test::CanonicalSection(saved, QStringLiteral("AdvEvent_History")),
        test::CanonicalSection(
            "<AdvEvent_History RowLimit=\"2000\" SupportEventType=\"14\"/>", QString()));
    // And in the file's order: current before history, both after the pane flags.
    const qsizetype dock = saved.indexOf("<DockPanelSetting");
    const qsizetype current = saved.indexOf("<AdvEvent_Current");
    const qsizetype history = saved.indexOf("<AdvEvent_History");
    EXPECT_LT(dock, current);
    EXPECT_LT(current, history);
}
