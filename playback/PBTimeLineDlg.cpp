/*
 * Turns clicks and thumb moves into calls on m_timeLine and shows what comes of them. Each button
 * handler lets CPlaybackTimeLine act, then reads the shared g_nShownPlayState and g_nShownSpeed
 * back for the texts; OnTimer works the other way, bringing the playback's current time to the
 * label and the thumb. Slider positions are seconds from the start of the span. Code that moves
 * the thumb blocks the slider's signals, so such moves do not come back as seeks. SetDevice stores
 * a device and its span; Refresh must follow before the controls work for it.
 */
#include "playback/PBTimeLineDlg.h"

#include "devices/NVRPlayback.h"
#include "devices/PlaybackState.h"
#include "liveview/LivePump.h"
#include "platform/ui/StringTable.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace {

enum { IDS_PLAY = 299, IDS_PAUSE = 300, IDS_STOP = 9501, IDS_SLOWER = 9502, IDS_FASTER = 9503 };

QToolButton* MakeButton(QWidget* parent, int id, QStyle::StandardPixmap icon, int tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::number(id));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(vyra::StringTable::Load(tip));
    button->setAutoRaise(true);
    return button;
}

// A click on the time line's groove puts the thumb where it lands (a seek to that time), not
// one page further.
class ClickToSeekStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        if (hint == SH_Slider_PageSetButtons)
            return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* MakeLabel(QWidget* parent, int id, int minWidth)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(minWidth);
    return label;
}

} // namespace

CPBTimeLineDlg::CPBTimeLineDlg(CDeviceManager* devices, QWidget* parent)
    : QWidget(parent)
    , m_timeLine(devices)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(vyra::StringTable::Load(kTemplateId));
    m_play = MakeButton(this, kPlay, QStyle::SP_MediaPlay, IDS_PLAY);
    m_pause = MakeButton(this, kPause, QStyle::SP_MediaPause, IDS_PAUSE);
    m_stop = MakeButton(this, kStop, QStyle::SP_MediaStop, IDS_STOP);
    m_slower = MakeButton(this, kSlower, QStyle::SP_MediaSeekBackward, IDS_SLOWER);
    m_faster = MakeButton(this, kFaster, QStyle::SP_MediaSeekForward, IDS_FASTER);
    m_state = MakeLabel(this, kStateText, 70);
    m_speed = MakeLabel(this, kSpeedText, 40);
    m_time = MakeLabel(this, kTimeText, 140);
    m_spanStart = MakeLabel(this, kSpanStartText, 0);
    m_spanEnd = MakeLabel(this, kSpanEndText, 0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QString::number(kSlider));
    m_slider->setRange(0, 0);
    // With tracking on, each step of a drag would reach OnSeek and send its own seek to the
    // device.
    m_slider->setTracking(false);
    auto* seekStyle = new ClickToSeekStyle;
    // setStyle does not take ownership, so the slider becomes the style's parent and deletes it
    // with itself.
    seekStyle->setParent(m_slider);
    m_slider->setStyle(seekStyle);

    auto* controls = new QHBoxLayout;
    for (QWidget* w : { static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
             static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_slower),
             static_cast<QWidget*>(m_faster) })
        controls->addWidget(w);
    controls->addSpacing(12);
    controls->addWidget(m_state);
    controls->addWidget(m_speed);
    controls->addStretch(1);
    controls->addWidget(m_time);
    auto* line = new QHBoxLayout;
    line->addWidget(m_spanStart);
    line->addWidget(m_slider, 1);
    line->addWidget(m_spanEnd);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->addLayout(controls);
    column->addLayout(line);

    connect(m_play, &QToolButton::clicked, this, [this] { OnPlay(); });
    connect(m_pause, &QToolButton::clicked, this, [this] { OnPause(); });
    connect(m_stop, &QToolButton::clicked, this, [this] { OnStop(); });
    connect(m_slower, &QToolButton::clicked, this, [this] { OnSlower(); });
    connect(m_faster, &QToolButton::clicked, this, [this] { OnFaster(); });
    // Without tracking, valueChanged comes once the thumb is let go (after a drag or a click).
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_slider->signalsBlocked())
            OnSeek(position);
    });
    GetPlayStateText(0, 0);
    UpdateButtons();
}

void CPBTimeLineDlg::SetDevice(const QString& key, int64_t start, int64_t end)
{
    m_timeLine.SetDevice(key, start, end);
}

void CPBTimeLineDlg::Refresh()
{
    m_timeLine.Prepare();
    const bool local = m_timeLine.Family() == 1;
    const QDateTime now = QDateTime::currentDateTime();
    const bool span = m_timeLine.IsReady() && m_timeLine.SpanSeconds() > 0;
    m_spanStart->setText(
        span ? CLivePump::FrameTimeText(m_timeLine.SpanStart(), 0, local, now) : QString());
    m_spanEnd->setText(
        span ? CLivePump::FrameTimeText(m_timeLine.SpanEnd(), 0, local, now) : QString());
    {
        // Both a new range and the reset to 0 can change the value; unblocked, that would start a
        // seek. A span of 7200 seconds gives a range of 0 to 7200 and a page step of 720, and a
        // span under 10 seconds still gets a step of 1.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, int(std::min<int64_t>(m_timeLine.SpanSeconds(), INT32_MAX)));
        m_slider->setPageStep(std::max(1, m_slider->maximum() / 10));
        m_slider->setValue(0);
    }
    if (!span)
        m_time->clear();
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
    UpdateButtons();
}

// The leading :: picks the free function; without it the name would mean this method, which takes
// two arguments.
void CPBTimeLineDlg::GetPlayStateText(int state, int speed)
{
    QString stateText;
    QString speedText;
    ::GetPlayStateText(state, speed, stateText, speedText);
    m_state->setText(stateText);
    m_speed->setText(speedText);
}

QString CPBTimeLineDlg::StateText() const
{
    return m_state->text();
}

QString CPBTimeLineDlg::SpeedText() const
{
    return m_speed->text();
}

void CPBTimeLineDlg::ResetPosition()
{
    const QSignalBlocker block(m_slider);
    m_slider->setValue(0);
    m_slider->update();
}

void CPBTimeLineDlg::UpdateButtons()
{
    const bool ready = m_timeLine.IsReady();
    for (QWidget* w : { static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
             static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_slower),
             static_cast<QWidget*>(m_faster), static_cast<QWidget*>(m_slider) })
        w->setEnabled(ready);
}

void CPBTimeLineDlg::OnPlay()
{
    // Asked before Play, which clears the stopped flag. After a stop, playback starts again at the
    // beginning of the span, so the thumb goes back to 0.
    if (m_timeLine.IsStopped())
        ResetPosition();
    m_timeLine.Play();
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::OnPause()
{
    // A second press plays again: Pause calls Play when the state is already 2.
    m_timeLine.Pause();
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::OnStop()
{
    m_timeLine.Stop();
    ResetPosition();
    ShowTime(m_timeLine.SpanStart());
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::OnSlower()
{
    // The rates have no 0: one step down from 1 gives -1, and at -6 a further step stays at -6.
    // From a pause or a stop, the count starts at 1.
    m_timeLine.Slower();
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::OnFaster()
{
    m_timeLine.Faster();
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::OnSeek(int position)
{
    // Position 90 in a span from 1000 seeks to 1090. A paused or stopped playback runs on from
    // there, and the time is shown at once instead of at the next tick.
    m_timeLine.SeekTo(m_timeLine.SpanStart() + position);
    ShowTime(m_timeLine.SpanStart() + position);
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
}

void CPBTimeLineDlg::ShowTime(int64_t t)
{
    if (t <= 0 || !m_timeLine.IsReady()) {
        m_time->clear();
        return;
    }
    m_time->setText(
        CLivePump::FrameTimeText(t, 0, m_timeLine.Family() == 1, QDateTime::currentDateTime()));
}

void CPBTimeLineDlg::OnTimer(int id)
{
    if (id != 0)
        return;
    // Ahead of the returns below, so the texts follow the state even when no device is ready.
    GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
    if (!m_timeLine.IsReady() || m_timeLine.IsStopped() || g_nPlayState == 0)
        return;
    const int64_t t = m_timeLine.CurrentTime();
    // CurrentTime returns 0 and drops its ready state when the device is gone; UpdateButtons then
    // disables the controls.
    if (t <= 0) {
        UpdateButtons();
        return;
    }
    ShowTime(t);
    // The thumb follows the playback unless the operator holds it.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker block(m_slider);
        // A time before the span gives 0, and the slider itself holds a later one at its maximum:
        // 650 seconds into a span of 600 shows as 600. Unblocked, each change of the value here
        // would seek.
        m_slider->setValue(int(std::clamp<int64_t>(t - m_timeLine.SpanStart(), 0, INT32_MAX)));
    }
}
