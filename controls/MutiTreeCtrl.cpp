#include "controls/MutiTreeCtrl.h"

#include "controls/StateImageDelegate.h"
#include "controls/TreeCheckCascade.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int kStateWidth = 13;

// This tree numbers partial 2 and ticked 3; the pictures are drawn by meaning.
std::vector<QPixmap> MutiImages()
{
    std::vector<QPixmap> check = CStateImageDelegate::CheckImages(kStateWidth);
    return { QPixmap(), check[1], check[3], check[2] };
}

} // namespace

CMutiTreeCtrl::CMutiTreeCtrl(QWidget* parent)
    : QTreeWidget(parent)
    , m_delegate(new CStateImageDelegate(MutiImages(), kStateWidth, this))
{
    setHeaderHidden(true);
    setItemDelegate(m_delegate);
}

int CMutiTreeCtrl::StateIndex(const QTreeWidgetItem* item)
{
    return CTreeCheckCascade::StateIndex(item);
}

void CMutiTreeCtrl::SetStateIndex(QTreeWidgetItem* item, int index)
{
    CTreeCheckCascade::SetStateIndex(item, index);
}

void CMutiTreeCtrl::SetItemStateNotify(QTreeWidgetItem* item, int index, bool cascadeDown)
{
    CTreeCheckCascade::SetItemStateNotify(item, index, cascadeDown,
        [this](QTreeWidgetItem* changed, int state) { emit StateChanged(changed, state); });
    viewport()->update();
}

void CMutiTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (event->button() == Qt::LeftButton) {
        if (item && m_delegate->OnStateIcon(this, pos))
            SetItemStateNotify(item, CTreeCheckCascade::MutiToggled(StateIndex(item)), true);
        else
            emit Clicked(item, 1);
        if (item)
            setCurrentItem(item);
    }
    QTreeWidget::mousePressEvent(event);
}

void CMutiTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    if (event->key() == Qt::Key_Space) {
        if (item && StateIndex(item) > 0)
            SetItemStateNotify(item, CTreeCheckCascade::MutiToggled(StateIndex(item)), true);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
