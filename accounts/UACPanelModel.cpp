/*
 * Builds the permission, device and group panels of an account as trees, applies clicks to them
 * and writes the result back into the account. A Fill method refills the shared items vector,
 * ClickBox changes a box and carries the change to children and parents, and the matching Collect
 * method turns the boxes into flags or deny lists. Items refer to each other by index into that
 * vector. The device and group fills end with MarkFilled, whose snapshot lets Collect tell an
 * operator's change from what was merely shown, so Collect must run on the items of its own Fill.
 */
#include "accounts/UACPanelModel.h"

#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"
#include "platform/ui/StringTable.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace {

using Item = CUACPanelItem;

// Permissions disabled with their direct children, and those disabled alone, by grade.
const char* const kUserBranches[]
    = { "CSetting_Authority", "CLiveviewSetting_Authority", "CSeqManager_Authority" };
// The three branch lists are nested: this one contains all of kUserBranches, and kGuestBranches
// contains all of this one. Keep that when adding a class, or a stricter grade would leave open
// what a looser one locks.
const char* const kOperatorBranches[] = { "CDeviceSetting_Authority", "CSetting_Authority",
    "CLiveviewSetting_Authority", "CSeqManager_Authority", "CLiveview_Authority",
    "CImport_Authority", "CExport_Authority", "CEMap_Authority" };
const char* const kGuestBranches[] = { "CDeviceSetting_Authority", "CAccountManager_Authority",
    "CSetting_Authority", "CLiveviewSetting_Authority", "CShowHide_Authority",
    "CSeqManager_Authority", "CLiveview_Authority", "CTaskPanel_PTZ_Authority",
    "CEventTaskPanel_Adv_Authority", "CImport_Authority", "CExport_Authority", "CEMap_Authority",
    "CPlayback_Authority", "CMatrix_Authority" };
// Applied to Operator and Guest, not to User.
const char* const kSingles[]
    = { "CLiveview_ImageRatio_Authority", "CLiveview_DisableLiveview_Authority",
          "CLiveview_ImageEffect_Authority", "CLiveview_StreamType_Authority",
          "CSplitterSetting_Normal_Authority", "CSplitterSetting_CustomLayout_Authority" };

// The rule tables hold class names while items carry IDs, so each name is looked up by a linear
// walk over the registry. The result is empty when no registered class has that name.
QString IdOfClass(const char* className)
{
    for (int i = 0; i < kAuthorityCount; ++i) {
        if (g_AuthorityRegistry.GetClassName(i) == QLatin1String(className))
            return QString::fromLatin1(g_AuthorityIDs[i]);
    }
    return QString();
}

// Matches the item itself or its direct parent and looks no higher, so a grandchild of a listed
// permission is not covered.
template <size_t N> bool CoversBranch(const char* const (&names)[N], const Item& item)
{
    for (const char* name : names) {
        const QString id = IdOfClass(name);
        if (item.key == id || item.parentId == id)
            return true;
    }
    return false;
}

template <size_t N> bool CoversItem(const char* const (&names)[N], const Item& item)
{
    for (const char* name : names) {
        if (item.key == IdOfClass(name))
            return true;
    }
    return false;
}

// Null when the manager's panel is not limited (an Administrator, or no manager named).
const CAccount* Limiting(const CAccount* grantor)
{
    return grantor && grantor->GetGrade() != kGradeAdministrator ? grantor : nullptr;
}

// FillDevices leaves NVRs with these plugins out of the panel. Having no item, they keep their
// stored deny entries when the panel is collected. The comparison is exact, including case.
bool IsPlaybackPlugin(const QString& plugin)
{
    return plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB");
}

// One deny-list read back from a panel. `wants` tells whether an item's key belongs in the
// list, or nothing when the item does not speak for this list. A key no item speaks for keeps
// its stored entries, so a list the panel could not show (no document, a device or group that
// is gone) is never dropped; an item left as filled keeps its stored membership; the other
// items follow the panel. Stored entries keep their order; new ones follow in panel order.
// `settle`, when given, sees every verdict (key: listed) before the list is written and may
// change them, or give one to a stored key no item speaks for (false drops it).
QStringList MergeDenyList(const QStringList& stored, const std::vector<Item>& items,
    const std::function<std::optional<bool>(const Item&)>& wants,
    const std::function<void(QHash<QString, bool>&)>& settle = {})
{
    // Example: stored A, B, C and the verdicts B false, D true give A, C, D. A and C stay because
    // nothing speaks for them, B is dropped and D is appended.
    QHash<QString, bool> verdict;
    for (const Item& item : items) {
        const std::optional<bool> w = wants(item);
        // When two items share a key, the first one that speaks for the list decides.
        if (!w || verdict.contains(item.key))
            continue;
        // An untouched item must not be judged by its boxes: an NVR without channels is filled
        // ticked and yet with no child checked, and would otherwise be listed by a mere OK.
        verdict.insert(item.key, item.IsAsFilled() ? stored.contains(item.key) : *w);
    }
    if (settle)
        settle(verdict);
    QStringList out;
    QSet<QString> placed;
    for (const QString& key : stored) {
        const auto it = verdict.constFind(key);
        // No verdict means keep. Entries that occur twice in the stored list pass through twice;
        // the set serves the second loop, where a key is appended once at most.
        if (it == verdict.constEnd() || it.value()) {
            out.append(key);
            placed.insert(key);
        }
    }
    for (const Item& item : items) {
        if (verdict.value(item.key) && !placed.contains(item.key)) {
            out.append(item.key);
            placed.insert(item.key);
        }
    }
    return out;
}

} // namespace

// The parent must be -1 or the index of an item already added. The push may move the whole vector,
// so references to items do not survive a call; callers keep the returned index instead.
int CUACPanelModel::Add(CUACPanelItem item, int parent)
{
    item.parent = parent;
    items.push_back(std::move(item));
    const int index = int(items.size()) - 1;
    if (parent >= 0)
        items[parent].children.push_back(index);
    return index;
}

// Linear search in panel order; the first match wins and -1 means none.
int CUACPanelModel::Find(CUACPanelItem::Kind kind, const QString& key) const
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == kind && items[i].key == key)
            return int(i);
    }
    return -1;
}

// ---- permission panel

void CUACPanelModel::SetItemEnabled(int index, bool enable, bool expand)
{
    Item& item = items[index];
    // Needed for more than speed: a second disable would save the forced expansion as if it were
    // the operator's. With a collapsed item, the first disable stores false and shows it open; a
    // repeat would store true, and enabling could no longer restore the collapsed state.
    if (item.enabled == enable)
        return;
    item.enabled = enable;
    if (enable) {
        item.expanded = item.wasExpanded;
    } else {
        item.wasExpanded = item.expanded;
        item.expanded = expand;
    }
}

// Sets box and enabled state of one item for a grade. For User, Operator and Guest it only locks
// and unticks what the tables cover and leaves the rest as it is, so it does not unlock what a
// stricter grade locked before; it expects freshly filled items.
void CUACPanelModel::ApplyGradeRule(int grade, int index)
{
    Item& item = items[index];
    bool disable = false;
    switch (grade) {
    case kGradeAdministrator:
        item.box = true;
        disable = true;
        break;
    case kGradePowerUser:
        // The one grade that actively unlocks, which is why it returns before the disabling steps
        // at the end.
        item.box = false;
        SetItemEnabled(index, true, false);
        return;
    case kGradeUser:
        disable = CoversBranch(kUserBranches, item);
        break;
    case kGradeOperator:
        disable = CoversBranch(kOperatorBranches, item) || CoversItem(kSingles, item);
        break;
    case kGradeGuest:
        disable = CoversBranch(kGuestBranches, item) || CoversItem(kSingles, item);
        break;
    default:
        return;
    }
    if (!disable)
        return;
    if (grade != kGradeAdministrator)
        item.box = false;
    SetItemEnabled(index, false, true);
}

// Creates one item per registered permission, then dresses each tree. A negative ruleGrade skips
// the grade rule, so that apart from the grantor's limits the items stay enabled as created.
void CUACPanelModel::FillPermissions(
    const CAccount& account, int ruleGrade, const CAccount* grantor)
{
    grantor = Limiting(grantor);
    Clear();
    // Parents come before their children in the registry, so one pass places every kind.
    std::vector<int> itemOfKind(kAuthorityCount, -1);
    std::vector<int> order;
    for (int i = 0; i < kAuthorityCount; ++i) {
        auto kind = g_AuthorityRegistry.CreateByName(g_AuthorityRegistry.GetClassName(i));
        if (!kind)
            continue;
        Item item;
        item.kind = Item::Permission;
        item.key = kind->GetID();
        item.parentId = kind->GetParentID();
        item.captionId = kind->GetCaptionId();
        item.caption = vyra::StringTable::Load(item.captionId);
        int parent = -1;
        if (!item.parentId.isEmpty()) {
            const int parentKind = g_AuthorityRegistry.IndexOfID(item.parentId);
            // Kinds and items are numbered separately, since a kind that cannot be created gets no
            // item. A permission whose parent has no item becomes a top item of level 1.
            parent = parentKind >= 0 ? itemOfKind[parentKind] : -1;
        }
        item.level = parent < 0 ? 1 : 2;
        item.grantorLacks = grantor && !grantor->HasAuthority(i);
        itemOfKind[i] = Add(std::move(item), parent);
    }
    // Children first, then their top item: the rule, then the account's flag in the box.
    auto dress = [&](auto&& self, int index) -> void {
        for (int child : items[index].children)
            self(self, child);
        if (ruleGrade >= 0)
            ApplyGradeRule(ruleGrade, index);
        // The account's flag has the last word on the box, so what remains of the grade rule here
        // is whether the item is enabled.
        items[index].box = account.GetAuthorityFlag(items[index].key) != 0;
        // Must follow the rule, because the Power User rule enables items and would reopen a right
        // the grantor lacks. The box still shows the account's flag, so the right is kept as
        // stored.
        if (items[index].grantorLacks)
            SetItemEnabled(index, false, true);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].parent < 0)
            dress(dress, int(i));
    }
    for (Item& item : items) {
        if (!item.children.empty() && item.enabled)
            item.expanded = true;
    }
}

void CUACPanelModel::CollectPermissions(CAccount& account) const
{
    for (const Item& item : items) {
        // A permission panel holds nothing but permissions. A device or group panel starts with
        // its root, so collecting from one stops here at once and changes no flag.
        if (item.kind != Item::Permission)
            break;
        account.SetAuthority(item.key, item.box ? 1 : 0);
    }
}

void CUACPanelModel::SetSubtree(int index, bool on)
{
    // Stops for the whole branch: neither this item nor anything below it changes when the grantor
    // lacks the right.
    if (items[index].grantorLacks)
        return;
    items[index].box = on;
    for (int child : items[index].children)
        SetSubtree(child, on);
}

void CUACPanelModel::UpdateAncestors(int index)
{
    for (int up = items[index].parent; up >= 0; up = items[up].parent) {
        if (items[up].grantorLacks)
            break; // the manager cannot give it by way of its children either
        bool all = true;
        for (int child : items[up].children) {
            // Disabled children do not count, since the operator cannot tick them. With one child
            // locked and unticked and two enabled ones ticked, the parent is ticked.
            if (items[child].enabled && !items[child].box)
                all = false;
        }
        items[up].box = all;
    }
}

// ---- device and group panels

bool CUACPanelModel::AllChildrenChecked(int index) const
{
    for (int child : items[index].children) {
        if (!items[child].box)
            return false;
    }
    return true;
}

// Adds a device and, for an NVR, everything below it. The grantor is already null here for an
// Administrator; otherwise what it may not use gets no item. `child` marks an NVR below another
// NVR.
int CUACPanelModel::AddDevice(const CUACPanelSource::Device& device, const QString& key, int parent,
    const CAccount& account, bool child, const CAccount* grantor)
{
    QStringList nvrList;
    account.GetNVRList(nvrList);
    Item item;
    item.key = key;
    item.caption = device.name;
    // What lies under an NVR listed under its own key is shown unticked, as it is denied.
    if (device.nvr) {
        item.kind = Item::Nvr;
        item.image = device.lost ? 3 : (device.family == 2 ? 4 : 0);
        // CollectDevices puts only top-level NVRs on the NVR list, so that list is not consulted
        // for a child NVR.
        item.checked = !account.DeviceListDenies(key) && (child || !nvrList.contains(key));
    } else {
        item.kind = Item::Camera;
        item.image = device.lost ? 3 : 1;
        item.checked = !account.DeviceListDenies(key);
    }
    item.box = item.checked;
    const int index = Add(std::move(item), parent);
    if (!device.nvr)
        return index;
    for (const auto& sub : device.children) {
        // Lower keys are "id/subid" from the device's own id, for example "n1/c3". CollectDevices
        // builds its known keys the same way, and both must change together or the items stop
        // matching.
        const QString subKey = device.id + QLatin1Char('/') + sub.id;
        if (!grantor || grantor->IsDeviceAllowed(subKey))
            AddDevice(sub, subKey, index, account, true, grantor);
    }
    for (const auto& channel : device.channels) {
        Item c;
        c.kind = Item::Channel;
        c.key = device.id + QLatin1Char('/') + channel.siteId;
        if (grantor && !grantor->IsDeviceAllowed(c.key))
            continue;
        c.caption = channel.name;
        c.image = channel.lost ? 3 : (device.family == 2 ? 6 : 1);
        c.checked = c.box = !account.DeviceListDenies(c.key);
        Add(std::move(c), index);
    }
    // The box and noChildChecked are separate facts. An NVR with one of two channels ticked has an
    // empty box and noChildChecked false; with neither ticked, noChildChecked is true.
    bool any = false;
    for (int c : items[index].children)
        any = any || items[c].box;
    items[index].noChildChecked = !any;
    items[index].expanded = !items[index].children.empty();
    return index;
}

void CUACPanelModel::FillDevices(
    const CAccount& account, const CUACPanelSource& source, const CAccount* grantor)
{
    grantor = Limiting(grantor);
    Clear();
    // Without a document the panel stays empty, and CollectDevices then leaves both stored lists
    // as they are.
    if (!source.hasDocument)
        return;
    Item root;
    root.kind = Item::Root;
    root.caption = QStringLiteral("My Vyra");
    root.image = 2;
    root.hasBox = false;
    const int rootIndex = Add(std::move(root), -1);
    for (const auto& device : source.devices) {
        if (device.nvr && IsPlaybackPlugin(device.plugin))
            continue;
        if (grantor && !grantor->IsDeviceAllowed(device.id))
            continue;
        AddDevice(device, device.id, rootIndex, account, false, grantor);
    }
    items[rootIndex].expanded = !items[rootIndex].children.empty();
    // Must come last: the snapshot has to hold the final boxes, as the collect step compares
    // against it.
    MarkFilled();
}

void CUACPanelModel::CollectDevices(CAccount& account, const CUACPanelSource& source) const
{
    // Keys the source still has. An item whose device has gone since the fill does not speak for
    // its key, so the stored entries for it survive.
    QSet<QString> known;
    auto learn = [&](auto&& self, const CUACPanelSource::Device& d, const QString& key) -> void {
        known.insert(key);
        for (const auto& sub : d.children)
            self(self, sub, d.id + QLatin1Char('/') + sub.id);
        for (const auto& c : d.channels)
            known.insert(d.id + QLatin1Char('/') + c.siteId);
    };
    for (const auto& d : source.devices)
        learn(learn, d, d.id);
    auto isTopLevel = [&](const Item& item) {
        return item.parent >= 0 && items[item.parent].kind == Item::Root;
    };

    QStringList deviceList;
    QStringList nvrList;
    account.GetDeviceList(deviceList);
    account.GetNVRList(nvrList);
    account.SetDeviceList(
        MergeDenyList(deviceList, items, [&](const Item& item) -> std::optional<bool> {
            if (item.kind == Item::Root || !known.contains(item.key))
                return std::nullopt;
            // A top-level NVR enters the device list when nothing below it is ticked, and the NVR
            // list when its own box is empty. With one of two channels ticked, "n1" is on the NVR
            // list only, and the unticked channel "n1/c2" is on the device list.
            if (item.kind == Item::Nvr && isTopLevel(item))
                return item.noChildChecked;
            // A child NVR is denied under its "parent/child" key, which the fill reads back.
            if (item.kind == Item::Nvr)
                return !item.box || item.noChildChecked;
            return !item.box;
        },
        [&](QHash<QString, bool>& verdict) {
            const auto listedAfter = [&](const QString& key) {
                const auto it = verdict.constFind(key);
                return it == verdict.constEnd() ? deviceList.contains(key) : it.value();
            };
            // An NVR the operator ticked is allowed whole: the denies stored under its key that
            // no item speaks for (it listed no channels, or no longer lists that one) go too.
            for (const Item& item : items) {
                // Applies only to an NVR that was filled unticked and is ticked now; one that was
                // already ticked keeps its stored entries.
                if (item.kind != Item::Nvr || !item.box || item.filledBox
                    || !known.contains(item.key))
                    continue;
                const QString under = item.key + QLatin1Char('/');
                for (const QString& key : deviceList) {
                    // Keys with a verdict have an item of their own, and that item decides.
                    if (key.startsWith(under) && !verdict.contains(key))
                        verdict.insert(key, false);
                }
            }
            // A channel or child NVR left unticked because its NVR was listed under its own
            // key stays denied when that key leaves the list: its own key takes its place.
            for (const Item& item : items) {
                if ((item.kind != Item::Channel && item.kind != Item::Nvr) || item.box
                    || !item.IsAsFilled())
                    continue;
                const auto it = verdict.find(item.key);
                // Already listed in its own right, or not part of this list, so there is nothing
                // to carry over.
                if (it == verdict.end() || it.value())
                    continue;
                // Walks the prefixes of the key that end before a slash. Example: "n1" is stored
                // and the operator ticks "n1/c1" only. "n1" leaves the list, "n1/c2" was left
                // unticked, its prefix "n1" was stored and is no longer listed, so "n1/c2" is
                // listed instead.
                for (qsizetype slash = item.key.indexOf(QLatin1Char('/')); slash > 0;
                    slash = item.key.indexOf(QLatin1Char('/'), slash + 1)) {
                    const QString above = item.key.left(slash);
                    if (deviceList.contains(above) && !listedAfter(above)) {
                        it.value() = true;
                        break;
                    }
                }
            }
        }));
    account.SetNVRList(MergeDenyList(nvrList, items, [&](const Item& item) -> std::optional<bool> {
        if (item.kind != Item::Nvr || !isTopLevel(item) || !known.contains(item.key))
            return std::nullopt;
        return !item.box;
    }));
}

// Same scheme as the devices, with layouts below groups. A group is left out when the grantor may
// not use it or has it on its own group list; a group left out keeps its stored entries.
void CUACPanelModel::FillGroups(
    const CAccount& account, const CUACPanelSource& source, const CAccount* grantor)
{
    grantor = Limiting(grantor);
    Clear();
    if (!source.hasDocument)
        return;
    QStringList layoutList;
    QStringList groupList;
    account.GetLayoutList(layoutList);
    account.GetGroupList(groupList);
    QStringList grantorGroups;
    if (grantor)
        grantor->GetGroupList(grantorGroups);
    Item root;
    root.kind = Item::Root;
    root.caption = vyra::StringTable::Load(344);
    root.image = 7;
    root.hasBox = false;
    const int rootIndex = Add(std::move(root), -1);
    for (const auto& group : source.groups) {
        if (grantor && (!grantor->IsNVRAllowed(group.id) || grantorGroups.contains(group.id)))
            continue;
        Item g;
        g.kind = Item::Group;
        g.key = group.id;
        g.caption = group.name;
        g.image = 8;
        // Either list is enough to untick the group: the layout list names groups with no layout
        // ticked, the group list those whose own box is empty.
        g.checked = g.box = !layoutList.contains(group.id) && !groupList.contains(group.id);
        const int gi = Add(std::move(g), rootIndex);
        bool any = false;
        for (const auto& layout : group.layouts) {
            Item l;
            l.kind = Item::Layout;
            l.key = group.id + QLatin1Char('/') + layout.id;
            if (grantor && !grantor->IsNVRAllowed(l.key))
                continue;
            l.caption = layout.name;
            l.image = 9;
            l.checked = l.box = !layoutList.contains(l.key);
            any = any || l.box;
            Add(std::move(l), gi);
        }
        items[gi].noChildChecked = !any;
        items[gi].expanded = !items[gi].children.empty();
    }
    items[rootIndex].expanded = !items[rootIndex].children.empty();
    MarkFilled();
}

// With one of two layouts unticked, group "g" goes to the group list and "g/l2" to the layout
// list. With both unticked, "g" is on the layout list as well.
void CUACPanelModel::CollectGroups(CAccount& account) const
{
    QStringList layoutList;
    QStringList groupList;
    account.GetLayoutList(layoutList);
    account.GetGroupList(groupList);
    account.SetLayoutList(
        MergeDenyList(layoutList, items, [](const Item& item) -> std::optional<bool> {
            if (item.kind == Item::Group)
                return item.noChildChecked;
            if (item.kind == Item::Layout)
                return !item.box;
            return std::nullopt;
        }));
    account.SetGroupList(
        MergeDenyList(groupList, items, [](const Item& item) -> std::optional<bool> {
            if (item.kind == Item::Group)
                return !item.box;
            return std::nullopt;
        }));
}

void CUACPanelModel::MarkFilled()
{
    for (Item& item : items) {
        item.filledBox = item.box;
        item.filledNoChildChecked = item.noChildChecked;
    }
}

// ---- clicks

void CUACPanelModel::SpreadDeviceClick(int index)
{
    Item& item = items[index];
    const bool c = item.box;
    item.checked = c;
    if (item.kind == Item::Nvr || item.kind == Item::Group) {
        // Set directly from the click, so an NVR or group without children also gets a definite
        // state: unticked counts as nothing checked, ticked as not.
        item.noChildChecked = !c;
        auto spread = [&](auto&& self, int at) -> void {
            for (int child : items[at].children) {
                items[child].box = items[child].checked = c;
                if (items[child].kind == Item::Nvr)
                    items[child].noChildChecked = !c;
                self(self, child);
            }
        };
        spread(spread, index);
    }
    // The parent follows its children (the root has no box and is left alone).
    const int up = item.parent;
    if (up < 0 || !items[up].hasBox)
        return;
    Item& parent = items[up];
    bool any = false;
    for (int child : parent.children)
        any = any || items[child].box;
    // One unticked child is enough to empty the parent's box, while ticking fills it only when all
    // its children are ticked. From three ticked channels, unticking one empties the NVR's box,
    // and noChildChecked turns true once the third is off.
    if (!c) {
        if (parent.box)
            parent.box = parent.checked = false;
    } else {
        parent.box = parent.checked = AllChildrenChecked(up);
    }
    parent.noChildChecked = !any;
}

// Toggles a box and returns true when the click took effect; an index out of range, an item
// without a box or a disabled item changes nothing.
bool CUACPanelModel::ClickBox(int index)
{
    if (index < 0 || index >= int(items.size()))
        return false;
    Item& item = items[index];
    if (!item.hasBox || !item.enabled)
        return false;
    item.box = !item.box;
    const bool c = item.box;
    if (item.kind == Item::Permission) {
        // A top permission carries its state to its enabled children and leaves the locked ones
        // alone. A lower one sets its own branch first and then has its ancestors recomputed, in
        // that order, because they read the new boxes.
        if (item.level == 1) {
            for (int child : item.children) {
                if (items[child].enabled && items[child].box != c)
                    items[child].box = c;
            }
        } else {
            SetSubtree(index, c);
            UpdateAncestors(index);
        }
        return true;
    }
    SpreadDeviceClick(index);
    return true;
}
