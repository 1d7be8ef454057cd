// ConnectionInfo.xml: which NVR channels run on a connection of their own is the operator's
// choice, and it holds while the NVR is away, when the NVR's channels are made anew and at
// every save.
#include "app/VyraClientDoc.h"

#include "controls/StateTreeCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"
#include "tests/common/TestEnv.h"
#include "tests/settings/CanonicalXml.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

using namespace vyra;

namespace connection_map_kept {

// Two NVRs, one of each family; the second channel of each is a camera the client can also
// reach by itself.
const char kWorld[] = R"XML(<VyraSimWorld>
  <NVR family="moll" host="127.0.0.1" port="1095" name="Moll Front" user="admin"
       password="admin" maxConnections="8">
    <Channel id="ch-lobby" name="Lobby" ip="127.0.0.1" port="21301" plugin="Mollavex"
             user="admin" password="admin"><Stream width="64" height="48" codec="JPEG"/></Channel>
    <Channel id="ch-stairs" name="Stairs" ip="127.0.0.1" port="21302" plugin="Mollavex"
             user="admin" password="admin"><Stream width="64" height="48" codec="JPEG"/></Channel>
  </NVR>
  <NVR family="kest" host="127.0.0.1" port="21000" name="Kest Back" user="admin"
       password="admin" maxConnections="8">
    <Channel name="Gate" ip="127.0.0.1" port="21311" user="admin" password="admin">
      <Stream width="64" height="48" codec="JPEG"/></Channel>
    <Channel name="Yard" ip="127.0.0.1" port="21312" user="admin" password="admin">
      <Stream width="64" height="48" codec="JPEG"/></Channel>
  </NVR>
  <Camera host="127.0.0.1" port="21302" plugin="8" user="admin" password="admin">
    <Stream width="64" height="48" codec="JPEG"/></Camera>
  <Camera host="127.0.0.1" port="21312" plugin="8" user="admin" password="admin">
    <Stream width="64" height="48" codec="JPEG"/></Camera>
</VyraSimWorld>)XML";

const char kMollHost[] = "127.0.0.1:1095";
const char kKestHost[] = "127.0.0.1:21000";

const QByteArray kSetting = "<?xml version=\"1.0\"?>\n<Vyra_Client_Setting><Devices>"
                            "<NVR ID=\"moll\" Name=\"Moll Front\" IP=\"127.0.0.1\" Port=\"1095\" "
                            "Username=\"admin\" Password=\"admin\" PluginName=\"MollNVRLV\" "
                            "Type=\"2\"/>"
                            "<NVR ID=\"kest\" Name=\"Kest Back\" IP=\"127.0.0.1\" Port=\"21000\" "
                            "Username=\"admin\" Password=\"admin\" PluginName=\"KestNVRLV\" "
                            "Type=\"2\"/>"
                            "</Devices></Vyra_Client_Setting>\n";

// The second channel of each NVR on a connection of its own; an entry nested for an NVR behind
// "moll" that this client does not hold is kept as it stands.
const QByteArray kMap = "<?xml version=\"1.0\"?>\n<DeviceConnectionMap>"
                        "<NVS id=\"moll\"><NVS id=\"moll-annex\"><Site id=\"ch-annex\" "
                        "DFlag=\"1\" Note=\"kept\"/></NVS><Site id=\"ch-lobby\" DFlag=\"0\"/>"
                        "<Site id=\"ch-stairs\" DFlag=\"1\"/></NVS>"
                        "<NVS id=\"kest\"><Site id=\"1\" DFlag=\"0\"/>"
                        "<Site id=\"2\" DFlag=\"1\"/></NVS>"
                        "</DeviceConnectionMap>\n";

// The NVRs notice a drop and try again soon.
struct ShortPeriods {
    ShortPeriods()
    {
        CNVSInfo::Timings t;
        t.keepAliveMs = 50;
        t.reconnectMs = 50;
        CNVSInfo::SetTimings(t);
    }
    ~ShortPeriods() { CNVSInfo::SetTimings({}); }
};

class ConnectionMapKeptTest : public test::ClientFrameFixture {
protected:
    ConnectionMapKeptTest()
        : ClientFrameFixture(QStringLiteral("conn-map"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(kWorld));
        QDir().mkpath(DataFolder());
        ASSERT_TRUE(WriteEncipheredSettingsFile(DataPath(QStringLiteral("setting.xml")), kSetting));
        ASSERT_TRUE(
            WriteEncipheredSettingsFile(DataPath(QStringLiteral("ConnectionInfo.xml")), kMap));
    }

    std::string SavedMap() const
    {
        return test::CanonicalSection(
            test::DecipheredFile(DataPath(QStringLiteral("ConnectionInfo.xml"))), QString())
            .toStdString();
    }
    static std::string StoredMap() { return test::CanonicalSection(kMap, QString()).toStdString(); }

    CNVSInfo* Nvr(const QString& id) const
    {
        CDevice* device = nullptr;
        return m_doc->GetDeviceManager().FindDevice(id, device) ? dynamic_cast<CNVSInfo*>(device)
                                                                : nullptr;
    }
    CSiteInfo* Channel(const QString& nvr, const QString& id) const
    {
        CSiteInfo* channel = nullptr;
        CNVSInfo* owner = Nvr(nvr);
        return owner && owner->FindChannel(id, channel) ? channel : nullptr;
    }

    // Settings on the ribbon, the Manual Connection page in front, `choose` on its tree, OK.
    // True when the page was reached and chosen on.
    bool ChooseOnManualConnectionPage(const std::function<void(CStateTreeCtrl&)>& choose)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            int index = 0;
            while (index < sheet->PageCount()
                && sheet->Page(index)->objectName()
                    != QString::number(CManualConnectDlg::kTemplateId))
                ++index;
            ASSERT_LT(index, sheet->PageCount());
            ASSERT_TRUE(sheet->SetActivePage(index));
            choose(*static_cast<CManualConnectDlg*>(sheet->Page(index))->Tree());
            chosen = !::testing::Test::HasFatalFailure();
            sheet->OkButton()->click();
        });
        EXPECT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
        return chosen;
    }

    // Each NVR's second channel runs on its own connection to its camera, the first on the
    // NVR's.
    void ExpectOwnConnections()
    {
        for (const auto& [nvr, first, second, camera] :
            { std::tuple { "moll", "ch-lobby", "ch-stairs", "127.0.0.1:21302" },
                std::tuple { "kest", "1", "2", "127.0.0.1:21312" } }) {
            SCOPED_TRACE(nvr);
            CSiteInfo* own = Channel(QLatin1String(nvr), QLatin1String(second));
            CSiteInfo* shared = Channel(QLatin1String(nvr), QLatin1String(first));
            ASSERT_TRUE(own && shared);
            EXPECT_TRUE(own->IsDirectMode());
            EXPECT_FALSE(shared->IsDirectMode());
            EXPECT_TRUE(WaitPumping([&] { return own->IsConnected(); }, 30000));
            EXPECT_NE(own->GetConnectionID(), Nvr(QLatin1String(nvr))->GetConnectionID());
            EXPECT_EQ(vyrasim::SimControl::ConnectionCount(camera), 1);
        }
    }
};

} // namespace connection_map_kept

using connection_map_kept::ConnectionMapKeptTest;

// A start with both NVRs unreachable lists no channel: the saves of that run (one by a pane,
// one at exit) write every channel's entry as it was read, and the next start with the NVRs
// back gives each channel its own connection again.
TEST_F(ConnectionMapKeptTest, AStartWithoutTheNvrsKeepsEveryChannelsConnection)
{
    vyrasim::SimControl::DropLink(connection_map_kept::kMollHost);
    vyrasim::SimControl::DropLink(connection_map_kept::kKestHost);
    StartFrameAndDocument();
    ASSERT_EQ(Nvr(QStringLiteral("moll"))->GetChannelCount(), 0);
    ASSERT_EQ(Nvr(QStringLiteral("kest"))->GetChannelCount(), 0);
    ASSERT_TRUE(m_doc->SaveSettings());
    EXPECT_EQ(SavedMap(), StoredMap());
    Stop();
    EXPECT_EQ(SavedMap(), StoredMap());

    vyrasim::SimControl::RestoreLink(connection_map_kept::kMollHost);
    vyrasim::SimControl::RestoreLink(connection_map_kept::kKestHost);
    StartFrameAndDocument();
    ExpectOwnConnections();
    ASSERT_TRUE(m_doc->SaveSettings());
    EXPECT_EQ(SavedMap(), StoredMap());
}

// The NVRs' channels made anew, by the NVR's own reconnection after a lost link and by the
// device pane's Reconnect: the channels that ran on their own connection do so again, and the
// save writes them so.
TEST_F(ConnectionMapKeptTest, ChannelsMadeAnewRunOnTheirOwnConnectionAgain)
{
    const connection_map_kept::ShortPeriods periods;
    SignInBuiltInAdministrator();
    MessageBox::SetAutoAnswer(IDOK);
    StartFrameAndDocument();
    ExpectOwnConnections();

    const auto lostLink = [this](CNVSInfo* nvr, const char* host) {
        vyrasim::SimControl::DropLink(host);
        ASSERT_TRUE(WaitPumping(
            [&] { return nvr->IsConnectionLost() && nvr->IsReconnectActive(); }, 30000));
        vyrasim::SimControl::RestoreLink(host);
        ASSERT_TRUE(WaitPumping(
            [&] { return nvr->IsLinkUp() && !nvr->IsReconnectActive() && nvr->IsReconnectIdle(); },
            30000));
    };
    const auto devicePane = [this](CNVSInfo* nvr, const char*) {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        ASSERT_TRUE(tab);
        tab->BuildDeviceTree();
        const auto found
            = tab->Tree()->findItems(nvr->GetName(), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        tab->Tree()->SelectItem(found.first());
        ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    };
    const struct {
        const char* how;
        std::function<void(CNVSInfo*, const char*)> rebuild;
    } ways[]
        = { { "the NVR's reconnection", lostLink }, { "the device pane's Reconnect", devicePane } };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        for (const auto& [id, host] : { std::pair { "moll", connection_map_kept::kMollHost },
                 std::pair { "kest", connection_map_kept::kKestHost } }) {
            CNVSInfo* nvr = Nvr(QLatin1String(id));
            ASSERT_TRUE(nvr);
            // Held, so that a new channel cannot take the old one's address.
            const CNVSInfo::ChannelPtr before = nvr->GetChannelAt(0);
            way.rebuild(nvr, host);
            if (HasFatalFailure())
                return;
            EXPECT_NE(nvr->GetChannelAt(0), before) << "the channels were made anew";
        }
        ExpectOwnConnections();
        ASSERT_TRUE(m_doc->SaveSettings());
        EXPECT_EQ(SavedMap(), StoredMap());
    }
}

// The operator's own choice on the manual connection page, not the file's, is what a rebuild
// of the NVR's channels gives back and what the save writes.
TEST_F(ConnectionMapKeptTest, AChoiceMadeInTheRunOutlivesTheRebuild)
{
    const connection_map_kept::ShortPeriods periods;
    StartFrameAndDocument();
    CNVSInfo* moll = Nvr(QStringLiteral("moll"));
    ASSERT_TRUE(moll && moll->GetChannelCount() == 2);
    {
        // Lobby onto a connection of its own, Stairs back onto the NVR's.
        CManualConnectDlg page(&m_doc->GetDeviceManager());
        QTreeWidgetItem* nvrItem = page.Tree()->topLevelItem(0)->child(0);
        ASSERT_EQ(nvrItem->text(0), QStringLiteral("Moll Front"));
        page.Tree()->SetItemStateIndex(nvrItem->child(0), CManualConnectDlg::StateTicked);
        page.Tree()->SetItemStateIndex(nvrItem->child(1), CManualConnectDlg::StateCleared);
        page.apply();
    }
    ASSERT_TRUE(Channel(QStringLiteral("moll"), QStringLiteral("ch-lobby"))->IsDirectMode());
    ASSERT_FALSE(Channel(QStringLiteral("moll"), QStringLiteral("ch-stairs"))->IsDirectMode());

    const CNVSInfo::ChannelPtr before = moll->GetChannelAt(0);
    vyrasim::SimControl::DropLink(connection_map_kept::kMollHost);
    EXPECT_TRUE(
        WaitPumping([&] { return moll->IsConnectionLost() && moll->IsReconnectActive(); }, 30000));
    vyrasim::SimControl::RestoreLink(connection_map_kept::kMollHost);
    EXPECT_TRUE(WaitPumping(
        [&] { return moll->IsLinkUp() && !moll->IsReconnectActive() && moll->IsReconnectIdle(); },
        30000));
    ASSERT_NE(moll->GetChannelAt(0), before) << "the channels were made anew";
    EXPECT_TRUE(Channel(QStringLiteral("moll"), QStringLiteral("ch-lobby"))->IsDirectMode());
    EXPECT_FALSE(Channel(QStringLiteral("moll"), QStringLiteral("ch-stairs"))->IsDirectMode());
    ASSERT_TRUE(m_doc->SaveSettings());
    std::string expected = StoredMap();
    for (const auto& [from, to] : { std::pair { "[ch-lobby] DFlag=[0]", "[ch-lobby] DFlag=[1]" },
             std::pair { "[ch-stairs] DFlag=[1]", "[ch-stairs] DFlag=[0]" } })
        expected.replace(expected.find(from), std::string(from).size(), to);
    EXPECT_EQ(SavedMap(), expected);
}

// Manual Connection's OK switches the ticked channels one after another while the busy box
// turns. The Kest NVR gets its link back and makes its channels anew while the Moll channel's
// camera is still answering: the Kest channel whose turn had not come runs on its own
// connection all the same, and the sheet's save writes both choices.
TEST_F(ConnectionMapKeptTest, ChannelsMadeAnewWhileManualConnectionSwitchesKeepTheChoice)
{
    using vyrasim::SimControl;
    const connection_map_kept::ShortPeriods periods;
    // The cameras of the channels that run on the NVRs' connections answer by themselves too.
    std::string world = connection_map_kept::kWorld;
    for (const char* port : { "21301", "21311" })
        world.insert(world.rfind("</VyraSimWorld>"),
            std::string("<Camera host=\"127.0.0.1\" port=\"") + port
                + "\" plugin=\"8\" user=\"admin\" password=\"admin\">"
                  "<Stream width=\"64\" height=\"48\" codec=\"JPEG\"/></Camera>");
    ASSERT_TRUE(SimControl::LoadWorldText(world));
    SignInBuiltInAdministrator();
    StartFrameAndDocument();
    ExpectOwnConnections();
    CNVSInfo* kest = Nvr(QStringLiteral("kest"));
    ASSERT_TRUE(kest);
    const CNVSInfo::ChannelPtr before = kest->GetChannelAt(0); // held: no new one takes its place

    // The Moll channel's camera answers when the test lets it; meanwhile the Kest link drops
    // and comes back, and the NVR lists its channels anew.
    const char kLobbyCamera[] = "127.0.0.1:21301";
    constexpr int64_t kAnswerMs = 60000;
    SimControl::UseManualClock(1765700000000);
    SimControl::SetConnectDelay(kLobbyCamera, kAnswerMs);
    enum class Step { Switching, Dropped, Restored, Answered } step = Step::Switching;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (step == Step::Switching && SimControl::WaitingConnects() == 1) {
            SimControl::DropLink(connection_map_kept::kKestHost);
            step = Step::Dropped;
        } else if (step == Step::Dropped && kest->IsConnectionLost() && kest->IsReconnectActive()) {
            SimControl::RestoreLink(connection_map_kept::kKestHost);
            step = Step::Restored;
        } else if (step == Step::Restored && kest->GetChannelAt(0) != before && kest->IsLinkUp()
            && !kest->IsReconnectActive() && kest->IsReconnectIdle()) {
            SimControl::AdvanceClock(kAnswerMs);
            step = Step::Answered;
        }
    });
    watch.start(5);

    const bool ticked = ChooseOnManualConnectionPage([](CStateTreeCtrl& tree) {
        QTreeWidgetItem* root = tree.topLevelItem(0);
        ASSERT_EQ(root->childCount(), 2);
        // Moll's Lobby, then Kest's Gate, onto connections of their own.
        for (const auto& [nvr, name] :
            { std::pair { "Moll Front", "Lobby" }, std::pair { "Kest Back", "Gate" } }) {
            QTreeWidgetItem* nvrItem = root->child(nvr[0] == 'M' ? 0 : 1);
            ASSERT_EQ(nvrItem->text(0), QLatin1String(nvr));
            ASSERT_EQ(nvrItem->child(0)->text(0), QLatin1String(name));
            tree.SetItemStateIndex(nvrItem->child(0), CManualConnectDlg::StateTicked);
        }
    });
    watch.stop();
    SimControl::UseSystemClock();
    ASSERT_TRUE(ticked);
    ASSERT_EQ(step, Step::Answered) << "the channels were made anew during the switches";

    EXPECT_TRUE(Channel(QStringLiteral("moll"), QStringLiteral("ch-lobby"))->IsDirectMode());
    EXPECT_TRUE(Channel(QStringLiteral("kest"), QStringLiteral("1"))->IsDirectMode());
    std::string expected = StoredMap();
    for (const auto& [from, to] : { std::pair { "[ch-lobby] DFlag=[0]", "[ch-lobby] DFlag=[1]" },
             std::pair { "[1] DFlag=[0]", "[1] DFlag=[1]" } })
        expected.replace(expected.find(from), std::string(from).size(), to);
    EXPECT_EQ(SavedMap(), expected);
}

// A channel on a connection of its own whose camera only the NVR reaches ("Reconnecting..."),
// cleared on Manual Connection while an attempt of its reconnection waits for the camera: the
// channel runs on its NVR's connection, and the camera's late answer changes nothing.
TEST_F(ConnectionMapKeptTest, ClearingAChannelBeingRetriedPutsItOnTheNvrsConnection)
{
    using vyrasim::SimControl;
    const char kStairsCamera[] = "127.0.0.1:21302";
    constexpr int64_t kAnswerMs = 60000;
    SimControl::DropLink(kStairsCamera);
    SignInBuiltInAdministrator();
    StartFrameAndDocument();
    CNVSInfo* moll = Nvr(QStringLiteral("moll"));
    ASSERT_TRUE(moll);
    const CNVSInfo::ChannelPtr stairs = moll->FindChannelShared(QStringLiteral("ch-stairs"));
    ASSERT_TRUE(stairs && stairs->IsDirectMode());
    ASSERT_TRUE(WaitPumping([&] { return stairs->IsReconnecting(); }, 30000));
    // The camera answers the next attempt only when the test lets it.
    SimControl::UseManualClock(1765700000000);
    SimControl::SetConnectDelay(kStairsCamera, kAnswerMs);
    SimControl::RestoreLink(kStairsCamera);
    ASSERT_TRUE(WaitPumping([] { return SimControl::WaitingConnects() == 1; }, 30000));
    // The camera's item in the device pane, as its own connection's loss left it.
    const auto stairsIcon = [&] {
        CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
        const auto found = tab ? tab->Tree()->findItems(
                               QStringLiteral("Stairs"), Qt::MatchExactly | Qt::MatchRecursive)
                               : QList<QTreeWidgetItem*>();
        return found.isEmpty() ? -1 : CDevicePanel::ItemIcon(found.first());
    };
    ASSERT_TRUE(m_frame->Links().DeviceTab().DeviceTab());
    m_frame->Links().DeviceTab().DeviceTab()->BuildDeviceTree();
    ASSERT_EQ(stairsIcon(), devtree::kIconLost);

    const bool cleared = ChooseOnManualConnectionPage([](CStateTreeCtrl& tree) {
        QTreeWidgetItem* nvrItem = tree.topLevelItem(0)->child(0);
        ASSERT_EQ(nvrItem->text(0), QStringLiteral("Moll Front"));
        ASSERT_EQ(nvrItem->child(1)->text(0), QStringLiteral("Stairs"));
        tree.SetItemStateIndex(nvrItem->child(1), CManualConnectDlg::StateCleared);
    });
    ASSERT_TRUE(cleared);
    SimControl::AdvanceClock(kAnswerMs); // an attempt still held comes back now
    ASSERT_TRUE(WaitPumping(
        [&] { return SimControl::WaitingConnects() == 0 && !stairs->IsReconnecting(); }, 30000));
    SimControl::UseSystemClock();

    EXPECT_EQ(moll->FindChannelShared(QStringLiteral("ch-stairs")), stairs);
    EXPECT_FALSE(stairs->IsDirectMode());
    EXPECT_TRUE(moll->IsConnected());
    EXPECT_EQ(stairs->GetConnectionID(), moll->GetConnectionID());
    EXPECT_FALSE(stairs->IsOffline());
    EXPECT_FALSE(stairs->IsConnectionLost());
    EXPECT_EQ(SimControl::ConnectionCount(kStairsCamera), 0) << "no connection of its own left";
    // The pane hears of it: the item no longer shows the camera lost.
    EXPECT_TRUE(WaitPumping([&] { return stairsIcon() != devtree::kIconLost; }, 5000));
    std::string expected = StoredMap();
    const std::string from = "[ch-stairs] DFlag=[1]";
    expected.replace(expected.find(from), from.size(), "[ch-stairs] DFlag=[0]");
    EXPECT_EQ(SavedMap(), expected);
}
