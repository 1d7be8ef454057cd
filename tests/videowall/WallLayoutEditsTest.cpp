// The real main window on the Video Wall tab against the fake wall server: a grid chosen for a
// sequence layout (and a new layout's grid) stored and sent, a monitor hidden through its check
// button, and the wall's own cameras shown although this client does not know them.
#include "tests/videowall/WallFrameFixture.h"

#include "liveview/SeqGroupInfo.h"
#include "liveview/SeqLayoutInfo.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Trace.h"

#include <QLineEdit>
#include <QTest>

namespace {

const QString kEditedMonitor = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");
const QString kEntrancesLayout = QStringLiteral("{C0000000-0000-4000-8000-000000000001}");

// The cells the server's configuration holds for a sequence layout of Wall B; -1 when missing.
int StoredLayoutCells(CMatrixInfo* server, const QString& layoutGuid)
{
    for (const WALL_MONITOR_INFO& m : server->GetConfig().Monitors()) {
        if (!m.Groups)
            continue;
        for (const auto& group : m.Groups->Groups()) {
            CSeqLayoutInfo* layout = nullptr;
            if (group->FindLayout(layoutGuid, &layout) && layout && layout->GetContent())
                return int(layout->GetContent()->Grid.Cells.size());
        }
    }
    return -1;
}

// The received "Monitors" document of a sequence layout with that option, empty when none.
QString SentSequenceDocument(const FakeWallServer& fake, const QString& layoutGuid, int option)
{
    const QString mark = QStringLiteral("GUID=\"%1\" option=\"%2\"").arg(layoutGuid).arg(option);
    for (const QString& doc : fake.Documents()) {
        if (doc.contains(mark))
            return doc;
    }
    return {};
}

} // namespace

TEST_F(WallFrameTest, GridChosenForASequenceLayoutIsStoredAndSent)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);

    // 2 x 2 for the selected layout "Entrances" (one cell so far).
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    ASSERT_EQ(StoredLayoutCells(server, kEntrancesLayout), 1);
    m_frame->OnCommand(cmd::kLayout2x2, {});
    ASSERT_TRUE(
        fake.WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"1\"").arg(kEntrancesLayout)));
    const QString sent = SentSequenceDocument(fake, kEntrancesLayout, 1);
    EXPECT_EQ(Count(sent, QStringLiteral("<Cell ")), 4) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Name=\"Wall B\""))) << sent.toStdString();
    EXPECT_EQ(StoredLayoutCells(server, kEntrancesLayout), 4);
    EXPECT_FALSE(sent.contains(QStringLiteral("IsShow"))) << "the sequences form, not a layout";

    // A layout added to the group starts as an 8 x 8 grid, stored and sent at once.
    Tree().setCurrentItem(Find(QStringLiteral("Sequence Group")));
    m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    const QString added = CMatrixPanel::Info(g_hSelectedWallLayoutItem)->groupId;
    ASSERT_TRUE(fake.WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"1\"").arg(added)));
    EXPECT_EQ(Count(SentSequenceDocument(fake, added, 1), QStringLiteral("<Cell ")), 64);
    EXPECT_EQ(StoredLayoutCells(server, added), 64);
}

// "Delete Layout" on the one selected layout deletes it at once; the busy box is for several.
TEST_F(WallFrameTest, DeleteLayoutCommandDeletesTheSelectedLayoutWithoutTheBusyBox)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Yard")));
    const QString yard = CMatrixPanel::Info(Find(QStringLiteral("Yard")))->groupId;

    QStringList trace;
    vyra::SetTraceSink([&](const QString& line) { trace << line; });
    m_frame->OnCommand(cmd::kDelSequenceLayout, {});
    vyra::SetTraceSink({});
    EXPECT_EQ(trace.filter(QStringLiteral("Multi-Layouts")), QStringList {}) << "no busy box";
    EXPECT_EQ(Find(QStringLiteral("Yard")), nullptr);
    EXPECT_EQ(StoredLayoutCells(server, yard), -1);
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), QStringLiteral("Entrances"));
    EXPECT_TRUE(fake.WaitForDocument(QStringLiteral("GUID=\"%1\" option=\"2\"").arg(yard)));
}

TEST_F(WallFrameTest, MonitorCheckButtonKeepsTheMonitorsShownState)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    options.applyAndAnswer = true;
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(server->GetName()));
    ASSERT_TRUE(Ribbon().State(cmd::kFirstMonitorButton).checked);
    ASSERT_EQ(Wall().GetSelectedMonitorName(), QStringLiteral("Wall A"));

    // Wall A off: told to the server, kept by the client, and the server's answer agrees.
    m_frame->OnCommand(cmd::kFirstMonitorButton, {});
    EXPECT_EQ(server->GetConfig().Monitors().front().Shown, 0) << "kept before any answer";
    MarkOld(Find(server->GetName()));
    ASSERT_TRUE(fake.WaitForDocument(
        QStringLiteral("<ShowMonitor MonitorGUID=\"%1\" bShow=\"0\"").arg(kEditedMonitor)));
    EXPECT_TRUE(fake.Config().contains("Name=\"Wall A\" ID=\"1\" GUID=\"" + kEditedMonitor.toUtf8()
        + "\" IsSequence=\"0\" IsShow=\"0\""))
        << fake.Config().toStdString();
    ASSERT_TRUE(WaitForNewItem(server->GetName())) << "the server's answer rebuilds the tree";
    EXPECT_EQ(Tree().currentItem(), Find(server->GetName())) << "the server stays selected";
    EXPECT_EQ(server->GetConfig().Monitors().front().Shown, 0);
    EXPECT_FALSE(Ribbon().State(cmd::kFirstMonitorButton).checked);
    EXPECT_TRUE(Ribbon().State(cmd::kFirstMonitorButton + 1).checked);
    EXPECT_EQ(Wall().GetSelectedMonitorName(), QStringLiteral("Wall B"))
        << "the combo starts at the first shown monitor";

    // And on again.
    m_frame->OnCommand(cmd::kFirstMonitorButton, {});
    ASSERT_TRUE(fake.WaitForDocument(
        QStringLiteral("<ShowMonitor MonitorGUID=\"%1\" bShow=\"1\"").arg(kEditedMonitor)));
    EXPECT_EQ(server->GetConfig().Monitors().front().Shown, 1);
    EXPECT_TRUE(Ribbon().State(cmd::kFirstMonitorButton).checked);
}

TEST_F(WallFrameTest, WallCamerasThisClientDoesNotKnowAreShown)
{
    // No device of the client is on this wall.
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    CViewerManager& viewers = m_doc->GetViewerManager();
    const auto tileAt = [&](int cell) {
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetCellIndex() == cell)
                return tile->GetDeviceID();
        }
        return QString();
    };
    const auto wallListed = [&](const char* name) {
        for (const auto& device : *m_doc->GetDeviceManager().WallDevices())
            if (device->GetName() == QLatin1String(name))
                return true;
        return false;
    };

    // The monitor: "Lobby PTZ" in cell 0 and "Gate" in cell 3, from the wall list.
    Tree().setCurrentItem(Find(QStringLiteral("Wall A")));
    EXPECT_TRUE(tileAt(0).contains(QLatin1String("{E0000000-0000-4000-8000-000000000001}")))
        << tileAt(0).toStdString();
    EXPECT_TRUE(tileAt(3).contains(QLatin1String("{E0000000-0000-4000-8000-000000000002}")))
        << tileAt(3).toStdString();
    EXPECT_TRUE(wallListed("VU-RAD Main"));
    EXPECT_TRUE(wallListed("S-NVR East"));

    // A sequence layout: "Gate" in its only cell; the wall list holds that layout's entry only.
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    EXPECT_TRUE(tileAt(0).contains(QLatin1String("{E0000000-0000-4000-8000-000000000002}")))
        << tileAt(0).toStdString();
    EXPECT_TRUE(wallListed("S-NVR East"));
    EXPECT_FALSE(wallListed("VU-RAD Main"));
}

// The interval typed for a wall sequence layout is cut to 5..600 seconds once the edit is
// finished and the edit shows the seconds kept; a number within stays as typed, key by key.
TEST_F(WallFrameTest, WallSequenceIntervalIsClampedAndWrittenBack)
{
    FakeWallServer::Options options;
    options.config = FrameDemoConfig();
    FakeWallServer fake(options);
    CMatrixInfo* server = StartOnWallTab(fake);
    ConnectSelected(server);
    Tree().setCurrentItem(Find(QStringLiteral("Entrances")));
    ASSERT_NE(g_hSelectedWallLayoutItem, nullptr);
    QLineEdit* edit = nullptr;
    for (QWidget* w : Ribbon().FindControls(cmd::kSequenceInterval))
        if (w->isVisibleTo(m_frame.get()) && !edit)
            edit = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)
                                               : w->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    // Keys reach an enabled edit only (the panel enables it with the sequence's controls).
    Wall().EnableIntervalEdit(true);
    ASSERT_TRUE(edit->isEnabled());
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = { { "999", "600" }, { "4", "5" }, { "0", "5" }, { "", "5" }, { "x", "5" },
        { "30", "30" }, { "45", "45" }, { "600", "600" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)) << "changed while typed";
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Ribbon().State(cmd::kSequenceInterval).text, QString::fromLatin1(c.shown));
    }
}
