#pragma once

// What the device tab's tree shows for the document's devices on one ribbon page, as plain
// nodes: text, icon, key, whether the page lists the item for its lookups. The page turns the
// nodes into tree items; tests and the benchmark read them directly.
//
// UI thread (it reads the device lists as the user-interface thread sees them).

#include <QString>

#include <functional>
#include <vector>

class CDeviceManager;
class CNVSInfo;

struct DeviceTreeNode {
    QString text;
    QString key; // empty for the device root
    int icon = -1;
    // Listed in the page's device item list (and, for top-level devices and channels, its
    // key map). The playback page's NVRs are not.
    bool listed = true;
    bool keyed = false;
    bool onMap = false;
    std::vector<DeviceTreeNode> children;
};

class CDeviceTreeBuilder {
public:
    // Tree modes: the ribbon page the tree is built for.
    enum Mode { ModeLiveview = 0, ModePlayback = 1, ModeEmap = 2, ModeVideoWall = 3 };

    struct Inputs {
        const CDeviceManager* devices = nullptr;
        int mode = ModeLiveview;
        // Only the document's main list (the video-wall page's rebuild).
        bool mainListOnly = false;
        // A tile shows the key (with its window).
        std::function<bool(const QString& key)> shown;
        // The key is placed on an e-map.
        std::function<bool(const QString& key)> onMap;
        // The user may use the device of the key: the playback page lists no other channel.
        std::function<bool(const QString& key)> mayUse;
    };

    // The device root "My Vyra" with one child per device in list order.
    static DeviceTreeNode Build(const Inputs& in);
    // The child NVRs (recursively) and then the channels of an NVR, appended to parent.
    static void AddNvrChildren(
        const Inputs& in, const CNVSInfo& nvr, int outerFamily, DeviceTreeNode& parent);
    // "MollNVRPB" or "KestNVRPB".
    static bool IsPlaybackPlugin(const QString& plugin);
};
