#pragma once

// The "Video Wall Device" pane: the tree of video-wall servers (CMatrixPanel) and, hidden, the
// "Connect Video Wall" dialog. It rebuilds the tree from the server list and the servers' wall
// configurations, and runs the commands on the selected item: connect and log in, disconnect,
// delete a server, add, delete and rename sequence layouts. It builds no documents itself: the
// host sends them. UI thread only.
//
// Handlers that wait pumping (connect, the busy box) look their server up by ID again after
// the wait: a server removed meanwhile is never touched.

#include "videowall/AddMatrixDlg.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class CMatrixInfo;
class CMatrixItemInfo;
class CMatrixPanel;
class IWallHost;
class QTreeWidgetItem;

class CMatrixDeviceDlg : public QWidget, public IMatrixDlgOwner {
    Q_OBJECT
public:
    static constexpr int kTemplate = 427;
    static constexpr int kTreeId = 1146;

    CMatrixDeviceDlg(IWallHost* host, AddMatrixHooks dialogHooks, QWidget* parent = nullptr);
    ~CMatrixDeviceDlg() override;

    CMatrixPanel* Tree() const { return m_tree; }
    CAddMatrixDlg* ConnectDialog() const { return m_connectDlg; }
    void ReloadString();

    // ---- tree building and lookups
    void RebuildTree() override;
    void AddServerItem(const QString& id) override;
    void RenameServerItem(const QString& id, const QString& name);
    void ExpandAll();
    void SelectServerItem(CMatrixInfo* server, bool monitor, const QString& monitorName);
    bool SelectItemByKey(const QString& key);
    void ReselectItem(const QString& serverId, int kind, int groupKind, const QString& key);
    void SelectRoot();
    // A server's configuration or link changed: the tree is rebuilt, at once or, while a
    // selection is being applied (its waits run events), right after it. The selected item
    // is selected again (its selection applied anew, so the view and the ribbon show the new
    // configuration and the link); the root when it is gone. `answeredBy` names the server
    // whose configuration came: after a lost link it brings back the item the loss deselected.
    void OnConfigurationChanged(const QString& answeredBy = QString());
    // The item a lost link deselected is not brought back: the operator's own step (a connect,
    // a disconnect, leaving the tab) chooses the place now.
    void ForgetPlaceBeforeLoss();
    void SelectServerById(const QString& id);
    bool GetSelectedServer(CMatrixInfo*& server) const;
    // The selected item's record; null for none or the root.
    CMatrixItemInfo* SelectedInfo() const;

    // The selected item by its keys, to find it again in a rebuilt tree.
    struct Place {
        bool set = false;
        QString serverId;
        int kind = 0;
        QString monitorGuid;
        QString key; // the group or layout GUID, or the camera's device key
        QString groupName; // the group or layout name
        bool operator==(const Place&) const = default;
    };
    Place SelectedPlace() const;
    // The item of the place in the rebuilt tree; null when it is gone.
    QTreeWidgetItem* FindPlace(const Place& place) const;
    // Selects the place's item quietly while the Video Wall tab is in front; else, or when it
    // is gone, the root, with no sequence layout worked on.
    void RestorePlace(const Place& place);

    // "Connect Video Wall", centred on the main window; where a new server is entered.
    void ShowConnectDialog();

    // ---- commands on the selected item
    int OnConnect();
    bool OnDisconnect();
    bool OnConnectionLost(const QString& serverId);
    bool OnLoginFailed(const QString& serverId);
    bool DeleteSelectedServer();
    int AddLayout();
    int DeleteLayout();
    int DeleteSelectedLayouts();
    int RenameSelectedLayout();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Remembered {
        bool set = false;
        QString serverId;
        int kind = 0;
        int groupKind = 0;
        QString key;
    };
    // Steps 1..7 of a layout deletion; false when nothing was deleted.
    bool DeleteLayoutItem(QTreeWidgetItem* item, bool remember, Remembered& out);
    void ResetWallLiveView(bool clearWallDevices);
    // The wall tab's controls go off. False, touching nothing more, when another tab is in
    // front (before or after the 1 x 1 grid's wait): the controls the tabs share are its own.
    bool DisableWallControls();
    void DisableWallAndSequenceControls();
    CMatrixInfo* FindServer(const QString& id) const;

    IWallHost* m_host;
    CMatrixPanel* m_tree = nullptr;
    QPointer<CAddMatrixDlg> m_connectDlg;
    std::vector<QTreeWidgetItem*> m_index;
    bool m_firstShown = false;
    // The item selected when a link was lost, and that server: selected again when the server's
    // configuration comes after the link is back, unless the operator chose another meanwhile.
    Place m_placeBeforeLoss;
    QString m_lostServerId;
};
