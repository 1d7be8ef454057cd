// The time search's Export writes each recording of one export to a file of its own, even when
// the NVR gives two recordings the same file name, and asks to replace only what was in the
// folder before: a file kept is skipped, the rest is fetched, and the end says what was kept.
#include "playback/timesearch/TimeSearchDlg.h"

#include "accounts/UACManager.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "platform/ui/MessageBox.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/RecordStore.h"
#include "playback/timesearch/TimeSearchHost.h"
#include "sdk/vyrasite/SimExportServer.h"
#include "tests/common/TestEnv.h"
#include "tests/devices/DeviceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

constexpr char kExportKey[] = "127.0.0.1:18000";

struct ExportFilesHost : ITimeSearchHost {
    CDeviceManager devices;
    QString data;
    CDeviceManager* Devices() override { return &devices; }
    // The export tests never play a recording: the calls that would show one in the live
    // grid, the device tree or the playback panel have nothing to act on here.
    void RemoveAllTiles() override { }
    void SelectLayoutForChannels(int) override { }
    bool ShowChannelInFreeCell(const QString&) override { return true; }
    void RebuildDeviceTree() override { }
    void SetPlaybackPanelPlaying() override { }
    void RepaintLiveViews() override { }
    QString DataFolder() override { return data; }
    bool TilesChanging() override { return false; }
};

struct TimeSearchExportFilesTest : devtest::SimFixture {
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_TRUE(LoadWorld(vyrasim::SimControl::DemoWorldText()));
        CRecordStore::Shared().Reset();
        vyra::MessageBox::ClearShownTexts();
        CHttpDownloadDlg::SetCredentialsAsker([](QWidget*, QString&, QString&) { return false; });
        g_nPlayState = 0;
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        QString id;
        CDevice* nvr = host.devices.CreateDevice(
            2, QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), id);
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        const int port = vyrasim::SimControl::ServeExportsOnOwnPort(kExportKey);
        ASSERT_GT(port, 0);
        nvr->SetPort(QString::number(port), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        host.data = vyra::test::MakeTempDir(QStringLiteral("timesearch-files"));
        root = vyra::test::MakeTempDir(QStringLiteral("export-files"));
        dated = root + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        CTimeSearchDlg::SetExportFolderChooser([this](const QString&) { return root; });
        dlg = std::make_unique<CTimeSearchDlg>(&host);
        ASSERT_TRUE(dlg->OpenNVRPlayback(id));
        dlg->ClearStoredDay();
        dlg->show();
        ASSERT_GT(dlg->NameView()->Rows().size(), 1u);
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        dlg->OnCalendarSelChange();
        const int64_t ten = QDateTime(day, QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        dlg->NameView()->SetRowChecked(0, true);
        dlg->NameView()->SetRowChecked(1, true);
        dlg->SetPickers(ten + 1800, ten + 1860);
    }
    void TearDown() override
    {
        dlg.reset();
        vyrasim::SetExportAnswer(kExportKey, "");
        CTimeSearchDlg::SetExportFolderChooser({});
        CHttpDownloadDlg::SetCredentialsAsker({});
        vyra::MessageBox::SetAutoAnswer(0);
        g_nPlayState = 0;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SimFixture::TearDown();
    }
    // The NVR's export list names these record paths.
    static void NvrLists(const std::vector<std::string>& paths)
    {
        std::string answer = "<A><REC>";
        for (const std::string& p : paths)
            answer += "<RECINFO RecPath='" + p + "'/>";
        vyrasim::SetExportAnswer(kExportKey, answer + "</REC></A>");
    }
    void PressExport()
    {
        vyra::MessageBox::ClearShownTexts();
        dlg->findChild<QPushButton*>(QStringLiteral("3"))->click();
    }
    QByteArray Stored(const QString& name) const
    {
        QFile f(dated + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Served(const std::string& path)
    {
        const std::string bytes = vyrasim::ExportFileBytes(path, 1000); // the size a listed path is served with
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }

    ExportFilesHost host;
    QString root;
    QString dated;
    std::unique_ptr<CTimeSearchDlg> dlg;
};

// Two channels named alike: the NVR files both recordings of a stretch under one name.
const std::string kGateCh1Path = "/export/ch01/Gate_1000.avi";
const std::string kGateCh2Path = "/export/ch02/Gate_1000.avi";

TEST_F(TimeSearchExportFilesTest, RecordingsOfOneNameLandInFilesOfTheirOwn)
{
    NvrLists({ kGateCh1Path, kGateCh2Path });
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    PressExport();
    // Nothing in the folder before: no question, and both recordings kept whole.
    EXPECT_EQ(vyra::MessageBox::ShownTexts().join('|').toStdString(), "File has been exported");
    const QStringList files = QDir(dated).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.join('|').toStdString(), "Gate_1000.avi|Gate_1000_2.avi");
    EXPECT_EQ(Stored(files[0]), Served(kGateCh1Path));
    EXPECT_EQ(Stored(files[1]), Served(kGateCh2Path));
    EXPECT_NE(Served(kGateCh1Path), Served(kGateCh2Path));
}

TEST_F(TimeSearchExportFilesTest, AFileKeptFromBeforeIsSkippedAndTheRestIsFetched)
{
    NvrLists({ kGateCh1Path, kGateCh2Path });
    vyra::MessageBox::SetAutoAnswer(vyra::IDYES);
    PressExport();
    ASSERT_EQ(QDir(dated).entryList(QDir::Files).size(), 2);
    QFile::remove(dated + QStringLiteral("/Gate_1000_2.avi"));
    const QByteArray first = Stored(QStringLiteral("Gate_1000.avi"));

    // The same export again, keeping what is there: the first file is asked about and kept,
    // the second is fetched again, and the end says which file was kept.
    dlg->show();
    vyra::MessageBox::SetAutoAnswer(vyra::IDNO);
    PressExport();
    const QStringList shown = vyra::MessageBox::ShownTexts();
    ASSERT_EQ(shown.size(), 2) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.back().startsWith(QStringLiteral("File has been exported")));
    EXPECT_TRUE(shown.back().contains(QStringLiteral("Gate_1000.avi")))
        << shown.back().toStdString();
    EXPECT_EQ(Stored(QStringLiteral("Gate_1000.avi")), first);
    EXPECT_EQ(Stored(QStringLiteral("Gate_1000_2.avi")), Served(kGateCh2Path));

    // Nothing fetched when every file is kept: not reported as exported.
    dlg->show();
    PressExport();
    ASSERT_FALSE(vyra::MessageBox::ShownTexts().isEmpty());
    EXPECT_FALSE(vyra::MessageBox::ShownTexts().back().startsWith(
        QStringLiteral("File has been exported")));
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
