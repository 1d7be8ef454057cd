/*
 * Turns a device list into a tree of plain nodes for one ribbon page. Build walks the list by
 * index, resolves each ID to a device and lets the page mode decide whether it gets a top-level
 * node. For an NVR it passes that node to AddNvrChildren, which adds the child NVRs by calling
 * itself and then the channels. The mode and the callbacks travel along in Inputs, and nothing is
 * kept between calls.
 */
#include "devicemgmt/DeviceTreeBuilder.h"

#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <QSet>

namespace {

// A callback that was not set answers false, so a page can leave it out; calling an empty
// std::function would throw.
bool Ask(const std::function<bool(const QString&)>& query, const QString& key)
{
    return query && query(key);
}

} // namespace

bool CDeviceTreeBuilder::IsPlaybackPlugin(const QString& plugin)
{
    return plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB");
}

DeviceTreeNode CDeviceTreeBuilder::Build(const Inputs& in)
{
    DeviceTreeNode root;
    root.text = QStringLiteral("My Vyra");
    root.icon = devtree::kIconRoot;
    if (!in.devices)
        return root;
    const int count = in.devices->GetDeviceCount(in.mainListOnly);
    root.children.reserve(size_t(count));
    // A video-wall copy of a device this client holds carries the device's ID: the key finds
    // the client's device, listed once.
    QSet<QString> listed;
    // An index without an ID, an ID already listed or one that resolves to no device is skipped,
    // so the root can end up with fewer children than count.
    for (int i = 0; i < count; ++i) {
        QString id;
        CDevice* device = nullptr;
        if (!in.devices->GetDeviceID(i, id, in.mainListOnly) || listed.contains(id)
            || !in.devices->FindDevice(id, device) || !device)
            continue;
        listed.insert(id);
        const bool isNvr = device->GetType() == CDevice::TypeNVR;
        const bool playbackNvr = isNvr && IsPlaybackPlugin(device->GetPluginName());
        DeviceTreeNode node;
        node.text = device->GetName();
        node.key = id;
        if (in.mode == ModePlayback) {
            // Only the playback drivers, whether or not their link is up.
            if (!playbackNvr)
                continue;
            // The cast rests on playbackNvr, which is true only for TypeNVR; other devices have
            // left the loop body above.
            const auto* nvr = static_cast<const CNVSInfo*>(device);
            node.icon = nvr->IsConnected() ? devtree::NvrIcon(false, nvr->GetNVRFamily())
                                           : int(devtree::kIconLost);
            node.listed = false;
            AddNvrChildren(in, *nvr, nvr->GetNVRFamily(), node);
        } else if (isNvr) {
            // NVRs of the playback drivers appear on the playback page and on no other.
            if (playbackNvr)
                continue;
            node.icon = devtree::NvrIcon(device->IsConnectionLost(), device->GetNVRFamily());
            node.keyed = true;
            AddNvrChildren(in, *static_cast<const CNVSInfo*>(device), device->GetNVRFamily(), node);
        } else {
            node.keyed = true;
            // Marked as a channel is: the E-map page's double-click locates what is on a map.
            if (in.mode == ModeEmap)
                node.onMap = Ask(in.onMap, static_cast<const CSiteInfo*>(device)->GetFullID());
            // A lost connection outranks the map mark in the icon only: node.onMap stays true for
            // a placed camera that cannot be reached.
            if (device->IsConnectionLost())
                node.icon = devtree::kIconLost;
            else if (node.onMap)
                node.icon = devtree::kIconOnMap;
            else
                node.icon = devtree::kIconCamera;
        }
        root.children.push_back(std::move(node));
    }
    return root;
}

void CDeviceTreeBuilder::AddNvrChildren(
    const Inputs& in, const CNVSInfo& nvr, int outerFamily, DeviceTreeNode& parent)
{
    const auto children = nvr.Children();
    for (const auto& child : *children) {
        // A nested NVR leaves keyed at false, unlike the channels below.
        DeviceTreeNode node;
        node.text = child->GetName();
        node.key = child->GetID();
        // The icon follows the family of the outermost NVR, not the child's own: with outerFamily
        // 4 a reachable child shows kIconKestNvr at any depth.
        node.icon = child->IsConnectionLost() ? int(devtree::kIconLost)
                                              : devtree::NvrIcon(false, outerFamily);
        AddNvrChildren(in, *child, outerFamily, node);
        parent.children.push_back(std::move(node));
    }
    const auto channels = nvr.Channels();
    parent.children.reserve(parent.children.size() + channels->size());
    for (const auto& channel : *channels) {
        // The playback page lists only the channels its playback opened (number -1); the
        // NVR's own list is left as it is.
        if (in.mode == ModePlayback && channel->GetNVRChannelNumber() != -1)
            continue;
        // Two keys are in play: the callbacks are asked with the full ID, while the node carries
        // the ID of its direct NVR, a slash and the channel's ID.
        const QString fullKey = channel->GetFullID();
        // An unset mayUse lets the channel through, the reverse of Ask, which takes an unset
        // callback as a no.
        if (in.mode == ModePlayback && in.mayUse && !in.mayUse(fullKey))
            continue;
        DeviceTreeNode node;
        node.text = channel->GetName();
        node.key = nvr.GetID() + QLatin1Char('/') + channel->GetID();
        node.keyed = true;
        bool shown = false;
        if (in.mode == ModeEmap)
            node.onMap = Ask(in.onMap, fullKey);
        else
            shown = Ask(in.shown, fullKey);
        // Any family but 4 is passed to CameraIcon as 2, because 0 means a camera without an NVR
        // there. A shown channel with outerFamily 0 thus gets kIconCameraShown; passing 0 on would
        // give kIconCamera.
        if (channel->IsConnectionLost())
            node.icon = devtree::kIconLost;
        else if (node.onMap)
            node.icon = devtree::kIconOnMap;
        else
            node.icon = devtree::CameraIcon(false, outerFamily == 4 ? 4 : 2, true, shown);
        parent.children.push_back(std::move(node));
    }
}
