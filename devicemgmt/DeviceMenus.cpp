/*
 * Builds one context menu from a description of the tree's selection and an account, without
 * touching any widget. BuildDeviceMenu first turns away queries that get no menu, then handles
 * group items, then devices, and each branch returns its own result. A query turned away comes
 * back with menu id 0 and no entries. Find serves the second look: the tree builds the menu again
 * before it runs a chosen command and checks that the entry is still there and enabled.
 */
#include "devicemgmt/DeviceMenus.h"

#include "accounts/Account.h"

#include <algorithm>

// The pointer leads into entries, so it holds only while this menu lives and its entries are not
// changed.
const DeviceMenuEntry* DeviceMenu::Find(int id) const
{
    const auto it = std::find_if(
        entries.begin(), entries.end(), [id](const DeviceMenuEntry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

namespace {

using Q = DeviceMenuQuery;

bool IsGroupSubject(Q::Subject s)
{
    return s == Q::GroupRoot || s == Q::Group || s == Q::Layout;
}

} // namespace

DeviceMenu BuildDeviceMenu(const DeviceMenuQuery& q, const CAccount& account)
{
    const CAccount nobody; // no rights at all
    const CAccount& a = q.loggedOut ? nobody : account;
    DeviceMenu menu;
    if (q.selectedCount < 1 || q.subject == Q::None || !q.sameTopLevel || q.mode == 1)
        return menu;
    const bool several = q.selectedCount > 1;
    // With several items the tree passes the kind of their top-level item, so selected layouts
    // arrive here as GroupRoot and get menu 436.
    if (IsGroupSubject(q.subject)) {
        if (several) {
            menu.menuId = 436;
            // Several group items: "Delete" deletes the selected layouts.
            menu.entries = { { 32817, 117, a.HasAuthority_SeqManager_LayoutSetting_Del() } };
        } else if (q.subject == Q::GroupRoot) {
            menu.menuId = 437;
            menu.entries = { { 32818, 345, a.HasAuthority_SeqManager_GroupSetting_Add() } };
        } else if (q.subject == Q::Group) {
            menu.menuId = 439;
            menu.entries = { { 32819, 347, a.HasAuthority_SeqManager_LayoutSetting_Add() },
                { 32829, 359, a.HasAuthority_SeqManager_GroupSetting_Rename() },
                { 32826, 356, a.HasAuthority_SeqManager_GroupSetting_Del() } };
        } else {
            menu.menuId = 442;
            menu.entries = { { 32831, 359, a.HasAuthority_SeqManager_LayoutSetting_Rename() },
                { 32827, 358, a.HasAuthority_SeqManager_LayoutSetting_Del() } };
        }
        return menu;
    }
    const bool wallOrMap = q.mode == 3 || q.mode == 2;
    if (several) {
        if (wallOrMap)
            return menu;
        menu.menuId = 315;
        // For several devices only 61459 follows a right; the other four are shown greyed whoever
        // is logged in.
        menu.entries = { { 32862, 421, false }, { 61458, 309, false },
            { 61459, 117, a.HasAuthority_DeviceSetting_Delete() }, { 32786, 101, false },
            { 32885, 642, false } };
        return menu;
    }
    if (q.subject == Q::DeviceRoot) {
        if (wallOrMap)
            return menu;
        menu.menuId = 316;
        // "Add Camera" stays: it is the operator's only way to add a camera (the ribbon's Add
        // and the add dialog it opens are for NVRs, and the LAN search adds NVRs only).
        menu.entries = { { 32776, 124, a.HasAuthority_DeviceSetting_Add() },
            { 32782, 308, a.HasAuthority_DeviceSetting_Add() }, { 32786, 101, true },
            { 32871, 326, a.HasAuthority_AccountManager() },
            { 32832, 364, a.HasAuthority_FindDevice() } };
        return menu;
    }
    // Channels and child NVRs have no menu; nor has a device the account may not use.
    if (q.subject != Q::Device || !q.allowed)
        return menu;
    menu.menuId = 315;
    if (q.mode == 3) {
        // The one place where the connection decides: on this page the menu is a single command,
        // greyed while the device is not connected.
        menu.entries = { { 32786, 101, q.connected } };
        return menu;
    }
    menu.entries = { { 32862, 421, a.HasAuthority_DeviceSetting_Reconnect() },
        { 61458, q.isNvr ? 126 : 217, a.HasAuthority_DeviceSetting_Modify() },
        { 61459, q.isNvr ? 125 : 218, a.HasAuthority_DeviceSetting_Delete() }, { 32786, 101, true },
        { 32885, 642, !q.loggedOut } };
    // The e-map keeps three of the five entries, 32862, 61458 and 32885, in their order.
    if (q.mode == 2) {
        menu.entries.erase(
            std::remove_if(menu.entries.begin(), menu.entries.end(),
                [](const DeviceMenuEntry& e) { return e.id == 61459 || e.id == 32786; }),
            menu.entries.end());
    }
    return menu;
}
