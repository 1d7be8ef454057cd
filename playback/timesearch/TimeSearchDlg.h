#pragma once
// The "Playback Search" dialog: the operator picks a day on one NVR, sees which cameras
// recorded when, chooses a period and up to four cameras, and plays them back in the main
// window's cells; hovering over a span previews a recorded frame. The frame makes it once and
// re-targets it at another NVR for every time search. UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class AFCYearSelectWnd;
class CBarList;
class CColorListCtrl;
class CPreviewDlg;
class ITimeSearchHost;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSlider;

class CTimeSearchDlg : public QDialog, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 207;
    static constexpr int kPreviewTimer = 1;
    static constexpr int kMaxCameras = 4;

    explicit CTimeSearchDlg(ITimeSearchHost* host, QWidget* parent = nullptr);
    ~CTimeSearchDlg() override;

    // Replaces any earlier playback device by a new one of the NVR's family with the NVR's
    // address and login, and copies the NVR's channels into it. False (nothing kept) when the
    // key names no NVR or the device does not connect. The connect runs on a worker while the
    // busy box paints.
    bool OpenNVRPlayback(const QString& nvrKey);
    QString GetPlaybackDeviceID() const { return m_strPlaybackDeviceID; }
    // A playback device is being connected or let go of (both wait with events running): a
    // search for another NVR is refused meanwhile.
    bool IsBusy() const { return m_lettingGo || !m_connectingDeviceID.isEmpty(); }
    // The current user, logged in with the Playback right, may play back from the NVR of that
    // key: asked when a search opens, plays, exports, and after a change of user.
    static bool MayPlayBackFrom(const QString& nvrKey);
    // The same for the NVR this search was opened for (false before one was).
    bool MayPlayBack() const;
    // The sites of the searched NVR that the user may not use: they are not listed, previewed,
    // played or exported, and a row of one left ticked for another user is not used.
    struct RefusedSiteSet {
        // By site number where the channel's ID is one, by name only where it tells no site.
        QSet<int> numbers;
        QSet<QString> names;
        // A denied channel whose site cannot be told (neither the NVR nor the search's copy
        // lists any channel now, and the ID is no site number): no site is used.
        bool all = false;
        bool Refuses(int site, const QString& name) const
        {
            return all || numbers.contains(site) || names.contains(name);
        }
        bool IsEmpty() const { return !all && numbers.isEmpty() && names.isEmpty(); }
    };
    // Asked of the deny-list's entries under the NVR's key, so that a channel the NVR does not
    // list now (unreachable, or lost and not rebuilt yet) is refused all the same.
    RefusedSiteSet RefusedSites() const;
    // After a change of user who may still play back from the NVR: the export follows the new
    // user's right, and a day listed with channels the new user may not use is listed again.
    void FollowUser();
    // The main frame clears it before each show so that the next refresh asks again.
    void ClearStoredDay() { m_storedDay = QDate(); }

    void RefreshCalendarOnShow();
    // Shows the dialog for the NVR it was last given. A dialog already open gets no show
    // event: its views are filled for the new NVR here, as showing them would.
    void ShowForSearch();
    void OnCalendarSelChange();
    void OnBnClickedOk();
    void OnBnClickedCancel();
    // The Playback tab is left and its playback drivers go: this search's device goes with them
    // (stopped first), and the search closes as Cancel closes it.
    void CloseWithThePlaybackTab();
    // Copies the chosen period's recordings of the ticked cameras into the export folder.
    void OnExport();
    // Export needs the right to export, a user who may play back from the NVR and a
    // second-family playback device.
    bool ExportAllowed() const;
    void UpdateExportButton();
    // Tests answer the export folder question: (preset) -> chosen folder, empty to give up.
    static void SetExportFolderChooser(std::function<QString(const QString& preset)> chooser);

    // The request code of the type drop-down's choice: "0", "1", "2", "16", "3".
    static QString TypeCode(int index);
    // The pickers' wall-clock fields counted as UTC, plus the NVR's offset.
    std::pair<int64_t, int64_t> RequestTimes() const;
    int64_t PickerWallClock(bool end) const;
    void SetPickers(int64_t startWallClock, int64_t endWallClock);

    AFCYearSelectWnd* Picker() const { return m_picker; }
    CBarList* BarView() const { return m_barView; }
    CBarList* NameView() const { return m_nameView; }
    CColorListCtrl* Legend() const { return m_legend; }
    QComboBox* TypeBox() const { return m_type; }
    CPreviewDlg* Preview() const { return m_preview; }
    QLabel* StatusLine() const { return m_status; }
    // The preview step of timer 1, for tests that place the cursor themselves.
    void UpdatePreview(const QPoint& barViewPos);

protected:
    void OnTimer(int id) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void ApplyZoom(int zoom);
    void LoadDay(bool busyBox, bool selectionFromPickers);
    void Message(const QString& text);
    bool ReadAnswer(const QByteArray& answer, std::vector<std::pair<int, int>>* month);
    void OnTypeListCheck(int row, bool ticked);
    void OnRangeSelected();
    void DropPlaybackDevice();
    // Takes the playback device off the list and the dialog, then disconnects it: false when
    // there was none or the dialog went meanwhile.
    bool LetGoOfPlaybackDevice(bool stopFirst);
    // What showing the dialog fills: both views for the picked day, the day's records.
    void RefreshViewsOnShow();
    struct Ticked {
        QString siteName;
        QString mac;
        int site = 0;
    };
    std::vector<Ticked> TickedRows() const;

    ITimeSearchHost* m_host;
    QString m_strSourceKey; // the NVR searched
    QString m_strPlaybackDeviceID;
    // The playback device while it connects: the connect's worker holds it and lets go of its
    // connection, and the dialog, should it go meanwhile, takes it off the device list.
    QString m_connectingDeviceID;
    bool m_lettingGo = false;
    QDate m_storedDay;
    int64_t m_startWall = 0; // the pickers' values: wall-clock seconds counted as UTC
    int64_t m_endWall = 0;
    std::vector<std::pair<int, int>> m_monthList;

    AFCYearSelectWnd* m_picker = nullptr;
    CBarList* m_barView = nullptr;
    CBarList* m_nameView = nullptr;
    CColorListCtrl* m_legend = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QComboBox* m_type = nullptr;
    QSlider* m_zoom = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_status = nullptr;
    CPreviewDlg* m_preview = nullptr;
};
