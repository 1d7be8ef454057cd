// What the document does with settings files it only partly understands: start, save, close and
// start again keep every section it read.
#include "app/VyraClientDoc.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/BasicSettingControl.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/settingsheet/SettingsController.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SavedLogin.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <sstream>

using namespace vyra;

namespace {

const QString kSavedPassword = QStringLiteral("Nacht-Schicht 7");

// The fixture with every section filled, the saved login's password in its stored form.
QByteArray AllSectionsFixture()
{
    QByteArray xml = vyra::test::ReadFileBytes(
        test::DataDir() + QStringLiteral("/settings/setting-all-sections.xml"));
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

    static QByteArray SettingWith(const QByteArray& sections)
    {
        return "<?xml version=\"1.0\"?>\n<Vyra_Client_Setting>" + sections
            + "</Vyra_Client_Setting>\n";
    }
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
    EXPECT_EQ(
        test::CanonicalSection(vyra::test::DecipheredFile(Path("MatrixSetting.xml")), QString()),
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

// A saved password that does not decipher (garbled, or saved under another key) is kept as it
// was read through a start and a close; only a password the operator sets replaces it.
TEST_F(DocSettingsRoundTripTest, UndecipherableSavedPasswordKeptUntilOneIsSet)
{
    const QString garbled = QStringLiteral("0123456789ABCDEF").repeated(40);
    bool deciphered = true;
    DecodeSavedPassword(garbled, &deciphered);
    ASSERT_FALSE(deciphered);
    QByteArray original = vyra::test::ReadFileBytes(
        test::DataDir() + QStringLiteral("/settings/setting-all-sections.xml"));
    original.replace("@LOGIN_PASSWORD@", garbled.toLatin1());
    Place("setting.xml", original);
    Start();
    Stop();
    EXPECT_EQ(test::CanonicalSection(
                  vyra::test::DecipheredFile(Path("setting.xml")), QStringLiteral("BasicSettings")),
        test::CanonicalSection(original, QStringLiteral("BasicSettings")));

    Start();
    m_frame->Controllers().settings->BasicSettings().SetLoginInfo(
        QStringLiteral("operator"), kSavedPassword);
    Stop();
    QString account, password;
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

// A stored "Type" that contradicts the element it is on: the element's kind decides, the start
// goes through (its direct-channel pass walks the NVRs) and the exit writes every device back
// under its own element with its own type.
TEST_F(DocSettingsRoundTripTest, StoredTypeNeverChangesWhatADeviceIs)
{
    struct Case {
        const char* id;
        const char* element; // as stored
        const char* savedTag;
    };
    const Case cases[] = {
        { "cam-typed-nvr", "<Camera ID=\"cam-typed-nvr\" PluginName=\"Mollavex\" Type=\"2\"/>",
            "Camera" },
        { "cam-empty-type", "<Camera ID=\"cam-empty-type\" PluginName=\"Mollavex\" Type=\"\"/>",
            "Camera" },
        { "cam-odd-type", "<Camera ID=\"cam-odd-type\" PluginName=\"Mollavex\" Type=\"7\"/>",
            "Camera" },
        { "nvr-type-zero", "<NVR ID=\"nvr-type-zero\" PluginName=\"MollNVRLV\" Type=\"0\"/>",
            "NVR" },
        { "nvr-typed-camera", "<NVR ID=\"nvr-typed-camera\" PluginName=\"KestNVRLV\" Type=\"1\"/>",
            "NVR" },
        { "nvr-no-type", "<NVR ID=\"nvr-no-type\" PluginName=\"MollNVRLV\"/>", "NVR" },
    };
    QByteArray devices = "<Devices>";
    for (const Case& c : cases)
        devices += QByteArray(c.element).replace("/>", " IP=\"127.0.0.1\" Port=\"1\"/>");
    devices += "</Devices>";
    Place("setting.xml", SettingWith(devices));
    Start();

    for (const Case& c : cases) {
        CDevice* device = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(QLatin1String(c.id), device)) << c.id;
        const bool nvr = QLatin1String(c.savedTag) == QLatin1String("NVR");
        EXPECT_EQ(device->GetType(), nvr ? CDevice::TypeNVR : CDevice::TypeCamera) << c.id;
        EXPECT_EQ(dynamic_cast<CNVSInfo*>(device) != nullptr, nvr) << c.id;
    }
    Stop();

    const QByteArray saved = vyra::test::DecipheredFile(Path("setting.xml"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(saved.constData(), size_t(saved.size())));
    const pugi::xml_node section = doc.document_element().child("Devices");
    ASSERT_EQ(std::distance(section.begin(), section.end()), std::ptrdiff_t(std::size(cases)));
    for (const Case& c : cases) {
        const pugi::xml_node e = section.find_child_by_attribute("ID", c.id);
        ASSERT_TRUE(e) << c.id;
        EXPECT_STREQ(e.name(), c.savedTag) << c.id;
        EXPECT_STREQ(e.attribute("Type").value(),
            QLatin1String(c.savedTag) == QLatin1String("NVR") ? "2" : "1")
            << c.id;
        EXPECT_STREQ(e.attribute("IP").value(), "127.0.0.1") << c.id;
    }
}

// Two entries with the same ID, or none, are two entries: the exit writes both, in their order.
TEST_F(DocSettingsRoundTripTest, EntriesSharingAnIdAreEachKept)
{
    struct Case {
        const char* what;
        const char* section;
        QByteArray stored;
    };
    const auto maps = [](const char* first, const char* second) {
        return "<GoogleMaps><GoogleMap " + QByteArray(first)
            + " Name=\"North\" Zoom=\"3\" Longitude=\"1.00000\" Latitude=\"2.00000\"/>"
              "<GoogleMap "
            + second
            + " Name=\"South\" Zoom=\"4\" Longitude=\"3.00000\" Latitude=\"4.00000\"/>"
              "</GoogleMaps>";
    };
    const auto groups = [](const char* first, const char* second) {
        return "<SeqManagerSetting><SeqGroup Name=\"North\" " + QByteArray(first)
            + "/><SeqGroup Name=\"South\" " + second + "/></SeqManagerSetting>";
    };
    const auto layouts = [](const char* first, const char* second) {
        return "<SeqManagerSetting><SeqGroup Name=\"Tour\" ID=\"t\"><SeqLayout Name=\"North\" "
            + QByteArray(first) + " Time=\"5\"/><SeqLayout Name=\"South\" " + second
            + " Time=\"7\"/></SeqGroup></SeqManagerSetting>";
    };
    const Case cases[] = {
        { "maps, same ID", "GoogleMaps", maps("ID=\"m\"", "ID=\"m\"") },
        { "maps, no ID", "GoogleMaps", maps("", "") },
        { "groups, same ID", "SeqManagerSetting", groups("ID=\"g\"", "ID=\"g\"") },
        { "groups, no ID", "SeqManagerSetting", groups("", "") },
        { "layouts, same ID", "SeqManagerSetting", layouts("ID=\"l\"", "ID=\"l\"") },
        { "layouts, no ID", "SeqManagerSetting", layouts("", "") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place("setting.xml", SettingWith(c.stored));
        Start();
        Stop();
        const QString section = test::CanonicalSection(
            vyra::test::DecipheredFile(Path("setting.xml")), QLatin1String(c.section));
        EXPECT_EQ(section.count(QStringLiteral("[North]")), 1) << section.toStdString();
        EXPECT_EQ(section.count(QStringLiteral("[South]")), 1) << section.toStdString();
        EXPECT_LT(
            section.indexOf(QStringLiteral("[North]")), section.indexOf(QStringLiteral("[South]")));
    }
}

// Video-wall servers stored with one ID, or none (a copied entry): each is written back from
// itself, and so is an old setting.xml's server list, which stays there until MatrixSetting.xml
// holds it (a save during the run, then no close, keeps the servers somewhere).
TEST_F(DocSettingsRoundTripTest, WallServersSharingAnIdAreEachKept)
{
    const auto servers = [](const char* first, const char* second) {
        return "<Matrix Name=\"Control room\" " + QByteArray(first)
            + " IP=\"127.0.0.1\" Port=\"7000\" Username=\"admin\" Password=\"w\"/>"
              "<Matrix Name=\"Lobby wall\" "
            + second + " IP=\"127.0.0.1\" Port=\"7001\" Username=\"viewer\" Password=\"\"/>";
    };
    struct Case {
        const char* what;
        QByteArray servers;
    };
    const Case cases[] = {
        { "same ID", servers("ID=\"w\"", "ID=\"w\"") },
        { "no ID", servers("", "ID=\"\"") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("setting.xml"));
        Place("MatrixSetting.xml",
            "<?xml version=\"1.0\"?>\n<Client_Matrix_Setting><MatrixsNode>" + c.servers
                + "</MatrixsNode></Client_Matrix_Setting>\n");
        Start();
        Stop();
        const QByteArray saved = vyra::test::DecipheredFile(Path("MatrixSetting.xml"));
        EXPECT_EQ(saved.count("<Matrix "), 2) << saved.constData();
        for (const char* kept : { "Name=\"Control room\"", "Port=\"7000\"", "Name=\"Lobby wall\"",
                 "Port=\"7001\"", "Username=\"viewer\"" })
            EXPECT_TRUE(saved.contains(kept)) << kept;
    }

    // The old list in setting.xml, no MatrixSetting.xml: a save while running keeps the list.
    QFile::remove(Path("MatrixSetting.xml"));
    Place("setting.xml", SettingWith("<Servers>" + servers("ID=\"w\"", "ID=\"w\"") + "</Servers>"));
    Start();
    ASSERT_TRUE(m_doc->SaveSettings());
    const QByteArray running = vyra::test::DecipheredFile(Path("setting.xml"));
    EXPECT_EQ(running.count("<Matrix "), 2) << running.constData();
    Stop();
    const QByteArray moved = vyra::test::DecipheredFile(Path("MatrixSetting.xml"));
    EXPECT_EQ(moved.count("<Matrix "), 2) << moved.constData();
    EXPECT_TRUE(moved.contains("Name=\"Lobby wall\"")) << moved.constData();
    Start();
    ASSERT_TRUE(m_doc->SaveSettings());
    EXPECT_FALSE(vyra::test::DecipheredFile(Path("setting.xml")).contains("<Servers"));
    Stop();
}

// Groups and layouts stored with one ID, or none: the tree's rename and delete act on the entry
// chosen and leave the others alone, and saving and starting again keeps every entry.
TEST_F(DocSettingsRoundTripTest, TreeCommandsActOnTheChosenOfEntriesSharingAnId)
{
    Place("setting.xml",
        SettingWith("<SeqManagerSetting>"
                    "<SeqGroup Name=\"North\" ID=\"g\"><SeqLayout Name=\"Gates\" ID=\"l\" "
                    "Time=\"5\"/><SeqLayout Name=\"Yard\" ID=\"l\" Time=\"7\"/></SeqGroup>"
                    "<SeqGroup Name=\"South\" ID=\"g\"><SeqLayout Name=\"Dock\" ID=\"l\" "
                    "Time=\"9\"/></SeqGroup>"
                    "<SeqGroup Name=\"East\"/><SeqGroup Name=\"West\"/>"
                    "</SeqManagerSetting>"));
    SignInBuiltInAdministrator();
    Start();
    const auto names = [this] {
        QStringList out;
        for (const auto& g : m_doc->GetSeqManager().Groups()) {
            out << g->GetName();
            for (const auto& l : g->Layouts())
                out << QStringLiteral(" ") + l->GetName() + QLatin1Char('@')
                        + QString::number(l->GetTime());
        }
        return out;
    };
    const auto treeTexts = [this] {
        QStringList out;
        QTreeWidgetItem* root = m_frame->Links().DeviceTab().DeviceTab()->FindGroupRootItem();
        for (int g = 0; root && g < root->childCount(); ++g) {
            out << root->child(g)->text(0);
            for (int l = 0; l < root->child(g)->childCount(); ++l)
                out << QStringLiteral(" ") + root->child(g)->child(l)->text(0);
        }
        return out;
    };
    // The tree's menu command on a group item (layout -1) or a layout item; a rename types the
    // new name into the dialog.
    const auto command = [this](int group, int layout, int id, const QString& newName) {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_NE(tab, nullptr);
        // The live-view page's tree, as the pane shows it.
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
        if (!tab->FindGroupRootItem())
            tab->BuildDeviceTree();
        QTreeWidgetItem* root = tab->FindGroupRootItem();
        ASSERT_NE(root, nullptr);
        QTreeWidgetItem* item = root->child(group);
        ASSERT_NE(item, nullptr);
        if (layout >= 0)
            item = item->child(layout);
        ASSERT_NE(item, nullptr);
        tab->Tree()->clearSelection();
        tab->Tree()->SelectItem(item);
        if (!newName.isEmpty()) {
            QTimer::singleShot(0, [newName] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                dialog->findChild<QLineEdit*>(QStringLiteral("1154"))->setText(newName);
                dialog->findChild<QPushButton*>(QStringLiteral("1155"))->click();
            });
        }
        tab->OnPanelCommand(id);
    };
    constexpr int kRenameGroup = 32829, kRenameLayout = 32831, kDeleteGroup = 32826,
                  kDeleteLayouts = 32827;

    command(1, -1, kRenameGroup, QStringLiteral("Harbour")); // the second group of ID g
    command(0, 1, kRenameLayout, QStringLiteral("Fence")); // the second layout of ID l
    command(3, -1, kRenameGroup, QStringLiteral("Hill")); // the second group without ID
    const QStringList renamed { "North", " Gates@5", " Fence@7", "Harbour", " Dock@9", "East",
        "Hill" };
    EXPECT_EQ(names(), renamed);
    QStringList shown = renamed;
    shown.replaceInStrings(QRegularExpression(QStringLiteral("@\\d+$")), QString());
    EXPECT_EQ(treeTexts(), shown);
    // The first holder of an ID keeps it.
    ASSERT_EQ(m_doc->GetSeqManager().GetGroupCount(), 4);
    EXPECT_EQ(m_doc->GetSeqManager().Groups()[0]->GetGUID(), QStringLiteral("g"));
    EXPECT_EQ(m_doc->GetSeqManager().Groups()[0]->Layouts()[0]->GetGUID(), QStringLiteral("l"));
    Stop();
    Start();
    EXPECT_EQ(names(), renamed);

    command(1, -1, kDeleteGroup, QString());
    command(0, 1, kDeleteLayouts, QString());
    command(2, -1, kDeleteGroup, QString());
    const QStringList kept { "North", " Gates@5", "East" };
    EXPECT_EQ(names(), kept);
    Stop();
    Start();
    EXPECT_EQ(names(), kept);
}

// Devices stored with one ID, or none: each is written back from its own entry with an ID of its
// own (the first holder keeps the stored one), so a start, an exit and another start give the same
// devices, and deleting one in the device pane leaves the other. An entry whose plugin no driver
// takes is kept as it was read, with its entry of ConnectionInfo.xml.
TEST_F(DocSettingsRoundTripTest, DevicesSharingAnIdKeepTheirOwnSettings)
{
    const QByteArray unknown = "<NVR ID=\"old\" Name=\"Archive\" PluginName=\"RetiredNVR\" "
                               "IP=\"127.0.0.9\" Port=\"9\"/>";
    Place("setting.xml",
        SettingWith("<Devices>"
                    "<Camera ID=\"cam\" Name=\"Lobby\" PluginName=\"Mollavex\" IP=\"127.0.0.1\" "
                    "Port=\"1\"/>"
                    "<NVR ID=\"nvr\" Name=\"Hall\" PluginName=\"MollNVRLV\" IP=\"127.0.0.3\" "
                    "Port=\"3\"/>"
                    "<Camera ID=\"cam\" Name=\"Gate\" PluginName=\"Mollavex\" IP=\"127.0.0.2\" "
                    "Port=\"2\"/>"
                    "<NVR ID=\"nvr\" Name=\"Depot\" PluginName=\"KestNVRLV\" IP=\"127.0.0.4\" "
                    "Port=\"4\"/>"
                    "<Camera ID=\"\" Name=\"Dock\" PluginName=\"Mollavex\" IP=\"127.0.0.5\" "
                    "Port=\"5\"/>"
            + unknown + "</Devices>"));
    const QByteArray keptMap = "<NVS id=\"old\"><Site id=\"s2\" DFlag=\"1\"/></NVS>";
    Place("ConnectionInfo.xml",
        "<?xml version=\"1.0\"?>\n<DeviceConnectionMap>" + keptMap + "</DeviceConnectionMap>\n");
    const auto mapKept = [&] {
        QByteArray map = vyra::test::DecipheredFile(Path("ConnectionInfo.xml"));
        map.replace(' ', "").replace('\n', "").replace('\t', "");
        return map.contains(QByteArray(keptMap).replace(' ', ""));
    };
    const QByteArray kept = "<NVR ID=\"old\" Name=\"Archive\" PluginName=\"RetiredNVR\" "
                            "IP=\"127.0.0.9\" Port=\"9\"";
    const auto devices = [this] {
        QStringList out;
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(d->GetName(), d->GetPluginName(), d->GetIP())
                       .arg(d->GetPort(0));
        return out.join(QStringLiteral(" / ")).toStdString();
    };
    const auto ids = [this] {
        QStringList out;
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            out << d->GetID();
        return out;
    };
    const QStringList stored { "Lobby Mollavex 127.0.0.1 1", "Hall MollNVRLV 127.0.0.3 3",
        "Gate Mollavex 127.0.0.2 2", "Depot KestNVRLV 127.0.0.4 4", "Dock Mollavex 127.0.0.5 5" };
    SignInBuiltInAdministrator();
    Start();
    EXPECT_EQ(devices(), stored.join(QStringLiteral(" / ")).toStdString());
    const QStringList first = ids();
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[0], QStringLiteral("cam"));
    EXPECT_EQ(first[1], QStringLiteral("nvr"));
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 5) << first.join(',').toStdString();
    EXPECT_FALSE(first.contains(QString()));
    Stop();
    EXPECT_TRUE(vyra::test::DecipheredFile(Path("setting.xml")).contains(kept));
    EXPECT_TRUE(mapKept());
    Start();
    EXPECT_EQ(devices(), stored.join(QStringLiteral(" / ")).toStdString());
    EXPECT_EQ(ids(), first) << "the fresh IDs were stored";

    // The device pane's Delete of Gate leaves Lobby.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_NE(tab, nullptr);
    tab->BuildDeviceTree();
    tab->SelectDeviceItem(first[2]);
    MessageBox::SetAutoAnswer(IDOK);
    tab->OnPanelCommand(61459);
    ASSERT_TRUE(WaitPumping([&] { return ids().size() == 4; }, 10000));
    EXPECT_EQ(ids(), (QStringList { first[0], first[1], first[3], first[4] }));
    Stop();
    EXPECT_TRUE(vyra::test::DecipheredFile(Path("setting.xml")).contains(kept));
    EXPECT_TRUE(mapKept());
}

// What the operator chose for an NVR's channel survives runs in which the NVR cannot be
// reached (it has no channels then): the exit writes it back as it was read, and the next start
// with the NVR back gives it to the channel.
TEST_F(DocSettingsRoundTripTest, ChannelSettingsOfAnUnreachableNvrSurviveTheRun)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    const QByteArray site = "<Site Index=\"1\" AutoSwitch=\"0\" StreamType=\"0\" "
                            "EnableFromRecord=\"1\" AdvEventCheck=\"1\" Volume=\"0\"";
    Place("setting.xml",
        SettingWith("<Devices><NVR ID=\"moll\" Name=\"Moll Front\" IP=\"127.0.0.1\" "
                    "Port=\"1095\" Username=\"admin\" Password=\"admin\" "
                    "PluginName=\"MollNVRLV\" Type=\"2\">"
            + site + "/></NVR></Devices>"));
    const std::string host = "127.0.0.1:1095";
    vyrasim::SimControl::DropLink(host);
    Start();
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(QStringLiteral("moll"), device));
    EXPECT_EQ(static_cast<CNVSInfo*>(device)->GetChannelCount(), 0);
    Stop();
    EXPECT_TRUE(vyra::test::DecipheredFile(Path("setting.xml")).contains(site));

    vyrasim::SimControl::RestoreLink(host);
    Start();
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(QStringLiteral("moll"), device));
    auto* nvr = static_cast<CNVSInfo*>(device);
    ASSERT_TRUE(WaitPumping([&] { return nvr->GetChannelCount() == 2; }, 30000));
    const CSiteInfo& stairs = *(*nvr->Channels())[1];
    EXPECT_FALSE(stairs.GetAutoSwitch());
    EXPECT_EQ(stairs.GetLiveStreamIndex(), 0);
    EXPECT_TRUE(stairs.GetEnableFromRecord());
}

// A stream the operator picks for a channel of an NVR with nothing stored for its channels (as
// one added this run) holds when the NVR drops and comes back, and is what the exit writes.
TEST_F(DocSettingsRoundTripTest, StreamPickedForAChannelOutlivesTheNvrsReconnect)
{
    // The NVR notices the drop and tries again soon.
    struct ShortPeriods {
        ShortPeriods()
        {
            CNVSInfo::Timings t;
            t.keepAliveMs = 50;
            t.reconnectMs = 50;
            CNVSInfo::SetTimings(t);
        }
        ~ShortPeriods() { CNVSInfo::SetTimings({}); }
    } periods;
    // The demo, its NVRs stored without channel settings.
    DemoSeedResult seeded;
    QString error;
    ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
    {
        const QByteArray seededXml = vyra::test::DecipheredFile(Path("setting.xml"));
        pugi::xml_document stored;
        ASSERT_TRUE(stored.load_buffer(seededXml.constData(), size_t(seededXml.size())));
        for (pugi::xml_node nvr : stored.document_element().child("Devices").children("NVR"))
            while (nvr.remove_child("Site")) { }
        std::ostringstream out;
        stored.save(out);
        Place("setting.xml", QByteArray::fromStdString(out.str()));
    }
    ShowNewFrame(QSize(1280, 800));
    ASSERT_FALSE(HasFatalFailure());
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 1u);
    QTest::mouseClick(cells[0], Qt::LeftButton, {}, QPoint(40, 40));
    CViewerInfo* tile = nullptr;
    ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(cells[0]->GetViewerID(), &tile));
    const QString key = tile->GetDeviceID();
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(key, camera));
    auto* nvr = static_cast<CNVSInfo*>(camera->GetParent());
    ASSERT_TRUE(nvr) << "a channel of an NVR";
    const int index = camera->GetChannelIndex();
    ASSERT_FALSE(nvr->GetChannelSettings().count(index)) << "nothing stored for it";
    const int stream = camera->GetLiveStreamIndex() == 1 ? 0 : 1;
    m_frame->ExecuteCommand(stream == 0 ? cellcmd::kStream1 : cellcmd::kStream2, {});
    ASSERT_EQ(camera->GetLiveStreamIndex(), stream);
    camera = nullptr; // the reconnect makes the channels anew

    const std::string host = (nvr->GetIP() + QLatin1Char(':') + nvr->GetPort(0)).toStdString();
    vyrasim::SimControl::DropLink(host);
    // The NVR has given the link up and tries to connect again.
    ASSERT_TRUE(
        WaitPumping([&] { return nvr->IsConnectionLost() && nvr->IsReconnectActive(); }, 30000));
    vyrasim::SimControl::RestoreLink(host);
    // Back: the link is up again, the attempt is over and the window has heard of it.
    ASSERT_TRUE(WaitPumping(
        [&] { return nvr->IsLinkUp() && !nvr->IsReconnectActive() && nvr->IsReconnectIdle(); },
        30000));
    CSiteInfo* back = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(key, back));
    EXPECT_EQ(back->GetLiveStreamIndex(), stream);
    EXPECT_FALSE(back->GetAutoSwitch());

    const QString nvrId = nvr->GetID();
    Stop();
    const QByteArray saved = vyra::test::DecipheredFile(Path("setting.xml"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(saved.constData(), size_t(saved.size())));
    const pugi::xml_node entry = doc.document_element().child("Devices").find_child_by_attribute(
        "NVR", "ID", nvrId.toUtf8().constData());
    ASSERT_TRUE(entry);
    const pugi::xml_node written
        = entry.find_child_by_attribute("Site", "Index", std::to_string(index).c_str());
    ASSERT_TRUE(written);
    EXPECT_EQ(written.attribute("StreamType").as_int(-1), stream);
}
