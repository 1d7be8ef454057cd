#pragma once

// A static splitter: rows x columns of panes separated by 4-pixel bars that it draws itself.
// Each row and column has an ideal size; the last row and column take what is left. Bars are
// dragged with the left button alone; mouse movement without a button goes to the parent.

#include <QRect>
#include <QWidget>

#include <vector>

class CMySplitterWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 4;

    CMySplitterWnd(int rows, int columns, QWidget* parent = nullptr);

    int GetRowCount() const { return static_cast<int>(m_rowIdeal.size()); }
    int GetColumnCount() const { return static_cast<int>(m_colIdeal.size()); }

    // Places a widget (a cell or a nested splitter) into a pane and reparents it.
    void SetPane(int row, int column, QWidget* pane);
    QWidget* GetPane(int row, int column) const;

    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    int RowIdeal(int row) const { return m_rowIdeal[row]; }
    int ColumnIdeal(int column) const { return m_colIdeal[column]; }
    void RecalcLayout();

    // Pane rectangles for a given client size, in client coordinates.
    QRect PaneRect(int row, int column) const;
    static std::vector<std::pair<int, int>> Spans(const std::vector<int>& ideal, int total);

    // The rectangle the tracker inverts while a bar is dragged: the bar grown by one pixel.
    static QRect TrackerRect(const QRect& bar) { return bar.adjusted(-1, -1, 1, 1); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Bar under a point: {row bar index or -1, column bar index or -1}.
    std::pair<int, int> HitBar(const QPoint& p) const;

    std::vector<int> m_rowIdeal, m_rowMin, m_colIdeal, m_colMin;
    std::vector<QWidget*> m_panes;
    int m_dragRow = -1;
    int m_dragColumn = -1;
    QPoint m_dragStart;
    int m_dragStartSize = 0;
};
