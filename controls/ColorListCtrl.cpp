/*
 * Shows a fixed legend in which the list items hold the check boxes and names, while two vectors
 * indexed by row hold the line colours and the last known check states. The delegate paints the
 * colour column from the first vector. Item changes are compared with the second, so that only a
 * real change of a check box is signalled.
 */
#include "controls/ColorListCtrl.h"

#include "platform/ui/StringTable.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

class CColorListCtrl::LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(CColorListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }
    void paint(
        QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 1)
            return QStyledItemDelegate::paint(p, option, index);
        // The colour column is painted entirely here, background and selection included, because
        // the base delegate is not called for it.
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? QColor(kSelectedFill) : QColor(Qt::white));
        p->setPen(QPen(m_list->RowColour(index.row()), 3, Qt::SolidLine, Qt::FlatCap));
        const int y = r.top() + r.height() / 2;
        // QRect::right() is one less than the real edge, hence the + 1. A cell at x 30, 50 wide,
        // gets a line from 35 to 75, and the flat cap keeps the pen inside those ends.
        p->drawLine(r.left() + 5, y, r.right() + 1 - 5, y);
    }

private:
    CColorListCtrl* m_list;
};

CColorListCtrl::CColorListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // The view does not take ownership of a delegate; the list owns it as its QObject parent.
    setItemDelegate(new LineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTreeWidget::itemChanged, this, &CColorListCtrl::OnItemChanged);
}

void CColorListCtrl::InitLegend()
{
    struct Row {
        int stringId;
        QColor colour;
    };
    static const Row kRows[] = {
        { 191, QColor(34, 139, 34) },
        { 468, QColor(238, 0, 0) },
        { 496, QColor(0, 0, 0) },
        { 466, QColor(0, 0, 205) },
        { 467, QColor(255, 215, 0) },
    };
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    setColumnCount(3);
    setHeaderLabels({ QString(), vyra::StringTable::Load(195), vyra::StringTable::Load(194) });
    header()->setSectionsClickable(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setDefaultAlignment(Qt::AlignCenter);
    // The colour column is never narrower than its caption (a narrow legend cut it).
    const QString colourCaption = vyra::StringTable::Load(195);
    const int captionWidth = header()->fontMetrics().horizontalAdvance(colourCaption)
        + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 4;
    const int first = int(width * 0.15);
    const int colour = std::max(int(width * 0.25), captionWidth);
    setColumnWidth(0, first);
    setColumnWidth(1, colour);
    // At width 200 the columns are 30, 50 and 120. A caption needing 130 makes them 30, 130 and
    // 60, wider than the view together.
    setColumnWidth(2, std::max(width - first - colour, int(width * 0.30)));
    // Filling the rows must not be reported as user changes.
    const QSignalBlocker block(this);
    for (const Row& r : kRows) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(2, vyra::StringTable::Load(r.stringId));
        item->setTextAlignment(2, Qt::AlignCenter);
        // Both vectors grow in step with the rows, so a row number indexes all three.
        m_colours.push_back(r.colour);
        m_checks.push_back(Qt::Unchecked);
    }
}

QColor CColorListCtrl::RowColour(int row) const
{
    return row >= 0 && size_t(row) < m_colours.size() ? m_colours[size_t(row)] : QColor();
}

bool CColorListCtrl::IsChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CColorListCtrl::SetChecked(int row, bool ticked)
{
    // The change goes through OnItemChanged, so a new state set by code is signalled just like a
    // click.
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CColorListCtrl::OnItemChanged(QTreeWidgetItem* item, int)
{
    const int row = indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) >= m_checks.size())
        return;
    const Qt::CheckState now = item->checkState(0);
    if (now == m_checks[size_t(row)])
        return;
    // Stored before the signal, so a slot that calls SetChecked on this row is compared with the
    // new state.
    m_checks[size_t(row)] = now;
    emit ColorListCheck(row, now == Qt::Checked);
}
