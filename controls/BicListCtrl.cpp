/*
 * Edits the joystick button table by laying one of two drop-down lists over the double-clicked
 * cell. The double click records the cell in m_row and m_column, and the choice handlers read
 * these to know what to change. Choosing the display mode action leads straight on to the layout
 * list of the same row, while closing a list without a choice hides both. CreateCombos has to run
 * first, since double clicks are ignored until the lists exist.
 */
#include "controls/BicListCtrl.h"

#include "controls/JoystickButtonSink.h"
#include "platform/ui/StringTable.h"

#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>

namespace {
constexpr int kDisplayModeId = 120;
// A layout's place in this array is the index handed to the sink: 130 is 0, 160 is 6. Reordering
// the entries changes which layout an index means.
const int kLayoutIds[] = { 130, 131, 132, 133, 134, 135, 160, 161, 162, 163 };

// A drop-down list that tells when it closed without a choice.
class ChoiceCombo : public QComboBox {
public:
    ChoiceCombo(QWidget* parent, std::function<void()> onCancel)
        : QComboBox(parent)
        , m_onCancel(std::move(onCancel))
    {
        // Connected in the constructor, ahead of the table's own handlers, so the flag is already
        // set when those hide the list and the closing is not taken for a cancel.
        connect(this, &QComboBox::activated, this, [this] { m_chosen = true; });
    }
    void showPopup() override
    {
        // Cleared at each opening; otherwise an earlier choice would hide a later cancel.
        m_chosen = false;
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // The choice (if any) is reported right after the pop-up hides.
        QTimer::singleShot(0, this, [this] {
            if (!m_chosen && m_onCancel)
                m_onCancel();
        });
    }

private:
    std::function<void()> m_onCancel;
    bool m_chosen = false;
};

} // namespace

class CBicListCtrl::BadgeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        if (index.column() != 0)
            return;
        QRect r = option.rect;
        r.setLeft(r.left() + 10);
        // A cell 20 pixels high gets a circle of 16, starting 2 below its top and 10 in from its
        // left edge.
        const int side = r.height() - 4;
        const QRect circle(r.left(), r.top() + 2, side, side);
        // The view uses the same painter for other cells, so pen, brush and antialiasing must be
        // put back.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(QColor(kBadgeColour));
        p->drawEllipse(circle);
        p->setPen(Qt::black);
        p->drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, QString::number(index.row() + 1));
        p->restore();
    }
};

CBicListCtrl::CBicListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // A view does not own its delegate; the parent passed here is what gets it deleted.
    setItemDelegate(new BadgeDelegate(this));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        OnCellDoubleClicked(indexOfTopLevelItem(item), column);
    });
}

bool CBicListCtrl::CreateCombos()
{
    // The lists are children of the viewport because visualRect gives viewport coordinates, which
    // ShowList uses as their geometry.
    m_action = new ChoiceCombo(viewport(), [this] { OnChoiceCancelled(); });
    m_layout = new ChoiceCombo(viewport(), [this] { OnChoiceCancelled(); });
    for (QComboBox* c : { m_action, m_layout }) {
        c->setObjectName(QString::number(kComboId));
        c->hide();
    }
    m_action->addItem(QString(), 0);
    // The item data keeps the string id, 0 for the empty item, and OnActionChosen loads the cell
    // text from it.
    m_action->addItem(vyra::StringTable::Load(kDisplayModeId), kDisplayModeId);
    for (int id : kLayoutIds)
        m_layout->addItem(vyra::StringTable::Load(id));
    connect(m_action, &QComboBox::activated, this, &CBicListCtrl::OnActionChosen);
    connect(m_layout, &QComboBox::activated, this, &CBicListCtrl::OnLayoutChosen);
    return true;
}

// Judges by the text shown in column 1, so the answer follows the cell as soon as it is rewritten.
// A row out of range gives false.
bool CBicListCtrl::IsDisplayMode(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->text(1).contains(vyra::StringTable::Load(kDisplayModeId));
}

void CBicListCtrl::ShowList(QComboBox* list, int row, int column)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || !list)
        return;
    const QRect cell = visualRect(indexFromItem(item, column));
    // The list must be in place and visible before showPopup, since the pop-up is positioned from
    // it.
    list->setGeometry(cell.left(), cell.top(), cell.width(), cell.height());
    list->show();
    list->raise();
    list->showPopup();
}

void CBicListCtrl::OnCellDoubleClicked(int row, int column)
{
    if (!m_action)
        return;
    m_row = row;
    m_column = column;
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item && column == 1) {
        m_layout->hide();
        // Prefix match without case, after the empty item first.
        const QString text = item->text(1);
        int found = -1;
        // Tries index 1 onwards and wraps to 0 last: with two items the order is 1, 0. An empty
        // cell therefore matches item 1 at once, as every text starts with the empty one.
        for (int i = 1; i <= m_action->count() && found < 0; ++i) {
            const int at = i % m_action->count();
            if (m_action->itemText(at).startsWith(text, Qt::CaseInsensitive))
                found = at;
        }
        if (found >= 0)
            m_action->setCurrentIndex(found);
        ShowList(m_action, row, 1);
    } else if (item && column == 2 && IsDisplayMode(row)) {
        m_action->hide();
        const int found = m_layout->findText(item->text(2), Qt::MatchStartsWith);
        if (found >= 0)
            m_layout->setCurrentIndex(found);
        ShowList(m_layout, row, 2);
    } else {
        OnChoiceCancelled();
    }
}

void CBicListCtrl::OnActionChosen(int index)
{
    if (m_column != 1)
        return;
    QTreeWidgetItem* item = topLevelItem(m_row);
    m_action->hidePopup();
    m_action->hide();
    if (!item || index < 0 || index >= m_action->count())
        return;
    const int id = m_action->itemData(index).toInt();
    const QString text = id ? vyra::StringTable::Load(id) : QString();
    item->setData(0, Qt::UserRole, 1);
    item->setText(1, text);
    // A row beyond the sink's button count changes in the table only.
    if (m_sink && m_row < m_sink->ButtonCount())
        m_sink->SetButtonAction(m_row, 1);
    // This test reads column 1 again, so it has to follow the setText above.
    if (IsDisplayMode(m_row) && !text.isEmpty()) {
        m_layout->setCurrentIndex(0);
        // OnLayoutChosen rejects a choice unless m_column is 2, so the recorded cell moves along
        // with the list. Setting the current index does not emit activated, so no layout is
        // written until the user picks one.
        m_column = 2;
        ShowList(m_layout, m_row, 2);
    } else {
        // A layout belongs only to the display mode, so one left from an earlier choice is wiped.
        item->setText(2, QString());
    }
}

void CBicListCtrl::OnLayoutChosen(int index)
{
    if (m_column != 2 || !IsDisplayMode(m_row))
        return;
    QTreeWidgetItem* item = topLevelItem(m_row);
    m_layout->hidePopup();
    m_layout->hide();
    if (!item || index < 0 || index >= m_layout->count())
        return;
    if (m_sink && m_row < m_sink->ButtonCount())
        m_sink->SetButtonParameter(m_row, index);
    item->setText(2, m_layout->itemText(index));
}

void CBicListCtrl::OnChoiceCancelled()
{
    if (m_action)
        m_action->hide();
    if (m_layout)
        m_layout->hide();
}
