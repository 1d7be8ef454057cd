#pragma once
// The PTZ panel of the task pane: the 3 x 3 pad of picture buttons (eight directions and
// "HOME"), the zoom buttons, and a preset list that stays hidden. It steers the camera the task
// pane showed last (SetCamera); showing an NVR or nothing only disables the buttons and keeps
// the target. Every control's objectName is its id. UI thread only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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
    // Waits for the preset reads still running (each ends within the engine's preset wait).
    ~CPTZCtrlDlg() override;

    // Reads a camera's preset names (connection id, channel); runs on a worker thread. The
    // engine's by default.
    using PresetReader = std::function<QStringList(int, unsigned)>;
    void SetPresetReader(PresetReader reader);

    void SetCamera(CSiteInfo* camera);
    void EnableControls(bool enable);
    // Empties the preset list (the camera's names are no longer to be seen); the next pick of
    // the camera reads them again.
    void ForgetPresets();
    // Empties the (hidden) preset list and asks the camera for its presets off the UI thread
    // (an ONVIF camera may take seconds to answer); the list is filled when they arrive,
    // unless the panel has turned to another camera meanwhile.
    void RefreshPresets(CSiteInfo* camera);
    // Preset answers that came back to the panel, used or dropped.
    int PresetAnswers() const { return m_presetAnswers; }
    // Texts from the string table again (after a language change).
    void ReloadString();

    int ConnectionID() const { return m_nConnectionID; }
    int Channel() const { return m_nChannel; }
    QString DeviceKey() const { return m_strDeviceKey; }
    CfkPicture* Picture(int id) const;
    CPTZButton* ZoomButton(int id) const;

private:
    void OnPresetChosen(int index);
    void OnPresetsRead(int generation, const QStringList& names);
    void DropPresetRead();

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
    PresetReader m_presetReader;
    struct PresetRead {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<PresetRead> m_presetReads;
    int m_presetGeneration = 0; // the read whose answer the list waits for
    bool m_presetPending = false;
    int m_presetAnswers = 0;
};
