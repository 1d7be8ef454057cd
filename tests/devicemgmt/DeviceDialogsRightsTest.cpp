// The search dialog and the "Manual Connection" page for an account denied a device of the site
// list: a found row of that device's address takes nothing of its login, also when the row was
// made for the previous user; the page neither lists nor switches a denied NVR or channel.
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "controls/StateTreeCtrl.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Waits.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/RecordingDeviceTabHost.h"
#include "tests/devicemgmt/LanResponder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

using namespace vyra;

namespace {

// The one key of the simulated NVR: the responder announces it, and the tests use it to look up
// both the found record and its row in the list.
const char* const kEastMac = "00:1B:FE:40:00:01";

class DeviceDialogsRightsTest : public ::testing::Test {
protected:
    enum class Who { Allowed, Denied, LoggedOut };

    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        // Must exist before the search net is set, which reads the port it listens on.
        m_responder = std::make_unique<LanResponder>(std::vector<LanResponder::Device> {
            { "S-NVR East", kEastMac, "127.0.0.1", "QV100", "18000" },
        });
        m_control.SetSearchNet(LoopbackNet(m_responder->Port(), 500));
        m_host.control = &m_control;
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
    }
    void TearDown() override
    {
        // The page was built on a pointer to m_host, so it goes before the host's devices and the
        // accounts are taken down.
        m_page.reset();
        m_host.devices.DisconnectAll();
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
    }
    // Every right; denied the keys, or nobody logged in.
    void Become(Who who, const QStringList& denied)
    {
        g_bLoggedOut = 0;
        // The denied keys count for Who::Denied alone; the other two return before reading them.
        if (who == Who::LoggedOut) {
            g_UACManager.Logout();
            return;
        }
        if (who == Who::Allowed) {
            // A failed ASSERT leaves this helper only: the failure is recorded, but the calling
            // test runs on.
            ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
            return;
        }
        auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 1);
        // Every right by index is granted, so whatever "op" is refused comes from the device list
        // and not from a missing right.
        for (int i = 0; i < kAuthorityCount; ++i)
            user->SetAuthorityByIndex(i, 1);
        user->SetDeviceList(denied);
        // An "op" left by an earlier case goes first, so the name can only mean the account with
        // the keys just given.
        std::erase_if(g_AccountList, [](const auto& a) { return a->GetName() == "op"; });
        g_AccountList.push_back(std::move(user));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    }
    CNVSInfo* AddNvr(const QString& name, const QString& ip)
    {
        QString id;
        // The cast is unchecked: it holds only while this type text creates a CNVSInfo.
        auto* nvr = static_cast<CNVSInfo*>(
            m_host.devices.CreateDevice(2, QStringLiteral("KestNVRLV"), name, id));
        nvr->SetIP(ip);
        nvr->SetPort(QStringLiteral("18000"), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        // Differs from the accounts' password "pw", so "s3cret" in a row or a box can only have
        // come from this device.
        nvr->SetPassword(QStringLiteral("s3cret"));
        return nvr;
    }
    CSearchDevicesDlg* Search()
    {
        if (!m_page->ShowSearchDevicesDialog())
            return nullptr;
        // The result is not checked: after a time-out the caller's own look for the row has to
        // fail.
        WaitPumping([&] { return m_control.IsSearchDone(); }, 10000);
        QApplication::processEvents();
        return m_page->SearchDialog();
    }
    // What the row of the NVR's address holds and what a click on it shows in the boxes.
    QString RowLogin(CSearchDevicesDlg* d)
    {
        // Without a record both texts stay empty, which gives the ": shown :" the denied cases
        // expect.
        SEARCH_DEVICE_INFO record;
        QString user, password;
        if (m_control.CopyFoundDevice(QLatin1String(kEastMac), record))
            record.GetLogin(user, password);
        const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QLatin1String(kEastMac));
        // The click is the list's signal sent by hand. With the dialog hidden it is left out, and
        // the boxes are read as they stand.
        if (row >= 0 && d->isVisible())
            emit d->List()->itemClicked(d->List()->topLevelItem(row), 2);
        return QStringLiteral("%1:%2 shown %3:%4")
            .arg(user, password, d->findChild<QLineEdit*>(QStringLiteral("1087"))->text(),
                d->findChild<QLineEdit*>(QStringLiteral("1088"))->text());
    }

    test::RecordingDeviceTabHost m_host;
    CVyraClientControl m_control;
    std::unique_ptr<LanResponder> m_responder;
    std::unique_ptr<CDeviceDlg> m_page;
};

} // namespace

TEST_F(DeviceDialogsRightsTest, AFoundRowTakesNoLoginOfAListedDeviceTheAccountMayNotUse)
{
    const QString nvr = AddNvr(QStringLiteral("S-NVR East"), QStringLiteral("127.0.0.1"))->GetID();
    const struct {
        const char* name;
        Who who;
        bool afterTheSearch; // the rows were made for the administrator
        QString login;
    } cases[] = {
        { "allowed", Who::Allowed, false, "admin:s3cret shown admin:s3cret" },
        { "denied", Who::Denied, false, ": shown :" },
        { "denied after the search", Who::Denied, true, ": shown :" },
        { "logged out after the search", Who::LoggedOut, true, ": shown :" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Become(Who::Allowed, {});
        // The page keeps its dialog between cases; there is none yet in the first.
        if (m_page->SearchDialog())
            m_page->SearchDialog()->hide();
        // Changed here, the account is already in place when the rows are made; otherwise the
        // administrator searches and the change follows below.
        if (!c.afterTheSearch)
            Become(c.who, { nvr });
        CSearchDevicesDlg* d = Search();
        ASSERT_TRUE(d);
        const int row = d->List()->FindRow(CSearchDevicesDlg::CellMAC, QLatin1String(kEastMac));
        ASSERT_GE(row, 0);
        // The row is matched to the listed NVR for a denied account too, so an empty login below
        // means it was withheld, not that no device matched.
        EXPECT_EQ(d->List()->GetCellText(row, CSearchDevicesDlg::CellStatus),
            QStringLiteral("Already in Site List"));
        if (c.afterTheSearch) {
            // Fills the boxes with the administrator's login, so the empty boxes expected later
            // prove that it was cleared.
            emit d->List()->itemClicked(d->List()->topLevelItem(row), 2); // admin's click
            Become(c.who, { nvr });
            m_page->RefreshForUser(); // what the frame runs after the change of user
        }
        EXPECT_EQ(RowLogin(d).toStdString(), c.login.toStdString());
    }
}

// Channel 2 of "Yard" and the whole of "Depot" are denied: the page lists neither, and OK leaves
// their modes as they were while it switches the allowed channel it was told to.
TEST_F(DeviceDialogsRightsTest, ManualConnectionNeitherListsNorSwitchesADeniedDevice)
{
    CNVSInfo* yard = AddNvr(QStringLiteral("Yard"), QStringLiteral("127.0.0.1"));
    CNVSInfo* depot = AddNvr(QStringLiteral("Depot"), QStringLiteral("127.0.0.2"));
    std::vector<CSiteInfo*> channels;
    for (CNVSInfo* nvr : { yard, depot })
        for (const char* name : { "A", "B" }) {
            QString site;
            // Fills channels as YardA, YardB, DepotA, DepotB; the indexes below rely on that
            // order.
            channels.push_back(nvr->AddChannel(nvr->GetName() + QLatin1String(name), site));
        }
    // A channel's key is the NVR's ID, a slash and the channel's ID; an NVR's key is its ID alone.
    const QString yardB = yard->GetID() + QLatin1Char('/') + channels[1]->GetID();
    const QStringList denied
        = { yardB, depot->GetID(), depot->GetID() + QLatin1Char('/') + channels[2]->GetID(),
              depot->GetID() + QLatin1Char('/') + channels[3]->GetID() };
    // Writes each NVR with its channels in brackets, such as "Yard(YardA)"; a tree without a root
    // or without NVRs gives an empty text.
    const auto listing = [](CStateTreeCtrl* tree) {
        QStringList out;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            QStringList below;
            for (int c = 0; c < root->child(i)->childCount(); ++c)
                below << root->child(i)->child(c)->text(0);
            out << root->child(i)->text(0) + "(" + below.join(' ') + ")";
        }
        return out.join(' ');
    };
    const struct {
        const char* name;
        Who who;
        QString listed;
    } cases[] = {
        { "allowed", Who::Allowed, "Yard(YardA YardB) Depot(DepotA DepotB)" },
        { "denied", Who::Denied, "Yard(YardA)" },
        { "logged out", Who::LoggedOut, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Become(c.who, denied);
        // Built after the change of account, since its tree is read straight after construction.
        CManualConnectDlg page(&m_host.devices);
        EXPECT_EQ(listing(page.Tree()).toStdString(), c.listed.toStdString());
    }

    // Opened by the administrator with every channel ticked, OK pressed once "op" took over: only
    // the channel "op" may use is switched.
    Become(Who::Allowed, {});
    CManualConnectDlg page(&m_host.devices);
    CStateTreeCtrl* tree = page.Tree();
    // The iterator also visits the root and the NVRs; having no children singles out the four
    // channels.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() == 0)
            tree->SetItemStateIndex(*it, CManualConnectDlg::StateTicked);
    // The open page keeps its four ticks, so apply() itself has to go by the account of the
    // moment.
    Become(Who::Denied, denied);
    page.apply();
    EXPECT_TRUE(channels[0]->IsDirectMode());
    // From 1 on: YardB, DepotA and DepotB were ticked as well, yet must stay out of direct mode.
    for (size_t i = 1; i < channels.size(); ++i)
        EXPECT_FALSE(channels[i]->IsDirectMode()) << channels[i]->GetName().toStdString();
}
