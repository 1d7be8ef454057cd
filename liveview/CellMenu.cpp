/*
 * Decides which entries a cell's context menu has and how they look, then turns that into Qt
 * widgets. Shape works on plain data: it builds the submenus, picks an arrangement for the tab and
 * the tile, and then adjusts entries by id inside the finished tree. Build and its recursive
 * helper Fill copy such a tree into a QMenu, loading texts from the string table and putting the
 * command ids on the actions. The rules therefore live in Shape alone, and Find can inspect its
 * result without a widget.
 */
#include "liveview/CellMenu.h"

#include "liveview/LiveviewHost.h"
#include "platform/ui/StringTable.h"

#include <QMenu>

using namespace cellcmd;

namespace {

CellMenuItem Cmd(int id, int textId)
{
    CellMenuItem item;
    item.id = id;
    item.textId = textId;
    return item;
}

CellMenuItem Sep()
{
    CellMenuItem item;
    item.kind = CellMenuItem::Separator;
    return item;
}

// The text id doubles as the item's id, so a whole submenu can be looked up like a command: 334
// finds the stream popup.
CellMenuItem Pop(int textId, std::vector<CellMenuItem> children)
{
    CellMenuItem item;
    item.kind = CellMenuItem::Popup;
    item.id = textId;
    item.textId = textId;
    item.children = std::move(children);
    return item;
}

// Depth first, a popup before its children, and the first match wins. The pointer goes into the
// vectors, so it holds only until the tree is changed.
CellMenuItem* FindMutable(std::vector<CellMenuItem>& items, int id)
{
    for (CellMenuItem& item : items) {
        if (item.kind != CellMenuItem::Separator && item.id == id)
            return &item;
        if (CellMenuItem* inner = FindMutable(item.children, id))
            return inner;
    }
    return nullptr;
}

// Pop-up text ids, also their ids in the tree.
constexpr int kRatioPopup = 379;
// One submenu under two headings; a tree holds at most one of these two ids.
constexpr int kDisablePopup = 228;
constexpr int kRemovePopup = 323;
constexpr int kEffectPopup = 394;
constexpr int kSnapshotPopup = 335;
constexpr int kStreamPopup = 334;

} // namespace

std::vector<CellMenuItem> CCellMenu::Shape(const CellMenuInput& in)
{
    const bool wall = in.tab == kTabVideoWall;
    const bool playback = in.tab == kTabPlayback;
    // The wall takes precedence over a selected sequence layout, and the sequence layout over
    // playback in the branches below.
    const bool seq = in.sequenceLayoutSelected && !wall;
    const int disableText = (wall || in.sequenceLayoutSelected) ? kRemovePopup : kDisablePopup;

    CellMenuItem ratio = Pop(kRatioPopup,
        { Cmd(kOriginal, 380), Cmd(kFit, 381), Sep(), Cmd(kOriginalAll, 382), Cmd(kFitAll, 383) });
    CellMenuItem disable = Pop(disableText, { Cmd(kDisableThis, 348), Cmd(kDisableAll, 349) });
    CellMenuItem effect = Pop(kEffectPopup,
        { Pop(395,
              { Cmd(kRotate0, 399), Cmd(kRotate90, 396), Cmd(kRotate180, 397), Cmd(kRotate270, 398),
                  Sep(), Cmd(kRotateAll, 595) }),
            Cmd(kPanomorph, 437) });
    CellMenuItem snapshot = Pop(kSnapshotPopup,
        { Cmd(kSnapshotSingle, 229), Cmd(kSnapshotMatrix, 237), Cmd(kSnapshotAll, 230) });
    CellMenuItem stream = Pop(kStreamPopup,
        { Cmd(kStream1, 332), Cmd(kStream2, 333), Sep(), Cmd(kOptimization, 465),
            Cmd(kAllStream1, 596), Cmd(kAllStream2, 597), Cmd(kFromRecord, 705) });
    // These locals are copied into menu further down. Changes made after that must go through set
    // or check to have an effect.
    ratio.enabled = in.rightRatio;
    disable.enabled = in.rightDisable;
    effect.enabled = in.rightEffect;

    // A popup's enabled flag does not reach its children in the tree, so the commands are disabled
    // one by one.
    auto greySnapshots = [&] {
        for (CellMenuItem& c : snapshot.children)
            c.enabled = false;
    };
    std::vector<CellMenuItem> menu;
    // Without a tile everything is disabled and the menu returned early, with no check marks; only
    // the arrangement still depends on the tab.
    if (!in.hasTile) {
        ratio.enabled = disable.enabled = effect.enabled = false;
        snapshot.enabled = stream.enabled = false;
        greySnapshots();
        if (wall)
            menu = { disable, Sep(), stream };
        else if (playback)
            menu = { ratio, effect, snapshot };
        else
            menu = { ratio, disable, effect, snapshot, Sep(), stream };
        return menu;
    }
    if (wall) {
        disable.enabled = in.rightDisable;
        // Later set and check calls for these two ids find nothing in a wall menu and do nothing.
        std::erase_if(stream.children,
            [](const CellMenuItem& c) { return c.id == kOptimization || c.id == kFromRecord; });
        if (in.wallSequenceSelected) {
            stream.enabled = false;
            for (CellMenuItem& c : stream.children)
                c.enabled = false;
        } else {
            stream.enabled = in.rightStream && !in.tileWaiting;
        }
        menu = { disable, Sep(), stream };
    } else if (seq) {
        effect.enabled = false;
        snapshot.enabled = false;
        greySnapshots();
        stream.enabled = false;
        menu = { ratio, disable, effect, snapshot, Sep(), stream };
    } else if (playback) {
        snapshot.enabled = in.rightSnapshot;
        if (in.tileWaiting)
            ratio.enabled = effect.enabled = snapshot.enabled = false;
        menu = { ratio, effect, snapshot };
    } else {
        snapshot.enabled = in.rightSnapshot;
        stream.enabled = in.rightStream;
        menu = { ratio, disable, effect, snapshot, Sep(), stream };
    }

    // An id absent from the current arrangement is ignored, which lets the steps below run for
    // every tab without asking what the menu contains.
    auto set = [&](int id, bool enabled) {
        if (CellMenuItem* item = FindMutable(menu, id))
            item->enabled = enabled;
    };
    auto check = [&](int id, bool on) {
        if (CellMenuItem* item = FindMutable(menu, id))
            item->checked = on;
    };
    if (!in.hasCamera) {
        set(kStreamPopup, false);
        return menu;
    }
    // Exactly one angle is marked where the rotation entries exist; a value other than 90, 180 or
    // 270, such as 45, marks kRotate0.
    const int marked = in.rotation == 90 ? kRotate90
        : in.rotation == 180             ? kRotate180
        : in.rotation == 270             ? kRotate270
                                         : kRotate0;
    for (int id : { kRotate0, kRotate90, kRotate180, kRotate270 })
        check(id, id == marked);
    // Leaves before the stream marks are set: the stream popup stays disabled here, with none of
    // its entries checked.
    if (seq) {
        set(kRatioPopup, in.rightRatio);
        set(kRemovePopup, in.rightDisable);
        set(kStreamPopup, false);
        return menu;
    }
    // Any non-zero index counts as the second stream.
    check(kStream1, in.streamIndex == 0);
    check(kStream2, in.streamIndex != 0);
    const bool autoSwitch = in.autoSwitch && !wall;
    if (autoSwitch) {
        // The operator may still pick a stream for this cell: the choice ends the
        // optimisation for the camera. A missing second stream is never offered.
        for (int id : { kAllStream1, kAllStream2 })
            set(id, false);
        if (!in.hasSecondStream)
            set(kStream2, false);
        set(kOptimization, true);
        check(kOptimization, true);
    } else {
        check(kOptimization, false);
        // With one stream only, kStream1 remains the choice. The wall is exempt and keeps its
        // stream entries whether or not a second stream is reported.
        if (!wall && !in.hasSecondStream) {
            for (int id : { kStream2, kOptimization, kAllStream1, kAllStream2 })
                set(id, false);
        } else {
            set(kOptimization, true);
        }
    }
    // Must follow the optimisation block, which enables kOptimization; here that is overruled. The
    // check marks set above stay visible on the disabled entries.
    if (in.fromRecord) {
        for (int id : { kStream1, kStream2, kOptimization, kAllStream1, kAllStream2 })
            set(id, false);
        check(kFromRecord, true);
    } else {
        check(kFromRecord, false);
    }
    if (playback && in.tileWaiting) {
        set(kRatioPopup, false);
        set(kEffectPopup, false);
        set(kSnapshotPopup, false);
    }
    // Comes last so that no earlier step can enable the popup again.
    if (in.connectionLost)
        set(kStreamPopup, false);
    return menu;
}

const CellMenuItem* CCellMenu::Find(const std::vector<CellMenuItem>& items, int id)
{
    // The cast is sound because FindMutable only searches, and the result is const again for the
    // caller.
    return FindMutable(const_cast<std::vector<CellMenuItem>&>(items), id);
}

namespace {

void Fill(QMenu* menu, const std::vector<CellMenuItem>& items)
{
    for (const CellMenuItem& item : items) {
        switch (item.kind) {
        case CellMenuItem::Separator:
            menu->addSeparator();
            break;
        case CellMenuItem::Popup: {
            QMenu* sub = menu->addMenu(vyra::StringTable::Load(item.textId));
            sub->setObjectName(QString::number(item.id));
            sub->setEnabled(item.enabled);
            Fill(sub, item.children);
            break;
        }
        case CellMenuItem::Command: {
            QAction* action = menu->addAction(vyra::StringTable::Load(item.textId));
            // The command id travels as the action's data, so a triggered action can be identified
            // without its translated text.
            action->setData(item.id);
            action->setObjectName(QString::number(item.id));
            action->setEnabled(item.enabled);
            // Unchecked entries are not made checkable, so they show no empty check box.
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            break;
        }
        }
    }
}

} // namespace

// The parent owns the menu; with a null parent the caller has to delete it. Submenus belong to the
// menu and go with it.
QMenu* CCellMenu::Build(const std::vector<CellMenuItem>& items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("349"));
    Fill(menu, items);
    return menu;
}
