#pragma once

// Which device lists a tree was built from: the document's list (and the video wall's, when a
// build counts it) and the channel and child lists of every NVR in them. Every change of a
// list publishes a new list object, so lists that are all still the same objects give the same
// tree. The lists are remembered without keeping them (or their devices) alive.
//
// UI thread (it reads the device lists as the user-interface thread sees them).

#include <memory>
#include <vector>

class CDeviceManager;
class CNVSInfo;

class CDeviceListStamp {
public:
    // The lists a build with that main-list-only switch reads now.
    static CDeviceListStamp Take(const CDeviceManager& devices, bool mainListOnly);
    // Whether a build with that switch would read the same lists now.
    bool Matches(const CDeviceManager& devices, bool mainListOnly) const;

private:
    using Lists = std::vector<std::weak_ptr<const void>>;
    static void Collect(const CDeviceManager& devices, bool mainListOnly, Lists& out);
    static void CollectNvr(const CNVSInfo& nvr, Lists& out);

    Lists m_lists;
    bool m_taken = false;
};
