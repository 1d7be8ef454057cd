// The device tab after a change of user: the colours follow the new account on the items the
// tree already has, and a tree that no longer matches the device lists is built again. The key
// set behind the colouring answers as the device manager does.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DeviceKeySet.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/SeqGroupInfo.h"
#include "tests/common/RecordingDeviceTabHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QColor kGrey(204, 204, 204);

class DeviceTabRightsTest : public ::testing::Test {
public: // the table's changes reach the fixture
    void SetUp() override
    {
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        m_nvr = AddNvr(QStringLiteral("VU"), 3);
        QString id;
        m_camera = m_host.devices.CreateDevice(1, QStringLiteral("Mollavex"), "Door", id);
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
    }
    void TearDown() override
    {
        m_page.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
    }

    CNVSInfo* AddNvr(const QString& name, int channels)
    {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(
            m_host.devices.CreateDevice(2, QStringLiteral("MollNVRLV"), name, id));
        for (int i = 0; i < channels; ++i) {
            QString site;
            nvr->AddChannel(QStringLiteral("%1 ch%2").arg(name).arg(i + 1), site);
        }
        return nvr;
    }
    // An operator that may not use the given keys becomes the current user.
    void SwitchToOperator(const QStringList& denied)
    {
        auto op = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 3);
        op->SetDeviceList(denied);
        std::erase_if(g_AccountList, [](const auto& a) { return a->GetName() == "op"; });
        g_AccountList.push_back(std::move(op));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    }
    // Text, icon and whether the item is grey, depth first.
    QStringList Dump() const
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QStringLiteral("%1%2 %3%4")
                       .arg(QString(depth, QLatin1Char(' ')), item->text(0))
                       .arg(CDevicePanel::ItemIcon(item))
                       .arg(item->foreground(0).color() == kGrey ? " grey" : "");
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < m_page->Tree()->topLevelItemCount(); ++i)
            walk(m_page->Tree()->topLevelItem(i), 0);
        return out;
    }

    vyra::test::RecordingDeviceTabHost m_host;
    CNVSInfo* m_nvr = nullptr;
    CDevice* m_camera = nullptr;
    std::unique_ptr<CDeviceDlg> m_page;
};

} // namespace

TEST_F(DeviceTabRightsTest, UserSwitchRecoloursTheItemsAsARebuildWouldAndKeepsTheSelection)
{
    QString guid;
    m_host.sequences.AddGroup(guid)->SetName(QStringLiteral("Lobby"));
    m_page->BuildDeviceTree();
    const QString channel = m_nvr->GetChannelAt(1)->GetFullID();
    QTreeWidgetItem* item = m_page->FindDeviceItem(channel);
    ASSERT_TRUE(item);
    m_page->Tree()->SelectItem(item);

    // The group is refused by the layout list, the channel and the camera by the device list.
    SwitchToOperator({ channel, m_camera->GetID() });
    g_AccountList.back()->SetLayoutList({ guid });
    m_page->RefreshForUser();
    const QStringList inPlace = Dump();
    EXPECT_EQ(m_page->FindDeviceItem(channel), item); // the same items
    EXPECT_EQ(m_page->Tree()->currentItem(), item);
    EXPECT_EQ(inPlace,
        QStringList({ "My Vyra 2", " VU 0", "  VU ch1 1", "  VU ch2 1 grey", "  VU ch3 1",
            " Door 1 grey", "Group Management 7", " Lobby 8 grey" }));
    m_page->BuildDeviceTree();
    EXPECT_EQ(Dump(), inPlace);

    // Back to the administrator: nothing grey.
    ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
    m_page->RefreshForUser();
    EXPECT_TRUE(Dump().filter(QStringLiteral("grey")).isEmpty()) << Dump().join('|').toStdString();
}

// Whatever changed since the last rebuild shows after the change of user, coloured.
TEST_F(DeviceTabRightsTest, UserSwitchRebuildsATreeThatNoLongerMatchesItsLists)
{
    const struct {
        const char* change;
        std::function<void(DeviceTabRightsTest&)> apply;
        const char* line; // a line of the dump after the refresh
    } cases[] = {
        { "channel added",
            [](DeviceTabRightsTest& t) {
                QString site;
                t.m_nvr->AddChannel(QStringLiteral("VU ch4"), site);
            },
            "  VU ch4 1" },
        { "NVR added", [](DeviceTabRightsTest& t) { t.AddNvr(QStringLiteral("Gate"), 1); },
            "  Gate ch1 1" },
        { "camera deleted",
            [](DeviceTabRightsTest& t) { t.m_host.devices.RemoveDevice(t.m_camera->GetID()); },
            nullptr },
        { "group added",
            [](DeviceTabRightsTest& t) {
                QString guid;
                t.m_host.sequences.AddGroup(guid)->SetName(QStringLiteral("Yard"));
            },
            " Yard 8" },
        { "channels put in again outside a rebuild",
            [](DeviceTabRightsTest& t) { t.m_page->RefreshDeviceChannels(t.m_nvr->GetID()); },
            "  VU ch1 1 grey" },
        { "tree page changed", [](DeviceTabRightsTest& t) { t.m_host.tab = 102; }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
        m_page->BuildDeviceTree();
        c.apply(*this);
        SwitchToOperator({ m_nvr->GetChannelAt(0)->GetFullID() });
        m_page->RefreshForUser();
        const QStringList refreshed = Dump();
        if (c.line) {
            EXPECT_TRUE(refreshed.contains(QString::fromLatin1(c.line)))
                << refreshed.join('|').toStdString();
        }
        m_page->BuildDeviceTree();
        EXPECT_EQ(refreshed, Dump());
    }
}

TEST_F(DeviceTabRightsTest, FirstSelectedItemIsTheUpperOfSeveral)
{
    m_page->BuildDeviceTree();
    QTreeWidgetItem* upper = m_page->FindDeviceItem(m_nvr->GetChannelAt(0)->GetFullID());
    QTreeWidgetItem* lower = m_page->FindDeviceItem(m_camera->GetID());
    ASSERT_TRUE(upper && lower);
    lower->setSelected(true);
    EXPECT_EQ(m_page->Tree()->FirstSelectedItem(), lower);
    upper->setSelected(true);
    EXPECT_EQ(m_page->Tree()->FirstSelectedItem(), upper);
}

// The set answers every key as the device manager's own lookup does.
TEST(DeviceKeySetTest, AnswersAsTheDeviceManager)
{
    CDeviceManager devices;
    QString id;
    auto* nvr = static_cast<CNVSInfo*>(
        devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("NVR"), id));
    QString site;
    nvr->AddChannel(QStringLiteral("one"), site);
    nvr->AddChannel(QStringLiteral("two"), site);
    auto child = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    child->SetID(QStringLiteral("child"));
    auto childChannel = std::make_shared<CSiteInfo>(child.get());
    childChannel->SetID(QStringLiteral("c1"));
    CNVSInfo::ChannelList childChannels { childChannel };
    child->ReplaceChannels(childChannels);
    nvr->AddChild(child);
    CDevice* camera = devices.CreateDevice(1, QStringLiteral("Mollavex"), "Door", id);
    // A site ID with a slash of its own is split where the manager splits it.
    nvr->GetChannelAt(1)->SetID(QStringLiteral("x/y"));

    const QString n = nvr->GetID();
    const QStringList keys = { n, n + "/" + nvr->GetChannelAt(0)->GetID(), n + "/x/y", "child",
        "child/c1", n + "/c1", n + "/child", camera->GetID(), nvr->GetChannelAt(0)->GetID(), "c1",
        "/" + n, n + "/", "", "gone", "gone/" + nvr->GetChannelAt(0)->GetID() };
    const CDeviceKeySet set(&devices);
    for (const QString& key : keys) {
        CDevice* found = nullptr;
        EXPECT_EQ(set.Names(key), devices.FindDevice(key, found) && found) << key.toStdString();
    }
    EXPECT_FALSE(CDeviceKeySet(nullptr).Names(n));
}

// The shared set is made again after each change of the lists or of an ID: a key that went
// must not stay named (a key the set lacks goes to the manager anyway).
TEST(DeviceKeySetTest, SharedSetFollowsTheLists)
{
    CDeviceManager devices;
    QString id, two;
    auto* nvr = static_cast<CNVSInfo*>(
        devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("NVR"), id));
    const QString n = nvr->GetID();
    nvr->AddChannel(QStringLiteral("one"), id);
    const QString one = id;
    nvr->AddChannel(QStringLiteral("two"), two);
    const QString camera = devices.CreateDevice(1, QStringLiteral("Mollavex"), "Door", id)->GetID();
    EXPECT_EQ(CDeviceKeySet::Of(&devices), CDeviceKeySet::Of(&devices));

    const std::vector<std::function<void()>> changes = {
        [&] { nvr->GetChannelAt(0)->SetID(QStringLiteral("renamed")); },
        [&] { nvr->RemoveChannel(two); },
        [&] { devices.RemoveDevice(camera); },
    };
    const QStringList keys = { n, n + "/" + one, n + "/renamed", n + "/" + two, camera };
    for (size_t i = 0; i < changes.size(); ++i) {
        CDeviceKeySet::Of(&devices);
        changes[i]();
        const auto set = CDeviceKeySet::Of(&devices);
        for (const QString& key : keys) {
            CDevice* found = nullptr;
            EXPECT_EQ(set->Names(key), devices.FindDevice(key, found) && found)
                << i << " " << key.toStdString();
        }
    }
    // Another manager's devices are not this one's.
    CDeviceManager other;
    CDeviceKeySet::Of(&devices);
    EXPECT_FALSE(CDeviceKeySet::Of(&other)->Names(n));
}

// The memo answers as the manager does on every pass: after a key at a place changed its
// text (also in place), after the device of a kept key went (a new set), and for keys the set
// does not hold.
TEST(DeviceKeySetTest, MemoAnswersAsTheManagerOnEveryPass)
{
    CDeviceManager devices;
    QString id, one, two;
    auto* nvr = static_cast<CNVSInfo*>(
        devices.CreateDevice(2, QStringLiteral("MollNVRLV"), QStringLiteral("NVR"), id));
    const QString n = nvr->GetID();
    nvr->AddChannel(QStringLiteral("one"), one);
    nvr->AddChannel(QStringLiteral("two"), two);
    QStringList items = { n, n + "/" + one, n + "/" + two, "/" + n, "gone", QString() };

    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { items[4] = n + "/" + one; },      // another text at a place
        [&] { items[1] = QString(items[1]); },  // the same text, shared
        [&] { items[1].back() = u'#'; },        // changed in place, same length
        [&] { items[1] = n + "/" + one; },      // the first text again, a new copy
        [&] { nvr->RemoveChannel(two); },       // a kept key's device went
        [&] { items.removeLast(); },            // fewer items
    };
    CDeviceKeyMemo memo;
    for (size_t step = 0; step < changes.size(); ++step) {
        changes[step]();
        for (int pass = 0; pass < 2; ++pass) {
            memo.Begin(CDeviceKeySet::Of(&devices), items.size());
            for (qsizetype i = 0; i < items.size(); ++i) {
                CDevice* found = nullptr;
                EXPECT_EQ(memo.Names(i, items[i]), devices.FindDevice(items[i], found) && found)
                    << step << " " << pass << " " << items[i].toStdString();
            }
        }
    }
}
