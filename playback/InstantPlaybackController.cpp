/*
 * Turns button clicks and slider drags into playback calls, and playback time back into slider
 * positions. WithPlayback asks for the device anew and builds a playback object just for that
 * call, so speed, start time and the waiting flag live in this widget between calls. A repeating
 * timer reads time and period, passes them through FollowPlayTime and writes the result to the
 * slider. A drag stops that timer; letting go seeks, then restarts it after a pause.
 */
#include "playback/InstantPlaybackController.h"

#include "controls/BitmapSlider.h"
#include "controls/xSkinButton.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "platform/core/Waits.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString kChannel = QStringLiteral("0");

// normal is the first of four consecutive bitmap numbers, so 678 also takes 679 to 681.
struct ButtonSpec {
    int id;
    int normal;
    int x;
    void (CInstantPlaybackController::*handler)();
};

} // namespace

CInstantPlaybackController::CInstantPlaybackController(
    std::function<CNVSInfo*()> device, QWidget* parent)
    : QWidget(parent)
    , m_device(std::move(device))
{
    setObjectName(QStringLiteral("660"));
    setAutoFillBackground(true);
    const ButtonSpec buttons[] = {
        { kRewind, 678, 30, &CInstantPlaybackController::OnRewind },
        { kPreviousImage, 686, 50, &CInstantPlaybackController::OnPreviousImage },
        { kResumePlay, 665, 70, &CInstantPlaybackController::OnResumePlay },
        { kPause, 661, 90, &CInstantPlaybackController::OnPause },
        { kNextImage, 682, 110, &CInstantPlaybackController::OnNextImage },
        { kForward, 674, 130, &CInstantPlaybackController::OnForward },
    };
    for (const ButtonSpec& b : buttons) {
        auto* button = new CxSkinButton(this);
        button->setObjectName(QString::number(b.id));
        button->SetSkin(b.normal, b.normal + 1, b.normal + 2, b.normal + 3, 0, 0, 0, 1, 0);
        button->setText(QString());
        button->setGeometry(b.x, 10, 20, 20);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    m_slider = new CBitmapSlider(this);
    m_slider->setObjectName(QString::number(kSlider));
    m_slider->setGeometry(160, 12, 240, 16);
    // The key colour is taken from the bitmaps' top-left pixel.
    m_slider->SetBitmapChannel(669, 670, true, QColor(), 0, 0);
    m_slider->SetBitmapThumb(672, 673, true, QColor(), 0, 0);
    m_slider->SetDrawFocusRect(false);
    // Range and position match the defaults of SliderState, and they hold until a period of 2 or
    // more arrives.
    m_slider->SetRange(0, 100);
    m_slider->SetPos(1);
    m_slider->SetMargin(2, 3, 2, 0);
    connect(m_slider, &CBitmapSlider::SliderPosTrack, this,
        [this](int id, int) { OnSliderMoving(id); });
    connect(m_slider, &CBitmapSlider::SliderPosFinal, this,
        [this](int id, int) { OnSliderReleased(id); });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CInstantPlaybackController::OnTimer);
    m_timer->start(kTimerMs);
}

bool CInstantPlaybackController::TimerActive() const
{
    return m_timer->isActive();
}

// Climbs -2, -1, 1, 2, 3 and stays at 3. Going from -1 straight to 1 skips 0.
double CInstantPlaybackController::StepForward(double step)
{
    if (step <= -2)
        return -1;
    if (step <= -1)
        return 1;
    return std::min(step + 1, 3.0);
}

// Walks the same steps downwards, 3, 2, 1, -1, -2, and stays at -2.
double CInstantPlaybackController::StepRewind(double step)
{
    if (step >= 3)
        return 2;
    if (step >= 2)
        return 1;
    if (step >= 1)
        return -1;
    return -2;
}

void CInstantPlaybackController::FollowPlayTime(SliderState& s, int64_t t, int period)
{
    if (period >= 2)
        s.rangeMax = period - 1;
    // A zero time means no start yet, so waiting goes on. Once a non-zero start is stored, later
    // ticks leave it alone.
    if ((s.waiting || s.start == 0) && t != 0) {
        s.start = int(uint32_t(uint64_t(t)));
        if (s.start != 0)
            s.waiting = false;
    }
    // Subtracting as unsigned 32-bit values keeps the difference right even where the stored start
    // has turned negative as an int. With start 1000 and period 60, time 1010 gives position 10,
    // while 1000 or 1060 leaves the thumb where it was.
    const int32_t d = int32_t(uint32_t(uint64_t(t)) - uint32_t(s.start));
    if (d > 0 && d < period)
        s.pos = d;
}

// Without a device the callback is not run, so state changed inside it, such as m_speed, stays as
// it was. The callback's second argument is true for NVR family 4. The playback object dies on
// return, so callbacks must not keep a reference to it.
template <typename F> void CInstantPlaybackController::WithPlayback(F&& calls)
{
    CNVSInfo* device = m_device ? m_device() : nullptr;
    if (!device)
        return;
    CNVRPlayback playback;
    playback.SetNVR(device->GetNVRFamily() == 4 ? 1 : 0, device);
    calls(playback, device->GetNVRFamily() == 4);
}

void CInstantPlaybackController::OnPause()
{
    WithPlayback([](CNVRPlayback& pb, bool second) {
        if (second)
            pb.Resume(kChannel);
        else
            pb.Pause(QString());
    });
}

void CInstantPlaybackController::OnResumePlay()
{
    WithPlayback([this](CNVRPlayback& pb, bool second) {
        if (second) {
            // Back to the base step, so the next forward click asks for 2 and the next rewind
            // click for -1.
            m_speed = 1;
            pb.Resume(kChannel);
            pb.Play(kChannel);
        } else {
            pb.Play(QString());
        }
    });
}

void CInstantPlaybackController::OnNextImage()
{
    WithPlayback([](CNVRPlayback& pb, bool) { pb.StepFrame(QStringLiteral("1")); });
}

void CInstantPlaybackController::OnPreviousImage()
{
    WithPlayback([](CNVRPlayback& pb, bool) { pb.StepFrame(QStringLiteral("-1")); });
}

void CInstantPlaybackController::OnForward()
{
    WithPlayback([this](CNVRPlayback& pb, bool) {
        m_speed = StepForward(m_speed);
        pb.ChangePlayRate(kChannel, int(m_speed));
    });
}

void CInstantPlaybackController::OnRewind()
{
    WithPlayback([this](CNVRPlayback& pb, bool) {
        m_speed = StepRewind(m_speed);
        pb.ChangePlayRate(kChannel, int(m_speed));
    });
}

void CInstantPlaybackController::OnTimer()
{
    WithPlayback([this](CNVRPlayback& pb, bool) {
        const int64_t t = pb.GetCurrentTime(0);
        int period = 0;
        // A period of 0 fails both tests in FollowPlayTime, so range and position stay put, though
        // the start may still be taken.
        if (!pb.GetPlayPeriod("", &period))
            period = 0;
        SliderState s { m_waiting, m_startTime, m_slider->Model().Maximum(), m_slider->GetPos() };
        FollowPlayTime(s, t, period);
        m_waiting = s.waiting;
        m_startTime = s.start;
        if (period >= 2)
            m_slider->SetRange(0, s.rangeMax);
        if (s.pos != m_slider->GetPos())
            m_slider->SetPos(s.pos);
    });
}

void CInstantPlaybackController::OnSliderMoving(int id)
{
    // A running timer would pull the thumb back to the playback time during the drag.
    if (id == kSlider)
        m_timer->stop();
}

void CInstantPlaybackController::OnSliderReleased(int id)
{
    if (id != kSlider)
        return;
    const int p = m_slider->GetPos();
    WithPlayback([this, p](CNVRPlayback& pb, bool second) {
        if (second) {
            m_speed = 1;
            pb.Resume(kChannel);
            pb.Play(kChannel);
        }
        // The position is an offset from the start of the stretch, in the unit of the play time,
        // not an absolute time.
        pb.Seek(kChannel, p);
    });
    m_slider->repaint();
    // The pause lets the new position arrive before the slider follows the time again; the
    // user interface keeps painting meanwhile.
    m_timer->stop();
    // Pumping messages can run code that deletes this widget, so members are touched afterwards
    // only if the guarded pointer is still set.
    const QPointer<CInstantPlaybackController> self(this);
    vyra::PumpMessages(kReleasePauseMs);
    if (self)
        m_timer->start(kTimerMs);
}
