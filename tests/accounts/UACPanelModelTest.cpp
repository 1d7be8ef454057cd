// The three check-box panels of the account dialog, without a window: fill from an account,
// clicks, read back.
#include "tests/accounts/AccountsTestSupport.h"

#include "accounts/UACPanelModel.h"

#include <set>

namespace {

using Item = CUACPanelItem;

int KindIndex(const char* className)
{
    for (int i = 0; i < kAuthorityCount; ++i) {
        if (g_AuthorityRegistry.GetClassName(i) == QLatin1String(className))
            return i;
    }
    return -1;
}

int PermissionItem(const CUACPanelModel& model, int kind)
{
    return model.Find(Item::Permission, QString::fromLatin1(g_AuthorityIDs[kind]));
}

std::set<int> EnabledKinds(const CUACPanelModel& model)
{
    std::set<int> kinds;
    for (const Item& item : model.items) {
        if (item.enabled)
            kinds.insert(g_AuthorityRegistry.IndexOfID(item.key));
    }
    return kinds;
}

// An NVR with two channels and a child NVR (one channel), a camera, and a playback
// connection that the panel leaves out; two groups, one with two layouts.
CUACPanelSource Source()
{
    CUACPanelSource s;
    s.hasDocument = true;
    CUACPanelSource::Device nvr { "NVR1", "East NVR", "MollNVRLV", true, false, 0, {}, {} };
    nvr.channels = { { "CH1", "Gate", false }, { "CH2", "Yard", true } };
    CUACPanelSource::Device child { "SUB1", "Sub NVR", "MollNVRLV", true, false, 0, {}, {} };
    child.channels = { { "CH9", "Dock", false } };
    nvr.children = { child };
    s.devices.push_back(nvr);
    s.devices.push_back({ "CAM1", "Lobby", "Cam", false, false, 0, {}, {} });
    s.devices.push_back({ "PB1", "Playback", "MollNVRPB", true, false, 0, {}, {} });
    s.groups
        = { { "G1", "Floors", { { "L1", "First" }, { "L2", "Second" } } }, { "G2", "Empty", {} } };
    return s;
}

TEST(UACPanelModel, GradeRuleOfThePermissionPanel)
{
    CAccount guest("g", "pw", kGradeGuest);
    CUACPanelModel model;
    model.FillPermissions(guest, kGradeGuest);
    ASSERT_EQ(model.items.size(), size_t(kAuthorityCount));
    // The rule reaches direct children only: the add, rename and delete permissions below
    // "Favorite Group" and "Layout" stay enabled, and so do Find, Full Screen and Device Info.
    const std::set<int> expected = { 7, 24, 26, 35, 17, 18, 19, 20, 21, 22 };
    EXPECT_EQ(EnabledKinds(model), expected);
    for (const Item& item : model.items) {
        if (!item.enabled) {
            EXPECT_TRUE(item.expanded || item.children.empty());
        }
    }

    // An Administrator: every box checked and greyed; a click changes nothing.
    CAccount admin("a", "pw", kGradeAdministrator);
    admin.ApplyGradeDefaults(kGradeAdministrator);
    model.FillPermissions(admin, kGradeAdministrator);
    for (const Item& item : model.items)
        EXPECT_TRUE(item.box && !item.enabled);
    EXPECT_FALSE(model.ClickBox(0));
    EXPECT_TRUE(model.items[0].box);

    // Operator: the six single items greyed beside the branches.
    model.FillPermissions(guest, kGradeOperator);
    EXPECT_FALSE(
        model.items[PermissionItem(model, KindIndex("CLiveview_StreamType_Authority"))].enabled);
    EXPECT_TRUE(model.items[PermissionItem(model, KindIndex("CShowHide_Authority"))].enabled);
    // Power User: everything open.
    model.FillPermissions(guest, kGradePowerUser);
    EXPECT_EQ(EnabledKinds(model).size(), size_t(kAuthorityCount));
}

TEST(UACPanelModel, PermissionClicksSpreadAndReadBack)
{
    CAccount user("u", "pw", kGradePowerUser);
    CUACPanelModel model;
    model.FillPermissions(user, kGradePowerUser);

    // A top-level item passes its state to its enabled direct children.
    const int splitter = PermissionItem(model, 24);
    ASSERT_TRUE(model.ClickBox(splitter));
    for (int kind : { 24, 25, 26, 27 })
        EXPECT_TRUE(model.items[PermissionItem(model, kind)].box) << kind;

    // "Favorite Group" passes it to its three children, then "Group Management" follows its
    // children: checked only once none of them is unchecked.
    const int favorite = PermissionItem(model, 15);
    ASSERT_TRUE(model.ClickBox(favorite));
    for (int kind : { 15, 17, 18, 19 })
        EXPECT_TRUE(model.items[PermissionItem(model, kind)].box) << kind;
    EXPECT_FALSE(model.items[PermissionItem(model, 13)].box);
    model.ClickBox(PermissionItem(model, 14));
    model.ClickBox(PermissionItem(model, 16));
    EXPECT_TRUE(model.items[PermissionItem(model, 13)].box);
    model.ClickBox(PermissionItem(model, 20)); // a grandchild off again
    EXPECT_FALSE(model.items[PermissionItem(model, 16)].box);
    EXPECT_FALSE(model.items[PermissionItem(model, 13)].box);

    model.CollectPermissions(user);
    EXPECT_TRUE(user.HasAuthority_SplitterSetting_CustomLayout());
    EXPECT_TRUE(user.HasAuthority_SeqManager_GroupSetting_Del());
    EXPECT_FALSE(user.HasAuthority_SeqManager_LayoutSetting_Add());
    EXPECT_FALSE(user.HasAuthority_EMap());

    // A User cannot change a greyed permission by clicking it.
    model.FillPermissions(user, kGradeUser);
    const int settings = PermissionItem(model, 8);
    EXPECT_FALSE(model.ClickBox(settings));
    EXPECT_FALSE(model.items[settings].box);
}

TEST(UACPanelModel, DevicePanelRoundTrip)
{
    const CUACPanelSource source = Source();
    CAccount account("op", "pw", kGradeOperator);
    account.SetDeviceList({ "NVR1/CH2", "NVR1/SUB1" });
    CUACPanelModel model;
    model.FillDevices(account, source);
    // Root, NVR, child NVR and its channel, two channels, camera; no playback connection.
    ASSERT_EQ(model.items.size(), 7u);
    EXPECT_EQ(model.Find(Item::Nvr, "PB1"), -1);
    const int nvr = model.Find(Item::Nvr, "NVR1");
    const int child = model.Find(Item::Nvr, "NVR1/SUB1");
    const int ch1 = model.Find(Item::Channel, "NVR1/CH1");
    const int ch2 = model.Find(Item::Channel, "NVR1/CH2");
    const int cam = model.Find(Item::Camera, "CAM1");
    ASSERT_TRUE(nvr > 0 && child > 0 && ch1 > 0 && ch2 > 0 && cam > 0);
    EXPECT_FALSE(model.items[0].hasBox);
    EXPECT_TRUE(model.items[nvr].box);
    EXPECT_FALSE(model.items[child].box); // the child NVR comes back under "parent/child"
    EXPECT_FALSE(model.items[ch2].box);
    EXPECT_EQ(model.items[ch2].image, 3); // connection lost
    EXPECT_FALSE(model.items[nvr].noChildChecked);

    // Unchecking a channel unchecks the NVR; checking it again checks the NVR only when every
    // child is checked.
    model.ClickBox(ch1);
    EXPECT_FALSE(model.items[nvr].box);
    model.ClickBox(ch1);
    EXPECT_FALSE(model.items[nvr].box);
    model.ClickBox(ch2);
    model.ClickBox(child);
    EXPECT_TRUE(model.items[nvr].box);
    // The root ignores clicks.
    EXPECT_FALSE(model.ClickBox(0));

    // The camera off, then read back: only the camera is denied.
    model.ClickBox(cam);
    model.CollectDevices(account, source);
    QStringList devices;
    QStringList nvrs;
    account.GetDeviceList(devices);
    account.GetNVRList(nvrs);
    EXPECT_EQ(devices, QStringList { "CAM1" });
    EXPECT_TRUE(nvrs.isEmpty());
    model.FillDevices(account, source);
    EXPECT_FALSE(model.items[model.Find(Item::Camera, "CAM1")].box);

    // The NVR off: it and every child off; stored in the NVR list and, with no child
    // checked, in the Device list.
    model.ClickBox(model.Find(Item::Nvr, "NVR1"));
    model.CollectDevices(account, source);
    account.GetDeviceList(devices);
    account.GetNVRList(nvrs);
    EXPECT_EQ(nvrs, QStringList { "NVR1" });
    EXPECT_TRUE(devices.contains("NVR1") && devices.contains("NVR1/CH1")
        && devices.contains("NVR1/SUB1") && devices.contains("CAM1"));
    model.FillDevices(account, source);
    for (const Item& item : model.items)
        EXPECT_EQ(item.box, false) << item.key.toStdString();
    const QStringList deniedDevices = devices;

    // What the panel cannot show is never dropped: a device the document no longer knows,
    // or no document at all, leaves the stored entries as they are.
    CUACPanelSource fewer = source;
    fewer.devices.erase(fewer.devices.begin());
    model.CollectDevices(account, fewer);
    account.GetDeviceList(devices);
    account.GetNVRList(nvrs);
    EXPECT_EQ(devices, deniedDevices);
    EXPECT_EQ(nvrs, QStringList { "NVR1" });
    model.FillDevices(account, CUACPanelSource());
    EXPECT_TRUE(model.items.empty());
    model.CollectDevices(account, CUACPanelSource());
    account.GetDeviceList(devices);
    account.GetNVRList(nvrs);
    EXPECT_EQ(devices, deniedDevices);
    EXPECT_EQ(nvrs, QStringList { "NVR1" });
}

TEST(UACPanelModel, GroupPanelRoundTrip)
{
    const CUACPanelSource source = Source();
    CAccount account("op", "pw", kGradeOperator);
    account.SetLayoutList({ "G1/L2" });
    CUACPanelModel model;
    model.FillGroups(account, source);
    ASSERT_EQ(model.items.size(), 5u);
    EXPECT_EQ(model.items[0].caption, "Group Management");
    const int g1 = model.Find(Item::Group, "G1");
    const int l1 = model.Find(Item::Layout, "G1/L1");
    const int l2 = model.Find(Item::Layout, "G1/L2");
    EXPECT_TRUE(model.items[g1].box);
    EXPECT_TRUE(model.items[l1].box);
    EXPECT_FALSE(model.items[l2].box);
    model.ClickBox(l2);
    EXPECT_TRUE(model.items[g1].box);
    model.ClickBox(g1);
    EXPECT_FALSE(model.items[l1].box || model.items[l2].box);
    model.CollectGroups(account);
    QStringList layouts;
    QStringList groups;
    account.GetLayoutList(layouts);
    account.GetGroupList(groups);
    // G1 unchecked with no child checked: the stored entry stays first, the new ones follow.
    // G2 has no layouts but nobody touched it, so it stays allowed.
    EXPECT_EQ(groups, QStringList { "G1" });
    EXPECT_EQ(layouts, (QStringList { "G1/L2", "G1", "G1/L1" }));
}

// NVR1 while it cannot be reached: it lists no channels and no child NVRs.
CUACPanelSource Unreachable()
{
    CUACPanelSource s = Source();
    s.devices[0].lost = true;
    s.devices[0].channels.clear();
    s.devices[0].children.clear();
    return s;
}

// What the operator does to an NVR while it cannot be reached is what its channels get once it
// is back: the dialog ticks and the rights agree, and reachable partial denies stay partial.
TEST(UACPanelModel, AnNvrTickedOrUntickedWhileUnreachableRulesItsChannelsOnceBack)
{
    const struct {
        const char* name;
        QStringList device, nvr; // stored
        bool unreachable; // the NVR lists nothing when the operator clicks
        QString click; // the item the operator clicks (none: reopened and OK at once)
        QStringList allowed, refused; // once the NVR is back
    } cases[] = {
        { "unreachable, unticked", {}, {}, true, "NVR1", {},
            { "NVR1", "NVR1/CH1", "NVR1/CH2", "NVR1/SUB1" } },
        { "unreachable, ticked after a whole deny",
            { "NVR1", "NVR1/CH1", "NVR1/CH2", "NVR1/SUB1" }, { "NVR1" }, true, "NVR1",
            { "NVR1", "NVR1/CH1", "NVR1/CH2", "NVR1/SUB1" }, {} },
        { "unreachable, ticked after a deny under its key alone", { "NVR1" }, { "NVR1" }, true,
            "NVR1", { "NVR1", "NVR1/CH1", "NVR1/CH2" }, {} },
        { "unreachable, ticked after a partial deny (shown unticked)", { "NVR1/CH2" },
            { "NVR1" }, true, "NVR1", { "NVR1/CH1", "NVR1/CH2" }, {} },
        { "unreachable, left alone after a partial deny", { "NVR1/CH2" }, { "NVR1" }, true, {},
            { "NVR1", "NVR1/CH1", "NVR1/SUB1" }, { "NVR1/CH2" } },
        { "reachable, partial deny", {}, {}, false, "NVR1/CH2",
            { "NVR1", "NVR1/CH1", "NVR1/SUB1", "SUB1/CH9" }, { "NVR1/CH2" } },
        { "reachable after a deny under its key alone, one channel ticked", { "NVR1" },
            { "NVR1" }, false, "NVR1/CH1", { "NVR1", "NVR1/CH1" }, { "NVR1/CH2", "NVR1/SUB1" } },
        { "reachable after a deny under its key alone, reopened", { "NVR1" }, { "NVR1" }, false,
            {}, {}, { "NVR1", "NVR1/CH1", "NVR1/CH2", "NVR1/SUB1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAccount bob("bob", "pw", kGradeUser);
        bob.SetDeviceList(c.device);
        bob.SetNVRList(c.nvr);
        const CUACPanelSource now = c.unreachable ? Unreachable() : Source();
        CUACPanelModel model;
        model.FillDevices(bob, now);
        if (!c.click.isEmpty()) {
            const int at = std::max(
                model.Find(Item::Nvr, c.click), model.Find(Item::Channel, c.click));
            ASSERT_GT(at, 0);
            ASSERT_TRUE(model.ClickBox(at));
        }
        model.CollectDevices(bob, now);

        // The NVR is back: the rights and the reopened dialog say the same of each key.
        for (const QString& key : c.allowed)
            EXPECT_TRUE(bob.IsDeviceAllowed(key)) << key.toStdString();
        for (const QString& key : c.refused)
            EXPECT_FALSE(bob.IsDeviceAllowed(key)) << key.toStdString();
        CUACPanelModel back;
        back.FillDevices(bob, Source());
        for (const Item& item : back.items) {
            if (item.kind != Item::Channel && item.key != QLatin1String("NVR1/SUB1"))
                continue;
            EXPECT_EQ(item.box, bob.IsDeviceAllowed(item.key)) << item.key.toStdString();
        }
        const int nvr = back.Find(Item::Nvr, "NVR1");
        EXPECT_EQ(back.items[nvr].box, c.refused.isEmpty());
    }
}

TEST(UACPanelModel, ReadingBackAnUntouchedPanelKeepsEveryListAsStored)
{
    // Lists in an order the panel would not write, with keys the document does not have and
    // an empty group whose derived flag says "no layout allowed".
    const struct {
        QStringList device, nvr, layout, group;
        bool document;
    } cases[] = {
        { { "CAM1", "NVR1/CH2", "GONE/CH1" }, { "OLD-NVR" }, { "G1/L2", "G9/L1", "G1" },
            { "G2", "G9" }, true },
        { { "NVR1/SUB1" }, { "NVR1" }, { "G2" }, { "G1" }, true },
        { { "CAM1" }, { "NVR1" }, { "G1/L1" }, { "G1" }, false },
        { {}, {}, {}, {}, true },
    };
    for (const auto& c : cases) {
        CAccount account("op", "pw", kGradeOperator);
        account.SetDeviceList(c.device);
        account.SetNVRList(c.nvr);
        account.SetLayoutList(c.layout);
        account.SetGroupList(c.group);
        const CUACPanelSource source = c.document ? Source() : CUACPanelSource();
        CUACPanelModel devices;
        CUACPanelModel groups;
        devices.FillDevices(account, source);
        groups.FillGroups(account, source);
        devices.CollectDevices(account, source);
        groups.CollectGroups(account);
        QStringList device, nvr, layout, group;
        account.GetDeviceList(device);
        account.GetNVRList(nvr);
        account.GetLayoutList(layout);
        account.GetGroupList(group);
        const std::string at = c.device.join(',').toStdString();
        EXPECT_EQ(device, c.device) << at;
        EXPECT_EQ(nvr, c.nvr) << at;
        EXPECT_EQ(layout, c.layout) << at;
        EXPECT_EQ(group, c.group) << at;
    }
}

} // namespace
