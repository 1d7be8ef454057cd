// An export from the real main window's Playback tab: the time search of the second-family
// demo NVR fetches the recording through the download dialog into the dated folder.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "controls/AFCYearSelectWnd.h"
#include "mainframe/CommandIds.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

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

class MainWindowExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("export-e2e"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        SetPlaybackProgramCheck([] { return false; });
        vyrasim::SimControl::Reset();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        DemoSeedResult seeded;
        QString error;
        ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->resize(1400, 900);
        m_frame->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        CTimeSearchDlg::SetExportFolderChooser({});
        m_frame.reset();
        m_doc.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        MessageBox::SetAutoAnswer(0);
        SetPlaybackProgramCheck({});
        vyrasim::SimControl::Reset();
        qunsetenv("VYRA_DOCUMENTS_DIR");
    }

    QString m_root;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
};

} // namespace

TEST_F(MainWindowExportTest, PlaybackTabExportRunsThroughTheDownloadDialog)
{
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabPlayback));
    auto* button = qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kTimeSearch));
    ASSERT_TRUE(button && button->menu());
    QAction* entry = nullptr;
    for (QAction* a : button->menu()->actions())
        if (a->text() == QLatin1String("S-NVR East"))
            entry = a;
    ASSERT_TRUE(entry);
    entry->trigger();
    CTimeSearchDlg* dlg = m_frame->TimeSearchDialog();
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
    CTimeSearchDlg::SetExportFolderChooser([&root](const QString&) { return root; });
    MessageBox::SetAutoAnswer(IDNO); // not the tools
    auto* exportButton = dlg->findChild<QPushButton*>(QStringLiteral("3"));
    ASSERT_TRUE(exportButton && exportButton->isEnabled());

    // The download dialog is shown while the file comes.
    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    exportButton->click();
    qApp->removeEventFilter(&watcher);

    EXPECT_EQ(watcher.shown, 1);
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
