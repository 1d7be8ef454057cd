#pragma once
// The task pane (docking pane 159): a task panel with three groups, "PTZ Control" (the PTZ
// panel), "Camera Settings" (kept hidden) and "Device Info". The main frame fills it when the
// operator picks a camera, an NVR or nothing, and applies the current user's rights to the
// groups: the PTZ group needs the task-panel PTZ right, the information group the
// device-information right, also when the frame re-enables all groups. A device the current
// account may not use is never shown: asked for, the pane shows nothing, and what it shows
// goes when the rights are applied to an account that may not use it. UI thread only.

#include <QWidget>

#include <functional>

class CCamInfoDlg;
class CCamSettingDlg;
class CDeviceManager;
class CNVSInfo;
class CPTZCtrlDlg;
class CSiteInfo;

namespace vyra {
class TaskPanel;
}

class CTasklPanelDlg : public QWidget {
    Q_OBJECT
public:
    enum Group { GroupPTZ = 0, GroupSettings = 1, GroupInfo = 2 };

    // What the pane needs of the program; the frame hands it in before the pane is used.
    struct Context {
        std::function<CDeviceManager*()> devices;
        std::function<void()> saveSettings;
        std::function<void(int volume, const QString& key)> setCameraVolume;
    };

    explicit CTasklPanelDlg(QWidget* parent = nullptr);
    ~CTasklPanelDlg() override;
    void SetContext(Context context);

    // False (and the pane shows nothing) for a device the current account may not use.
    bool ShowCameraInfo(CSiteInfo* camera);
    bool ShowNVRInfo(CNVSInfo* nvr);
    // The key of the camera or NVR shown; empty when none.
    QString ShownKey() const { return m_shownKey; }
    void ShowCameraSettings(CSiteInfo* camera);
    void ClearInfo();
    void ApplyUserRights();
    // An index past the last group does nothing; enabling the PTZ or the information group
    // takes effect only with its right.
    void EnableGroup(int group, bool enable, bool collapseWhenDisabled);
    void EnableAllGroups(bool enable);
    // Group captions and the pages' texts again (after a language change).
    void ReloadString();

    vyra::TaskPanel* Panel() const { return m_panel; }
    CPTZCtrlDlg* PTZPanel() const { return m_ptz; }
    CCamInfoDlg* InfoPage() const { return m_info; }
    CCamSettingDlg* SettingsPage() const { return m_settings; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Rights {
        bool ptz = false;
        bool deviceInfo = false;
    };
    static Rights CurrentRights();
    static bool MayShow(const QString& key);
    // The pane's least height: the whole "PTZ Control" group while it is open, else none.
    void FitOpenPtzGroup();

    Context m_context;
    vyra::TaskPanel* m_panel;
    CPTZCtrlDlg* m_ptz;
    CCamSettingDlg* m_settings;
    CCamInfoDlg* m_info;
    QString m_shownKey;
};
