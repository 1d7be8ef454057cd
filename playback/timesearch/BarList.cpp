/*
 * Turns one day's recordings into rows and hour-value spans, and converts between times, hour
 * values and pixels for the painting and mouse code. InitList derives the hour width from the
 * viewport, so it has to run once the widget has its size. Load then replaces the spans and the
 * rows together and resets ticks, highlights and filters. The scroll position lives in the scroll
 * bars alone: the vertical value is the top row, the horizontal one a pixel shift. The geometry
 * methods read both, so a change of width or row count must go through UpdateScrollBars.
 */
#include "playback/timesearch/BarList.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by BrushOfType. The painting code also takes 7 (selection band) and 11 (background)
// directly, so the order matters beyond the record types.
constexpr QRgb kBrushes[12] = { qRgb(34, 139, 34), qRgb(238, 0, 0), qRgb(0, 0, 205),
    qRgb(0, 0, 105), qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(255, 215, 0), qRgb(215, 215, 215),
    qRgb(200, 200, 0), qRgb(255, 0, 0), qRgb(9, 68, 52), qRgb(255, 255, 255) };
// The largest float below 25: int() still gives column 24, and HourToHMS reads it as 23:59:59.
constexpr float kEndOfDay = 24.999998f;

} // namespace

CBarList::CBarList(int rows, int hours, int lanes, int mode, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_hours(hours > 0 ? hours : 24)
    , m_mode(mode)
    , m_nameWidth(mode == NameView ? kNameWidth : 0)
{
    Q_UNUSED(rows);
    Q_UNUSED(lanes); // two lanes, whatever the owner asks
    // Move events are needed without a pressed button, for the hover time and the tooltips.
    viewport()->setMouseTracking(true);
    // Qt skips clearing the background, which holds only as long as paintEvent fills the whole
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::Box);
    verticalScrollBar()->setSingleStep(1);
    if (m_mode == NameView) {
        // The hidden bar still stores the top row, so SetTopRow and TopRow work in the name view
        // too.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // actionTriggered comes from user actions and not from setValue, so an owner answering
        // with SetTopRow does not set off another ScrollRows. Qt emits it before the value
        // changes: TopRow still returns the old row at that moment.
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { emit ScrollRows(action, 0); });
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
        [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
        [this] { viewport()->update(); });
    QFont rowFont(QStringLiteral("Arial"));
    rowFont.setPointSize(15);
    const QFontMetrics fm(rowFont);
    m_rowHeight = fm.height() + fm.leading() + 10;
}

void CBarList::InitList()
{
    m_dragStart = m_dragEnd = m_highlightStart = m_highlightEnd = -1;
    m_hoverLane = m_hoverSite = m_hotRow = -1;
    m_dragging = false;
    // The width at which 24 hours fill the viewport, for example 960 / 24 = 40 pixels.
    // SetHourWidth and resizeEvent measure zoom against it.
    m_fitWidth = m_mode == NameView ? 0 : std::max(1, (viewport()->width() - m_nameWidth) / 24);
    m_hourWidth = m_fitWidth;
    UpdateScrollBars();
}

// ---- time

float CBarList::TimeToHour(int64_t utc, int64_t offset)
{
    const int64_t t = utc - offset;
    // The second modulo keeps times before 1970 in range: -3600 gives 82800, which is 23:00 of the
    // day before.
    const int64_t sod = ((t % 86400) + 86400) % 86400;
    const int h = int(sod / 3600), m = int(sod % 3600 / 60), s = int(sod % 60);
    // The 1 makes the integer part the column number, as column 0 holds the names: 01:30:00
    // becomes 2.5.
    return 1.0f + float(h) + float(m) / 60.0f + float(s) / 3600.0f;
}

bool CBarList::HourToHMS(float hour, int& h, int& m, int& s)
{
    const float x = hour - 1.0f;
    const int hh = int(x);
    const float minutes = (x - float(hh)) * 60.0f;
    const int mm = int(minutes);
    const int ss = int((minutes - float(mm)) * 60.0f);
    // On failure the outputs stay untouched. The test on x itself catches values just under 1,
    // whose parts all truncate to zero.
    if (hh < 0 || mm < 0 || ss < 0 || x < 0)
        return false;
    h = hh;
    m = mm;
    s = ss;
    return true;
}

QString CBarList::HourToText(float hour)
{
    int h = 0, m = 0, s = 0;
    if (!HourToHMS(hour, h, m, s))
        return {};
    return QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s);
}

int64_t CBarList::WallTimeAt(float hour) const
{
    int h = 0, m = 0, s = 0;
    // The result is ignored on purpose of the zeros above: an hour value below 1 yields the day's
    // midnight. Without a valid day the date counts as 1970-01-01.
    HourToHMS(hour, h, m, s);
    const QDate epoch(1970, 1, 1);
    const int64_t day = m_day.isValid() ? epoch.daysTo(m_day) : 0;
    return day * 86400 + h * 3600 + m * 60 + s;
}

int CBarList::BrushOfType(int type)
{
    switch (type) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 5;
    case 3:
        return 6;
    case 16:
        return 2;
    default:
        return 7;
    }
}

// Maps a type to its bit in m_visible. Types 1 and 4 share bit 1, types 2 and 5 share bit 2, so
// each pair is shown or hidden together.
int CBarList::CategoryOfType(int type)
{
    switch (type) {
    case 4:
        return 1;
    case 5:
        return 2;
    case 3:
        return 4;
    case 16:
        return 3;
    default:
        // Kinds beyond the legend have no check box: always shown.
        return type >= 0 && type < 7 ? type : -1;
    }
}

QColor CBarList::BrushColour(int index)
{
    return QColor(kBrushes[std::clamp(index, 0, 11)]);
}

// ---- data

bool CBarList::SetBarRecords(const std::vector<TIME_RECORD>& records, const std::vector<int>& sites)
{
    return Load(records, sites, true);
}

bool CBarList::SetNameRecords(
    const std::vector<TIME_RECORD>& records, const std::vector<int>& sites)
{
    return Load(records, sites, false);
}

// Rebuilds everything from the records. With bars set the NVR's offset is subtracted; otherwise
// the times are taken as they are.
bool CBarList::Load(
    const std::vector<TIME_RECORD>& records, const std::vector<int>& sites, bool bars)
{
    m_spans.clear();
    m_siteNumbers = sites;
    m_rows.clear();
    m_highlighted.clear();
    for (const TIME_RECORD& r : records) {
        BAR_SEGMENT s;
        s.site = r.SiteNumber();
        const auto it = std::find(m_siteNumbers.begin(), m_siteNumbers.end(), s.site);
        // A site missing from the list keeps row 0. Painting does not use this index; it finds the
        // row through RowOf.
        if (it != m_siteNumbers.end())
            s.row = int(it - m_siteNumbers.begin());
        s.type = r.type;
        const int64_t offset = bars ? m_offset : 0;
        s.startHour = TimeToHour(r.start, offset);
        s.endHour = TimeToHour(r.end, offset);
        s.siteName = r.siteName;
        s.mac = r.mac;
        if (bars) {
            s.extra1 = r.extra1;
            s.extra2 = r.extra2;
        }
        if (r.end <= r.start)
            continue; // nothing recorded
        // A span running past midnight, or ending exactly at it, is drawn to the end of the
        // day (a whole day's recording ends at 00:00:00 of the next one).
        if (s.startHour > s.endHour || s.endHour == 1.0f)
            s.endHour = kEndOfDay;
        m_spans.push_back(s);
        // The first kept record of a site becomes its row and supplies name and MAC. A site with
        // only empty records gets no row.
        const bool known = std::any_of(
            m_rows.begin(), m_rows.end(), [&s](const BAR_SEGMENT& r) { return r.site == s.site; });
        if (!known)
            m_rows.push_back(s);
    }
    // Compared as unsigned, so an unknown site of -1 sorts last.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const BAR_SEGMENT& a, const BAR_SEGMENT& b) {
        return unsigned(a.site) < unsigned(b.site);
    });
    for (BAR_SEGMENT& r : m_rows)
        r.flag = false;
    m_highlightStart = m_highlightEnd = -1;
    // Bits 0 to 6 set: each load shows all seven categories again.
    m_visible = 0x7F;
    m_hotRow = -1;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

void CBarList::SetTypeVisible(int category, bool show)
{
    if (category < 0 || category > 6)
        return;
    m_visible = show ? (m_visible | (1u << category)) : (m_visible & ~(1u << category));
    viewport()->update();
}

bool CBarList::IsCategoryVisible(int category) const
{
    return category < 0 || (m_visible & (1u << category)) != 0;
}

// Takes no offset because the time is already wall clock. Only the band moves;
// GetSelectionStartTime keeps the value of the last drag.
void CBarList::SetSelectionStart(int64_t wallClock)
{
    m_dragStart = TimeToHour(wallClock, 0);
    viewport()->update();
}

void CBarList::SetSelectionEnd(int64_t wallClock)
{
    m_dragEnd = TimeToHour(wallClock, 0);
    viewport()->update();
}

void CBarList::SetRowChecked(int row, bool on)
{
    if (row >= 0 && row < int(m_rows.size())) {
        m_rows[size_t(row)].flag = on;
        viewport()->update();
    }
}

void CBarList::ToggleAllRows()
{
    // A mixed or empty list counts as not all ticked, so the first press ticks the rest and the
    // next one clears.
    const bool all = !m_rows.empty()
        && std::all_of(m_rows.begin(), m_rows.end(), [](const BAR_SEGMENT& r) { return r.flag; });
    for (BAR_SEGMENT& r : m_rows)
        r.flag = !all;
    viewport()->update();
}

// ---- geometry

void CBarList::SetHourWidth(int width)
{
    m_hourWidth = std::max(1, width);
    // An exact match with the fit width times 24; mouseDoubleClickEvent uses it to choose between
    // zooming and opening a span.
    m_atMaxZoom = m_hourWidth == m_fitWidth * kMaxZoom;
    UpdateScrollBars();
    viewport()->update();
}

// The horizontal range is in pixels, the vertical one in rows. Qt clamps the current values when a
// range shrinks, so the view cannot stay scrolled past the end.
void CBarList::UpdateScrollBars()
{
    const int content = m_nameWidth + m_hourWidth * m_hours;
    horizontalScrollBar()->setRange(0, std::max(0, content - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    const int visibleRows = std::max(1, (viewport()->height() - kHeaderHeight) / m_rowHeight);
    verticalScrollBar()->setRange(0, std::max(0, int(m_rows.size()) - visibleRows));
    verticalScrollBar()->setPageStep(3);
}

int CBarList::ColumnLeft(int column) const
{
    const int x = column == 0 ? 0 : m_nameWidth + (column - 1) * m_hourWidth;
    return x - horizontalScrollBar()->value();
}

int CBarList::ColumnWidth(int column) const
{
    return column == 0 ? m_nameWidth : m_hourWidth;
}

// Rows above the top row get positions inside or above the header, so drawing loops start at
// TopRow.
int CBarList::RowTop(int row) const
{
    return kHeaderHeight + (row - TopRow()) * m_rowHeight;
}

int CBarList::TopRow() const
{
    return verticalScrollBar()->value();
}

void CBarList::SetTopRow(int row)
{
    verticalScrollBar()->setValue(row);
}

int CBarList::RowAtPoint(int y) const
{
    if (y < kHeaderHeight)
        return -1;
    const int row = (y - kHeaderHeight) / m_rowHeight + TopRow();
    return row < int(m_rows.size()) ? row : -1;
}

float CBarList::HourAtPoint(int x, int y) const
{
    Q_UNUSED(y);
    const int nameRight = ColumnLeft(1);
    // Over the names the result is a fraction below 1, which cannot be mistaken for an hour value.
    if (x < nameRight)
        return m_nameWidth > 0 ? float(x) / float(m_nameWidth) : 0.0f;
    // With 40-pixel hours, no names and no scrolling, x = 100 gives 3.5, which is 02:30.
    const float hour = 1.0f + float(x - nameRight) / float(std::max(1, m_hourWidth));
    return std::min(hour, kEndOfDay);
}

void CBarList::ScrollHorizontally(int dx)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
}

// Matches by site because m_rows is sorted by site number and need not follow the order in
// BAR_SEGMENT::row.
int CBarList::RowOf(const BAR_SEGMENT& span) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].site == span.site)
            return int(i);
    }
    return -1;
}
