/*
 * Paints live tiles into each tile's own surface image and then asks the tile's window to repaint.
 * DrawViewer handles a tile with a picture or a lost stream, DrawConnecting one that is still
 * waiting; both store the fitted rectangle in the tile's geometry. A draw fits the image area,
 * fills the ground black, then adds picture, frames and texts, so later steps cover earlier ones.
 * All tiles share one painter, one turning buffer and the font and text caches, so two draws on
 * the same drawer must not overlap.
 */
#include "liveview/TileDrawer.h"

#include "liveview/ViewerInfo.h"
#include "platform/ui/StringTable.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

const QColor CTileDrawer::kSelectionColour(204, 189, 61);
const QColor CTileDrawer::kEventColour(255, 0, 0);
const QColor CTileDrawer::kTextColour(255, 204, 102);
const QColor CTileDrawer::kAlertColour(255, 0, 0);
const QColor CTileDrawer::kZoomColour(0, 255, 0);

namespace {

// Pens made once: setPen(QColor) builds a new pen on every call, and every tile draw sets two.
const QPen& PenOf(const QColor& colour)
{
    static const QPen text(CTileDrawer::kTextColour);
    static const QPen alert(CTileDrawer::kAlertColour);
    static const QPen zoom(CTileDrawer::kZoomColour);
    if (colour == CTileDrawer::kTextColour)
        return text;
    // Any colour other than text and zoom gets the alert pen, so a new colour needs its own pen
    // and test here.
    return colour == CTileDrawer::kZoomColour ? zoom : alert;
}

} // namespace

// Picks the text size by width band, then by height and full-screen state. The limits are
// exclusive: a width of 520 belongs to the band below. A height of 0 lets FontFor derive it from
// the width: a 640 x 360 tile outside full screen gets {0, 6}, which becomes 12 pixels high.
OsdFontSize GetOsdFontSize(int w, int h, bool full)
{
    if (w > 1288)
        return full ? (h < 150 ? OsdFontSize { 12, 8 } : OsdFontSize { 0, 8 })
                    : (h < 100 ? OsdFontSize { 10, 5 } : OsdFontSize { 0, 8 });
    if (w > 520)
        return full ? (h < 150 ? OsdFontSize { 10, 6 } : OsdFontSize { 0, 8 })
                    : (h < 100 ? OsdFontSize { 10, 5 } : OsdFontSize { 0, 6 });
    if (w > 350)
        return full ? (h < 150 ? OsdFontSize { 12, 8 } : OsdFontSize { 14, 8 })
                    : OsdFontSize { 10, 6 };
    if (w > 250)
        return full ? (h < 150 ? OsdFontSize { 10, 8 } : OsdFontSize { 10, 6 })
                    : OsdFontSize { 10, 8 };
    if (w > 175)
        return { 10, 6 };
    return full ? OsdFontSize { 10, 6 } : OsdFontSize { 9, 5 };
}

// Gives the centred area of a W x H surface that keeps the proportions aw : ah. For 800 x 600 and
// a 1920 x 1080 picture, the surface is the narrower shape, so the width is filled, the height
// becomes 450 and the top 75.
QRect FitImageRect(int W, int H, int aw, int ah, bool keep)
{
    // Without usable sizes the whole surface is used; this also keeps zero out of the divisions
    // below.
    if (!keep || aw <= 0 || ah <= 0 || H <= 0)
        return QRect(0, 0, W, H);
    if (double(W) / H > double(aw) / ah) {
        const int width = int(H * double(aw) / ah);
        return QRect((W - width) / 2, 0, width, H);
    }
    const int height = int(W * double(ah) / aw);
    return QRect(0, (H - height) / 2, W, height);
}

CTileDrawer::CTileDrawer()
    : m_now([] { return QDateTime::currentDateTime(); })
{
}

// Read at each drawing: the language may change while tiles wait.
QString CTileDrawer::WaitText(bool reconnecting)
{
    // An empty entry in the string table falls back to the English words below.
    const QString text = vyra::StringTable::Load(reconnecting ? 562 : 357);
    if (!text.isEmpty())
        return text;
    return reconnecting ? QStringLiteral("Reconnecting...") : QStringLiteral("Connecting");
}

// Looks the size up in a plain list and makes the font on first use. GetOsdFontSize yields only
// eight different sizes, so for those the list stays short.
const QFont& CTileDrawer::FontFor(OsdFontSize size)
{
    for (const auto& [s, f] : m_fonts)
        if (s == size)
            return f;
    // A height of 0 leaves the height to the font: twice the average width, as the system
    // font maps it.
    const int px = size.Height > 0 ? size.Height : 2 * size.Width;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    // Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(px, 1));
    // The width asked for is the average character width, about half the height for this face.
    const int stretch = size.Width > 0 ? int(100.0 * size.Width / (0.5 * px) + 0.5) : 100;
    // Size {10, 6} gives 100 * 6 / 5 = 120 percent, and {0, 8} gives 16 pixels at 100 percent. A
    // width above 0 also makes px positive, so the division is never by zero.
    f.setStretch(std::clamp(stretch, 50, 200));
    m_fonts.emplace_back(size, f);
    return m_fonts.back().second;
}

// Keeps the laid-out name and time of each viewer id and lays a text out again only when it or the
// font size has changed. The painter must carry FontFor(size) when the texts are drawn, or Qt
// repeats the layout.
CTileDrawer::TileTexts& CTileDrawer::TextsOf(const CViewerInfo& tile, OsdFontSize size)
{
    TileTexts& t = m_texts[tile.GetViewerID()];
    const bool fontChanged = !(t.font == size);
    t.font = size;
    const CViewerDisplaySettings& d = tile.Display();
    if (fontChanged || t.name != d.Name) {
        t.name = d.Name;
        t.nameText.setText(d.Name);
        // Otherwise Qt guesses the format, and a name containing tags would be drawn as rich text.
        t.nameText.setTextFormat(Qt::PlainText);
        t.nameText.prepare(QTransform(), FontFor(size));
    }
    // The time text changes once a second; its layout is made again only then.
    if (fontChanged || t.time != d.TimeText) {
        t.time = d.TimeText;
        t.timeText.setText(d.TimeText);
        t.timeText.setTextFormat(Qt::PlainText);
        t.timeText.prepare(QTransform(), FontFor(size));
    }
    return t;
}

// Centres by the estimated width: 10 characters of width 6 count as 60 pixels, so in a 300 pixel
// area the text starts at 120. Its box ends 10 pixels before the right side and is at least 1
// wide. With a size height of 0, the text begins at the middle line instead of being centred on
// it.
void CTileDrawer::DrawCentred(QPainter& p, const QRect& r, const QString& text, OsdFontSize size)
{
    // The width is taken as characters times the average width, as the layout always did.
    const int textWidth = int(text.size()) * size.Width;
    const int left = r.x() + (r.width() - textWidth) / 2;
    const int top = r.y() + (r.height() - size.Height) / 2;
    const int right = r.x() + r.width() - 10;
    p.drawText(QRect(left, top, std::max(right - left, 1), r.y() + r.height() - top),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Returns either the picture itself or the shared turned image, and the caller compares pointers
// to learn which. The turned image holds only until the next turn overwrites the buffer.
const QImage* CTileDrawer::Rotated(const QImage& picture, int angle)
{
    // Brings the angle into 0 to 359, so -90 becomes 270. Anything but a quarter, half or
    // three-quarter turn leaves the picture as it is.
    angle %= 360;
    if (angle < 0)
        angle += 360;
    if (angle != 90 && angle != 180 && angle != 270)
        return &picture;
    // The rotator turns bottom-up rows clockwise; these rows are top-down, so 90 and 270 swap
    // to keep "Right 90" turning the picture clockwise on screen.
    const int turn = angle == 180 ? 180 : 360 - angle;
    const int w = picture.width();
    const int h = picture.height();
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // The buffer only grows, so tiles of different sizes reuse the same memory.
    if (m_turned.size() < bytes)
        m_turned.resize(bytes);
    // The rotator wants packed rows; the picture's rows are packed when its stride is w * 4.
    const uchar* src = picture.constBits();
    if (picture.bytesPerLine() != w * 4)
        return &picture;
    int ow = 0, oh = 0;
    if (!m_rotator.Rotate(src, w, h, m_turned.data(), &ow, &oh, 4, turn))
        return &picture;
    // The image wraps the buffer without copying, so new pixels show through it. It has to be made
    // again when the buffer has moved or the turned size differs.
    if (m_turnedImage.constBits() != m_turned.data() || m_turnedImage.width() != ow
        || m_turnedImage.height() != oh)
        m_turnedImage = QImage(m_turned.data(), ow, oh, ow * 4, QImage::Format_RGB32);
    return &m_turnedImage;
}

void CTileDrawer::Finish(CViewerInfo& tile)
{
    if (QWidget* w = tile.GetWindow())
        w->update();
}

// Draws one tile completely. fullWidth and fullHeight are the size of the unreduced picture, while
// the picture passed in may be smaller; a size of 0 means there is nothing to show yet. Besides
// painting, it updates the tile's source size, zoom rectangle and fitted area.
void CTileDrawer::DrawViewer(
    CViewerInfo& tile, const QImage* picture, int fullWidth, int fullHeight, bool turn)
{
    if (!tile.HasSurface())
        return;
    QImage& surface = tile.Surface();
    const int W = surface.width();
    const int H = surface.height();
    CViewerDisplaySettings& d = tile.Display();
    ViewerGeometry& g = tile.Geometry();

    // Turning changes the sizes; the tile's sizes and zoom rectangle follow the turned picture.
    const QImage* src = picture;
    int width = fullWidth;
    int height = fullHeight;
    if (turn && picture && !picture->isNull()) {
        src = Rotated(*picture, d.Rotation);
        // The sizes swap only if the picture really was turned: 1920 x 1080 at 90 degrees becomes
        // 1080 x 1920. When Rotated gave the picture back, they must stay as they are.
        if (src != picture && (d.Rotation % 180) != 0)
            std::swap(width, height);
    }
    // A zoom rectangle belongs to one picture size, so a new size sets it back to the whole
    // picture.
    if (width != d.SourceWidth || height != d.SourceHeight) {
        d.SourceWidth = width;
        d.SourceHeight = height;
        d.ZoomLeft = 0;
        d.ZoomTop = 0;
        d.ZoomWidth = width;
        d.ZoomHeight = height;
    }
    int aw = width, ah = height;
    if (!tile.IsStreamConnected()) {
        aw = d.SourceWidth;
        ah = d.SourceHeight;
        // With no source size known, the tile's own size provides the proportions.
        if (aw == 0 || ah == 0) {
            aw = g.Width;
            ah = g.Height;
        }
    }
    const QRect image = FitImageRect(W, H, aw, ah, d.Ratio);
    g.FitLeft = image.x();
    g.FitTop = image.y();
    g.FitWidth = image.width();
    g.FitHeight = image.height();
    g.Extra = image.width();

    // A tile size not yet set falls back to the surface, so the black ground still covers it.
    const QRect video(g.Left, g.Top, g.Width > 0 ? g.Width : W, g.Height > 0 ? g.Height : H);
    // One painter object serves every draw (begin resets its settings); each begin still
    // makes the painter's state for that tile's buffer.
    QPainter& p = m_painter;
    p.begin(&surface);
    p.fillRect(video, Qt::black);
    const OsdFontSize fs = GetOsdFontSize(W, H, m_view.fullScreen);

    // Without a size, a connected tile stays black and a disconnected one shows its name, if
    // enabled, and the waiting text. Leaving here also protects the divisions by width and height
    // below.
    if (width == 0 || height == 0) {
        if (!tile.IsStreamConnected()) {
            p.setFont(FontFor(fs));
            p.setPen(PenOf(kAlertColour));
            if (tile.IsOSDNameEnabled())
                p.drawText(
                    QRect(image.x() + 5, image.y() + 3, image.width() - 15, image.height() - 3),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, d.Name);
            DrawCentred(p, image, WaitText(true), fs);
        }
        // The early way out must end the painter too: it is shared, and begin fails on a painter
        // that is still active.
        p.end();
        Finish(tile);
        return;
    }

    if (tile.IsStreamConnected()) {
        if (src && !src->isNull()) {
            // The zoom rectangle is in the picture's own pixels; a reduced picture is smaller.
            const double sx = double(src->width()) / width;
            const double sy = double(src->height()) / height;
            // For a picture reduced from 1920 to 960 wide, sx is 0.5, so a zoom from 480 with
            // width 960 reads from 240 with width 480. A zoom size of 0 stands for the full size.
            const QRectF from(d.ZoomLeft * sx, d.ZoomTop * sy,
                (d.ZoomWidth > 0 ? d.ZoomWidth : width) * sx,
                (d.ZoomHeight > 0 ? d.ZoomHeight : height) * sy);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(image), *src, from);
        }
        if (tile.GetViewerID() == m_view.selectedViewerId) {
            const int b = 3;
            p.fillRect(0, 0, W, b, kSelectionColour);
            p.fillRect(0, H - b, W, b, kSelectionColour);
            p.fillRect(0, 0, b, H, kSelectionColour);
            p.fillRect(W - b, 0, b, H, kSelectionColour);
        }
        // The recording dot is left out while WasConnected holds, when the reconnecting text is
        // drawn instead, and appears only on these two tabs.
        if (!tile.WasConnected() && tile.IsRecordStateEnabled() && tile.IsRecording()
            && (m_view.tab == 106 || m_view.tab == 294)) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 0, 0));
            p.drawEllipse(QRect(W - 20 + 2, 5 + 2, 12, 12));
            // Switched off again because the same painter goes on to draw the frame and the texts.
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        if (tile.IsEventShown()) {
            const QDateTime now = m_now();
            // The whole seconds of the real span (not minutes modulo an hour).
            const qint64 span = tile.GetEventTime().secsTo(now);
            // The frame blinks by showing only in odd seconds, up to 10 seconds after the event.
            // An event at 12:00:00 shows it at seconds 1, 3, 5, 7 and 9. An event time ahead of
            // the clock gives a negative span and no frame.
            if (span >= 0 && span <= 10 && (now.time().second() % 2) == 1) {
                // Wider than the selection frame and painted after it, so it hides the selection
                // while it is lit.
                const int b = 5;
                p.fillRect(0, 0, W, b, kEventColour);
                p.fillRect(0, H - b, W, b, kEventColour);
                p.fillRect(0, 0, b, H, kEventColour);
                p.fillRect(W - b, 0, b, H, kEventColour);
            }
        }
    }

    // Texts.
    const QFont& font = FontFor(fs);
    p.setFont(font);
    // The pen must be set again here: the recording dot leaves it at NoPen, which would make the
    // texts invisible.
    p.setPen(PenOf(tile.IsStreamConnected() ? kTextColour : kAlertColour));
    TileTexts& texts = TextsOf(tile, fs);
    const QPoint namePos(image.x() + 5, image.y() + 3);
    const bool showName = tile.IsOSDNameEnabled();
    if (showName)
        p.drawStaticText(namePos, texts.nameText);
    // The time needs an image wider than 207 pixels. It takes the name's place when the name is
    // off, otherwise it goes below by the name's laid-out height.
    if (tile.IsOSDTimeEnabled() && image.width() > 207) {
        if (!showName)
            p.drawStaticText(namePos, texts.timeText);
        else
            p.drawStaticText(namePos + QPoint(0, texts.nameText.size().height()), texts.timeText);
    }
    if (d.ZoomFactor > 1) {
        int y;
        const bool both = showName && tile.IsOSDTimeEnabled();
        // The zoom line goes under the texts above it. A font height of 10 puts it 24 pixels down
        // with name and time enabled, otherwise 15. A height of 0 gives no number to add, so fixed
        // distances are used.
        if (fs.Height == 0)
            y = image.y() + (both ? 39 : 30);
        else
            y = image.y() + fs.Height + (both ? 14 : 5);
        p.setPen(PenOf(kZoomColour));
        p.drawText(QRect(image.x() + 5, y, std::max(image.width() - 5, 1), 200),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            QStringLiteral("Zoom X%1").arg(d.ZoomFactor));
    }
    // Drawn last, so the text lies over the last picture.
    if (tile.WasConnected()) {
        p.setPen(PenOf(kAlertColour));
        DrawCentred(p, image, WaitText(true), fs);
    }
    p.end();
    Finish(tile);
}

// Draws a tile that has no picture to show. Unlike DrawViewer it leaves the source size and the
// zoom rectangle untouched.
void CTileDrawer::DrawConnecting(CViewerInfo& tile)
{
    if (!tile.HasSurface())
        return;
    QImage& surface = tile.Surface();
    const int W = surface.width();
    const int H = surface.height();
    ViewerGeometry& g = tile.Geometry();
    const QRect video(g.Left, g.Top, g.Width > 0 ? g.Width : W, g.Height > 0 ? g.Height : H);
    // The tile's own proportions are fitted into the surface; if its size is not set, the area is
    // the whole surface.
    const QRect image = FitImageRect(W, H, video.width(), video.height(), true);
    g.FitLeft = image.x();
    g.FitTop = image.y();
    g.FitWidth = image.width();
    g.FitHeight = image.height();

    QPainter& p = m_painter;
    p.begin(&surface);
    p.fillRect(video, Qt::black);
    if (tile.GetViewerID() == m_view.selectedViewerId) {
        const int b = 3;
        p.fillRect(0, 0, W, b, kSelectionColour);
        p.fillRect(0, H - b, W, b, kSelectionColour);
        p.fillRect(0, 0, b, H, kSelectionColour);
        p.fillRect(W - b, 0, b, H, kSelectionColour);
    }
    const OsdFontSize fs = GetOsdFontSize(W, H, m_view.fullScreen);
    // Set before the static text is drawn, so that the painter's font matches the one the cached
    // layout was prepared with.
    p.setFont(FontFor(fs));
    p.setPen(PenOf(kAlertColour));
    if (tile.IsOSDNameEnabled()) {
        TileTexts& texts = TextsOf(tile, fs);
        p.drawStaticText(QPoint(image.x() + 5, image.y() + 3), texts.nameText);
    }
    // A tile that had a connection before reads as reconnecting, a new one as connecting.
    DrawCentred(p, image, WaitText(tile.WasConnected()), fs);
    p.end();
    Finish(tile);
}
