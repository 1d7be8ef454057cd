#pragma once

// "Search device": the devices the LAN search finds, one row per MAC, and the adding of the
// ticked ones to the site list (all at once with "Add", one with a double click, where a
// refused login brings up the login prompt until the device accepts or the operator gives up).
//
// The device tab owns the one dialog and shows it for the search command. Found devices arrive
// through the client control on the user-interface thread; connects run on worker threads
// under the device tab's busy box. User-interface thread only.

#include "devicemgmt/VyraClientControl.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CBasicListCtrl;
class CDevice;
class CDeviceDlg;
class CSearchLoginDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QUrl;

class CSearchDevicesDlg : public QDialog, public vyra::ISearchDevicesListener {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 387;
    // Cell kinds of the rows.
    enum Cell {
        CellCheck = 14,
        CellNumber = 1,
        CellName = 2,
        CellAddress = 3,
        CellMAC = 4,
        CellModel = 10,
        CellStatus = 13
    };

    CSearchDevicesDlg(CDeviceDlg* owner, vyra::CVyraClientControl* control, QWidget* parent);
    ~CSearchDevicesDlg() override;

    CBasicListCtrl* List() const { return m_list; }
    // Shown while a finished round has found no device.
    QLabel* EmptyNotice() const { return m_emptyNotice; }
    // Shows or hides it (the dialog's 100 ms timer calls it).
    void UpdateEmptyNotice();
    // After a language change: captions, column titles, the rows' statuses and an open login
    // prompt in the new language.
    void ReloadString();
    void LoadColumnTitles();
    // A round: the previous one stopped and waited for, the rows emptied, the next started.
    // False when the dialog went in the wait (nothing of it may be used then).
    bool StartSearchRound();
    void OnDeviceFound(const SEARCH_DEVICE_INFO& info) override;
    void OnControlGone() override { m_control = nullptr; }
    // "Add": every ticked row becomes a device, connected on its own thread.
    void OnAdd();
    // A double click on a row: that device alone, with the login prompt on a refused login.
    void ConnectOne(int row);
    // A device of that address was added (released false) or deleted (released true) in the
    // device tab; device: the added one (takes the row's MAC).
    void SyncDevice(const QString& address, CDevice* device, bool released);
    // True when a device of the main list has the address; its login only when the current
    // account may use it (empty otherwise).
    bool FindSiteDeviceByIP(const QString& address, QString& user, QString& password) const;
    // After a change of user: the rows' logins taken from listed devices, and the boxes showing
    // the current row's, follow what the new account may use.
    void RefreshForUser();
    // The status text of a refused connect, and its string.
    static QString ResultText(int code);
    static int ResultTextId(int code);
    // The text used as user name and password when a found device has none (a machine
    // setting).
    static QString DefaultCredential();
    // The login prompt for a refused double click (tests answer it).
    void SetLoginPrompt(std::function<bool(int kind, QString& user, QString& password)> prompt)
    {
        m_loginPrompt = std::move(prompt);
    }

    // Tests: receives the web page addresses instead of the desktop (empty: the desktop).
    static void SetUrlOpener(std::function<void(const QUrl&)> opener);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A press on the dialog's own background drags it, as its title bar does.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // "Already in the site list", the status of a row whose device the site list holds.
    static constexpr int kAlreadyInSiteList = 9627;

    struct Pending {
        QString mac;
        std::shared_ptr<CDevice> device;
    };
    void LoadTexts();
    // The row's status cell shows string textId (0: empty) and follows language changes.
    void SetRowStatus(int row, int textId);
    void UpdateAddButton();
    void OnListClick(int row, int column);
    void OnApplySelected(bool on);
    void OnLoginEdited(bool user);
    void OpenWebPage();
    // Adding a found device takes two steps. First the web-port query a multicast-found
    // camera needs: it waits with events running, and is false when this dialog went
    // meanwhile; nothing enters the device list during the wait. Then the device for the
    // found device of that MAC, made but not connected; null when the record is gone or its
    // address or port may not be used (the row then says why). alreadyListed: set when the
    // site list holds a device at its address and port already (a second one would connect it
    // twice): nothing is made then.
    bool QueryFoundDevice(const QString& mac);
    std::shared_ptr<CDevice> CreateFoundDevice(
        const QString& mac, QString* id, bool* alreadyListed);
    // The add dialog's word for a device the site list holds already.
    void SayAlreadyListed();
    int ConnectionResult(CDevice* device) const;
    // A connected device: a camera of the maker's is asked for the codec and size of the stream
    // it plays, then the device joins the tree and its row says so. False when this dialog
    // went while the camera was asked.
    bool ReportConnected(
        const QString& mac, const std::shared_ptr<CDevice>& device, const QString& id);
    int RowOf(const QString& mac) const;

    CDeviceDlg* m_owner;
    vyra::CVyraClientControl* m_control;
    CBasicListCtrl* m_list = nullptr;
    QPushButton* m_searchAgain = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_applySelected = nullptr;
    QTimer* m_searchAgainTimer = nullptr;
    QTimer* m_editTimer = nullptr;
    // Says that a finished round found nothing (an empty list alone says nothing).
    QLabel* m_emptyNotice = nullptr;
    bool m_roundStarted = false;
    std::function<bool(int, QString&, QString&)> m_loginPrompt;
    QPointer<CSearchLoginDlg> m_prompt; // while one is open
    QHash<QString, int> m_statusIds; // status string of each row, by MAC
    // Where the press that drags the dialog took it, from its top left corner; empty when the
    // window system moves it or no drag is on.
    std::optional<QPoint> m_dragOffset;
};
