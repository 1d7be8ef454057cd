/*
 * Shows a month calendar with a two-line legend below it, and draws a bar in each day cell of the
 * shown month from that day's record count. The layout and the legend both measure from the
 * widget's bottom edge, so their fixed heights must be changed together.
 */
#include "controls/CalendarBar.h"

#include "controls/AFCYearSelectWnd.h"
#include "controls/MonthRecordCounts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StringTable.h"

#include <QCalendarWidget>
#include <QPainter>

namespace {

class RecordCalendar : public QCalendarWidget {
public:
    RecordCalendar(QWidget* parent, MonthRecordCounts* counts)
        : QCalendarWidget(parent)
        , m_counts(counts)
    {
    }

protected:
    void paintCell(QPainter* p, const QRect& rect, QDate date) const override
    {
        QCalendarWidget::paintCell(p, rect, date);
        // Counts are looked up by day number alone, so the neighbouring months' days in the grid
        // must be left out, or they would show this month's figures. In a cell 30 high the bar
        // takes the 3 rows from 26 to 28.
        if (date.year() == yearShown() && date.month() == monthShown())
            AFCYearSelectWnd::DrawDayBar(
                *p, rect.adjusted(1, rect.height() - 4, -1, -1), m_counts->At(date.day()));
    }

private:
    MonthRecordCounts* m_counts;
};

} // namespace

// A null counts selects the shared object. The calendar keeps a plain pointer and reads it at
// every paint, so the object must outlive it.
CCalendarBar::CCalendarBar(QWidget* parent, MonthRecordCounts* counts)
    : QWidget(parent)
    , m_calendar(new RecordCalendar(this, counts ? counts : &MonthRecordCounts::Shared()))
{
    m_calendar->setObjectName(QStringLiteral("1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCalendarBar::resizeEvent(QResizeEvent*)
{
    // At height 400 the calendar ends at 309 and the legend runs from 330 to 377.
    m_calendar->setGeometry(10, 10, std::max(0, width() - 20), std::max(0, height() - 100));
}

void CCalendarBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The opaque attribute stops Qt from clearing the background, so every pixel has to be filled
    // here first.
    p.fillRect(rect(), palette().color(QPalette::Window));
    const int bandTop = height() - 70;
    // In a very short widget the legend would run into the calendar, so it is left out.
    if (bandTop < m_calendar->geometry().bottom())
        return;
    const QRect caption(0, bandTop, width(), 24);
    p.fillRect(caption, palette().color(QPalette::Mid));
    p.setPen(palette().color(QPalette::BrightText));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(caption.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        vyra::StringTable::Load(250));
    const QRect row(0, bandTop + 24, width(), 24);
    p.fillRect(row, QColor(255, 255, 213));
    int textLeft = 8;
    const QPixmap strip = vyra::Resources::Bitmap(191);
    // The icon is the fourth 16-pixel square, which needs a strip at least 64 wide; otherwise the
    // text starts at the left margin.
    if (strip.width() >= 64) {
        p.drawPixmap(8, row.top() + 4, strip.copy(48, 0, 16, 16));
        textLeft = 30;
    }
    p.setFont(font());
    p.setPen(Qt::black);
    p.drawText(row.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        vyra::StringTable::Load(251));
}
