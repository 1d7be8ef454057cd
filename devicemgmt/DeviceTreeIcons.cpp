/*
 * Picks icon indexes for NVRs, cameras and channels, and cuts the matching pictures out of one
 * bitmap strip.
 */
#include "devicemgmt/DeviceTreeIcons.h"

#include "platform/ui/Resources.h"

#include <QBitmap>
#include <QPixmap>

#include <array>

namespace devtree {

int NvrIcon(bool lost, int family)
{
    if (lost)
        return kIconLost;
    return family == 4 ? kIconKestNvr : kIconMollNvr;
}

int CameraIcon(bool lost, int parentFamily, bool allowed, bool shown)
{
    if (lost)
        return kIconLost;
    if (parentFamily == 0)
        return kIconCamera;
    if (parentFamily == 4)
        return allowed && shown ? kIconKestShown : kIconKestChannel;
    return allowed && shown ? kIconCameraShown : kIconCamera;
}

QIcon TreeIcon(int index)
{
    // The list is built on the first call and then kept; QPixmap needs the application object to
    // exist by that time.
    static const std::array<QIcon, kIconCount> icons = [] {
        std::array<QIcon, kIconCount> list;
        const QPixmap strip = vyra::Resources::Bitmap(311);
        for (int i = 0; i < kIconCount; ++i) {
            // Only whole cells are cut. A strip 400 pixels wide fills indexes 0 to 11, which take
            // 384 pixels, and index 12 stays an empty icon.
            if (strip.width() < (i + 1) * 32)
                break;
            QPixmap cell = strip.copy(i * 32, 0, 32, 32);
            // The strip's background green is the mask colour.
            cell.setMask(cell.createMaskFromColor(QColor(0, 255, 0)));
            list[size_t(i)] = QIcon(cell);
        }
        return list;
    }();
    return index >= 0 && index < kIconCount ? icons[size_t(index)] : QIcon();
}

} // namespace devtree
