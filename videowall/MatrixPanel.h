#pragma once

// The tree of the video-wall pane: a root, the servers, and under each connected server its
// monitors with the cameras they show and their sequence groups and layouts. Selecting an item
// sets the Video Wall tab's controls (WallSelection::Apply through the host); a right click on
// a server, group or layout offers its menu; servers, monitors and layouts can be renamed in
// place (at most 20 characters). Single selection. UI thread only.

#include "videowall/MatrixItemInfo.h"

#include <QTreeWidget>

#include <memory>

class CMatrixInfo;
class IWallHost;
class QMenu;

// An item and the record it carries (none on the root); the record goes with the item.
class CMatrixTreeItem : public QTreeWidgetItem {
public:
    std::unique_ptr<CMatrixItemInfo> info;
    int image = 0;
};

class CMatrixPanel : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLabel = 20;
    // Menus and their commands.
    static constexpr int kServerMenu = 429;
    static constexpr int kGroupMenu = 439;
    static constexpr int kLayoutMenu = 442;
    static constexpr int kCmdConnect = 32891;
    static constexpr int kCmdDisconnect = 32889;
    static constexpr int kCmdDelete = 32805;
    static constexpr int kCmdAddLayout = 32819;
    static constexpr int kCmdRenameGroup = 32829;
    static constexpr int kCmdDeleteGroup = 32826;
    static constexpr int kCmdRenameLayout = 32831;
    static constexpr int kCmdDeleteLayout = 32827;

    explicit CMatrixPanel(IWallHost* host, QWidget* parent = nullptr);

    static CMatrixItemInfo* Info(QTreeWidgetItem* item);
    static int Image(QTreeWidgetItem* item);
    void SetImage(QTreeWidgetItem* item, int image);
    // The icon of an image index of the tree's artwork (0..10).
    static QIcon Artwork(int image);
    // A camera item's image: 7 for a playing channel of the second NVR family (4), 5 for any
    // other playing camera, 3 (the closed server's) when its channel is not connected.
    static int CameraImage(bool connected, int family)
    {
        return !connected ? 3 : family == 4 ? 7 : 5;
    }
    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    CMatrixTreeItem* AddItem(QTreeWidgetItem* parent, const QString& text, int image,
        std::unique_ptr<CMatrixItemInfo> info);
    // Every item and its record.
    void ClearTree();
    // The item itself or its nearest monitor ancestor; null for a server item or no record.
    QTreeWidgetItem* FindMonitorItem(QTreeWidgetItem* item) const;
    // The ancestor (or the item) directly under the root.
    QTreeWidgetItem* GetTopItem(QTreeWidgetItem* item) const;
    CMatrixInfo* ServerOf(const CMatrixItemInfo* info) const;

    // Selects without running the selection handling.
    void SelectQuietly(QTreeWidgetItem* item);
    void SetProgrammatic(bool on) { m_programmatic = on; }
    // The selection handling of a newly selected item.
    void OnSelectionChanged(QTreeWidgetItem* item);
    // Sets the Video Wall tab's controls for a selected item of a server. True.
    // The texts are copies: the item they came from may go while the frame's views change.
    bool ApplySelection(CMatrixInfo* server, int kind, QString monitorName, QString monitorGuid);

    // The menu the selected item offers (0: none) and the state of its entries.
    struct MenuChoice {
        int menu = 0;
        bool connect = false;
        bool disconnect = false;
        bool remove = true; // "Delete": off while the server connects
    };
    MenuChoice MenuFor(QTreeWidgetItem* selected) const;
    // Builds the menu (caller owns it); its actions carry their command ids as data.
    QMenu* BuildMenu(const MenuChoice& choice, QWidget* parent) const;

    // The end of an in-place edit: false when the new text is refused (the item keeps its
    // text).
    bool EndLabelEdit(QTreeWidgetItem* item, const QString& text);
    QString LastItemText() const { return m_lastText; }
    bool FrameInStep() const { return m_frameInStep; }
    // A selection is being applied to the frame (its waits may run other events).
    bool IsApplying() const { return m_applying > 0; }
    // The pane goes while a selection is applied: the tree, without its host, outlives the
    // item view's call that runs the selection and is deleted later.
    void Orphan();
    void ResetState();

signals:
    // A menu command chosen on the tree; the pane runs it.
    void MenuCommand(int id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    IWallHost* m_host;
    QString m_lastText;
    bool m_programmatic = false;
    QTreeWidgetItem* m_currentServer = nullptr; // compared only, never dereferenced
    QTreeWidgetItem* m_currentMonitor = nullptr;
    bool m_frameInStep = false;
    int m_applying = 0;
    // Counts the selections applied: one made inside another's wait takes the controls over.
    unsigned m_selections = 0;
};
