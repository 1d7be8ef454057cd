#pragma once

// QXM-Playback's main window: hosts the NVR playback control over the whole client area and
// offers the NVRs of the list file in its "Select NVR" menu (ids 4249..4505, ordered by name).
// Choosing an NVR disconnects the control and logs it in to that NVR unless the control is
// busy; a close request is refused while it is busy. Enter and Escape do nothing.
// UI thread only.

#include "remoteplayback/Nvrplaybackctrl1.h"
#include "remoteplayback/PlaybackNvrList.h"

#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRect>

class CQXMClientPBDlg : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFirstNvrId = 4249;
    static constexpr int kLastNvrId = 4505;
    static constexpr int kAboutId = 16;
    static constexpr int kIconId = 130;

    // The program icon: picture 130, drawn at 32 and 16 pixels.
    static QIcon ProgramIcon();

    // control: the playback control (not owned; its widget becomes the central widget).
    // screen: the primary screen's geometry (empty: asked of the system).
    CQXMClientPBDlg(INvrPlaybackDispatch* control, QString listPath, QString languageCode,
        QString product, QRect screen = {}, QWidget* parent = nullptr);
    ~CQXMClientPBDlg() override;

    // Runs the window's initialisation: title, icon, About item, size and place, NVR list,
    // language, menu. Called once by the constructor.
    void OnInitDialog();
    // An NVR was chosen by its command id; ids outside 4249..4505 are ignored.
    void OnSelectNvr(int id);
    // The About box, modal, closed by its OK button.
    void OnAbout();

    const PlaybackNvrMap& NvrMap() const { return m_nvrs; }
    QMenu* NvrMenu() const { return m_nvrMenu; }
    int LanguageId() const { return m_languageId; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RefuseWhenBusy();

    CNvrplaybackctrl1 m_ctrl;
    QString m_listPath;
    QString m_languageCode;
    QString m_product;
    QRect m_screen;
    QIcon m_icon;
    int m_languageId = 9;
    PlaybackNvrMap m_nvrs;
    QPointer<QMenu> m_nvrMenu;
    bool m_destroyed = false;
};
