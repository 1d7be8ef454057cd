#pragma once
// The picture map's geometry: the fit of the picture into the view, the zoom, the centre, the
// picture area, the visible window and the icon rectangles. Three coordinate systems are used:
// picture pixels, zoomed pixels (picture pixels times the scale) and view pixels. Conversions
// to int truncate toward zero. A plain value class: no widget, no picture.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <array>

namespace vyra {

// A rectangle given by its edges, left and top inclusive, right and bottom exclusive.
struct EMapEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class CEMapGeometry {
public:
    static constexpr double kMaxScale = 8.0;
    static constexpr double kLoadZoom = 0.75;

    // A new picture: scale 0.75 of it, centred, fitted into the view.
    void Load(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);
    // The root picture: the largest scale at which the whole picture fits the view.
    void LoadFitted(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);
    void Clear();
    bool HasPicture() const { return m_pictureWidth > 0 && m_pictureHeight > 0; }

    // Scale times factor; false (nothing changed) without a picture or when the new scale is
    // negative or above 8. The centre is clamped so the visible window stays on the picture.
    bool SetZoom(double factor);
    // Refits the scale when the zoomed picture is smaller than the view both ways (true then:
    // the icons must be rebuilt), and in every case computes the picture area: the largest
    // rectangle of the zoomed picture's aspect that fits the view, centred.
    bool FitToWindow(int viewWidth, int viewHeight);
    // Panning by a mouse move in view pixels: acts only when the area shows part of the zoomed
    // picture; the visible window stops at the picture's edges. True when it acted.
    bool Pan(int dx, int dy);

    double Scale() const { return m_scale; }
    QPointF Centre() const { return { m_centreX, m_centreY }; }
    void SetCentre(double x, double y)
    {
        m_centreX = x;
        m_centreY = y;
    }
    QRect Area() const { return m_area; }
    int PictureWidth() const { return m_pictureWidth; }
    int PictureHeight() const { return m_pictureHeight; }
    int ZoomedWidth() const { return m_zoomedWidth; }
    int ZoomedHeight() const { return m_zoomedHeight; }

    // Zoomed pixel shown at the area's top-left corner.
    QPoint Origin() const;
    bool OnPicture(int x, int y) const { return m_area.contains(x, y); }
    QPoint ToZoomed(int x, int y) const;
    // The part of the zoomed picture whose icons are drawn.
    EMapEdges VisibleWindow() const;
    bool IsVisible(int zoomedX, int zoomedY) const
    {
        return VisibleWindow().Contains(zoomedX, zoomedY);
    }
    // The picture part shown in the area, in picture pixels (what a paint scales into it).
    QRectF SourceRect() const;
    // An icon centred on a zoomed point, with a half size, in view pixels.
    QRect IconRect(int zoomedX, int zoomedY, int halfWidth, int halfHeight) const;
    static bool Hit(QPoint zoomed, int iconX, int iconY, int halfWidth, int halfHeight);
    // The picture point under a view point (where a drop places its camera).
    QPoint PicturePoint(int x, int y) const;
    int ToZoomedCoord(double picture) const { return int(picture * m_scale); }

    // The three corners (top-left, top-right, bottom-left) of an icon rectangle turned
    // clockwise by degrees about its centre, then moved back inside the picture area.
    std::array<QPointF, 3> IconCorners(const QRect& iconRect, double degrees) const;

private:
    void ComputeArea(int viewWidth, int viewHeight);

    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_zoomedWidth = 0;
    int m_zoomedHeight = 0;
    double m_scale = 1.0;
    double m_centreX = 0;
    double m_centreY = 0;
    QRect m_area;
};

} // namespace vyra
