// Every door of the device tab into a device operation asks the current account when it is
// used: the operation's right, a user logged in, and for a device the account's leave to use
// it. A dialog left open across a change of user goes when the new account may not use it, and
// what it would do does not happen for that account.
#include "devicemgmt/DeviceDlg.h"

#include "accounts/Account.h"
#include "accounts/AccountDefaults.h"
#include "accounts/AuthorityRegistry.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/FindControl.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/RecordingDeviceTabHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace vyra;

namespace {

// Permission kinds by index.
constexpr int kAdd = 1;
constexpr int kDelete = 2;
constexpr int kModify = 3;
constexpr int kReconnect = 5;
constexpr int kFind = 7;
constexpr int kNoRight = -1;

class DeviceTabDoorsTest : public ::testing::Test {
public:
    enum class Who { Allowed, WithoutRight, DeniedDevice, LoggedOut };

    void SetUp() override
    {
        vyrasim::SimControl::Reset();
        MessageBox::SetAutoAnswer(IDOK);
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
    }
    void TearDown() override
    {
        m_page.reset();
        m_host.devices.DisconnectAll();
        g_bLoggedOut = 0;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        MessageBox::SetAutoAnswer(0);
        vyrasim::SimControl::Reset();
    }

    // The user of a door: an operator of grade 1 with every flag, one without the door's
    // right, one denied the door's device, or nobody (logged out).
    void Become(Who who, int right, const QString& deviceKey)
    {
        g_bLoggedOut = 0;
        if (who == Who::LoggedOut) {
            g_UACManager.Logout();
            return;
        }
        auto user = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 1);
        for (int i = 0; i < kAuthorityCount; ++i)
            user->SetAuthorityByIndex(i, who == Who::WithoutRight && i == right ? 0 : 1);
        if (who == Who::DeniedDevice)
            user->SetDeviceList({ deviceKey });
        std::erase_if(g_AccountList, [](const auto& a) { return a->GetName() == "op"; });
        g_AccountList.push_back(std::move(user));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("op")));
    }
    void BackToAdmin()
    {
        g_bLoggedOut = 0;
        ASSERT_TRUE(g_UACManager.SetCurrentUser(QStringLiteral("admin")));
    }

    // The second family's NVR of the simulator, not connected, and a camera.
    CNVSInfo* AddNvr()
    {
        QString id;
        auto* nvr = static_cast<CNVSInfo*>(m_host.devices.CreateDevice(
            2, QStringLiteral("KestNVRLV"), QStringLiteral("S-NVR East"), id));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QStringLiteral("18000"), 0);
        nvr->SetUsername(QStringLiteral("admin"));
        nvr->SetPassword(QStringLiteral("admin"));
        return nvr;
    }
    void Select(const QString& key)
    {
        m_page->BuildDeviceTree();
        QTreeWidgetItem* item = m_page->FindDeviceItem(key);
        ASSERT_TRUE(item);
        m_page->Tree()->clearSelection();
        m_page->Tree()->SelectItem(item);
    }
    void FillAddDialog()
    {
        const char* values[] = { "S-NVR East", "127.0.0.1", "18000", "admin", "admin" };
        for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
            m_page->AddDialog()->Edit(i)->setText(QString::fromLatin1(values[i]));
    }
    int DeviceCount() const { return m_host.devices.GetDeviceCount(true); }
    void RemoveAllDevices()
    {
        m_host.devices.DisconnectAll();
        QStringList ids;
        if (const auto list = m_host.devices.Devices())
            for (const auto& d : *list)
                ids << d->GetID();
        for (const QString& id : ids)
            m_host.devices.RemoveDevice(id);
    }

    test::RecordingDeviceTabHost m_host;
    std::unique_ptr<CDeviceDlg> m_page;
    QString m_key; // the device a door acts on
};

// A door: what the administrator prepares, and what the user then does; `use` answers whether
// the operation happened (a dialog shown, a device added, changed, deleted, reconnected).
struct Door {
    const char* path;
    int right; // kNoRight: only the device and the login count
    bool device; // the door acts on m_key
    std::function<void(DeviceTabDoorsTest&)> prepare;
    std::function<bool(DeviceTabDoorsTest&)> use;
};

} // namespace

TEST_F(DeviceTabDoorsTest, EachDoorAsksTheUserOfTheMomentForItsRightAndDevice)
{
    using T = DeviceTabDoorsTest;
    const Door doors[] = {
        { "Add NVR (ribbon 61502)", kAdd, false, {},
            [](T& t) {
                t.m_page->ShowAddNVRDialog();
                return t.m_page->AddDialog()->isVisible();
            } },
        { "Add NVR (tree menu 32776)", kAdd, false, {},
            [](T& t) {
                t.m_page->OnPanelCommand(32776);
                return t.m_page->AddDialog()->isVisible();
            } },
        { "Add Camera (frame 61501, tree menu 32782)", kAdd, false, {},
            [](T& t) {
                t.m_page->OnPanelCommand(32782);
                return t.m_page->AddDialog()->isVisible();
            } },
        { "Add NVR dialog left open, then its OK", kAdd, false,
            [](T& t) {
                t.m_page->BuildDeviceTree();
                t.m_page->ShowAddNVRDialog();
                t.FillAddDialog();
            },
            [](T& t) {
                t.m_page->RefreshForUser(); // what the frame runs after the change of user
                const bool open = t.m_page->AddDialog()->isVisible();
                t.m_page->AddDialog()->accept();
                return open || t.DeviceCount() > 0;
            } },
        { "Modify (ribbon 309, tree menu 61458)", kModify, true,
            [](T& t) { t.Select(t.m_key = t.AddNvr()->GetID()); },
            [](T& t) {
                t.m_page->OnPanelCommand(61458);
                return t.m_page->ModifyDialog()->isVisible();
            } },
        { "Modify dialog left open, then its OK", kModify, true,
            [](T& t) {
                t.Select(t.m_key = t.AddNvr()->GetID());
                ASSERT_TRUE(t.m_page->ShowModifyDialog());
                t.m_page->ModifyDialog()
                    ->findChild<QLineEdit*>(QStringLiteral("1031"))
                    ->setText(QStringLiteral("Renamed"));
            },
            [](T& t) {
                t.m_page->RefreshForUser();
                const bool open = t.m_page->ModifyDialog()->isVisible();
                t.m_page->ModifyDialog()->accept();
                CDevice* nvr = t.m_page->FindDevice(t.m_key);
                return open || (nvr && nvr->GetName() == QLatin1String("Renamed"));
            } },
        { "Delete (ribbon 117, tree menu 61459)", kDelete, true,
            [](T& t) { t.Select(t.m_key = t.AddNvr()->GetID()); },
            [](T& t) {
                t.m_page->OnPanelCommand(61459);
                return t.DeviceCount() == 0;
            } },
        { "Delete key", kDelete, true, [](T& t) { t.Select(t.m_key = t.AddNvr()->GetID()); },
            [](T& t) {
                QTest::keyClick(t.m_page->Tree(), Qt::Key_Delete);
                return t.DeviceCount() == 0;
            } },
        { "Reconnect (tree menu 32862)", kReconnect, true,
            [](T& t) { t.Select(t.m_key = t.AddNvr()->GetID()); },
            [](T& t) {
                t.m_page->OnPanelCommand(32862);
                return t.m_host.Count(QStringLiteral("SetViewerFlagForDevice")) > 0;
            } },
        { "Find (tree menu 32832)", kFind, false, {},
            [](T& t) {
                t.m_page->OnPanelCommand(32832);
                return t.m_page->FindBox()->isVisible();
            } },
        { "Find box left open, then Find Next", kFind, false,
            [](T& t) {
                t.AddNvr();
                t.m_page->BuildDeviceTree();
                t.m_page->ShowFindDialog();
                t.m_page->FindBox()->Edit()->setText(QStringLiteral("S-NVR"));
            },
            [](T& t) {
                t.m_page->RefreshForUser();
                const bool open = t.m_page->FindBox()->isVisible();
                t.m_page->Tree()->clearSelection();
                t.m_page->FindBox()->OnFindNext();
                return open || !t.m_page->Tree()->selectedItems().isEmpty();
            } },
        { "Go to NVR webpage (tree menu 32885)", kNoRight, true,
            [](T& t) { t.Select(t.m_key = t.AddNvr()->GetID()); },
            [](T& t) {
                t.m_page->OnPanelCommand(32885);
                return t.m_host.Count(QStringLiteral("OpenWebPage")) > 0;
            } },
    };
    for (const Door& door : doors) {
        for (Who who : { Who::Allowed, Who::WithoutRight, Who::DeniedDevice, Who::LoggedOut }) {
            if ((who == Who::WithoutRight && door.right == kNoRight)
                || (who == Who::DeniedDevice && !door.device))
                continue;
            SCOPED_TRACE(::testing::Message() << door.path << " / user " << int(who));
            BackToAdmin();
            m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
            RemoveAllDevices();
            m_host.Clear();
            m_key.clear();
            if (door.prepare)
                door.prepare(*this);
            Become(who, door.right, m_key);
            EXPECT_EQ(door.use(*this), who == Who::Allowed);
        }
    }
}

// OK of the add dialog connects on a worker under the busy box: a change of user made in that
// wait is what counts when the device would be kept.
TEST_F(DeviceTabDoorsTest, AddNvrKeepsTheDeviceOnlyForAUserStillAllowedAfterTheConnect)
{
    for (Who who : { Who::Allowed, Who::WithoutRight, Who::LoggedOut }) {
        SCOPED_TRACE(int(who));
        BackToAdmin();
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
        m_page->BuildDeviceTree();
        m_page->ShowAddNVRDialog();
        FillAddDialog();
        m_host.Clear();
        bool switched = false;
        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            if (!switched) {
                switched = true;
                Become(who, kAdd, {});
            }
        });
        m_page->AddDialog()->accept();
        RemoveHostileWaitHook(hook);
        SetHostileWaits(false);
        ASSERT_TRUE(switched);
        EXPECT_EQ(DeviceCount(), who == Who::Allowed ? 1 : 0);
        EXPECT_EQ(m_host.Count(QStringLiteral("SaveSettings")) > 0, who == Who::Allowed);
        RemoveAllDevices();
    }
}

// Logged out, the device tree's menus offer no command that would then refuse: Add, Account
// Manage, Find, and a device's Reconnect, Modify, Delete and web page are greyed, whatever rights
// a stored account of the guest's name has; Add All Camera stays.
TEST_F(DeviceTabDoorsTest, LoggedOutTheMenusGreyWhatTheyWouldRefuse)
{
    using Enabled = std::map<int, bool>;
    const struct {
        const char* what;
        bool storedGuest; // an account of the guest's name with every right and every device
        Enabled nvrMenu; // empty: no menu
    } cases[] = {
        { "the built-in guest", false, {} },
        { "a stored guest with every right", true,
            { { 32862, false }, { 61458, false }, { 61459, false }, { 32786, true },
                { 32885, false } } },
    };
    const Enabled rootMenu { { 32776, false }, { 32782, false }, { 32786, true }, { 32871, false },
        { 32832, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackToAdmin();
        std::erase_if(g_AccountList,
            [](const auto& a) { return a->GetName() == CAccountDefaults::GuestUserName(); });
        if (c.storedGuest) {
            auto guest = std::make_unique<CAccount>(
                CAccountDefaults::GuestUserName(), CAccountDefaults::GuestPassword(), 1);
            for (int i = 0; i < kAuthorityCount; ++i)
                guest->SetAuthorityByIndex(i, 1);
            g_AccountList.push_back(std::move(guest));
        }
        m_page = std::make_unique<CDeviceDlg>(&m_host, nullptr);
        RemoveAllDevices();
        const QString nvr = AddNvr()->GetID();
        m_page->BuildDeviceTree();
        m_page->resize(300, 400);
        m_page->show();
        Become(Who::LoggedOut, kNoRight, {});
        CDevicePanel* tree = m_page->Tree();
        const auto menuOf = [&](QTreeWidgetItem* item) {
            Enabled enabled;
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* action : menu->actions())
                    if (!action->isSeparator())
                        enabled[action->objectName().toInt()] = action->isEnabled();
                menu->close();
            });
            QTest::mouseClick(
                tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(item).center());
            return enabled;
        };
        ASSERT_TRUE(tree->topLevelItem(0) && m_page->FindDeviceItem(nvr));
        EXPECT_EQ(menuOf(tree->topLevelItem(0)), rootMenu);
        EXPECT_EQ(menuOf(m_page->FindDeviceItem(nvr)), c.nvrMenu);
    }
}
