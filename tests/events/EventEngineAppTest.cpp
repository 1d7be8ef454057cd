// The engine in the real main window: start-up on the simulator's NVRs, an NVR event, and the
// close.
#include "mainframe/FrameControllers.h"
#include "mainframe/eventpanes/IEvents.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/RecordingMaps.h"
#include "tests/common/ScopedLink.h"
#include "tests/common/TestEnv.h"

#include "controls/BasicListCtrl.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/AlarmEventList.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventPanelDlg.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "events/IVADialog.h"
#include "events/PeopleCountDevicePanel.h"
#include "events/PeopleCountDlg.h"
#include "mainframe/CommandIds.h"
#include "platform/core/Waits.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/TaskPanel.h"
#include "playback/InstantPlaybackPopups.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kMollLobby = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kMollStairs = QStringLiteral("4f0c6a52-1d2e-4b7a-9c11-0a0000000002");
constexpr int kMotion = 13;
constexpr int kCameraDI = 16;

class EngineAppTest : public test::ClientFrameFixture {
protected:
    EngineAppTest()
        : ClientFrameFixture(QStringLiteral("events-app"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        // A pop-up whose recording is not ready yet says so in a modal box: answered at once.
        MessageBox::SetAutoAnswer(IDOK);
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        MessageBox::SetAutoAnswer(0);
    }
    void Place(const QString& fixture, const QString& name)
    {
        PlaceFixture(QStringLiteral("app/") + fixture, name);
    }
    // An NVR event on the first NVR, delivered before it returns.
    static void Inject(int type, int site)
    {
        EXPECT_GE(vyrasim::SimControl::InjectEvent("127.0.0.1:1095", type, site), 1);
        std::thread flusher([] { vyrasim::SimControl::FlushCallbacks(); });
        WaitForThread(flusher);
    }
};

bool PanelHolds(const QString& key)
{
    CsLock lock(g_alarmedSitesForPanelLock);
    return std::find(g_alarmedSitesForPanel.begin(), g_alarmedSitesForPanel.end(), key)
        != g_alarmedSitesForPanel.end();
}

} // namespace

TEST_F(EngineAppTest, StartUpRunsTheFrameSetupAndAnNvrEventReachesThePanelList)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    Place(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    Place(QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    StartFrameAndDocument();

    // The frame's set is stored and the dispatch thread runs.
    ASSERT_NE(g_eventDispatchThread, nullptr);
    EXPECT_TRUE(g_eventDispatchThread->IsAlive());
    EXPECT_EQ(g_eventDispatches.size(), 1u);
    EXPECT_EQ(g_eventAlarms.size(), 1u);
    TakeAlarmedSitesForPanel();

    // A motion event of the first NVR's second channel.
    Inject(kMotion, 2);
    CNVSInfo* nvr = nullptr;
    ASSERT_TRUE(FindDocNvr(kMoll, nvr));
    const auto stairs = nvr->FindChannelShared(kMollStairs);
    ASSERT_TRUE(stairs);
    EXPECT_TRUE(stairs->GetAlarm());

    // The producer's next passes carry the channel's key through the dispatch thread to the
    // event panel, which turns it into one row for that channel.
    const QString key = kMoll + QLatin1Char('/') + kMollStairs;
    auto* panel = qobject_cast<CEventPanelDlg*>(m_frame->GetPaneDialog(kPaneEvent));
    ASSERT_NE(panel, nullptr);
    auto rowsOf = [&](const QString& channel) {
        int n = 0;
        for (int row = 0; row < panel->List()->RowCount(); ++row)
            n += panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == channel;
        return n;
    };
    auto rowsOfStairs = [&] { return rowsOf(kMollStairs); };
    const uint64_t before = g_eventDispatchThread->DispatchedCount();
    ASSERT_TRUE(WaitPumping(
        [&] { return rowsOfStairs() == 1 && g_eventDispatchThread->DispatchedCount() > before; },
        30000));
    EXPECT_FALSE(PanelHolds(key) && rowsOfStairs() == 0);
    // A digital input of the first channel gives that channel its own row.
    Inject(kCameraDI, 1);
    ASSERT_TRUE(WaitPumping([&] { return rowsOf(kMollLobby) == 1; }, 30000));
    EXPECT_EQ(rowsOfStairs(), 1);
    panel->resize(900, 220);
    EXPECT_TRUE(panel->grab().save(test::ShotsDir() + QStringLiteral("/event-panel.png")));

    // A click on column 0 posts 32892 with the channel's request: the frame opens the
    // camera's instant-playback pop-up.
    int stairsRow = -1;
    for (int row = 0; row < panel->List()->RowCount(); ++row) {
        if (panel->List()->GetCellText(row, CEventPanelDlg::kCellCameraId) == kMollStairs)
            stairsRow = row;
    }
    ASSERT_GE(stairsRow, 0);
    panel->OnListClick(stairsRow, 0);
    ASSERT_TRUE(WaitPumping(
        [&] {
            CInstantPlaybackPopups* popups
                = m_frame->Controllers().instantPlayback->InstantPlaybackPopups();
            return popups && popups->FindOpenForCamera(key);
        },
        15000));
    m_frame->Controllers().instantPlayback->CloseAllInstantPlaybackPopups();

    // Unticking the channel in the advanced event pane stops further rows.
    auto* adv = dynamic_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    ASSERT_NE(adv, nullptr);
    adv->FillDeviceTree();
    CAdvEventDevicePanel* tree = adv->Page()->Tree();
    auto find = [&](const QString& wanted) {
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (auto* info = CAdvEventDevicePanel::ItemInfo(item); info && info->m_strKey == wanted)
                found = item;
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        walk(tree->topLevelItem(0));
        return found;
    };
    // As the user does it: the item is selected, then its box clicked.
    auto userTick = [&](QTreeWidgetItem* item, bool on) {
        tree->setCurrentItem(item);
        tree->NoteClickStart();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    };
    QTreeWidgetItem* nvrItem = find(kMoll);
    QTreeWidgetItem* stairsItem = find(key);
    ASSERT_TRUE(nvrItem && stairsItem);
    // The stored NVR is not ticked, its channel is (its events were listed above): each box
    // shows its own device's flag. Ticking the NVR ticks them all.
    EXPECT_FALSE(CAdvEventDevicePanel::IsTicked(nvrItem));
    EXPECT_TRUE(stairs->GetAdvEventCheck());
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(stairsItem));
    userTick(nvrItem, true);
    EXPECT_TRUE(nvr->GetAdvEventCheck());
    EXPECT_TRUE(CAdvEventDevicePanel::IsTicked(stairsItem));
    adv->resize(640, 480);
    EXPECT_TRUE(adv->grab().save(test::ShotsDir() + QStringLiteral("/event-pane-advanced.png")));
    userTick(stairsItem, false);
    EXPECT_FALSE(stairs->GetAdvEventCheck());
    EXPECT_FALSE(nvr->GetAdvEventCheck());
    Inject(kMotion, 2);
    // Two producer passes (six events each: two NVRs and their channels) are dispatched after the
    // event, so the channel's key has reached the panel's list at least once; one more panel
    // pass empties it.
    const uint64_t later = g_eventDispatchThread->DispatchedCount();
    ASSERT_TRUE(
        WaitPumping([&] { return g_eventDispatchThread->DispatchedCount() > later + 12; }, 30000));
    panel->ProcessPendingEvents();
    EXPECT_EQ(rowsOfStairs(), 1);

    // The pane's "People Counting" link opens the people-counting window, which holds the rest
    // of the program disabled until it is closed.
    emit adv->Panel()->ItemClicked(CEventTaskPanelAdvDlg::kPeopleCountingLink);
    CIVADialog* people = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<CIVADialog*>(w); d && d->isVisible())
            people = d;
    }
    ASSERT_NE(people, nullptr);
    EXPECT_FALSE(m_frame->GetRibbonBar()->isEnabled());
    people->reject();
    EXPECT_TRUE(m_frame->GetRibbonBar()->isEnabled());

    // Ribbon 316 and 317 close and open panes 402 and 429; the flags follow.
    DockingPaneManager* panes = m_frame->GetPaneManager();
    for (auto [command, pane] :
        { std::pair { cmd::kEventPanel, kPaneEvent }, { cmd::kEventPanelTools, kPaneAdvEvent } }) {
        const bool wasClosed = panes->IsPaneClosed(pane);
        m_frame->OnCommand(command, {});
        EXPECT_EQ(panes->IsPaneClosed(pane), !wasClosed) << command;
        m_frame->OnCommand(command, {});
        EXPECT_EQ(panes->IsPaneClosed(pane), wasClosed) << command;
    }
    m_frame->OnCommand(319, {}); // does nothing

    // Closing the window leaves no thread and no store.
    m_frame->CloseDocumentAndFrame();
    m_frame.reset();
    EXPECT_EQ(g_eventDispatchThread, nullptr);
    EXPECT_EQ(g_eventConfig, nullptr);
    EXPECT_TRUE(g_eventDispatches.empty());
}

TEST_F(EngineAppTest, OnScreenTextBoxesAndPopupOptions)
{
    StartFrameAndDocument();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);

    // No tile clicked yet: the box does not change.
    m_frame->Links().LiveCells().UpdateOsdChecks(true, false, true);
    const bool nameChecked = ribbon->State(cmd::kShowChannelName).checked;
    m_frame->OnCommand(cmd::kShowChannelName, {});
    EXPECT_EQ(ribbon->State(cmd::kShowChannelName).checked, nameChecked);
    m_frame->Links().LiveCells().EnableOsdChecks(false);
    for (int id : { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus })
        EXPECT_TRUE(!ribbon->State(id).enabled && !ribbon->State(id).checked) << id;

    // The map views' pop-up timers run while any of the three options is on.
    test::RecordingMaps maps(&m_frame->Links().Maps());
    test::ScopedLink<IMaps> useMaps(m_frame->Links(), &ControllerLinks::Maps, maps);
    m_frame->OnCommand(cmd::kAutoPopDI, {}); // on
    m_frame->OnCommand(cmd::kAutoPopEvent, {}); // on
    m_frame->OnCommand(cmd::kAutoPopEvent, {}); // off while DI stays on
    EXPECT_EQ(maps.Calls("SetPopupTimers").join(QLatin1Char(',')),
        QStringLiteral("SetPopupTimers 1,SetPopupTimers 1"));
    EXPECT_TRUE(m_frame->Links().Events().GetAutoPopDIWnd());
    EXPECT_FALSE(m_frame->Links().Events().GetAutoPopEventWnd());
    m_frame->OnCommand(cmd::kAutoPopDI, {}); // off: nothing left on
    EXPECT_EQ(maps.Calls("SetPopupTimers").join(QLatin1Char(',')),
        QStringLiteral("SetPopupTimers 1,SetPopupTimers 1,SetPopupTimers 0"));
    m_frame->OnCommand(cmd::kAutoRelieveAlarm, {});
    EXPECT_TRUE(m_frame->Links().Events().GetAutoRelieveAlarm());
    EXPECT_EQ(
        maps.Calls("SetAutoClearAlarm"), QStringList { QStringLiteral("SetAutoClearAlarm 1") });
}

// The event filter of a fresh profile (the demo seeder's files) and of a setting.xml whose
// current-event list is bare or out of range: the filter page shows what the panel uses, and
// a new operator sees every event type.
TEST_F(EngineAppTest, EventFilterStartsWithTheListDefaults)
{
    const auto page = [this] {
        auto* pane = dynamic_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
        return pane ? pane->Page() : nullptr;
    };
    DemoSeedResult seeded;
    QString error;
    ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
    StartFrameAndDocument();
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->RowsEdit()->text(), "1000");
    EXPECT_TRUE(page()->TypeBox(CEventSettingTabDlg::kAll)->isChecked());
    EXPECT_EQ(m_frame->GetClientControl().GetSupportEventType(false), 1);
    QWidget* pane = m_frame->GetPaneDialog(kPaneAdvEvent);
    pane->resize(900, 330);
    pane->show();
    QApplication::processEvents();
    EXPECT_TRUE(pane->grab().save(test::ShotsDir() + QStringLiteral("/event-filter-defaults.png")));
    Stop();

    struct Case {
        const char* section;
        const char* rows;
        int mask;
        bool all;
    } cases[] = {
        { "<AdvEvent_Current/>", "1000", 1, true },
        { "<AdvEvent_Current RowLimit=\"\" SupportEventType=\"\"/>", "1000", 1, true },
        { "<AdvEvent_Current RowLimit=\"0\" SupportEventType=\"6\"/>", "100", 6, false },
        { "<AdvEvent_Current RowLimit=\"99999\" SupportEventType=\"1\"/>", "65535", 1, true },
        { "<AdvEvent_Current RowLimit=\"500\" SupportEventType=\"0\"/>", "500", 0, false },
    };
    for (const Case& c : cases) {
        QFile fixture(test::DataDir() + QStringLiteral("/app/setting_devices.xml"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(fixture.readAll());
        xml.replace(QStringLiteral("</Vyra_Client_Setting>"),
            QLatin1String(c.section) + QStringLiteral("</Vyra_Client_Setting>"));
        QFile setting(DataPath(QStringLiteral("setting.xml")));
        ASSERT_TRUE(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        setting.write(xml.toUtf8());
        setting.close();
        StartFrameAndDocument();
        ASSERT_TRUE(page()) << c.section;
        EXPECT_EQ(page()->RowsEdit()->text(), c.rows) << c.section;
        EXPECT_EQ(m_frame->GetClientControl().GetRowLimit(false), QString(c.rows).toInt())
            << c.section;
        EXPECT_EQ(m_frame->GetClientControl().GetSupportEventType(false), c.mask) << c.section;
        EXPECT_EQ(page()->TypeBox(CEventSettingTabDlg::kAll)->isChecked(), c.all) << c.section;
        EXPECT_EQ(page()->TypeBox(CEventSettingTabDlg::kMotion)->isChecked(), (c.mask & 3) != 0)
            << c.section;
        Stop();
    }
}

// The people-counting window opened from the advanced event pane on the document's devices: an
// NVR's box ticks its cameras, and a camera's box updates its NVR.
TEST_F(EngineAppTest, PeopleCountingTreeTicksFollowTheDocumentsDevices)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    Place(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    Place(QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    ASSERT_TRUE(QDir().mkpath(DataPath(QStringLiteral("IVA"))));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DataPath(QStringLiteral("IVA/people.db")).toUtf8().constData(), &db),
            SQLITE_OK);
        const QString sql = QStringLiteral(
            "CREATE TABLE nvr (ID TEXT PRIMARY KEY, Name TEXT, PluginName TEXT);"
            "CREATE TABLE camera (NVRID TEXT, SiteID TEXT, SiteName TEXT, InColor INTEGER,"
            " OutColor INTEGER);"
            "INSERT INTO nvr VALUES ('%1', 'Main', 'MollNVRLV');"
            "INSERT INTO camera VALUES ('%1', '%2', 'Lobby', 255, 16711680);"
            "INSERT INTO camera VALUES ('%1', '%3', 'Stairs', 255, 16711680);")
                                .arg(kMoll, kMollLobby, kMollStairs);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    StartFrameAndDocument();
    auto* adv = dynamic_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
    ASSERT_NE(adv, nullptr);
    emit adv->Panel()->ItemClicked(CEventTaskPanelAdvDlg::kPeopleCountingLink);
    CIVADialog* people = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<CIVADialog*>(w); d && d->isVisible())
            people = d;
    }
    ASSERT_NE(people, nullptr);
    CPeopleCountDevicePanel* tree = people->Page()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    QTreeWidgetItem* nvr = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(nvr->childCount(), 2);
    QTreeWidgetItem* lobby = nvr->child(0);
    QTreeWidgetItem* stairs = nvr->child(1);
    auto ticks = [&] {
        QString out;
        for (QTreeWidgetItem* item : { nvr, lobby, stairs })
            out += item->checkState(0) == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    const struct {
        QTreeWidgetItem* item;
        bool on;
        const char* after; // NVR, lobby, stairs
    } steps[] = {
        { nvr, true, "111" }, // the NVR ticks its cameras
        { stairs, false, "010" }, // a camera unticked unticks its NVR
        { stairs, true, "111" }, // and ticks it again once every camera is ticked
        { nvr, false, "000" }, { lobby, true, "010" }, // one camera of two: the NVR stays unticked
    };
    for (const auto& step : steps) {
        step.item->setCheckState(0, step.on ? Qt::Checked : Qt::Unchecked); // the user's click
        EXPECT_EQ(ticks(), QString::fromLatin1(step.after)) << step.item->text(0).toStdString();
    }
    people->reject();
}
