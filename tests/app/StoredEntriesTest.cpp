// Every stored file keeps every entry it holds through what happens to a run: a start with its
// devices unreachable, NVRs whose channels are made anew by a reconnect, a switch to a user who
// may not use some of them, and the saves made from memory. A table of those runs over one set
// of files: each run starts from the same files and must write each of them back as it was.
#include "app/VyraClientDoc.h"

#include "accounts/LoginCheck.h"
#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "accounts/UACSettingDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "liveview/CustomLayout.h"
#include "liveview/LastProfile.h"
#include "liveview/LayoutDB.h"
#include "mainframe/users/UsersController.h"
#include "platform/core/Registry.h"
#include "platform/ui/Command.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SavedPasswordCipher.h"
#include "settings/SettingsCipher.h"
#include "settings/SettingsFiles.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>

using namespace vyra;

namespace stored_entries {

// The devices of the start-up tests' world: an NVR of each family and a camera.
const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kCamera = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
const QString kMollLobby = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kMollStairs = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
const QString kKestYard = kKest + QStringLiteral("/2");
const char* const kHosts[] = { "127.0.0.1:1095", "127.0.0.1:21000", "127.0.0.1:21081" };

// file or "file/section" -> its canonical text
using Entries = std::map<std::string, std::string>;

class StoredEntriesTest : public test::ClientFrameFixture {
protected:
    StoredEntriesTest()
        : ClientFrameFixture(QStringLiteral("stored"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        qputenv("VYRA_COMMON_APPDATA_DIR", (m_root + QStringLiteral("/appdata")).toUtf8());
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
        // An Operator with the grade's rights, denied a channel and the camera.
        auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("oppw"), 3);
        op->ApplyGradeDefaults(3);
        op->SetDeviceList({ kMollStairs, kCamera });
        g_AccountList.push_back(std::move(op));
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        MessageBox::SetAutoAnswer(0);
        qunsetenv("VYRA_COMMON_APPDATA_DIR");
    }

    QString AccountFile() const
    {
        return CLoginCheck::AccountFilePath(CLoginCheck::AccountDataFolder());
    }
    QString RegistryFile() const { return Registry::StorePath(Hive::CurrentUser); }

    // The files of the data folder, the account file and the user registry store.
    QStringList StoredPaths() const
    {
        QStringList paths;
        for (const char* name : { "setting.xml", "ConnectionInfo.xml", "MatrixSetting.xml",
                 "LastProfileInfo.xml", "Layout.db" })
            paths << DataPath(QLatin1String(name));
        paths << AccountFile() << RegistryFile();
        return paths;
    }

    // Every file filled by hand, then read and written once by the program, so that what is
    // compared afterwards is the program's own form of it.
    void PlaceFiles()
    {
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        for (const char* picture : { "building-a.png", "floor2.png" }) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(DataFolder() + QStringLiteral("/EMap/") + picture));
        }
        QByteArray setting = test::ReadFileBytes(
            test::DataDir() + QStringLiteral("/settings/setting-all-sections.xml"));
        setting.replace("/home/operator/Documents/Kestrava/KEST-Client", DataFolder().toUtf8());
        setting.replace(
            "@LOGIN_PASSWORD@", EncodeSavedPassword(QStringLiteral("Nacht-Schicht 7")).toLatin1());
        // The tour's layout also shows a channel of the first NVR.
        const QByteArray tourDevices = "<Camera ID=\"0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003\" "
                                       "CellIndex=\"0\"/>";
        ASSERT_TRUE(setting.contains(tourDevices));
        setting.replace(tourDevices,
            "<NVS type=\"2\" dis=\"Moll Front\" ip=\"127.0.0.1\" port=\"1095\" "
            "Account=\"admin\" Password=\"admin\" mac=\"00:1B:FE:40:00:01\" id=\""
                + kMoll.toUtf8()
                + "\"><SITE dis=\"Stairs\" mac=\"00:1B:FE:41:00:02\" "
                  "id=\"4f0c6a52-1d2e-4b7a-9c11-0a0000000002\" domainname=\"\" "
                  "ip=\"192.168.5.12\" port=\"80\" ch=\"1\" model=\"\" streammode=\"0\" "
                  "streamtype=\"Stream1\" CameraName=\"Stairs\" VideoCodec=\"JPEG\" "
                  "AudioCodec=\"\" ProductName=\"\" Account=\"admin\" Password=\"admin\" "
                  "PluginName=\"\" directly_connect=\"1\"><Position MonitorGUID=\"\" "
                  "CellID=\"1\" IsSeq=\"1\"/></SITE></NVS>");
        // The start-up tests' devices, the first NVR with choices for its channels.
        const QByteArray devices
            = test::ReadFileBytes(test::DataDir() + QStringLiteral("/app/setting_devices.xml"));
        const qsizetype from = devices.indexOf("<Devices>");
        const qsizetype to = devices.indexOf("</Devices>") + int(qstrlen("</Devices>"));
        QByteArray section = devices.mid(from, to - from);
        const QByteArray plainSite = "<Site Index=\"0\" AutoSwitch=\"1\" StreamType=\"1\" "
                                     "EnableFromRecord=\"0\" AdvEventCheck=\"1\" Volume=\"0\"/>";
        const qsizetype site = section.indexOf(plainSite);
        ASSERT_GE(site, 0);
        section.replace(site, plainSite.size(),
            "<Site Index=\"0\" AutoSwitch=\"0\" StreamType=\"0\" EnableFromRecord=\"1\" "
            "AdvEventCheck=\"0\" Volume=\"3\"/>");
        // The second NVR's, for its channel in the live view.
        const QByteArray kestSite = "<Site Index=\"1\" AutoSwitch=\"0\" StreamType=\"0\" "
                                    "EnableFromRecord=\"0\" AdvEventCheck=\"1\" Volume=\"0\"/>";
        const qsizetype yard = section.lastIndexOf(kestSite);
        ASSERT_GT(yard, section.indexOf("KestNVRLV"));
        section.replace(yard, kestSite.size(),
            "<Site Index=\"1\" AutoSwitch=\"0\" StreamType=\"0\" EnableFromRecord=\"1\" "
            "AdvEventCheck=\"0\" Volume=\"0\"/>");
        // The camera on the stream chosen for it: with the automatic choice the stream in use
        // follows the number of cells shown, and that is what a save writes.
        const QByteArray automatic = "VideoHeight=\"0\" AutoSwitch=\"1\"";
        ASSERT_TRUE(section.contains(automatic));
        section.replace(automatic, "VideoHeight=\"0\" AutoSwitch=\"0\"");
        const qsizetype devicesFrom = setting.indexOf("<Devices>");
        const qsizetype devicesTo = setting.indexOf("</Devices>") + int(qstrlen("</Devices>"));
        setting.replace(devicesFrom, devicesTo - devicesFrom, section);
        ASSERT_TRUE(WriteEncipheredSettingsFile(DataPath(QStringLiteral("setting.xml")), setting));
        ASSERT_TRUE(QFile::copy(test::DataDir() + QStringLiteral("/app/ConnectionInfo_devices.xml"),
            DataPath(QStringLiteral("ConnectionInfo.xml"))));
        ASSERT_TRUE(WriteEncipheredSettingsFile(DataPath(QStringLiteral("MatrixSetting.xml")),
            "<?xml version=\"1.0\"?>\n<Client_Matrix_Setting><MatrixsNode>"
            "<Matrix Name=\"Control room\" ID=\"5e8d2b71-0c4a-4f3e-a9d6-1f2e00000001\" "
            "IP=\"127.0.0.1\" Port=\"7000\" Username=\"admin\" Password=\"w&amp;all\"/>"
            "</MatrixsNode></Client_Matrix_Setting>\n"));
        {
            // A live view of a channel of each NVR, the channel the operator may not use and
            // the camera.
            CViewerManager viewers;
            viewers.SetLiveAllowedQuery([](const QString&) { return true; });
            // Named as the tiles name them (the name follows the device's).
            const std::pair<QString, const char*> tiles[]
                = { { kMollLobby, "Moll Front/Lobby" }, { kMollStairs, "Moll Front/Stairs" },
                      { kKestYard, "Kest Back/Yard" }, { kCamera, "Entrance" } };
            int cell = 0;
            for (const auto& [key, name] : tiles)
                ASSERT_TRUE(viewers.AddViewerFromProfile(
                    cell++, key, true, 0, true, true, true, QString::fromUtf8(name), true));
            ASSERT_TRUE(WriteLastProfileFile(
                DataPath(QStringLiteral("LastProfileInfo.xml")), 2, QString(), viewers));
        }
        {
            CLayoutDB db;
            ASSERT_TRUE(db.Create(DataPath(QStringLiteral("Layout.db"))));
            ASSERT_TRUE(db.Open(DataPath(QStringLiteral("Layout.db"))));
            CLayoutCells cells;
            cells.MakeGrid(2);
            ASSERT_TRUE(db.SaveLayout(CCustomLayout("Quad", "QUAD", cells, "op")));
        }
        CLoginCheck::EnsureAccountDataFolder(QFileInfo(AccountFile()).absolutePath());
        ASSERT_TRUE(g_UACManager.SaveAccounts(AccountFile()));
        ASSERT_TRUE(
            Registry::SetValue(Hive::CurrentUser, QStringLiteral("Software\\Kestrava\\KEST-Client"),
                QStringLiteral("LangID"), QStringLiteral("1033")));
        ASSERT_TRUE(
            Registry::SetValue(Hive::CurrentUser, QStringLiteral("Software\\Kestrava\\KEST-Client"),
                QStringLiteral("AlarmPcm"), QStringLiteral("default")));

        StartFrameAndDocument();
        m_doc->SaveLastProfile(false);
        Close();
        for (const QString& path : StoredPaths())
            m_stored[path] = test::ReadFileBytes(path);
    }
    // The window closed as the operator closes it (the close asks first).
    void Close()
    {
        MessageBox::SetAutoAnswer(IDYES);
        m_frame->close();
        MessageBox::SetAutoAnswer(IDOK);
        Stop();
    }
    // The files as PlaceFiles left them.
    void PutFilesBack()
    {
        for (const auto& [path, bytes] : m_stored) {
            QFile::remove(path);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            file.write(bytes);
        }
    }

    // What every entry holds now.
    Entries Read() const
    {
        Entries out;
        const auto xml = [&](const QString& path) {
            const QByteArray plain = test::DecipheredFile(path);
            return plain.isEmpty() ? test::ReadFileBytes(path) : plain;
        };
        const QByteArray setting = xml(DataPath(QStringLiteral("setting.xml")));
        for (const QString& section : CSettingsFiles::SettingSections())
            out["setting.xml/" + section.toStdString()]
                = test::CanonicalSection(setting, section).toStdString();
        for (const char* name :
            { "ConnectionInfo.xml", "MatrixSetting.xml", "LastProfileInfo.xml" })
            out[name] = test::CanonicalSection(xml(DataPath(QLatin1String(name))), QString())
                            .toStdString();
        out["AccountData.xml"]
            = test::CanonicalSection(xml(AccountFile()), QString()).toStdString();
        {
            CLayoutDB db;
            std::string text = "<no database>";
            if (db.Open(DataPath(QStringLiteral("Layout.db")))) {
                CustomLayoutList layouts;
                QString current;
                db.LoadLayouts(layouts);
                db.LoadCurrentLayout(current);
                text = "current=" + current.toStdString();
                for (const auto& l : layouts)
                    text += " | " + l->Name.toStdString() + " " + l->Name_GUID.toStdString() + " "
                        + l->AccountName.toStdString()
                        + " cells=" + std::to_string(l->Cells.Count());
            }
            out["Layout.db"] = text;
        }
        out["registry-user.ini"] = test::ReadFileBytes(RegistryFile()).toStdString();
        return out;
    }

    // The switch-user dialog, as the operator fills it.
    void SwitchTo(const QString& user, const QString& password)
    {
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = m_frame->Controllers().users->SwitchUserDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_USERNAME)), user);
        QTest::keyClicks(
            dlg->findChild<QLineEdit*>(QString::number(CSwitchUserDlg::IDC_PASSWORD)), password);
        QTest::mouseClick(
            dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_OK)), Qt::LeftButton);
        ASSERT_EQ(g_UACManager.GetCurrentUserName(), user);
    }

    // Logged out in the switch-user dialog, then logged in again as the administrator.
    void LogoutAndBack()
    {
        ASSERT_TRUE(m_frame->OnCommand(cmd::kSwitchUser, {}));
        CSwitchUserDlg* dlg = m_frame->Controllers().users->SwitchUserDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        QTest::mouseClick(dlg->findChild<QPushButton*>(QString::number(CSwitchUserDlg::IDC_LOGOUT)),
            Qt::LeftButton);
        ASSERT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
        SwitchTo(DefaultAccountName(), QStringLiteral("root"));
    }
    // The account dialog's Apply on the Operator, nothing changed: the account file is written
    // from the accounts in memory while the devices list none of the NVRs' channels.
    void ApplyAccounts()
    {
        ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kAccountManage));
        CUACSettingDlg* dlg = m_frame->Controllers().users->AccountDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        dlg->AccountTree()->setCurrentItem(dlg->FindItem(QStringLiteral("op")));
        // A letter typed into the name and taken back: the same account, marked changed.
        auto* name = dlg->findChild<QLineEdit*>(QString::number(CUACSettingDlg::IDC_ACCOUNT));
        ASSERT_TRUE(name);
        QTest::keyClick(name, Qt::Key_X);
        QTest::keyClick(name, Qt::Key_Backspace);
        ASSERT_EQ(name->text(), QStringLiteral("op"));
        // Gone, so that what is compared afterwards is what Apply wrote.
        ASSERT_TRUE(QFile::remove(AccountFile()));
        dlg->findChild<QPushButton*>(QString::number(CUACSettingDlg::IDC_APPLY))->click();
        EXPECT_TRUE(QFile::exists(AccountFile())) << "Apply wrote the file";
        dlg->hide();
    }
    // Each NVR's link lost and back: its reconnection makes its channels anew.
    void ReconnectNvrs()
    {
        for (const QString& id : { kMoll, kKest }) {
            CDevice* device = nullptr;
            ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(id, device));
            auto* nvr = static_cast<CNVSInfo*>(device);
            const std::string host
                = (nvr->GetIP() + QLatin1Char(':') + nvr->GetPort(0)).toStdString();
            const CNVSInfo::ChannelPtr before = nvr->GetChannelAt(0);
            vyrasim::SimControl::DropLink(host);
            ASSERT_TRUE(WaitPumping(
                [&] { return nvr->IsConnectionLost() && nvr->IsReconnectActive(); }, 30000));
            vyrasim::SimControl::RestoreLink(host);
            ASSERT_TRUE(WaitPumping(
                [&] {
                    return nvr->IsLinkUp() && !nvr->IsReconnectActive() && nvr->IsReconnectIdle();
                },
                30000));
            ASSERT_NE(nvr->GetChannelAt(0), before);
        }
    }
    // The device pane's Reconnect of the first NVR (its channels made anew) and of the camera.
    void ReconnectFromTheDevicePane()
    {
        for (const char* name : { "Moll Front", "Entrance" }) {
            SCOPED_TRACE(name);
            ReconnectFromTheDevicePane(QLatin1String(name));
        }
    }
    void ReconnectFromTheDevicePane(const QString& name)
    {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tab);
        tab->BuildDeviceTree();
        const auto found = tab->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        tab->Tree()->SelectItem(found.first());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    }

    std::map<QString, QByteArray> m_stored;
};

} // namespace stored_entries

using stored_entries::StoredEntriesTest;

TEST_F(StoredEntriesTest, EveryEntryOfEveryFileOutlivesWhatARunMeets)
{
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
    PlaceFiles();
    const stored_entries::Entries stored = Read();
    for (const auto& [entry, text] : stored)
        EXPECT_FALSE(text.empty() || text == "<none>" || text == "<not XML>") << entry;
    // What the runs could lose is there to lose.
    const std::string stairs = stored_entries::kMollStairs.toStdString();
    for (const auto& [entry, holds] :
        { std::pair { "setting.xml/Devices", "EnableFromRecord=[1] AdvEventCheck=[0]" },
            std::pair { "setting.xml/Devices",
                "Index=[1] AutoSwitch=[0] StreamType=[0] EnableFromRecord=[1] AdvEventCheck=[0]" },
            std::pair { "setting.xml/SeqManagerSetting", "<SITE dis=[Stairs]" },
            std::pair { "setting.xml/GoogleMaps", stairs.c_str() },
            std::pair { "setting.xml/EMaps", stairs.c_str() },
            std::pair { "ConnectionInfo.xml", "DFlag=[1]" },
            std::pair { "LastProfileInfo.xml", stairs.c_str() },
            std::pair { "AccountData.xml", stairs.c_str() }, std::pair { "Layout.db", "Quad" },
            std::pair { "registry-user.ini", "AlarmPcm" } })
        EXPECT_NE(stored.at(entry).find(holds), std::string::npos) << entry << ": " << holds;

    const struct {
        const char* run;
        bool reachable;
        std::function<void()> during;
    } runs[] = {
        { "a start with every device unreachable", false, [] {} },
        { "the account dialog's Apply in a start with every device unreachable", false,
            [this] { ApplyAccounts(); } },
        { "each NVR's channels made anew by its reconnection", true, [this] { ReconnectNvrs(); } },
        { "the device pane's Reconnect of an NVR and of the camera", true,
            [this] { ReconnectFromTheDevicePane(); } },
        { "a switch to a user denied a channel and the camera", true,
            [this] { SwitchTo(QStringLiteral("op"), QStringLiteral("oppw")); } },
        { "a logout and a login back", true, [this] { LogoutAndBack(); } },
        { "a switch away and back", true,
            [this] {
                SwitchTo(QStringLiteral("op"), QStringLiteral("oppw"));
                SwitchTo(DefaultAccountName(), QStringLiteral("root"));
            } },
        { "the saves a run makes from memory", true,
            [this] {
                ASSERT_TRUE(m_doc->SaveAllSettings());
                m_doc->SaveLastProfile(false);
            } },
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        PutFilesBack();
        for (const char* host : stored_entries::kHosts)
            run.reachable ? vyrasim::SimControl::RestoreLink(host)
                          : vyrasim::SimControl::DropLink(host);
        StartFrameAndDocument();
        run.during();
        if (HasFatalFailure())
            return;
        Close();
        const stored_entries::Entries after = Read();
        for (const auto& [entry, text] : stored)
            EXPECT_EQ(after.at(entry), text) << entry;
    }
}

// A device pane's report that reaches the window while it closes (its worker ended as the
// operator confirmed the close) asks for a save after the close's own, when the shutdown has
// closed the panes: every file keeps what the close wrote.
TEST_F(StoredEntriesTest, AReportArrivingDuringTheCloseChangesNoFile)
{
    PlaceFiles();
    const stored_entries::Entries stored = Read();
    for (int report : { CDeviceDlg::kDeviceReconnected, CDeviceDlg::kDeviceModified }) {
        SCOPED_TRACE(report);
        PutFilesBack();
        StartFrameAndDocument();
        PostCommand(MainCommandTarget(), report, stored_entries::kMoll);
        Close();
        const stored_entries::Entries after = Read();
        for (const auto& [entry, text] : stored)
            EXPECT_EQ(after.at(entry), text) << entry;
    }
}
