// What the document does with settings files it only partly understands: start, save, close and
// start again keep every section it read.
#include "app/VyraClientDoc.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "mainframe/MainFrame.h"
#include "platform/ui/DockingPaneManager.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SavedLogin.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vyra;

namespace {

const QString kSavedPassword = QStringLiteral("Nacht-Schicht 7");

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Decipher(const QString& path)
{
    QByteArray plain;
    return DecryptSettingsFileBytes(path, plain) ? plain : QByteArray();
}

// The fixture with every section filled, the saved login's password in its stored form.
QByteArray AllSectionsFixture()
{
    QByteArray xml
        = ReadFile(test::DataDir() + QStringLiteral("/settings/setting-all-sections.xml"));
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

class DocSettingsRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("doc-keep"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        QDir().mkpath(DataFolder());
    }
    void TearDown() override
    {
        Stop();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        qunsetenv("VYRA_DOCUMENTS_DIR");
    }

    QString DataFolder() const
    {
        return m_root + QStringLiteral("/Documents/Kestrava/KEST-Client");
    }
    QString Path(const char* name) const
    {
        return DataFolder() + QLatin1Char('/') + QLatin1String(name);
    }

    // Stored enciphered, as the program stores it.
    void Place(const char* name, const QByteArray& plain)
    {
        ASSERT_TRUE(WriteEncipheredSettingsFile(Path(name), plain));
    }

    void Start()
    {
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
    }
    // Closing as the frame does: the document saves, then everything goes.
    void Stop()
    {
        if (m_doc)
            m_doc->OnCloseDocument();
        m_frame.reset();
        m_doc.reset();
    }

    QString m_root;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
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

    const QByteArray saved = Decipher(Path("setting.xml"));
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
    // The hot-key table keeps the rows read beside its built-in ones; the sequence groups keep
    // their groups, layouts, dwell times and cells.
    for (const char* row : { "ID=\"1201\" Modifies=\"2\" VK=\"49\"",
             "ID=\"1202\" Modifies=\"6\" VK=\"112\" NewModifies=\"6\" NewVK=\"112\" "
             "Enable=\"0\" Result=\"-1\"",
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
    EXPECT_EQ(test::CanonicalSection(Decipher(Path("MatrixSetting.xml")), QString()),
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
    const QByteArray saved = Decipher(Path("setting.xml"));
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
