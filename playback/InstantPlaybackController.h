#pragma once

// The control bar in the bottom 50 pixels of an instant-playback pop-up: rewind, previous
// image, resume, pause, next image, forward, and a position slider that follows the playback
// time and seeks where the thumb is let go. Each control asks the pop-up for its playback NVR
// and drives it through a short-lived CNVRPlayback, so the bar holds no connection.
//
// User-interface thread only.

#include <QWidget>

#include <functional>

class CBitmapSlider;
class CNVSInfo;
class CxSkinButton;
class QTimer;

class CInstantPlaybackController : public QWidget {
public:
    static constexpr int kRewind = 1264;
    static constexpr int kPreviousImage = 1261;
    static constexpr int kPause = 1255;
    static constexpr int kResumePlay = 1256;
    static constexpr int kNextImage = 1259;
    static constexpr int kForward = 1262;
    static constexpr int kSlider = 1257;
    static constexpr int kTimerMs = 100;
    static constexpr int kReleasePauseMs = 500;

    // device: the pop-up's playback NVR, or null when it has none.
    CInstantPlaybackController(std::function<CNVSInfo*()> device, QWidget* parent);

    void OnPause();
    void OnResumePlay();
    void OnNextImage();
    void OnPreviousImage();
    void OnForward();
    void OnRewind();
    void OnTimer();
    void OnSliderMoving(int id);
    void OnSliderReleased(int id);

    double SpeedStep() const { return m_speed; }
    bool TimerActive() const;
    CBitmapSlider* Slider() const { return m_slider; }
    int StartTime() const { return m_startTime; }

    // The play-rate steps: -2, -1, 1, 2, 3; never 0.
    static double StepForward(double step);
    static double StepRewind(double step);
    // The slider after one timer tick: range (0..period-1 when period >= 2) and position
    // (t - start when 0 < it < period); start is taken from the first non-zero time.
    struct SliderState {
        bool waiting = true;
        int start = 0;
        int rangeMax = 100;
        int pos = 1;
    };
    static void FollowPlayTime(SliderState& s, int64_t t, int period);

private:
    template <typename F> void WithPlayback(F&& calls);

    std::function<CNVSInfo*()> m_device;
    CBitmapSlider* m_slider = nullptr;
    QTimer* m_timer = nullptr;
    double m_speed = 1.0;
    bool m_waiting = true;
    int m_startTime = 0;
};
