// An export from the real main window's Playback tab: the time search of the second-family
// demo NVR fetches the recording through the download dialog into the dated folder.
#include "mainframe/MainFrame.h"

#include "controls/AFCYearSelectWnd.h"
#include "platform/ui/MessageBox.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>

using namespace vyra;

namespace {

// Counts the download dialogs shown.
struct ShowWatcher : QObject {
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && dynamic_cast<CHttpDownloadDlg*>(o))
            ++shown;
        return false;
    }
};

class MainWindowExportTest : public test::ClientFrameFixture {
protected:
    MainWindowExportTest()
        : ClientFrameFixture(QStringLiteral("export-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        // The NVR by a port of the test's own, where its exports are served: the client on the
        // demo world may hold the NVR's own port.
        const std::string nvr = "127.0.0.1:18000";
        const int port = vyrasim::SimControl::ServeExportsOnOwnPort(nvr);
        ASSERT_GT(port, 0);
        m_demoPorts[nvr] = port;
        StartDemo(QSize(1400, 900), false);
    }
    void TearDown() override
    {
        CTimeSearchDlg::SetExportFolderChooser({});
        ClientFrameFixture::TearDown();
    }
};

} // namespace

TEST_F(MainWindowExportTest, PlaybackTabExportRunsThroughTheDownloadDialog)
{
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());

    // Yesterday 11:00 to 11:01 on the NVR's clock: recorded whatever the hour of the run.
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    dlg->OnCalendarSelChange();
    ASSERT_GE(dlg->NameView()->Rows().size(), 1u);
    dlg->NameView()->SetRowChecked(0, true);
    const int64_t wall = QDateTime(day, QTime(11, 0), Qt::UTC).toSecsSinceEpoch();
    dlg->SetPickers(wall, wall + 60);

    const QString root = m_root + QStringLiteral("/exports");
    // The picker opens on a folder that is there, so that it can be chosen at once.
    QString preset;
    CTimeSearchDlg::SetExportFolderChooser([&](const QString& shown) {
        preset = shown;
        return root;
    });
    MessageBox::SetAutoAnswer(IDNO); // not the tools
    auto* exportButton = dlg->findChild<QPushButton*>(QStringLiteral("3"));
    ASSERT_TRUE(exportButton && exportButton->isEnabled());

    // The download dialog is shown while the file comes.
    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    exportButton->click();
    qApp->removeEventFilter(&watcher);

    EXPECT_EQ(watcher.shown, 1);
    EXPECT_TRUE(QFileInfo(preset).isDir()) << preset.toStdString();
    EXPECT_TRUE(MessageBox::ShownTexts().contains(QStringLiteral("File has been exported")))
        << MessageBox::ShownTexts().join('|').toStdString();
    EXPECT_FALSE(dlg->isVisible());
    const QString dated
        = root + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QStringList files = QDir(dated).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".avi"))) << files[0].toStdString();
    EXPECT_GT(QFileInfo(dated + QLatin1Char('/') + files[0]).size(), 0);
}
