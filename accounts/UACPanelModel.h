#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CAccount;

// What the device and group panels show of the document: the devices of the device manager
// and the sequence groups with their layouts. The frame builds it; without a document
// hasDocument is false and both panels stay empty.
struct CUACPanelSource {
    struct Channel {
        QString siteId;
        QString name;
        bool lost = false;
    };
    struct Device {
        QString id;
        QString name;
        QString plugin;
        bool nvr = false;
        bool lost = false;
        int family = 0; // 2: the second NVR family
        std::vector<Channel> channels;
        std::vector<Device> children; // child NVRs
    };
    struct Layout {
        QString id;
        QString name;
    };
    struct Group {
        QString id;
        QString name;
        std::vector<Layout> layouts;
    };
    bool hasDocument = false;
    std::vector<Device> devices;
    std::vector<Group> groups;
};

// One item of a check-box panel.
struct CUACPanelItem {
    enum Kind { Permission, Root, Nvr, Camera, Channel, Group, Layout };
    Kind kind = Permission;
    // Permission: its ID; NVR and camera: the device ID; channel and child NVR: "parent/id";
    // group: the group ID; layout: "group/layout".
    QString key;
    QString parentId; // permissions: the parent permission's ID, empty at the top
    QString caption;
    int captionId = 0; // permissions: the caption string
    int image = -1;
    int level = 0; // permissions: 1 at the top, 2 below
    int parent = -1;
    std::vector<int> children;
    bool hasBox = true;
    bool box = false; // the check box as shown
    bool enabled = true;
    bool expanded = false;
    bool wasExpanded = false;
    bool checked = true; // device and group items: the item is not listed
    bool noChildChecked = false; // NVRs and groups: none of the children is checked
    // The box and flag as the fill made them from the account's lists: an item the operator
    // left alone gives its stored entries back unchanged.
    bool filledBox = false;
    bool grantorLacks = false; // permissions: the manager does not hold it, so cannot give it
    bool filledNoChildChecked = false;
    bool IsAsFilled() const { return box == filledBox && noChildChecked == filledNoChildChecked; }
};

// The state of one check-box panel of the account dialog and its rules (fill from an account,
// clicks, read back), without a window: the panel widgets show and forward to it. A checked
// box means the key is not on the account's deny-list.
class CUACPanelModel {
public:
    std::vector<CUACPanelItem> items; // insertion order

    void Clear() { items.clear(); }
    int Add(CUACPanelItem item, int parent);
    int Find(CUACPanelItem::Kind kind, const QString& key) const;

    // The fills take the manager who edits (the current user): one who is not an Administrator
    // is shown only the devices, channels, groups and layouts it may use, and the permissions
    // it does not hold stay greyed as the account has them (null: no limit).
    // The permission panel. ruleGrade -1: no grade rule (every item enabled).
    void FillPermissions(const CAccount& account, int ruleGrade, const CAccount* grantor = nullptr);
    void CollectPermissions(CAccount& account) const;
    // The grade rule for one permission item.
    void ApplyGradeRule(int grade, int index);

    void FillDevices(
        const CAccount& account, const CUACPanelSource& source, const CAccount* grantor = nullptr);
    // Rewrites the account's Device and NVR lists from the panel. Entries of keys the panel
    // does not show (no document, a device gone) stay where they were, and so do the entries
    // of items the operator left as filled.
    void CollectDevices(CAccount& account, const CUACPanelSource& source) const;
    void FillGroups(
        const CAccount& account, const CUACPanelSource& source, const CAccount* grantor = nullptr);
    // Rewrites the account's Layout and Group lists, keeping what the panel does not show as
    // CollectDevices does.
    void CollectGroups(CAccount& account) const;

    // A click on an item's check box; the box toggles and the change spreads. False when the
    // click changes nothing (a disabled permission, an item without a box).
    bool ClickBox(int index);

private:
    void SetItemEnabled(int index, bool enable, bool expand);
    void SetSubtree(int index, bool on);
    void UpdateAncestors(int index);
    void SpreadDeviceClick(int index);
    bool AllChildrenChecked(int index) const;
    void MarkFilled();
    int AddDevice(const CUACPanelSource::Device& device, const QString& key, int parent,
        const CAccount& account, bool child, const CAccount* grantor);
};
