/*
 * Draws a month calendar and turns left clicks into a selected date. The model holds month,
 * selection and geometry; this widget hands it clicks and sizes and paints from its page, reading
 * each day's numbers from the counts table at paint time. Showing another month empties that
 * table, so whoever fills it must do so after the month change, for which Step emits MonthChanged
 * before it repaints. SetDate emits nothing itself.
 */
#include "controls/AFCYearSelectWnd.h"

#include "controls/MonthRecordCounts.h"
#include "platform/ui/StringTable.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

const QColor kTitleBlue(0, 89, 231);
const QColor kEventRed(246, 43, 36);
const QColor kNormalBlue(29, 158, 239);
constexpr int kFirstMonthName = 171; // "January" .. "December"
constexpr int kFirstWeekdayName = 164; // "Sun" .. "Sat"

// Two pixels are left free at the right and bottom, where the blue background stays visible; the
// clamp keeps a tiny widget from giving a negative size.
QRect ClientArea(const QWidget* w)
{
    return QRect(0, 0, std::max(0, w->width() - 2), std::max(0, w->height() - 2));
}

} // namespace

AFCYearSelectWnd::AFCYearSelectWnd(QWidget* parent, MonthRecordCounts* counts)
    : QWidget(parent)
    , m_counts(counts ? counts : &MonthRecordCounts::Shared())
{
    const QDate today = QDate::currentDate();
    // Building the model lays out a page and so clears the counts table, even when it is the
    // shared one.
    m_model = std::make_unique<AFCYearObj>(today.year(), today.month(), ClientArea(this), m_counts);
    // Qt then skips erasing the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AFCYearSelectWnd::~AFCYearSelectWnd() = default;

bool AFCYearSelectWnd::SetDate(int year, int month, int day)
{
    if (month < 1 || month > 12)
        return false;
    // Within the shown month the page and its counts are kept; ShowMonth would clear them.
    if (year != m_model->Year() || month != m_model->Month())
        m_model->ShowMonth(year, month);
    const bool ok = m_model->SelectDay(day);
    update();
    return ok;
}

bool AFCYearSelectWnd::GetSelDate(QDate* date) const
{
    if (!m_model->Selected().isValid())
        return false;
    if (date)
        *date = m_model->Selected();
    return true;
}

void AFCYearSelectWnd::resizeEvent(QResizeEvent*)
{
    m_model->SetArea(ClientArea(this));
}

void AFCYearSelectWnd::Step(int delta)
{
    // The model steps one month at a time; the month list may jump several.
    for (int i = 0; i < std::abs(delta); ++i)
        m_model->StepMonth(delta < 0 ? -1 : 1);
    // The month already matches, so this only selects day 1 and does not clear the counts again.
    SetDate(m_model->Year(), m_model->Month(), 1);
    emit MonthChanged();
    repaint();
}

void AFCYearSelectWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_model->PrevButton().contains(pos)) {
        Step(-1);
    } else if (m_model->NextButton().contains(pos)) {
        Step(1);
    } else if (m_model->HitTest(pos)) {
        repaint();
    }
    emit DateChanged();
}

void AFCYearSelectWnd::DrawDayBar(QPainter& p, const QRect& cell, const MonthDayCount& counts)
{
    const QRect bar(cell.left() + 1, cell.top(), std::max(0, cell.width() - 2), cell.height());
    if (counts.normal <= 0 && counts.event <= 0)
        return;
    if (counts.normal <= 0) {
        p.fillRect(bar, kEventRed);
    } else if (counts.event <= 0) {
        p.fillRect(bar, kNormalBlue);
    } else {
        // A cell 28 wide gives units of 2 pixels; 3 normal and 1 event make 8 units, so 16 pixels
        // are blue and the remaining 10 red. Pixels lost in the division go to red, and below a
        // width of 12 the unit is 0 and the whole bar is red.
        const int unit = (cell.width() - 2) / 10;
        const int blue = AFCYueObj::NormalUnits(counts.normal, counts.event) * unit;
        p.fillRect(QRect(bar.left(), bar.top(), blue, bar.height()), kNormalBlue);
        p.fillRect(
            QRect(bar.left() + blue, bar.top(), bar.width() - blue, bar.height()), kEventRed);
    }
}

void AFCYearSelectWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kTitleBlue);
    const QRect area = m_model->Area();
    p.fillRect(area, Qt::white);
    const QRect title = m_model->TitleBar();
    p.fillRect(title, kTitleBlue);
    QFont bold = font();
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    bold.setWeight(QFont::DemiBold);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Button));
    for (const auto& [r, text] : { std::pair { m_model->PrevButton(), QStringLiteral("<") },
             std::pair { m_model->NextButton(), QStringLiteral(">") } }) {
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    p.setPen(Qt::white);
    const QString month = vyra::StringTable::Load(kFirstMonthName + m_model->Month() - 1);
    p.drawText(title, Qt::AlignCenter | Qt::TextSingleLine,
        QStringLiteral("%1, %2").arg(month).arg(m_model->Year()));

    const AFCYueObj& page = m_model->Page();
    const QRect pr = page.Page();
    p.setFont(font());
    p.fillRect(pr, Qt::white);
    const int w = page.CellWidth(), h = page.CellHeight();
    for (int i = 0; i < 7; ++i) {
        QRect cell(pr.left() + 3 + i * w, pr.top() + 1, w, h);
        // The last column runs to the page edge to take up the pixels lost when the width was
        // divided by 7.
        if (i == 6)
            cell.setRight(pr.right());
        p.fillRect(cell, palette().color(QPalette::ToolTipBase));
        p.setPen(i == 0 || i == 6 ? QColor(255, 0, 0) : QColor(Qt::black));
        p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
            vyra::StringTable::Load(kFirstWeekdayName + i));
    }
    p.setPen(Qt::black);
    p.drawLine(pr.left() + 1, pr.top() + 1 + h, pr.right() - 1, pr.top() + 1 + h);
    const QDate selected = m_model->Selected();
    for (const AFCDayObj& d : page.Days()) {
        const MonthDayCount counts = m_counts->At(d.day);
        const bool isSelected = selected == QDate(d.year, d.month, d.day);
        QColor textColour = Qt::black;
        if (isSelected) {
            p.fillRect(d.rect, palette().color(QPalette::Highlight));
            // The highlight replaces the bar, so red text is what still tells that the day has
            // records.
            textColour
                = (counts.normal > 0 || counts.event > 0) ? QColor(255, 0, 0) : QColor(Qt::white);
        } else if (d.type == AFCDayObj::kTypeRecordBar) {
            DrawDayBar(p, d.rect, counts);
        }
        p.setPen(textColour);
        p.drawText(d.rect, Qt::AlignCenter | Qt::TextSingleLine, d.text);
    }
}
