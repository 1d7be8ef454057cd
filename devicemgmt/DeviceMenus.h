#pragma once

// The context menus of the device tree as plain data: which menu a right click opens for what
// is selected on which page, with each command's text and state by the current account's
// rights. The tree turns the result into a QMenu; tests read it directly.

#include <vector>

class CAccount;

struct DeviceMenuEntry {
    int id = 0; // command id
    int textId = 0; // string-table id of its text
    bool enabled = true;
};

struct DeviceMenu {
    int menuId = 0; // 0: no menu
    std::vector<DeviceMenuEntry> entries;
    const DeviceMenuEntry* Find(int id) const;
};

struct DeviceMenuQuery {
    enum Subject {
        None, // nothing selected, or an item without a device behind it
        DeviceRoot,
        Device, // a top-level NVR or camera
        Channel, // a channel or child NVR
        GroupRoot,
        Group,
        Layout,
    };
    int mode = 0; // tree mode: 0 live view, 1 playback, 2 e-map, 3 video wall
    int selectedCount = 0;
    Subject subject = None;
    // Several items: all lie under top-level items of the same kind.
    bool sameTopLevel = true;
    bool isNvr = false;
    bool connected = false; // engine connection id not negative
    bool allowed = true; // the account may use the device's key
    // No user is logged in: the commands that ask for one (all but Add All Camera) are greyed,
    // whatever rights an account of the guest's name holds.
    bool loggedOut = false;
};

DeviceMenu BuildDeviceMenu(const DeviceMenuQuery& query, const CAccount& account);
