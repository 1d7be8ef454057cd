#pragma once
// One day of an NVR's recordings as time bars: a row per camera (site name and MAC), 24 hour
// columns, coloured spans in lanes per record kind. The time search shows two side by side:
// the name view (site names with check boxes; a press on the "All" header ticks or clears all)
// and the bar view (the spans; drag to select a period, hover for a preview, double-click to
// zoom). The owner keeps their rows level by scrolling both when either reports ScrollRows.
//
// Times are hour values 1 + hour + minute/60 + second/3600 of the NVR's wall clock, which the
// list counts as UTC; spans arrive in UTC and are moved by the NVR's offset. UI thread only.

#include "playback/timesearch/RecordXml.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QDate>

#include <cstdint>
#include <utility>
#include <vector>

struct BAR_SEGMENT {
    bool flag = false; // row list: the row is ticked
    int site = -1;
    int row = 0;
    int type = -1;
    float startHour = 0;
    float endHour = 0;
    int extra1 = 0;
    int extra2 = 0;
    QString siteName;
    QString mac;
};

class CBarList : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Mode { BarView = 0, NameView = 1 };
    static constexpr int kNameWidth = 130;
    static constexpr int kMaxZoom = 24;
    static constexpr int kHeaderHeight = 22;

    CBarList(int rows, int hours, int lanes, int mode, QWidget* parent = nullptr);

    // One-time set-up after the window has its size: colours, widths, columns.
    void InitList();
    void SetDay(const QDate& day) { m_day = day; }
    QDate Day() const { return m_day; }
    // The NVR's offset in seconds (UTC = wall clock + offset); bar view only.
    void SetOffset(int64_t seconds) { m_offset = seconds; }

    bool SetBarRecords(const std::vector<TIME_RECORD>& records, const std::vector<int>& sites);
    bool SetNameRecords(const std::vector<TIME_RECORD>& records, const std::vector<int>& sites);
    // Category 0..6 (the legend's rows map onto them); repaints.
    void SetTypeVisible(int category, bool show);
    bool IsCategoryVisible(int category) const;
    // The selection band from a wall-clock time (counted as UTC); equal times clear it.
    void SetSelectionStart(int64_t wallClock);
    void SetSelectionEnd(int64_t wallClock);
    // The selection band as hour values (1 = 00:00), -1 when none was set.
    std::pair<float, float> SelectionBand() const { return { m_dragStart, m_dragEnd }; }

    const std::vector<BAR_SEGMENT>& Rows() const { return m_rows; }
    const std::vector<BAR_SEGMENT>& Spans() const { return m_spans; }
    void SetRowChecked(int row, bool on);
    // The header's "All": ticks every row, or clears them all when every row is ticked.
    void ToggleAllRows();

    void SetHourWidth(int width);
    int GetHourWidth() const { return m_hourWidth; }
    int GetFitHourWidth() const { return m_fitWidth; }
    int GetRowHeight() const { return m_rowHeight; }
    bool IsAtMaxZoom() const { return m_atMaxZoom; }
    // Hour value under a viewport point (the name column reads x / name width).
    float HourAtPoint(int x, int y) const;
    int RowAtPoint(int y) const;
    void ScrollHorizontally(int dx);
    // Top row shown; the owner sets both lists alike.
    void SetTopRow(int row);
    int TopRow() const;

    int64_t GetHoverTime() const { return m_hoverTime; }
    int GetHoverLane() const { return m_hoverLane; }
    int GetHoverSite() const { return m_hoverSite; }
    QString GetHoverMAC() const { return m_hoverRecord.mac; }
    QString GetHoverSiteName() const { return m_hoverRecord.siteName; }
    bool IsHoverOnSpan() const { return m_onSpan; }
    int64_t GetSelectionStartTime() const { return m_dragStartTime; }
    int64_t GetSelectionEndTime() const { return m_dragEndTime; }

    // Time conversions of the list (pure).
    static float TimeToHour(int64_t utc, int64_t offset);
    static bool HourToHMS(float hour, int& h, int& m, int& s);
    static QString HourToText(float hour);
    // The shown day at the hour value as seconds since 1970, the fields counted as UTC.
    int64_t WallTimeAt(float hour) const;
    // Brush index of a span type and the category bit it belongs to (-1: always shown).
    static int BrushOfType(int type);
    static int CategoryOfType(int type);
    static QColor BrushColour(int index);

signals:
    void RangeSelected(float startHour, float endHour, int row, qint64 start, qint64 end); // -20
    void SpanHover(int state, int row); // -21
    void ScrollRows(int code, int delta); // -22
    void SpanDoubleClicked(); // -23
    void Zoomed(); // -24

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool Load(const std::vector<TIME_RECORD>& records, const std::vector<int>& sites, bool bars);
    void UpdateScrollBars();
    int ColumnLeft(int column) const; // column 0 = names, 1..24 = hours
    int ColumnWidth(int column) const;
    int RowTop(int row) const;
    int RowOf(const BAR_SEGMENT& span) const;
    void DrawSpan(class QPainter& p, int row, float start, float end, int type) const;
    void DrawRowLabels(QPainter& p) const;
    void Hover(const QPoint& pos);
    void Release(const QPoint& pos);

    int m_hours;
    int m_lanes = 2;
    int m_mode;
    int m_nameWidth;
    int m_hourWidth = 10;
    int m_fitWidth = 10;
    int m_rowHeight = 32;
    bool m_atMaxZoom = false;
    QDate m_day;
    int64_t m_offset = 0;
    std::vector<BAR_SEGMENT> m_spans;
    std::vector<BAR_SEGMENT> m_rows;
    std::vector<int> m_siteNumbers;
    std::vector<int> m_highlighted;
    unsigned m_visible = 0x7F;
    int m_pressedRow = -1;
    int m_hotRow = -1;
    bool m_dragging = false;
    float m_dragStart = -1;
    float m_dragEnd = -1;
    int64_t m_dragStartTime = 0;
    int64_t m_dragEndTime = 0;
    float m_highlightStart = -1;
    float m_highlightEnd = -1;
    float m_hoverHour = -1;
    int64_t m_hoverTime = 0;
    int m_hoverLane = -1;
    int m_hoverSite = -1;
    BAR_SEGMENT m_hoverRecord;
    bool m_onSpan = false;
};
