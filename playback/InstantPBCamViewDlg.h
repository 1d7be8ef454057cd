#pragma once

// A small top-level window that plays back a stretch of one camera's recording around an
// event time from the camera's NVR. It owns its own playback NVR device (not in the device
// list), the worker that connects and opens it, one video pane fed by a 20 ms timer, and the
// control bar in its bottom 50 pixels. The frame keeps at most five of them.
//
// Closing (the window's close button or the frame) only hides it, stops the timer and queues
// the worker's close run; it returns at once. The frame frees the pop-up when the worker's
// 32895 with the pop-up's key arrives.
//
// User-interface thread only; the worker publishes the connection ids through atomics.

#include "platform/ui/Command.h"
#include "playback/InstantPlaybackRequest.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

class CInstantPBThread;
class CInstantPlaybackController;
class CNVSInfo;
class COnePanePlayer;
class CSiteInfo;
class QTimer;

class CInstantPBCamViewDlg : public QWidget, public vyra::CommandTarget {
public:
    static constexpr int kBarHeight = 50;
    static constexpr int kTimerMs = 20;
    // WM_USER+999 to the pop-up: its dewarping engine with that number goes.
    static constexpr int kReleasePanoramaCommand = 2023;

    // frame: receives the worker's 32895.
    explicit CInstantPBCamViewDlg(vyra::CommandTarget* frame);
    ~CInstantPBCamViewDlg() override;

    // Builds the playback device (a copy of the camera's NVR with one channel, a copy of the
    // camera), starts the worker's open run and the timer. False without a parent NVR.
    bool OpenInstantPlayback(CSiteInfo* camera, const InstantPlaybackRequest& request);
    // Creates the video pane over the client area less the bar.
    void CreateVideoPane(CSiteInfo* camera, QString& viewerId);

    // Playback-device ID "/" camera ID (the camera ID alone when the device has none).
    const QString& Key() const { return m_key; }
    // The camera's own device key ("NVR ID/camera ID").
    const QString& CameraKey() const { return m_cameraKey; }
    // What the pop-up was opened for (camera, event time, stretch).
    const InstantPlaybackRequest& Request() const { return m_request; }
    void SetCloseRequested(bool v) { m_closeRequested = v; }
    bool IsCloseRequested() const { return m_closeRequested; }
    bool IsClosed() const { return m_closed; }
    // Timer off, hidden, closed flag set, the worker's close run queued. Returns at once.
    void OnClose();
    // The close run has posted its 32895 (or there was no worker).
    bool CloseRunEnded() const;
    bool GetPlaybackDevice(CNVSInfo*& out) const;
    const QDateTime& CreationTime() const { return m_created; }

    COnePanePlayer& Player() { return *m_player; }
    CInstantPBThread* Thread() const { return m_thread.get(); }
    CInstantPlaybackController* ControlBar() const { return m_bar; }
    // One timer tick (the timer calls it every 20 ms).
    void OnTimer();

    bool OnCommand(int id, const QVariant& arg) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CSiteInfo* PlayedChannel() const;

    vyra::CommandTarget* m_frame;
    QString m_key;
    QString m_cameraKey;
    InstantPlaybackRequest m_request;
    QString m_osdName;
    QDateTime m_created;
    bool m_closeRequested = true;
    bool m_closed = false;
    std::shared_ptr<CNVSInfo> m_device;
    std::unique_ptr<CInstantPBThread> m_thread;
    std::unique_ptr<COnePanePlayer> m_player;
    bool m_paneCreated = false;
    CInstantPlaybackController* m_bar = nullptr;
    QTimer* m_timer = nullptr;
};
