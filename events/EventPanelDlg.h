#pragma once
// The event panel (pane 402): the events of alarmed devices, newest on top. Once a second it
// takes every key waiting in g_alarmedSitesForPanel, looks the device up, and adds one row per
// key whose device is ticked for events, whose event type the current-event mask lets through
// and which the current user may see. From a row the operator asks for an instant playback of
// the camera: the panel hands the request (channel key and request fields, never a device
// pointer) to the main window. A row whose device the current account may not use is neither
// shown nor played back: after a change of user the rights are applied to the rows again.
//
// UI thread only; the timer holds g_alarmedSitesForPanelLock for its whole pass.

#include "events/EventPanelRules.h"
#include "platform/ui/WindowTimers.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

class CBasicListCtrl;
class CAccount;
class CDeviceManager;
class QMenu;
class QPersistentModelIndex;
class QTreeWidgetItem;

namespace vyra {

class CVyraClientControl;

class CEventPanelDlg : public QWidget, public WindowTimers {
    Q_OBJECT
public:
    // Cell kinds of a row: 18-23 and 26 are shown, 24, 25, 27 and 28 are hidden.
    enum Cell {
        kCellPlayback = 18,
        kCellName = 19,
        kCellNvrTime = 20,
        kCellType = 22,
        kCellDescription = 23,
        kCellNvrId = 24,
        kCellCameraId = 25,
        kCellLocalTime = 26,
        kCellTimeText = 27,
        kCellShift = 28,
    };
    static constexpr int kListId = 1172;

    // What the panel needs of the program; each may be unset.
    struct Context {
        // The document's devices; null without a document (the panel then does nothing).
        std::function<CDeviceManager*()> devices;
        // Posts command 32892 with the request to the main window.
        std::function<void(const InstantPlaybackRequest&)> requestPlayback;
        // The product name for message 693.
        std::function<QString()> productName;
    };

    explicit CEventPanelDlg(QWidget* parent = nullptr);
    ~CEventPanelDlg() override;

    void SetOwner(CVyraClientControl* owner) { m_owner = owner; }
    void SetContext(Context context) { m_context = std::move(context); }

    // The language change: the six column headings again.
    void OnLanguageChanged();
    // Asks the main window to play back the camera of the first selected row.
    bool RequestInstantPlayback(int seconds);
    // Commands 32892 (6 s), 32901 (30 s), 32904 (60 s), 32903 (300 s); false for others and
    // without a document.
    bool OnCommand(int id);

    // One pass of timer 0; returns the number of rows added.
    int ProcessPendingEvents();

    // The click handlers of the list (row, column as shown).
    void OnListClick(int row, int column);
    void OnListDoubleClick(int row, int column);
    // The context menu of the current row (null without the playback right or the row's
    // device); the caller shows it.
    QMenu* BuildRowMenu();
    // Hides the rows of devices the current account may not use and shows the others.
    void ApplyUserRights();

    CBasicListCtrl* List() const { return m_list; }
    // The menu a right click showed last (tests).
    QMenu* LastMenu() const { return m_lastMenu; }

    void OnTimer(int id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Texts a pass makes again and again, each made once per distinct input.
    class PassTexts {
    public:
        QString LocalNow();
        std::optional<QString> NvrTime(const QString& timeText, int shift);

    private:
        qint64 m_localSecs = -1;
        QString m_localText;
        bool m_nvrTimeMade = false;
        QString m_nvrTimeText;
        int m_nvrShift = 0;
        std::optional<QString> m_nvrTime;
    };
    // The row of the key's event, built outside the list; null when the key adds no row.
    QTreeWidgetItem* MakeRowForKey(
        CDeviceManager& devices, const QString& key, const CAccount* account, PassTexts& texts);
    // Puts a pass's rows (newest first) on top in one step, keeping the row limit.
    void PutRowsOnTop(QList<QTreeWidgetItem*> rows);
    // The key of the row's camera or NVR (the NVR's ID, "/" and the camera's ID for a channel).
    QString RowDeviceKey(int row) const;
    // The playback right and the row's device, for the current account.
    bool MayPlayBackRow(int row) const;
    bool NvrExists(const QString& nvrId) const;
    void ShowNvrDeleted(bool later);
    // Row commands (click, double click, menu) carry the row they were given for, held by a
    // persistent index: it follows the row when others come or go, and is invalid once the
    // row itself has been deleted (then nothing is requested).
    QPersistentModelIndex RowIndex(QTreeWidgetItem* item) const;
    void RequestLater(int row);
    bool OnRowCommand(int id, const QPersistentModelIndex& row);
    bool RequestPlaybackOfRow(const QPersistentModelIndex& row, int seconds);

    CBasicListCtrl* m_list = nullptr;
    CVyraClientControl* m_owner = nullptr;
    Context m_context;
    QIcon m_playbackIcon;
    QMenu* m_lastMenu = nullptr;
};

} // namespace vyra
