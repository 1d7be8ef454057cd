#pragma once
// The window of docking pane 157 "Time Line" on the Playback tab: the play state and speed
// texts, play, pause, stop, slower and faster, a slider over the searched span that seeks where
// the thumb is let go, and the time the playing cells show. Timer 0 (20 ms, armed by the frame
// while Playback is the tab) keeps the texts and the slider with the playback.
//
// UI thread only.

#include "platform/ui/WindowTimers.h"
#include "playback/PlaybackTimeLine.h"

#include <QWidget>

class CDeviceManager;
class QLabel;
class QSlider;
class QToolButton;

class CPBTimeLineDlg : public QWidget, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 157;
    static constexpr int kTimerMs = 20;
    // Control ids (object names).
    static constexpr int kStateText = 1;
    static constexpr int kSpeedText = 2;
    static constexpr int kPlay = 3;
    static constexpr int kPause = 4;
    static constexpr int kStop = 5;
    static constexpr int kSlower = 6;
    static constexpr int kFaster = 7;
    static constexpr int kSlider = 8;
    static constexpr int kTimeText = 9;
    static constexpr int kSpanStartText = 10;
    static constexpr int kSpanEndText = 11;

    explicit CPBTimeLineDlg(CDeviceManager* devices, QWidget* parent = nullptr);

    // The playback device and the span its time search plays (seconds since 1970).
    void SetDevice(const QString& key, int64_t start, int64_t end);
    // Prepares the adapter of the device and redraws the texts, the span and the slider.
    void Refresh();
    // The state and speed fields: the texts of the state record's values.
    void GetPlayStateText(int state, int speed);
    // Slider back to the span's start (a play from the start).
    void ResetPosition();

    void OnPlay();
    void OnPause();
    void OnStop();
    void OnSlower();
    void OnFaster();
    // The thumb let go at a slider position (seconds into the span).
    void OnSeek(int position);

    CPlaybackTimeLine& TimeLine() { return m_timeLine; }
    QString StateText() const;
    QString SpeedText() const;
    QSlider* Slider() const { return m_slider; }

protected:
    void OnTimer(int id) override;

private:
    void ShowTime(int64_t t);
    void UpdateButtons();

    CPlaybackTimeLine m_timeLine;
    QLabel* m_state = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_spanStart = nullptr;
    QLabel* m_spanEnd = nullptr;
    QSlider* m_slider = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_pause = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_slower = nullptr;
    QToolButton* m_faster = nullptr;
};
