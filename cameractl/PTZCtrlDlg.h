#pragma once
// The PTZ panel of the task pane: the 3 x 3 pad of picture buttons (eight directions and
// "HOME"), the zoom buttons, and a preset list that stays hidden. It steers the camera the task
// pane showed last (SetCamera); showing an NVR or nothing only disables the buttons and keeps
// the target. Every control's objectName is its id. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class CfkPicture;
class CPTZButton;
class CSiteInfo;
class QComboBox;
class QGroupBox;
class QLabel;

class CPTZCtrlDlg : public QWidget {
    Q_OBJECT
public:
    // The pad in pad order with its words, pictures (normal, hover, disabled, pressed), size
    // and place in the panel.
    struct PadButton {
        int id;
        const char* command;
        int normal, hover, disabled, pressed;
        int width, height, x, y;
    };
    static const std::array<PadButton, 9> kPad;

    explicit CPTZCtrlDlg(QWidget* parent = nullptr);

    void SetCamera(CSiteInfo* camera);
    void EnableControls(bool enable);
    // Fills the (hidden) preset list from the camera's presets.
    void RefreshPresets(CSiteInfo* camera);
    // Texts from the string table again (after a language change).
    void ReloadString();

    int ConnectionID() const { return m_nConnectionID; }
    int Channel() const { return m_nChannel; }
    QString DeviceKey() const { return m_strDeviceKey; }
    CfkPicture* Picture(int id) const;
    CPTZButton* ZoomButton(int id) const;

private:
    void OnPresetChosen(int index);

    std::array<CfkPicture*, 9> m_pad {};
    CPTZButton* m_zoomIn = nullptr;
    CPTZButton* m_zoomOut = nullptr;
    CPTZButton* m_hiddenButton = nullptr;
    QLabel* m_presetLabel = nullptr;
    QComboBox* m_presets = nullptr;
    QGroupBox* m_zoomGroup = nullptr;
    int m_nConnectionID = -1;
    int m_nChannel = 0;
    QString m_strDeviceKey;
};
