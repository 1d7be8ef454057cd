#pragma once

// The context menu of a live-view cell, shaped from the tab, the user's rights and the state of
// the tile and camera in the cell. The shape is a plain tree (ids, enabled, checked) that tests
// read; Build turns it into a QMenu whose actions carry the command ids.
//
// User-interface thread only.

#include <QString>

#include <vector>

class QMenu;
class QWidget;

namespace cellcmd {
inline constexpr int kOriginal = 32834;
inline constexpr int kFit = 32835;
inline constexpr int kOriginalAll = 32836;
inline constexpr int kFitAll = 32838;
inline constexpr int kDisableThis = 32821;
inline constexpr int kDisableAll = 32823;
inline constexpr int kRotate0 = 32858;
inline constexpr int kRotate90 = 32859;
inline constexpr int kRotate180 = 32860;
inline constexpr int kRotate270 = 32861;
inline constexpr int kRotateAll = 32879;
inline constexpr int kPanomorph = 32876;
inline constexpr int kSnapshotSingle = 32793;
inline constexpr int kSnapshotAll = 32794;
inline constexpr int kSnapshotMatrix = 32795;
inline constexpr int kStream1 = 32811;
inline constexpr int kStream2 = 32812;
inline constexpr int kOptimization = 32886;
inline constexpr int kAllStream1 = 32880;
inline constexpr int kAllStream2 = 32881;
inline constexpr int kFromRecord = 32905;
} // namespace cellcmd

struct CellMenuItem {
    enum Kind { Command, Popup, Separator };
    Kind kind = Command;
    int id = 0; // command id; a pop-up's is its text's string id
    int textId = 0; // string-table id of the text
    bool enabled = true;
    bool checked = false;
    std::vector<CellMenuItem> children;
};

struct CellMenuInput {
    int tab = 106;
    bool sequenceLayoutSelected = false;
    bool wallSequenceSelected = false;
    // Rights: image ratio, disable live view, image effect, snapshot, stream type.
    bool rightRatio = false;
    bool rightDisable = false;
    bool rightEffect = false;
    bool rightSnapshot = false;
    bool rightStream = false;
    bool hasTile = false;
    bool tileWaiting = false; // reconnecting or connecting
    int rotation = 0;
    bool hasCamera = false;
    int streamIndex = 0;
    bool autoSwitch = false;
    bool hasSecondStream = true;
    bool fromRecord = false;
    bool connectionLost = false;
};

class CCellMenu {
public:
    static std::vector<CellMenuItem> Shape(const CellMenuInput& in);
    // Finds an item by id (pop-ups by their text id) anywhere in the tree; null when absent.
    static const CellMenuItem* Find(const std::vector<CellMenuItem>& items, int id);
    // A QMenu of the shape with the current language's texts; each command action's data is
    // its id.
    static QMenu* Build(const std::vector<CellMenuItem>& items, QWidget* parent);
};
