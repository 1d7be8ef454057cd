#pragma once
// The alarm manager's camera pop-up: a private playback device of the camera's NVR family with
// one copy of the camera, drawn every 20 ms by the one-pane player, with the name, frame time
// and connection state. Its close timer (0) hides it once the pop-up duration has passed.
// No window of the program opens it. UI thread only.

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CNVSInfo;
class COnePanePlayer;
class CSiteInfo;
class QTimer;

namespace vyra {

class CAlarmManageCamViewDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 50;

    explicit CAlarmManageCamViewDlg(QWidget* parent = nullptr);
    ~CAlarmManageCamViewDlg() override;

    // Builds the playback device with a copy of the camera and starts the 20 ms timer; it does
    // not connect. False without a parent NVR.
    bool OpenCamera(CSiteInfo* camera);
    void CreateVideoPane();
    bool GetPlaybackDevice(CNVSInfo*& out) const;
    // Worker thread body: stops the playback device, then disconnects it and waits for its
    // keep-alive thread to end. -1 without a device, else 1. The view itself never starts it.
    static int DisconnectThreadProc(CNVSInfo* device);
    const QString& Key() const { return m_key; }

    // Timer 0: the window closes at the first tick after `seconds` (the pop-up duration).
    void StartCloseTimer(int seconds);
    // Seconds since opening on a monotonic clock (tests set the clock).
    qint64 ElapsedSeconds() const;
    void SetElapsedClock(std::function<qint64()> secondsSinceOpen)
    {
        m_clock = std::move(secondsSinceOpen);
    }
    // The ticks of timers 0 and 1.
    void OnCloseTimer();
    void OnFrameTimer();
    bool IsClosed() const { return m_closed; }
    COnePanePlayer& Player() { return *m_player; }
    // WM_USER+999: the view's dewarping engine with that number goes (the view dewarps with
    // engines of its own, chosen by its pane's panorama settings).
    void OnReleasePanorama(int engineId);

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CloseWindow();

    QString m_key;
    QString m_osdName;
    std::shared_ptr<CNVSInfo> m_device;
    std::unique_ptr<COnePanePlayer> m_player;
    QElapsedTimer m_opened;
    std::function<qint64()> m_clock;
    int m_closeAfter = 0;
    bool m_paneCreated = false;
    bool m_closed = false;
    QTimer* m_frameTimer = nullptr;
    QTimer* m_closeTimer = nullptr;
};

} // namespace vyra
