/*
 * A tree widget whose check states are stored and changed through CTreeCheckCascade and drawn by a
 * CStateImageDelegate installed in the constructor. Mouse presses and the space key both end in
 * ToggleItem, which hands the change to the cascade and repaints. The delegate's hit test decides
 * whether a press counts and which cursor a mouse move shows, so both follow the drawn image.
 */
#include "controls/StateTreeCtrl.h"

#include "controls/StateImageDelegate.h"
#include "controls/TreeCheckCascade.h"
#include "platform/ui/Resources.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int kStateWidth = 13;

QCursor CursorOf(int id, Qt::CursorShape fallback)
{
    const QPixmap pm = vyra::Resources::Bitmap(id);
    // The hot spot is set to the top left corner; without it Qt would use the centre of the
    // pixmap.
    return pm.isNull() ? QCursor(fallback) : QCursor(pm, 0, 0);
}

} // namespace

CStateTreeCtrl::CStateTreeCtrl(QWidget* parent)
    : QTreeWidget(parent)
    , m_delegate(
          new CStateImageDelegate(CStateImageDelegate::CheckImages(kStateWidth), kStateWidth, this))
    , m_cursorOn(CursorOf(kCursorOnId, Qt::PointingHandCursor))
    , m_cursorOff(CursorOf(kCursorOffId, Qt::ForbiddenCursor))
{
    setHeaderHidden(true);
    // The view does not take ownership of a delegate; it is freed because it was created with this
    // tree as its parent.
    setItemDelegate(m_delegate);
    setIconSize(QSize(32, 32));
    // Without tracking, moves arrive only while a button is held and the cursor would not change
    // on hover.
    setMouseTracking(true);
}

QIcon CStateTreeCtrl::DeviceIcon(int image)
{
    const QImage strip = vyra::Resources::Image(kDeviceStripId);
    // The whole 32 pixel tile must lie in the strip: image 2 covers x 64 to 95 and needs a width
    // of 96. Otherwise the icon is empty.
    if (strip.isNull() || image < 0 || (image + 1) * 32 > strip.width())
        return QIcon();
    QImage icon = strip.copy(image * 32, 0, 32, 32).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0x00FF00) // green is transparent
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(icon));
}

QTreeWidgetItem* CStateTreeCtrl::InsertStateItem(const QString& text, int image, int selectedImage,
    int stateIndex, QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    Q_UNUSED(selectedImage);
    QTreeWidgetItem* item = nullptr;
    // These constructors also insert the item, so the tree owns it from here on.
    if (parent)
        item = after ? new QTreeWidgetItem(parent, after) : new QTreeWidgetItem(parent);
    else
        item = after ? new QTreeWidgetItem(this, after) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setIcon(0, DeviceIcon(image));
    // Only the low 24 bits are kept as the state: 0x01000002 is stored as 2.
    CTreeCheckCascade::SetStateIndex(item, stateIndex & 0xFFFFFF);
    return item;
}

int CStateTreeCtrl::GetItemStateIndex(const QTreeWidgetItem* item) const
{
    return CTreeCheckCascade::StateIndex(item);
}

void CStateTreeCtrl::SetItemStateIndex(QTreeWidgetItem* item, int index)
{
    CTreeCheckCascade::SetStateIndex(item, index);
}

void CStateTreeCtrl::ToggleItem(QTreeWidgetItem* item, bool onStateIcon)
{
    if (!onStateIcon || !item)
        return;
    CTreeCheckCascade::ToggleStateItem(item);
    // A toggle can change ancestors and descendants too, so the whole viewport is repainted rather
    // than one row.
    viewport()->update();
}

void CStateTreeCtrl::DeleteAllItemsWithData()
{
    // Deletes the items themselves, so item pointers held elsewhere become invalid.
    clear();
}

void CStateTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // The press is not passed on: a click neither selects nor expands.
    const QPoint pos = event->position().toPoint();
    if (QTreeWidgetItem* item = itemAt(pos))
        ToggleItem(item, m_delegate->OnStateIcon(this, pos));
    event->accept();
}

void CStateTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click arrives as this event, not as a press: it toggles
    // nothing (the first click did), and like a press it neither selects nor expands.
    event->accept();
}

void CStateTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // The keyboard has no point to test, so the hit is passed as true.
    if (event->key() == Qt::Key_Space && currentItem())
        ToggleItem(currentItem(), true);
    QTreeWidget::keyPressEvent(event);
}

void CStateTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_delegate->OnStateIcon(this, pos)) {
        // OnStateIcon has already found a valid item at this point, so itemAt returns that item
        // and not null.
        const int index = GetItemStateIndex(itemAt(pos));
        // States 1 to 3 get m_cursorOn, higher ones m_cursorOff; state 0 fails the hit test and
        // never comes here.
        viewport()->setCursor(index >= 1 && index <= 3 ? m_cursorOn : m_cursorOff);
    } else {
        viewport()->unsetCursor();
    }
    QTreeWidget::mouseMoveEvent(event);
}
