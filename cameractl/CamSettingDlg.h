#pragma once
// The "Camera Settings" page of the task pane: the stream-optimisation box, the volume slider
// and "Apply All". The pane keeps its group hidden, and the page hides its own controls, so
// the operator never sees it; its handlers work when driven. UI thread only.

#include <QString>
#include <QWidget>

#include <functional>

class CSiteInfo;
class CDeviceManager;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class CCamSettingDlg : public QWidget {
    Q_OBJECT
public:
    struct Host {
        std::function<CDeviceManager*()> devices;
        std::function<void()> saveSettings;
        std::function<void(int volume, const QString& key)> setCameraVolume;
    };

    explicit CCamSettingDlg(QWidget* parent = nullptr);
    void SetHost(Host host) { m_host = std::move(host); }

    void ShowCameraSettings(CSiteInfo* camera);
    void ReloadString();
    QString DeviceKey() const { return m_strKey; }

    QCheckBox* OptimizeBox() const { return m_optimize; }
    QSlider* Volume() const { return m_volume; }
    QPushButton* ApplyAll() const { return m_applyAll; }

private:
    void OnOptimizeClicked();
    void OnVolumeReleased();
    void OnApplyAll();

    Host m_host;
    QString m_strKey;
    QCheckBox* m_optimize;
    QLabel* m_volumeLabel;
    QSlider* m_volume;
    QLabel* m_percent;
    QPushButton* m_applyAll;
};
