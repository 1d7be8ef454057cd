/*
 * Maps between picture, zoomed and view pixels for one picture shown in one view. A load sets the
 * sizes and scale, and FitToWindow then derives m_area, which the conversions, the zoom clamp and
 * panning all read. SetZoom leaves m_area as it was, so FitToWindow has to follow a zoom before
 * the conversions match the new scale. The centre is kept in picture pixels, so it means the same
 * point at any scale.
 */
#include "emap/EMapGeometry.h"

#include <cmath>
#include <numbers>

namespace vyra {

void CEMapGeometry::Load(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight)
{
    m_pictureWidth = pictureWidth;
    m_pictureHeight = pictureHeight;
    // SetZoom multiplies the current scale, so starting from 1 makes kLoadZoom an absolute scale.
    // An 800x600 picture becomes 600x450; in a 1000x500 view it is smaller both ways, so
    // FitToWindow enlarges it to 666x500.
    m_scale = 1.0;
    m_zoomedWidth = pictureWidth;
    m_zoomedHeight = pictureHeight;
    SetZoom(kLoadZoom);
    // Set after SetZoom, which may have clamped the centre against the previous picture's area.
    m_centreX = std::trunc(pictureWidth / 2.0);
    m_centreY = std::trunc(pictureHeight / 2.0);
    FitToWindow(viewWidth, viewHeight);
}

void CEMapGeometry::LoadFitted(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight)
{
    m_pictureWidth = pictureWidth;
    m_pictureHeight = pictureHeight;
    if (!HasPicture() || viewWidth <= 0 || viewHeight <= 0) {
        m_scale = 1.0;
        m_zoomedWidth = pictureWidth;
        m_zoomedHeight = pictureHeight;
    } else {
        const double rW = double(viewWidth) / pictureWidth;
        const double rH = double(viewHeight) / pictureHeight;
        m_scale = std::min(rW, rH);
        // The side that limits the fit takes the view's size itself, so truncation cannot leave it
        // a pixel short. A 400x200 picture in an 800x800 view has ratios 2 and 4 and becomes
        // 800x400.
        if (rH > rW) {
            m_zoomedWidth = viewWidth;
            m_zoomedHeight = int(pictureHeight * rW);
        } else {
            m_zoomedWidth = int(pictureWidth * rH);
            m_zoomedHeight = viewHeight;
        }
    }
    m_centreX = std::trunc(pictureWidth / 2.0);
    m_centreY = std::trunc(pictureHeight / 2.0);
    // One side now equals the view after a fit, so this call does not refit and only computes the
    // area.
    FitToWindow(viewWidth, viewHeight);
}

void CEMapGeometry::Clear()
{
    *this = CEMapGeometry();
}

bool CEMapGeometry::SetZoom(double factor)
{
    if (!HasPicture())
        return false;
    const double scale = m_scale * factor;
    if (scale < 0 || scale > kMaxScale)
        return false;
    m_scale = scale;
    m_zoomedWidth = int(m_pictureWidth * scale);
    m_zoomedHeight = int(m_pictureHeight * scale);
    // A factor of 0 passes the range check, and the divisions below need a positive scale.
    if (scale > 0) {
        // Half the area in picture pixels, the closest the centre may come to an edge. For an 800
        // wide picture, an area 600 wide and scale 2 it is 150, so a centre of 100 moves to 150
        // and one of 700 to 650.
        const int hw = int(m_area.width() / scale / 2);
        const int hh = int(m_area.height() / scale / 2);
        if (m_centreX - hw < 0)
            m_centreX = hw;
        if (m_pictureWidth < hw + m_centreX)
            m_centreX = m_pictureWidth - hw;
        if (m_centreY - hh < 0)
            m_centreY = hh;
        if (m_pictureHeight < hh + m_centreY)
            m_centreY = m_pictureHeight - hh;
    }
    return true;
}

bool CEMapGeometry::FitToWindow(int viewWidth, int viewHeight)
{
    bool refit = false;
    // A picture that still fills the view in one direction keeps its scale and centre.
    if (HasPicture() && m_zoomedWidth < viewWidth && m_zoomedHeight < viewHeight) {
        const double rW = double(viewWidth) / m_pictureWidth;
        const double rH = double(viewHeight) / m_pictureHeight;
        if (rH > rW) {
            m_scale = rW;
            m_zoomedWidth = viewWidth;
            m_zoomedHeight = int(m_pictureHeight * rW);
        } else {
            m_scale = rH;
            m_zoomedWidth = int(m_pictureWidth * rH);
            m_zoomedHeight = viewHeight;
        }
        m_centreX = m_pictureWidth / 2;
        m_centreY = m_pictureHeight / 2;
        refit = true;
    }
    ComputeArea(viewWidth, viewHeight);
    return refit;
}

void CEMapGeometry::ComputeArea(int viewWidth, int viewHeight)
{
    if (m_zoomedWidth <= 0 || m_zoomedHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) {
        // An empty area contains no point, so OnPicture is false everywhere.
        m_area = QRect();
        return;
    }
    const double kW = double(viewWidth) / m_zoomedWidth;
    const double kH = double(viewHeight) / m_zoomedHeight;
    // The tighter ratio decides which side fills the view. Zoomed 800x600 in a 400x200 view gives
    // 0.5 and 0.33, so the area is 266x200 starting at x 67.
    if (kH < kW) {
        const int d = int(m_zoomedWidth * kH);
        m_area = QRect((viewWidth - d) / 2, 0, d, viewHeight);
    } else {
        const int d = int(m_zoomedHeight * kW);
        m_area = QRect(0, (viewHeight - d) / 2, viewWidth, d);
    }
}

bool CEMapGeometry::Pan(int dx, int dy)
{
    if (!HasPicture() || m_scale <= 0 || m_zoomedWidth <= 0 || m_zoomedHeight <= 0)
        return false;
    if (!(double(m_area.width()) / m_zoomedWidth < 1
            || double(m_area.height()) / m_zoomedHeight < 1))
        return false;
    // The move is truncated to whole picture pixels and the remainder is dropped: at scale 4 a
    // move of 3 view pixels shifts nothing, yet Pan returns true.
    const int px = int(dx / m_scale);
    const int py = int(dy / m_scale);
    const int hw = int(m_area.width() / m_scale / 2);
    const int hh = int(m_area.height() / m_scale / 2);
    // Subtracted because the picture follows the mouse: dragging right brings parts further left
    // into view.
    int x = int(m_centreX) - px;
    if (x < hw)
        x = hw;
    if (x + hw >= m_pictureWidth)
        x = m_pictureWidth - hw - 1;
    int y = int(m_centreY) - py;
    if (y < hh)
        y = hh;
    if (y + hh >= m_pictureHeight)
        y = m_pictureHeight - hh - 1;
    m_centreX = x;
    m_centreY = y;
    return true;
}

QPoint CEMapGeometry::Origin() const
{
    return { int(m_centreX * m_scale - m_area.width() / 2),
        int(m_centreY * m_scale - m_area.height() / 2) };
}

QPoint CEMapGeometry::ToZoomed(int x, int y) const
{
    const QPoint o = Origin();
    return { o.x() + x - m_area.x(), o.y() + y - m_area.y() };
}

EMapEdges CEMapGeometry::VisibleWindow() const
{
    if (m_scale <= 0)
        return {};
    // The half size is cut to whole picture pixels before scaling, so the left edge can differ
    // slightly from Origin. With centre 400, scale 2 and an area 603 wide, the edge is 500 and
    // Origin gives 499.
    const int hw = int(m_area.width() / m_scale / 2);
    const int hh = int(m_area.height() / m_scale / 2);
    return { int((m_centreX - hw) * m_scale), int((m_centreY - hh) * m_scale),
        int((m_centreX + hw) * m_scale), int((m_centreY + hh) * m_scale) };
}

QRectF CEMapGeometry::SourceRect() const
{
    if (m_scale <= 0)
        return {};
    const QPoint o = Origin();
    return { o.x() / m_scale, o.y() / m_scale, m_area.width() / m_scale,
        m_area.height() / m_scale };
}

QRect CEMapGeometry::IconRect(int zoomedX, int zoomedY, int halfWidth, int halfHeight) const
{
    const EMapEdges window = VisibleWindow();
    // Measured from the visible window's corner, not from Origin. A point at 700 with half width
    // 16, window left 500 and area x 0 starts at 184 and is 32 wide.
    return QRect(zoomedX - halfWidth - window.left + m_area.x(),
        zoomedY - halfHeight - window.top + m_area.y(), 2 * halfWidth, 2 * halfHeight);
}

bool CEMapGeometry::Hit(QPoint zoomed, int iconX, int iconY, int halfWidth, int halfHeight)
{
    // Half-open like EMapEdges: an icon at 700 with half width 16 is hit from 684 to 715.
    return zoomed.x() >= iconX - halfWidth && zoomed.x() < iconX + halfWidth
        && zoomed.y() >= iconY - halfHeight && zoomed.y() < iconY + halfHeight;
}

QPoint CEMapGeometry::PicturePoint(int x, int y) const
{
    if (m_scale <= 0)
        return {};
    // The area's corner is truncated to a whole picture pixel before the offset is added. With
    // centre 400, scale 2 and an area 600 wide at x 0, left is 250 and view x 101 gives 300.
    const double left = std::trunc(m_centreX - m_area.width() / m_scale / 2);
    const double top = std::trunc(m_centreY - m_area.height() / m_scale / 2);
    return { int(left + (x - m_area.x()) / m_scale), int(top + (y - m_area.y()) / m_scale) };
}

std::array<QPointF, 3> CEMapGeometry::IconCorners(const QRect& iconRect, double degrees) const
{
    const double w = iconRect.width();
    const double h = iconRect.height();
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    std::array<QPointF, 3> p = { QPointF(0, 0), QPointF(w, 0), QPointF(0, h) };
    for (QPointF& q : p) {
        // Clockwise on the screen (y grows downwards).
        const double x = q.x() - w / 2;
        const double y = q.y() - h / 2;
        // Each corner is turned about the icon's centre, then moved to view pixels. At 90 degrees
        // the top-left corner of a 32x32 icon at (100, 50) lands at (132, 50).
        q = QPointF(x * c - y * s + w / 2 + iconRect.x(), x * s + y * c + h / 2 + iconRect.y());
    }
    // Push the figure back inside the picture area by the largest overhang of each axis.
    auto overhang = [](double v, double low, double high) {
        // Signed, so that subtracting it moves the point inwards from either side.
        return v < low ? v - low : (v > high ? v - high : 0.0);
    };
    double dx = 0;
    double dy = 0;
    for (const QPointF& q : p) {
        const double ox = overhang(q.x(), m_area.x(), m_area.x() + m_area.width());
        const double oy = overhang(q.y(), m_area.y(), m_area.y() + m_area.height());
        if (std::abs(ox) > std::abs(dx))
            dx = ox;
        if (std::abs(oy) > std::abs(dy))
            dy = oy;
    }
    // All corners get the same shift, which keeps the icon's size and angle.
    for (QPointF& q : p)
        q -= QPointF(dx, dy);
    return p;
}

} // namespace vyra
