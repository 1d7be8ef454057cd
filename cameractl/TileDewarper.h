#pragma once
// Runs the dewarping of the tiles an image pump draws: for each dewarped tile it keeps the
// tile's engine in the owner's engine list (made for the tile's kit, re-made when the kit or
// lens changes, dropped when dewarping is switched off), initialises it, and once per drawn
// frame hands it the frame, the tile's size, view type, camera position, pending wheel zoom,
// pending positions and drag, renders, and gives back the picture to draw. UI thread (the
// engines' thread).

#include <QImage>
#include <QString>

#include <map>
#include <vector>

class CPanorama;
class CPanoramaManager;
class CViewerInfo;

class CTileDewarper {
public:
    explicit CTileDewarper(CPanoramaManager& engines)
        : m_engines(engines)
    {
    }

    // The picture to draw for the tile: the dewarped frame, or null to draw the frame as it is
    // (dewarping off, or the engine not ready yet). The result lives until the tile's next call.
    const QImage* Process(CViewerInfo& tile, const QImage& frame);
    // Forgets a tile's buffers and engine (the tile goes).
    void Forget(CViewerInfo& tile);

    // The lens type an engine reports for a tile's kit and lens settings.
    static int EngineLensType(int kitType, int lensType);

    // BGR24 bottom-up <-> RGB32 top-down.
    static void ToBottomUpBgr(const QImage& image, std::vector<uint8_t>& out);
    static QImage FromBottomUpBgr(const uint8_t* data, int width, int height);

private:
    struct Buffers {
        std::vector<uint8_t> input;
        QImage output;
    };
    CPanoramaManager& m_engines;
    std::map<QString, Buffers> m_buffers; // by viewer ID
};
