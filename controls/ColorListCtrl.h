#pragma once
// The record-type legend of the time search: one row per kind of recording with a check box,
// a line in the kind's colour and the kind's name. A change of a row's check box (not a mere
// selection change) is reported by ColorListCheck(row, ticked). UI thread only.

#include <QColor>
#include <QTreeWidget>

#include <vector>

class CColorListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kCheckNotify = 1025;
    static constexpr QRgb kSelectedFill = 0x316AC5; // RGB(49, 106, 197)

    explicit CColorListCtrl(QWidget* parent = nullptr);

    // Fills the five legend rows; called once by the owner.
    void InitLegend();
    QColor RowColour(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool ticked);

signals:
    void ColorListCheck(int row, bool ticked);

private:
    class LineDelegate;
    void OnItemChanged(QTreeWidgetItem* item, int column);

    std::vector<QColor> m_colours;
    std::vector<Qt::CheckState> m_checks;
};
