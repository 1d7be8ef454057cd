// The video-wall pane and its tree against a recording host: the tree's contents, its menus,
// in-place renames, layout deletion and the selection's effect on the frame.
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"
#include "videowall/WallHost.h"

#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/FakeWallServer.h"
#include "tests/common/RecordingWallHost.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStyledItemDelegate>

using vyra::test::FakeWallServer;

namespace {

// An unreadable file gives an empty string, and the failure then has to show where the text is
// parsed or looked up.
QString DemoConfig()
{
    QFile file(vyra::test::DataDir() + QStringLiteral("/videowall/demo-wall.xml"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A host whose named wait closes the frame's wall pane, as a close of the frame during that wait
// would.
class ClosingHost : public vyra::test::RecordingWallHost {
public:
    // The name of the host call that closes the pane. While it is empty no call matches, since
    // CloseAt is always given a real name.
    QString closeAt;
    std::function<void()> close;
    // The base class records the call first, so it is in the list even when the pane goes away
    // right after. The other two overrides keep the same order.
    void FillWallMonitors(CMatrixInfo* server) override
    {
        RecordingWallHost::FillWallMonitors(server);
        CloseAt(QStringLiteral("FillWallMonitors"));
    }
    void ShowWallLayout1x1() override
    {
        RecordingWallHost::ShowWallLayout1x1();
        CloseAt(QStringLiteral("ShowWallLayout1x1"));
    }
    void OnEnableSequence() override
    {
        RecordingWallHost::OnEnableSequence();
        CloseAt(QStringLiteral("OnEnableSequence"));
    }

private:
    void CloseAt(const QString& at)
    {
        if (at == closeAt && close)
            std::exchange(close, {})();
    }
};

// Each test gets its own fake server, recording host and pane. The pane works through a pointer to
// the host, so the host has to outlive it; tests fill the host's server list and then call
// RebuildTree to see it in the tree.
class WallTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Message boxes are answered with OK by themselves, as nobody is there to close them. A
        // test that needs another answer sets it and this call restores OK for the next test.
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        m_host.wallTabActive = true; // the pane is shown on its tab
        m_pane = std::make_unique<CMatrixDeviceDlg>(&m_host, AddMatrixHooks {});
    }
    void TearDown() override
    {
        // The pane goes first, while the host is intact and the automatic answer still covers any
        // box it might raise.
        m_pane.reset();
        vyra::MessageBox::SetAutoAnswer(0);
    }
    // The recorded calls that match, each as its name and its last argument.
    QStringList Sent(const char* pattern) const
    {
        QStringList out;
        for (const QString& c :
            m_host.calls.filter(QRegularExpression(QString::fromLatin1(pattern))))
            out << c.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')
                    + c.section(QLatin1Char(' '), -1);
        return out;
    }
    // A server entry, connected to the fake server and holding the demo configuration.
    CMatrixInfo* AddServer(const QString& name, bool connect)
    {
        QString id;
        // The cast relies on the kind passed to Add, because the list returns a more general type.
        auto* server
            = static_cast<CMatrixInfo*>(m_host.servers.Add(CMatrixDevice::kKindServer, id));
        server->SetName(name);
        server->SetIP(QStringLiteral("127.0.0.1"));
        server->SetPort(QString::number(m_fake.Port()));
        server->SetUsername(QStringLiteral("admin"));
        server->SetPassword(QStringLiteral("admin"));
        if (connect) {
            EXPECT_TRUE(server->Connect(-1));
            // The configuration is parsed straight from the demo file as if it were a reply, so
            // the tree's contents do not depend on what the fake server sends. A closed entry gets
            // no configuration.
            EXPECT_EQ(server->GetConfig().ParseReply(DemoConfig()), 0);
        }
        return server;
    }
    CMatrixPanel& Tree() { return *m_pane->Tree(); }
    QTreeWidgetItem* Find(const QString& text)
    {
        // The search covers all levels and takes the first match, so a text that occurs twice
        // finds only one of its items. The tests connect one server at a time, which keeps the
        // demo monitors from appearing twice. No match gives null.
        const auto found = Tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    QStringList Children(QTreeWidgetItem* item)
    {
        // A null item gives an empty list, so a failed lookup shows as a list mismatch and not as
        // a crash.
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }

    // Members are destroyed in reverse order, so the pane would go before the host and the host
    // before the fake server even without TearDown.
    FakeWallServer m_fake { FakeWallServer::Options {} };
    ClosingHost m_host;
    std::unique_ptr<CMatrixDeviceDlg> m_pane;
};

} // namespace

TEST_F(WallTreeTest, TreeShowsServersMonitorsCamerasGroupsAndLayouts)
{
    // The first rebuild runs on an empty list and must still create the root, which the later
    // checks hang on.
    m_pane->RebuildTree();
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().Root()->text(0), QStringLiteral("Vyra Video Wall Server"));
    EXPECT_EQ(Tree().Root()->childCount(), 0) << "an empty list: the root only";

    AddServer(QStringLiteral("Lobby wall"), true);
    AddServer(QStringLiteral("Closed"), false);
    m_pane->RebuildTree();
    QTreeWidgetItem* root = Tree().Root();
    EXPECT_EQ(Children(root), (QStringList { "Lobby wall", "Closed" }));
    // The image tells the connection: 2 for a connected server, 3 for a closed one.
    EXPECT_EQ(CMatrixPanel::Image(root->child(0)), 2);
    EXPECT_EQ(CMatrixPanel::Image(root->child(1)), 3);
    EXPECT_EQ(root->child(1)->childCount(), 0) << "a closed server shows nothing below it";
    EXPECT_EQ(Children(root->child(0)), (QStringList { "Wall A", "Wall B" }));
    QTreeWidgetItem* wallA = Find(QStringLiteral("Wall A"));
    // Cameras first (the channel, then its NVR in parentheses), then the groups.
    EXPECT_EQ(Children(wallA),
        (QStringList { "Lobby PTZ(VU-RAD Main)", "Gate(S-NVR East)", "Sequence Group" }));
    // No camera comes before the group of Wall B, so its group is the first child. Its layouts are
    // one level further down.
    QTreeWidgetItem* groupB = Find(QStringLiteral("Wall B"))->child(0);
    EXPECT_EQ(CMatrixPanel::Image(groupB), 9);
    EXPECT_EQ(Children(groupB), (QStringList { "Entrances", "Yard" }));
    const CMatrixItemInfo* gate = CMatrixPanel::Info(wallA->child(1));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->kind, CMatrixItemInfo::Camera);
    EXPECT_EQ(gate->deviceIndex, 3) << "its first binding's cell";
    EXPECT_EQ(gate->monitorName, QStringLiteral("Wall A"));
}

TEST(CMatrixPanel, CameraImageByConnectionAndFamily)
{
    struct Row {
        bool connected;
        int family; // 4 the second NVR family, 2 the maker's, 1 a direct camera
        int image;
    };
    // The connection is decided before the family: each closed row gives 3, whatever the family.
    // Among connected cameras only family 4 gets 7, and both others share 5.
    const Row rows[] = {
        { true, 4, 7 },
        { true, 2, 5 },
        { true, 1, 5 },
        { false, 4, 3 },
        { false, 2, 3 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(CMatrixPanel::CameraImage(r.connected, r.family), r.image)
            << r.connected << " " << r.family;
    // Two different image numbers could still draw the same picture, so the rendered pixels are
    // compared.
    EXPECT_FALSE(CMatrixPanel::Artwork(5).pixmap(32).toImage()
        == CMatrixPanel::Artwork(7).pixmap(32).toImage())
        << "the two families look different";
}

TEST_F(WallTreeTest, MenusFollowTheSelectedItemsImage)
{
    AddServer(QStringLiteral("Open"), true);
    AddServer(QStringLiteral("Shut"), false);
    m_pane->RebuildTree();
    struct Row {
        const char* item;
        int menu;
        bool connect, disconnect;
    };
    // A menu of 0 stands for no menu. Connect and Disconnect are offered for servers only, and a
    // server gets exactly one of them by its state.
    const Row rows[] = {
        { "Open", CMatrixPanel::kServerMenu, false, true },
        { "Shut", CMatrixPanel::kServerMenu, true, false },
        { "Wall A", 0, false, false },
        // A camera without a picture has the closed-server image, and still no menu.
        { "Gate(S-NVR East)", 0, false, false },
        { "Sequence Group", CMatrixPanel::kGroupMenu, false, false },
        { "Yard", CMatrixPanel::kLayoutMenu, false, false },
        { "Vyra Video Wall Server", 0, false, false },
    };
    for (const Row& row : rows) {
        QTreeWidgetItem* item = Find(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr) << row.item;
        const CMatrixPanel::MenuChoice choice = Tree().MenuFor(item);
        EXPECT_EQ(choice.menu, row.menu) << row.item;
        EXPECT_EQ(choice.connect, row.connect) << row.item;
        EXPECT_EQ(choice.disconnect, row.disconnect) << row.item;
    }
    // Every entry of the three menus shows its picture.
    for (const char* item : { "Open", "Sequence Group", "Yard" }) {
        // The menu is built without a parent, so the test owns it and deletes it with its actions.
        std::unique_ptr<QMenu> menu(Tree().BuildMenu(Tree().MenuFor(Find(item)), nullptr));
        ASSERT_TRUE(menu) << item;
        for (QAction* action : menu->actions())
            EXPECT_FALSE(action->icon().isNull()) << item << " " << action->text().toStdString();
    }
    std::unique_ptr<QMenu> group(Tree().BuildMenu(Tree().MenuFor(Find("Sequence Group")), nullptr));
    ASSERT_TRUE(group);
    // The size is asserted before the actions are taken by index.
    ASSERT_EQ(group->actions().size(), 3);
    EXPECT_TRUE(group->actions()[0]->isEnabled());
    EXPECT_FALSE(group->actions()[1]->isEnabled()) << "Rename of a group is never offered";
    EXPECT_FALSE(group->actions()[2]->isEnabled());
}

TEST_F(WallTreeTest, RenamesAreCheckedAndMonitorRenamesTellTheServer)
{
    CMatrixInfo* open = AddServer(QStringLiteral("Open"), true);
    AddServer(QStringLiteral("Other"), false);
    m_pane->RebuildTree();
    CMatrixPanel& tree = Tree();
    struct Row {
        const char* item;
        const char* text;
        bool taken;
    };
    // The order matters. Refused rows leave the item's text alone, so "Wall B" can be looked up
    // twice, while the accepted rename comes last because "Open" can no longer be found after it.
    const Row rows[] = {
        { "Open", "Other", false }, // another server's name
        { "Wall A", "Other", false }, // any item, another server's name
        { "Sequence Group", "Groups", false },
        { "Gate(S-NVR East)", "Gate 2", false },
        { "Wall B", "", false },
        { "Wall B", "Wall A", false }, // another monitor's name: it is found by its name
        { "Open", "Renamed wall", true },
    };
    for (const Row& row : rows) {
        QTreeWidgetItem* item = Find(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr) << row.item;
        // EndLabelEdit returns whether the text was taken and sets the item's text itself, so the
        // item must show the new text after true and its old one after false.
        EXPECT_EQ(tree.EndLabelEdit(item, QString::fromLatin1(row.text)), row.taken) << row.item;
        EXPECT_EQ(item->text(0), QString::fromLatin1(row.taken ? row.text : row.item));
    }
    EXPECT_EQ(open->GetName(), QStringLiteral("Renamed wall"));
    EXPECT_TRUE(m_host.Calls(QStringLiteral("SendMonitorName")).isEmpty()) << "refused: nothing sent";
    QString id, guid;
    int mode = 0, shown = 0;
    EXPECT_TRUE(open->GetConfig().GetMonitorByName(QStringLiteral("Wall B"), id, guid, mode, shown))
        << "the monitor keeps its name";
    // One save for seven attempts shows that the six refused ones wrote nothing.
    EXPECT_EQ(m_host.Count(QStringLiteral("SaveMatrixSettings")), 1)
        << "a server rename is saved at once";

    // The in-place editor stops at 20 characters.
    QStyleOptionViewItem option;
    // The editor is created directly from the delegate, without starting an edit in the tree. It
    // has no parent, so the test deletes it.
    std::unique_ptr<QWidget> editor(tree.itemDelegate()->createEditor(
        nullptr, option, tree.indexFromItem(Find(QStringLiteral("Wall B")))));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->maxLength(), 20);

    // The records of the table above are dropped, so the next checks see only the monitor rename.
    m_host.Clear();
    QTreeWidgetItem* wallB = Find(QStringLiteral("Wall B"));
    // The unchanged name is accepted, although a monitor of that name exists: it is the item's
    // own.
    EXPECT_TRUE(tree.EndLabelEdit(wallB, QStringLiteral("Wall B")));
    EXPECT_TRUE(m_host.Calls(QStringLiteral("SendMonitorName")).isEmpty()) << "same name: nothing";
    EXPECT_TRUE(tree.EndLabelEdit(wallB, QStringLiteral("North")));
    // The order is part of the check: the sequence flag goes out with 0 before the new name does.
    EXPECT_EQ(Sent("^SendMonitor(SequenceFlag|Name) "),
        (QStringList { "SendMonitorSequenceFlag 0", "SendMonitorName North" }));
    // Each item below holds its own copy of the monitor's name, and monitors are looked up by
    // name, so a layout left with "Wall B" would no longer find its monitor.
    EXPECT_EQ(CMatrixPanel::Info(wallB->child(0)->child(0))->monitorName, QStringLiteral("North"))
        << "the items below the monitor follow";
    EXPECT_TRUE(open->GetConfig().GetMonitorByName(QStringLiteral("North"), id, guid, mode, shown));
}

TEST_F(WallTreeTest, DeletingLayoutsReselectsThePreviousOneAndTheLastTurnsTheSequenceOff)
{
    CMatrixInfo* server = AddServer(QStringLiteral("Open"), true);
    m_pane->RebuildTree();
    // The sequence is on from the start, so that the last deletion has something to turn off.
    m_host.sequenceOn = true;
    Tree().setCurrentItem(Find(QStringLiteral("Yard")));
    // Selecting the layout makes host calls of its own; they are cleared so that only the deletion
    // is counted.
    m_host.Clear();
    EXPECT_EQ(m_pane->DeleteLayout(), 1);
    EXPECT_EQ(Sent("^SendMonitorSequences "), (QStringList { "SendMonitorSequences 2" }));
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), QStringLiteral("Entrances"))
        << "the previous sibling of a last layout is selected again";
    EXPECT_EQ(Find(QStringLiteral("Yard")), nullptr);

    // Nothing is selected by the test here. The second call deletes Entrances because the first
    // one left it as the current item.
    EXPECT_EQ(m_pane->DeleteLayout(), 1);
    EXPECT_EQ(m_host.Count(QStringLiteral("OnEnableSequence")), 1) << "the sequence goes off";
    EXPECT_FALSE(m_host.sequenceOn);
    EXPECT_EQ(Tree().currentItem(), nullptr) << "the monitor's last layout: nothing selected";
    QString id, guid;
    int mode = 0, shown = 0;
    ASSERT_TRUE(
        server->GetConfig().GetMonitorByName(QStringLiteral("Wall B"), id, guid, mode, shown));
    // The configuration is checked as well as the tree: both layouts have to be gone from the
    // monitor's sequence.
    EXPECT_EQ(server->GetConfig().GetSequenceLayoutCount(guid), 0);
}

TEST_F(WallTreeTest, SelectedLayoutsGoWithThePaneOffMeanwhile)
{
    AddServer(QStringLiteral("Open"), true);
    m_pane->RebuildTree();
    Tree().setCurrentItem(Find(QStringLiteral("Yard")));
    m_host.Clear();
    EXPECT_EQ(m_pane->DeleteSelectedLayouts(), 1);
    // The list fixes the order: the pane is disabled before the sequences are sent and enabled
    // again only afterwards. A missing last call would leave it disabled.
    EXPECT_EQ(Sent("^(EnableWallDevicePane|SendMonitorSequences) "),
        (QStringList {
            "EnableWallDevicePane 0", "SendMonitorSequences 2", "EnableWallDevicePane 1" }));
    EXPECT_EQ(Find(QStringLiteral("Yard")), nullptr);
    ASSERT_NE(Tree().currentItem(), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), QStringLiteral("Entrances"));
}

TEST_F(WallTreeTest, CancelledServerDeleteChangesNothingAndOkRemovesIt)
{
    AddServer(QStringLiteral("Open"), true);
    m_pane->RebuildTree();
    Tree().setCurrentItem(Find(QStringLiteral("Open")));
    vyra::MessageBox::SetAutoAnswer(vyra::IDCANCEL);
    // The result is true for a cancelled delete too, so it does not tell whether the server went.
    // The list and the number of saves do.
    EXPECT_TRUE(m_pane->DeleteSelectedServer());
    EXPECT_EQ(m_host.servers.GetCount(), 1);
    EXPECT_EQ(m_host.Count(QStringLiteral("SaveMatrixSettings")), 0)
        << "the server file is not written";
    vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
    // The server is selected again before the second try, so this step does not depend on what the
    // cancelled one left selected.
    Tree().setCurrentItem(Find(QStringLiteral("Open")));
    EXPECT_TRUE(m_pane->DeleteSelectedServer());
    EXPECT_EQ(m_host.servers.GetCount(), 0);
    EXPECT_EQ(m_host.Count(QStringLiteral("SaveMatrixSettings")), 1);
    EXPECT_EQ(Tree().Root()->childCount(), 0);
}

TEST_F(WallTreeTest, MovingBetweenCamerasOfOneMonitorDoesNotSwitchTheView)
{
    AddServer(QStringLiteral("Open"), true);
    m_pane->RebuildTree();
    // Both cameras belong to Wall A. The first selection shows that monitor, and the second finds
    // it already shown and must not ask for it again. Going on to Wall B is a real change and adds
    // the second call.
    Tree().setCurrentItem(Find(QStringLiteral("Lobby PTZ(VU-RAD Main)")));
    Tree().setCurrentItem(Find(QStringLiteral("Gate(S-NVR East)")));
    EXPECT_EQ(m_host.Calls(QStringLiteral("ShowWallMonitor ")),
        (QStringList { "ShowWallMonitor Wall A" }));
    Tree().setCurrentItem(Find(QStringLiteral("Wall B")));
    EXPECT_EQ(m_host.Calls(QStringLiteral("ShowWallMonitor ")),
        (QStringList { "ShowWallMonitor Wall A", "ShowWallMonitor Wall B" }));
    Tree().setCurrentItem(Tree().Root());
    EXPECT_TRUE(m_host.calls.contains(QStringLiteral("EnableConnectButton 1")))
        << "the root offers Connect";
    // With the root selected the host must not keep an item of a layout selected earlier.
    EXPECT_EQ(m_host.layoutItem, nullptr);
}

// The frame's waits run events, and a close of the frame among them deletes the pane: what the
// pane was doing ends there without touching the pane again.
TEST_F(WallTreeTest, PaneClosedDuringAWaitIsLeftAlone)
{
    struct Case {
        const char* name;
        bool connected;
        // Null leaves nothing selected. Otherwise SelectQuietly is used, since an ordinary
        // selection would reach the host and could use up the wait under test.
        const char* select; // selected quietly before the action
        const char* closeAt; // the host's wait that closes the pane; empty: a pump's
        // The actions read m_pane when they run, so they work on the pane created for their own
        // case.
        std::function<void()> act;
    };
    // Three host calls and one message pump are covered. In each case the action has to return
    // normally although its pane was destroyed halfway through.
    const Case cases[] = {
        { "selecting a server fills its monitors", true, nullptr, "FillWallMonitors",
            [this] { Tree().setCurrentItem(Find(QStringLiteral("Open"))); } },
        { "selecting the root shows one cell", true, "Open", "ShowWallLayout1x1",
            [this] { Tree().setCurrentItem(Tree().Root()); } },
        { "connecting fills the monitors", false, "Open", "FillWallMonitors",
            [this] { m_pane->OnConnect(); } },
        { "the last layout turns the sequence off", true, "Yard", "OnEnableSequence",
            [this] {
                // Yard, then Entrances (selected again after it), the monitor's last.
                m_host.sequenceOn = true;
                // The pane is tested before every round because the close resets m_pane inside
                // DeleteLayout. Without the test a second round would call through a null pointer.
                for (int i = 0; i < 2 && m_pane; ++i)
                    m_pane->DeleteLayout();
            } },
        { "the selected layouts' busy box pumps", true, "Yard", "",
            [this] { m_pane->DeleteSelectedLayouts(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case closed its pane, so each one starts with a new one.
        m_pane = std::make_unique<CMatrixDeviceDlg>(&m_host, AddMatrixHooks {});
        // Removing the entry at index 0 moves the next one there, and the loop ends when index 0
        // has no entry. Otherwise Find could return the "Open" of an earlier case.
        for (QString id; m_host.servers.GetIDAt(0, id);)
            m_host.servers.Remove(id);
        AddServer(QStringLiteral("Open"), c.connected);
        m_pane->RebuildTree();
        if (c.select) {
            ASSERT_NE(Find(QString::fromLatin1(c.select)), nullptr);
            Tree().SelectQuietly(Find(QString::fromLatin1(c.select)));
        }
        // The close is armed only now, after the tree is built and the item selected, so that it
        // can be triggered by the action alone.
        m_host.closeAt = QString::fromLatin1(c.closeAt);
        m_host.close = [this] { m_pane.reset(); };
        int hook = 0;
        if (m_host.closeAt.isEmpty()) {
            vyra::SetHostileWaits(true);
            // The hook runs inside the waits themselves and closes the pane at the first one.
            // Later waits find the callback already taken, as in CloseAt.
            hook = vyra::AddHostileWaitHook([this] {
                if (m_host.close)
                    std::exchange(m_host.close, {})();
            });
        }
        c.act();
        // The hook and the hostile waits are global and the hook captures this fixture, so both
        // are taken back before the next case.
        if (hook) {
            vyra::RemoveHostileWaitHook(hook);
            vyra::SetHostileWaits(false);
        }
        // A null pane also proves that the expected wait was reached; an action that skipped it
        // would leave the pane open.
        EXPECT_EQ(m_pane, nullptr) << "the pane was closed in the wait";
        // A close that did not run must not carry over into the set-up of the next case.
        m_host.close = {};
        // No event loop runs here, so objects given to deleteLater would stay alive. Sending the
        // deferred deletes destroys them within the case they belong to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
