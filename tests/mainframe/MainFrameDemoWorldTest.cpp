// The real main window on the simulator's demo world: a snapshot format chosen in the Settings
// sheet reaches the next snapshot, the e-map tree's rebuild, and the close that saves
// everything before the devices go down.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "emap/EmapTreeDlg.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "liveview/CellMenu.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutCells.h"
#include "liveview/LayoutDB.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameDemoWorldTest : public test::ClientFrameFixture {
protected:
    MainFrameDemoWorldTest()
        : ClientFrameFixture(QStringLiteral("close-e2e"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.clear();
    }

    void Start()
    {
        StartDemo(QSize(1400, 900));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        Passes(3);
    }

    CLiveviewView* FirstTileCell() const
    {
        for (CLiveviewView* cell : Cells())
            if (cell && !cell->GetViewerID().isEmpty())
                return cell;
        return nullptr;
    }

    QStringList Snapshots(const char* pattern) const
    {
        return QDir(m_frame->Links().LiveCells().SnapshotFolder())
            .entryList({ QLatin1String(pattern) }, QDir::Files);
    }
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
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), setting));
    EXPECT_TRUE(setting.contains("Jpg=\"1\"")) << setting.constData();

    CLiveviewView* cell = FirstTileCell();
    ASSERT_TRUE(cell);
    Passes(2);
    EXPECT_TRUE(cell->OnCellCommand(cellcmd::kSnapshotSingle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Snapshots("*.jpg").size() == 1; }));
    EXPECT_TRUE(Snapshots("*.bmp").isEmpty());
}

// Yes to the question while a time search is open on the Playback tab: the settings, the
// Liveview tiles kept for its return (with a rotation changed before the tab was left), the
// docking layout and every user-defined layout are written; the
// time search goes before the pane arrangement is saved; every device goes down after the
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
    // The operator then opens a time search on the Playback tab and closes with it open.
    const QPointer<CTimeSearchDlg> search = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(search && search->isVisible());
    const QString settingFile = DataPath(QStringLiteral("setting.xml"));
    const QString profileFile = DataPath(QStringLiteral("LastProfileInfo.xml"));
    const QString dockFile = m_root + QStringLiteral("/layouts/VyraLayout_201410.layout");
    for (const QString& f : { settingFile, profileFile, dockFile })
        QFile::remove(f);

    // What each shutdown step found: the calls the engine had seen, the files written,
    // whether any timer still ran and whether the time search was still there.
    struct Seen {
        QString step;
        uint64_t calls;
        bool filesWritten;
        bool timerRunning;
        bool timeSearchOpen;
    };
    std::vector<Seen> seen;
    vyrasim::SimCallWatch signOuts({ "De_Si" });
    SetTraceSink([&](const QString& line) {
        if (!line.startsWith(QStringLiteral("Shutdown: ")))
            return;
        bool timer = false;
        for (int id : { 0, 2, 8 })
            timer |= m_frame->IsTimerSet(id);
        seen.push_back({ line.mid(10).trimmed(), vyrasim::SimControl::NextCallSeq(),
            QFile::exists(settingFile) && QFile::exists(profileFile), timer, !search.isNull() });
    });
    const int connected = vyrasim::SimControl::ConnectionCount();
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
    const auto timeSearch = step("time search");
    const auto docking = step("docking layout");
    ASSERT_NE(timeSearch, seen.end());
    ASSERT_NE(docking, seen.end());
    const auto at = [&](auto it) { return it - seen.begin(); };
    ASSERT_LT(at(timeSearch), at(docking));
    ASSERT_LT(at(docking), at(devices));

    // The connections signed out between two points of the engine's calls.
    const auto log = signOuts.Calls();
    auto signedOut = [&](uint64_t from, uint64_t to) {
        std::vector<std::string> connections;
        for (const vyrasim::SimCall& call : log)
            if (call.seq >= from && call.seq < to)
                connections.push_back(call.args.empty() ? std::string() : call.args[0]);
        return connections;
    };
    // The time search goes in its own step, before the pane arrangement is saved; the frame no
    // longer points at it.
    EXPECT_TRUE(timeSearch->timeSearchOpen);
    EXPECT_FALSE(docking->timeSearchOpen);
    EXPECT_FALSE(m_frame->Links().PlaybackTab().TimeSearchDialog());
    EXPECT_TRUE(signedOut(0, timeSearch->calls).empty()) << "a device went down before its step";
    EXPECT_EQ(signedOut(timeSearch->calls, (timeSearch + 1)->calls).size(), 1u)
        << "the time search's playback connection goes with it";
    EXPECT_TRUE(signedOut((timeSearch + 1)->calls, devices->calls).empty())
        << "a device went down before its step";
    // Every other device of the document goes in the devices step.
    const auto devicesGone = signedOut(devices->calls, UINT64_MAX);
    EXPECT_EQ(int(devicesGone.size()), connected - 1);
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_TRUE(QFile::exists(dockFile));

    QByteArray profile;
    ASSERT_TRUE(DecryptSettingsFileBytes(profileFile, profile));
    EXPECT_TRUE(profile.contains("ImageRotate=\"90\"")) << profile.constData();

    // Every layout is in the database and the list is empty.
    {
        CsLock lock(g_csCustomLayouts);
        EXPECT_TRUE(g_CustomLayouts.empty());
    }
    LoadCustomLayoutsAtStartup(DataPath(QStringLiteral("Layout.db")));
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
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    tree->SetTimer(1, 500);
    int during = -1;
    QTimer::singleShot(0, [&] { during = tree->IsTimerSet(1) ? 1 : 0; });
    m_frame->Controllers().maps->RefreshEmapTree();
    EXPECT_EQ(during, 0) << "the blink was off while the tree was rebuilt";
    EXPECT_TRUE(tree->IsTimerSet(1));
}

// At the start, before any camera reports a change of state, each camera of the profile's tiles
// shows as shown in the device tree.
TEST_F(MainFrameDemoWorldTest, TheTreeShowsTheProfilesCamerasAsShownFromTheStart)
{
    Start();
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    CViewerManager& viewers = m_doc->GetViewerManager();
    ASSERT_GT(viewers.GetCount(), 0);
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.GetAt(i, &tile) && tile);
        QTreeWidgetItem* item = tab->FindDeviceItem(tile->GetDeviceID());
        if (!item)
            continue;
        const int icon = CDevicePanel::ItemIcon(item);
        EXPECT_TRUE(icon == devtree::kIconCameraShown || icon == devtree::kIconKestShown
            || icon == devtree::kIconLost)
            << tile->GetDeviceID().toStdString() << " icon " << icon;
    }
}
