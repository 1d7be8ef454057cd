#pragma once
// The tree control of the e-map tree pane: the root "E-map", the picture maps as nested items
// and the cameras placed on each map as leaves. Choosing an item makes the document show that
// map and mark that camera; its menus add, delete and rename maps and remove cameras.
// UI thread only.

#include <QString>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace vyra {

class IEMapUiHost;

// The data of every item of the tree.
struct EMAP_TREE_ITEM {
    bool alarm = false; // from the alarm's start until its blinking ends
    QString ID; // "EMAP_ROOT"; a map's ID; a camera's "<map ID>@<site ID>"
    QString label; // the last name the operator typed
    int type = 0; // 3 root, 1 map, 2 camera
};

// Image indices of bitmap strip 400.
enum EMapTreeImage {
    kImageRoot = 2,
    kImageMap = 3,
    kImageCamera = 4,
    kImageUnavailable = 5,
    kImageSecondFamily = 6,
    kImageAlarm = 9,
};

class CEMapPanel : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLabel = 20;

    explicit CEMapPanel(IEMapUiHost* host, QWidget* parent = nullptr);

    // The item's data; null for none.
    static EMAP_TREE_ITEM* Data(QTreeWidgetItem* item);
    static void SetData(QTreeWidgetItem* item, std::unique_ptr<EMAP_TREE_ITEM> data);
    static int Image(QTreeWidgetItem* item);
    void SetImage(QTreeWidgetItem* item, int image);
    // The site part of an ID: after its first "@", or the whole ID.
    static QString SitePart(const QString& id);
    // A new item with a text and an image, last under the parent (top level for null).
    QTreeWidgetItem* InsertItem(const QString& text, int image, QTreeWidgetItem* parent);

    // The selection was changed by the operator or by the program.
    void OnSelChanged(QTreeWidgetItem* item);
    // The menu for the item under a point (its image decides); null for none. The caller owns it.
    QMenu* MakeMenu(QTreeWidgetItem* target, QWidget* parent);
    // The item of that type and ID; null when the tree has none.
    QTreeWidgetItem* FindItem(int type, const QString& id) const;
    void SetTarget(QTreeWidgetItem* item) { m_target = item; }
    QTreeWidgetItem* Target() const { return m_target; }
    void UseSelectionForNextCommand(bool on) { m_bUseSelection = on; }
    // The menu commands and those the pane forwards. False without a document.
    bool OnCommand(int id);
    // The end of a rename: only map items take a new, non-empty name.
    void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
    const QString& CurrentMapID() const { return m_strCurrentMapID; }
    void ResetCurrentMapID() { m_strCurrentMapID.clear(); }
    // The map the document shows already (selecting its item then changes nothing).
    void SetCurrentMapID(const QString& id) { m_strCurrentMapID = id; }
    // Tests answer the picture dialog: the chosen path, empty for Cancel.
    void SetPictureChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }

signals:
    // Up to the pane: 62517 a map item was inserted, 62518 one goes, 62519 all maps go.
    void PaneCommand(int id, QTreeWidgetItem* item);
    void CameraDoubleClicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SelectMapPart(const QString& mapPart, const QString& sitePart);
    // The event dispatch thread takes the map's set-up once the current event is handled.
    void ReloadEventsLater();
    void AddMap();
    void DeleteMap();
    void DeleteAllMaps();
    void DeleteCamera();
    void SetCameraValue(bool rotation, int value);

    IEMapUiHost* m_host;
    bool m_bFirstSelection = true;
    QString m_strLastLabel;
    QString m_strCurrentMapID;
    QTreeWidgetItem* m_target = nullptr;
    bool m_bUseSelection = false;
    bool m_bFilling = false;
    bool m_bReloadQueued = false;
    std::function<QString()> m_chooser;
    friend class CEmapTreeDlg;
};

} // namespace vyra
