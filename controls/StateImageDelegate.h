#pragma once
// Draws an item's state image (CTreeCheckCascade::kStateRole) in front of its icon and text,
// and tells whether a point lies on it. Index 0 draws nothing and takes no room. UI thread only.

#include <QPixmap>
#include <QStyledItemDelegate>

#include <vector>

class QTreeView;

class CStateImageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // images[i] is the picture of state index i (index 0 unused).
    CStateImageDelegate(std::vector<QPixmap> images, int imageWidth, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the viewport point lies on the state image of the item there.
    bool OnStateIcon(const QTreeView* view, const QPoint& point) const;
    int ImageWidth() const { return m_width; }

    // The built-in check pictures: cleared, ticked, partial, neutral at indexes 1..4.
    static std::vector<QPixmap> CheckImages(int size);

private:
    std::vector<QPixmap> m_images;
    int m_width;
};
