#pragma once

// Composes a tile: the picture fitted into the cell (turned, zoomed, with or without its aspect
// ratio), the on-screen texts and marks, or the waiting frame with "Connecting" or
// "Reconnecting...". Everything is drawn into the tile's back buffer and the cell is asked to
// repaint; the cell copies the buffer in one step, so nothing flickers.
//
// User-interface thread only; one drawer serves every tile, one draw at a time.

#include "liveview/ImageRotate.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CViewerInfo;

// Font height and width of the on-screen texts for a tile of w x h pixels (0 as height: the
// font's own height for that width).
struct OsdFontSize {
    int Height = 0;
    int Width = 0;
    bool operator==(const OsdFontSize&) const = default;
};
OsdFontSize GetOsdFontSize(int width, int height, bool fullScreen);

// The rectangle a picture of aw x ah takes in a W x H surface (keep: the aspect ratio kept).
QRect FitImageRect(int W, int H, int aw, int ah, bool keep);

class CTileDrawer {
public:
    static const QColor kSelectionColour; // 204, 189, 61
    static const QColor kEventColour; // 255, 0, 0
    static const QColor kTextColour; // 255, 204, 102 (connected)
    static const QColor kAlertColour; // 255, 0, 0
    static const QColor kZoomColour; // 0, 255, 0

    // What the drawing reads of the frame.
    struct FrameView {
        int tab = 106;
        bool fullScreen = false;
        QString selectedViewerId;
    };

    CTileDrawer();

    void SetFrameView(const FrameView& view) { m_view = view; }
    FrameView& View() { return m_view; }
    // The clock of the event blink; the local time by default.
    void SetNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Draws one picture into the tile. picture may be null (no picture) or reduced in size;
    // fullWidth x fullHeight is the picture's own size, which the tile's sizes and zoom
    // rectangle refer to. The picture is never changed. turn false: the picture is drawn as it
    // is, already turned or made for the tile (a dewarped view).
    void DrawViewer(
        CViewerInfo& tile, const QImage* picture, int fullWidth, int fullHeight, bool turn = true);
    // Draws the waiting tile.
    void DrawConnecting(CViewerInfo& tile);

    // The picture turned clockwise by angle (90, 180 or 270; the picture itself for any other
    // angle or a picture that cannot be turned). The turned picture lives until the next turn.
    const QImage* Rotated(const QImage& picture, int angle);

    // Drops the cached texts of tiles that are gone.
    void ForgetTile(const QString& viewerId) { m_texts.erase(viewerId); }
    size_t CachedTileCount() const { return m_texts.size(); }

private:
    struct TileTexts {
        QString name;
        QStaticText nameText;
        QString time;
        QStaticText timeText;
        OsdFontSize font;
    };

    static QString WaitText(bool reconnecting);
    const QFont& FontFor(OsdFontSize size);
    TileTexts& TextsOf(const CViewerInfo& tile, OsdFontSize size);
    void DrawCentred(class QPainter& p, const QRect& r, const QString& text, OsdFontSize size);
    void Finish(CViewerInfo& tile);

    FrameView m_view;
    std::function<QDateTime()> m_now;
    std::vector<std::pair<OsdFontSize, QFont>> m_fonts;
    std::unordered_map<QString, TileTexts> m_texts;
    NIQ_MEM2::CImageRotate m_rotator;
    std::vector<uint8_t> m_turned; // the turned picture; only grows
    QImage m_turnedImage;
    QPainter m_painter;
};
