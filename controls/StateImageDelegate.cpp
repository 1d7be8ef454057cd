/*
 * Makes room for a state image in column 0 by moving the standard delegate's rectangle to the
 * right and painting the picture in the gap. paint, sizeHint and OnStateIcon read the same state
 * role and use m_width from the item's left edge, so drawing, layout and hit test agree; a change
 * to one must be carried to the others. CheckImages supplies pictures, cut from a bitmap resource
 * or drawn in code.
 */
#include "controls/StateImageDelegate.h"

#include "controls/TreeCheckCascade.h"
#include "platform/ui/Resources.h"

#include <QPainter>
#include <QTreeView>

namespace {
constexpr int kStateStripId = 335;
}

CStateImageDelegate::CStateImageDelegate(
    std::vector<QPixmap> images, int imageWidth, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_images(std::move(images))
    , m_width(imageWidth)
{
}

std::vector<QPixmap> CStateImageDelegate::CheckImages(int size)
{
    std::vector<QPixmap> images(5);
    // The state strip: five images side by side (none, cleared, ticked, partial, neutral).
    const QPixmap strip = vyra::Resources::Bitmap(kStateStripId);
    // A missing strip, or one too narrow for five images, falls through to the drawn pictures.
    // Slot 0 stays a null pixmap either way, as state 0 shows nothing.
    if (!strip.isNull() && strip.width() >= 5 * size) {
        // ARGB32 gives each pixel an alpha byte and the QRgb layout the loop relies on; white
        // pixels become 0, which is fully transparent.
        QImage masked = strip.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < masked.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                    line[x] = 0;
        }
        for (int i = 1; i < 5; ++i)
            images[size_t(i)] = QPixmap::fromImage(masked.copy(i * size, 0, size, masked.height()));
        return images;
    }
    for (int i = 1; i < 5; ++i) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(28, 81, 128));
        p.setBrush(i == 4 ? QColor(220, 220, 220) : QColor(Qt::white));
        // The outline reaches one pixel beyond the given size, hence size - 1.
        p.drawRect(0, 0, size - 1, size - 1);
        p.setPen(QPen(QColor(33, 161, 33), 2));
        if (i == 2)
            p.drawPolyline(QPolygon(
                { QPoint(3, size / 2), QPoint(size / 2 - 1, size - 4), QPoint(size - 3, 3) }));
        if (i == 3)
            p.fillRect(3, 3, size - 6, size - 6, QColor(33, 161, 33));
        images[size_t(i)] = pm;
    }
    return images;
}

void CStateImageDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The option is const, so a copy carries the shifted rectangle to the base class.
    QStyleOptionViewItem rest = option;
    if (index.column() == 0) {
        const int state = index.data(CTreeCheckCascade::kStateRole).toInt();
        const QRect box(option.rect.left(), option.rect.top(), m_width, option.rect.height());
        // An item without a state image takes no room for one (as the native tree lays out).
        if (state > 0) {
            // A state with no picture still takes its room here, matching sizeHint, which looks
            // only at the state.
            if (size_t(state) < m_images.size() && !m_images[size_t(state)].isNull()) {
                const QPixmap& pm = m_images[size_t(state)];
                // Centred in the row: a 13 pixel image in a 32 pixel row starts 9 pixels down.
                painter->drawPixmap(box.left(), box.top() + (box.height() - pm.height()) / 2, pm);
            }
            rest.rect.setLeft(option.rect.left() + m_width + 2);
        }
    }
    QStyledItemDelegate::paint(painter, rest, index);
}

QSize CStateImageDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() != 0 || index.data(CTreeCheckCascade::kStateRole).toInt() <= 0)
        return s;
    // The same image width plus gap that paint takes away, so the text is not cut short.
    s.rwidth() += m_width + 2;
    return s.expandedTo(QSize(0, m_width + 2));
}

bool CStateImageDelegate::OnStateIcon(const QTreeView* view, const QPoint& point) const
{
    const QModelIndex index = view->indexAt(point);
    if (!index.isValid() || index.column() != 0
        || index.data(CTreeCheckCascade::kStateRole).toInt() <= 0)
        return false;
    const QRect r = view->visualRect(index);
    // Only x is compared, so the full row height counts as a hit, but the 2 pixel gap does not.
    return point.x() >= r.left() && point.x() < r.left() + m_width;
}
