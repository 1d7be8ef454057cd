// The real main window on the simulator's demo world: a snapshot format chosen in the Settings
// sheet reaches the next snapshot, the e-map tree's rebuild, and the close that saves
// everything before the devices go down.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceClock.h"
#include "emap/EmapTreeDlg.h"
#include "liveview/CellMenu.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutDB.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/core/Clock.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameDemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("close-e2e"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        qputenv("VYRA_REGISTRY_HKCU", (m_root + QStringLiteral("/user.ini")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        SetPlaybackProgramCheck([] { return false; });
        vyrasim::SimControl::Reset();
        vyrasim::SimControl::UseManualClock(1765700000000);
        CDeviceClock::Set(&m_clock);
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        SetTraceSink({});
        m_frame.reset();
        m_doc.reset();
        CDeviceClock::Set(nullptr);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        MessageBox::SetAutoAnswer(0);
        SetPlaybackProgramCheck({});
        qunsetenv("VYRA_DOCUMENTS_DIR");
        qunsetenv("VYRA_REGISTRY_HKCU");
        CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.clear();
    }

    void Start()
    {
        DemoSeedResult seeded;
        QString error;
        ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->KillTimer(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->KillTimer(0);
        m_frame->resize(1400, 900);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        Passes(3);
    }

    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) {
            vyrasim::SimControl::AdvanceClock(40);
            m_frame->LivePump()->Pass();
        }
        QApplication::processEvents();
    }

    CLiveviewView* FirstTileCell() const
    {
        auto* grid = qobject_cast<CSplitterView*>(m_frame->CurrentView());
        if (!grid)
            return nullptr;
        for (CCellPane* c : grid->CellsInReadingOrder()) {
            auto* cell = qobject_cast<CLiveviewView*>(c);
            if (cell && !cell->GetViewerID().isEmpty())
                return cell;
        }
        return nullptr;
    }

    QString DataFile(const QString& name) const
    {
        return m_root + QStringLiteral("/Documents/Kestrava/KEST-Client/") + name;
    }

    QStringList Snapshots(const char* pattern) const
    {
        return QDir(m_frame->SnapshotFolder()).entryList({ QLatin1String(pattern) }, QDir::Files);
    }

    QString m_root;
    vyra::ManualClock m_clock;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
};

} // namespace

TEST_F(MainFrameDemoWorldTest, JpgChosenInTheSheetIsWhatTheNextSnapshotWrites)
{
    Start();
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        auto* bmp = sheet->findChild<QCheckBox*>(QStringLiteral("1104"));
        auto* jpg = sheet->findChild<QCheckBox*>(QStringLiteral("1105"));
        if (!bmp || !jpg) {
            sheet->reject();
            FAIL() << "no format boxes";
        }
        jpg->setChecked(true);
        bmp->setChecked(false);
        sheet->OkButton()->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    QByteArray setting;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataFile(QStringLiteral("setting.xml")), setting));
    EXPECT_TRUE(setting.contains("Jpg=\"1\"")) << setting.constData();

    CLiveviewView* cell = FirstTileCell();
    ASSERT_TRUE(cell);
    Passes(2);
    EXPECT_TRUE(cell->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots("*.jpg").size() == 1; }));
    EXPECT_TRUE(Snapshots("*.bmp").isEmpty());
}

// Yes to the question: the settings, the tiles (with a rotation changed just before), the
// docking layout and every user-defined layout are written; every device goes down after the
// document's save, and no timer runs once the devices start going.
TEST_F(MainFrameDemoWorldTest, CloseWritesEverythingBeforeTheDevicesGoDown)
{
    Start();
    CLiveviewView* cell = FirstTileCell();
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->OnCellCommand(cellcmd::kRotate90));
    CLayoutCells six;
    six.MakeGrid(3);
    six.MergeSelection(QRect(0, 0, 300, 300), { 50, 50 }, { 150, 150 });
    {
        CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.push_back(std::make_unique<CCustomLayout>(QStringLiteral("Six"),
            QStringLiteral("Six_0123456789ABcdef0123456789ABCDEF"), six, QStringLiteral("admin")));
    }
    const QString settingFile = DataFile(QStringLiteral("setting.xml"));
    const QString profileFile = DataFile(QStringLiteral("LastProfileInfo.xml"));
    const QString dockFile = m_root + QStringLiteral("/layouts/VyraLayout_201410.layout");
    for (const QString& f : { settingFile, profileFile, dockFile })
        QFile::remove(f);

    // What each shutdown step found: the calls the engine had seen, the files written, and
    // whether any timer still ran.
    struct Seen {
        QString step;
        size_t calls;
        bool filesWritten;
        bool timerRunning;
    };
    std::vector<Seen> seen;
    vyrasim::SimControl::ClearCallLog();
    SetTraceSink([&](const QString& line) {
        if (!line.startsWith(QStringLiteral("Shutdown: ")))
            return;
        bool timer = false;
        for (int id : { 0, 2, 8 })
            timer |= m_frame->IsTimerSet(id);
        seen.push_back({ line.mid(10).trimmed(), vyrasim::SimControl::CallLog().size(),
            QFile::exists(settingFile) && QFile::exists(profileFile), timer });
    });
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    SetTraceSink({});

    auto step = [&](const char* name) {
        return std::find_if(
            seen.begin(), seen.end(), [&](const Seen& s) { return s.step == QLatin1String(name); });
    };
    const auto devices = step("devices");
    ASSERT_NE(devices, seen.end());
    EXPECT_TRUE(devices->filesWritten) << "the document saved before the devices went";
    EXPECT_FALSE(devices->timerRunning);
    const auto log = vyrasim::SimControl::CallLog();
    for (size_t i = 0; i < devices->calls && i < log.size(); ++i)
        EXPECT_NE(log[i].name, "De_Si") << "a device went down before its step";
    EXPECT_TRUE(std::any_of(log.begin() + std::min(devices->calls, log.size()), log.end(),
        [](const vyrasim::SimCall& c) { return c.name == "De_Si"; }));
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    // The time-search dialog goes before the pane arrangement is saved.
    EXPECT_LT(step("time search"), step("docking layout"));
    EXPECT_LT(step("docking layout"), devices);
    EXPECT_TRUE(QFile::exists(dockFile));

    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(profileFile, profile));
    EXPECT_TRUE(profile.contains("ImageRotate=\"90\"")) << profile.constData();

    // Every layout is in the database and the list is empty.
    {
        CsLock lock(g_csCustomLayouts);
        EXPECT_TRUE(g_CustomLayouts.empty());
    }
    LoadCustomLayoutsAtStartup(DataFile(QStringLiteral("Layout.db")));
    CsLock lock(g_csCustomLayouts);
    ASSERT_EQ(g_CustomLayouts.size(), 1u);
    EXPECT_EQ(g_CustomLayouts.front()->Name, QStringLiteral("Six"));
    EXPECT_EQ(g_CustomLayouts.front()->Cells.cells.size(), 6u);
}

// The rebuild of the e-map tree holds the tree's blink timer off while it runs and starts it
// again afterwards.
TEST_F(MainFrameDemoWorldTest, RefreshEmapTreeHoldsTheBlinkWhileItRebuilds)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->EmapTreeDlg();
    ASSERT_TRUE(tree);
    tree->SetTimer(1, 500);
    int during = -1;
    QTimer::singleShot(0, [&] { during = tree->IsTimerSet(1) ? 1 : 0; });
    m_frame->RefreshEmapTree();
    EXPECT_EQ(during, 0) << "the blink was off while the tree was rebuilt";
    EXPECT_TRUE(tree->IsTimerSet(1));
}
