#pragma once
// A pop-up list of seven consecutive months over a calendar's title: the owner's month sits in
// the middle cell. While the button is held the cell under the cursor is highlighted; holding
// the cursor above or below the list scrolls it a month per 200 ms tick; releasing the button
// picks the highlighted month (nothing when none is, or when it is the owner's own month).
// UI thread only.

#include "platform/ui/WindowTimers.h"

#include <QWidget>

#include <array>
#include <functional>

class CSelYearMonthCtrl : public QWidget, public vyra::WindowTimers {
    Q_OBJECT
public:
    static constexpr int kCells = 7;
    static constexpr int kCellWidth = 110;
    static constexpr int kCellHeight = 20;
    static constexpr int kScrollTimer = 1;
    static constexpr int kMinYear = 1584;
    static constexpr int kMaxYear = 9999;

    struct YearMonth {
        int year = 0;
        int month = 0;
        bool operator==(const YearMonth&) const = default;
    };

    // pick: told the chosen month when the list closes on one that differs from (year, month).
    CSelYearMonthCtrl(int year, int month, std::function<void(int year, int month)> pick,
        QWidget* parent = nullptr);

    // (year, month) moved by n months, with floor division, kept within January 1584 to
    // December 9999.
    static YearMonth Move(YearMonth from, int n);
    YearMonth Cell(int index) const { return m_cells[size_t(index)]; }
    int HotCell() const { return m_hot; }
    // One scroll tick for a cursor at that y (window coordinates): above the top moves back a
    // month, below the bottom forward; between, nothing.
    void ScrollFor(int y);
    // Closes the list and hands a hot month to the owner.
    void Finish();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void OnTimer(int id) override;

private:
    void Fill(YearMonth first);

    YearMonth m_owner;
    std::array<YearMonth, kCells> m_cells {};
    int m_hot = -1;
    bool m_finished = false;
    std::function<void(int, int)> m_pick;
};
