// The people-counting tree's tick boxes where two NVRs give their cameras the same IDs.
#include "events/IVADialog.h"
#include "events/PeopleCountDevicePanel.h"
#include "events/PeopleCountDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace vyra;

namespace {

std::shared_ptr<CNVSInfo> Nvr(const QString& id, const QStringList& channelIds)
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
    nvr->SetID(id);
    nvr->SetPluginName(QStringLiteral("KestNVRLV"));
    CNVSInfo::ChannelList list;
    for (int i = 0; i < channelIds.size(); ++i) {
        auto c = std::make_shared<CSiteInfo>(nvr.get());
        c->SetID(channelIds[i]);
        c->SetChannelIndex(i);
        c->SetNVRMode();
        list.push_back(c);
    }
    nvr->ReplaceChannels(list);
    return nvr;
}

class PeopleCountTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("people.db"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // Second-family NVRs number their cameras "1".."N", each NVR alike.
        EXPECT_EQ(sqlite3_exec(db,
                      "CREATE TABLE nvr (ID TEXT PRIMARY KEY, Name TEXT, PluginName TEXT);"
                      "CREATE TABLE camera (NVRID TEXT, SiteID TEXT, SiteName TEXT, "
                      "InColor INTEGER, OutColor INTEGER);"
                      "INSERT INTO nvr VALUES ('nvr-a', 'Lobby NVR', 'KestNVRLV');"
                      "INSERT INTO nvr VALUES ('nvr-b', 'Depot NVR', 'KestNVRLV');"
                      "INSERT INTO camera VALUES ('nvr-a', '1', 'Entrance', 255, 16711680);"
                      "INSERT INTO camera VALUES ('nvr-a', '2', 'Exit', 255, 16711680);"
                      "INSERT INTO camera VALUES ('nvr-b', '1', 'Gate', 255, 16711680);"
                      "INSERT INTO camera VALUES ('nvr-b', '2', 'Yard', 255, 16711680);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
    }
    void TearDown() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

// The document lists first an NVR that is not counted, with a recorder behind it whose ID is
// "1", then the two counted NVRs. Ticking the Depot NVR's cameras one by one ticks that NVR's
// row once both are ticked, and unticking one unticks it; the Lobby NVR's row and cameras stay
// as they were.
TEST_F(PeopleCountTickTest, TickingACameraChangesItsOwnNvrRowWhereCameraIdsRepeat)
{
    CDeviceManager manager;
    auto other = Nvr(QStringLiteral("nvr-c"), {});
    other->AddChild(Nvr(QStringLiteral("1"), {}));
    manager.AddDevice(other);
    manager.AddDevice(Nvr(QStringLiteral("nvr-a"), { QStringLiteral("1"), QStringLiteral("2") }));
    manager.AddDevice(Nvr(QStringLiteral("nvr-b"), { QStringLiteral("1"), QStringLiteral("2") }));

    CIVADialog dialog;
    CPeopleCountDlg* page = dialog.Page();
    page->SetDocumentQuery([] { return true; });
    page->SetDatabasePath([this] { return path; });
    page->SetDevices([&] { return &manager; });
    dialog.show();
    CPeopleCountDevicePanel* tree = page->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* lobby = root->child(0);
    QTreeWidgetItem* depot = root->child(1);
    ASSERT_EQ(depot->text(0), QStringLiteral("Depot NVR"));
    ASSERT_EQ(depot->childCount(), 2);
    QTreeWidgetItem* gate = depot->child(0);
    QTreeWidgetItem* yard = depot->child(1);
    ASSERT_EQ(gate->text(0), QStringLiteral("Gate"));
    const auto checked = [](QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; };
    const auto lobbyUntouched = [&] {
        EXPECT_FALSE(checked(lobby));
        EXPECT_FALSE(checked(lobby->child(0)));
        EXPECT_FALSE(checked(lobby->child(1)));
        EXPECT_FALSE(tree->ItemInfo(lobby)->m_bNothingTicked);
    };

    // What the operator does: clicks the box.
    yard->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(checked(depot));
    gate->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(checked(depot));
    EXPECT_TRUE(tree->ItemInfo(gate)->m_bTicked);
    EXPECT_FALSE(tree->ItemInfo(depot)->m_bNothingTicked);
    // The camera's own swatches follow it, not another NVR's.
    EXPECT_TRUE(checked(gate->child(0)));
    lobbyUntouched();

    gate->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(checked(depot));
    EXPECT_FALSE(tree->ItemInfo(gate)->m_bTicked);
    EXPECT_FALSE(tree->ItemInfo(depot)->m_bNothingTicked); // the Yard is still ticked
    yard->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(checked(depot));
    lobbyUntouched();
}
