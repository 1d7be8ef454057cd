/*
 * Draws a day as a strip and turns a click into a time, both by mapping 86400 seconds linearly
 * onto the width. The setters store values and schedule a repaint, and paintEvent works from what
 * is stored. A click emits SeekRequested and leaves the line where it is until SetPosition is
 * called.
 */
#include "sdk/playctl/PlaybackDayBar.h"

#include <QMouseEvent>
#include <QPainter>

PlaybackDayBar::PlaybackDayBar(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlaybackDayBar::SetDay(int64_t dayStart, std::vector<Span> spans)
{
    m_dayStart = dayStart;
    m_spans = std::move(spans);
    update();
}

void PlaybackDayBar::SetPosition(int64_t time)
{
    if (time != m_position) {
        m_position = time;
        update();
    }
}

void PlaybackDayBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, QColor(40, 40, 40));
    const double scale = r.width() / 86400.0;
    for (const Span& s : m_spans) {
        const double a = double(s.start - m_dayStart) * scale;
        const double b = double(s.end - m_dayStart) * scale;
        const QColor colour = s.type == 0 ? QColor(60, 170, 80) : QColor(220, 80, 60);
        // Later spans paint over earlier ones. With 864 pixels to the day a 60 second span is 0.6
        // wide and is widened to 1, so it stays visible.
        p.fillRect(QRectF(a, s.type == 0 ? 4 : r.height() / 2.0, std::max(1.0, b - a),
                       s.type == 0 ? r.height() - 8 : r.height() / 2.0 - 4),
            colour);
    }
    p.setPen(QColor(120, 120, 120));
    for (int hour = 0; hour <= 24; hour += 3)
        p.drawLine(QPointF(hour * 3600 * scale, 0), QPointF(hour * 3600 * scale, 4));
    if (m_position >= m_dayStart && m_position < m_dayStart + 86400) {
        p.setPen(QPen(Qt::yellow, 2));
        const double x = double(m_position - m_dayStart) * scale;
        p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
    }
}

void PlaybackDayBar::mousePressEvent(QMouseEvent* event)
{
    if (width() <= 0)
        return;
    // At 864 pixels wide, a click at 216 gives 0.25, or 21600 seconds into the day.
    const double fraction = std::clamp(event->position().x() / width(), 0.0, 1.0);
    emit SeekRequested(m_dayStart + int64_t(fraction * 86400));
}
