#pragma once
// Runs the dewarping of the tiles an image pump draws: for each dewarped tile it keeps the
// tile's engine in the owner's engine list (made for the tile's kit, re-made when the kit or
// lens changes, dropped when dewarping is switched off), initialises it, and once per drawn
// frame hands it the frame, the tile's size, view type, camera position, pending wheel zoom,
// pending positions and drag, renders, and gives back the picture to draw. UI thread (the
// engines' thread).

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CPanorama;
class CPanoramaManager;
class CViewerInfo;
struct CViewerDisplaySettings;

class CTileDewarper {
public:
    explicit CTileDewarper(CPanoramaManager& engines)
        : m_engines(engines)
    {
    }

    // The picture to draw for the tile: the dewarped frame, or null to draw the frame as it is
    // (dewarping off, or the engine not ready yet). The result lives until the tile's next call.
    const QImage* Process(CViewerInfo& tile, const QImage& frame);
    // The tile's picture dewarped once by an engine made for it in this dewarper's engine list
    // and set up from the tile, for a tile whose own engine is not ready or is of another kit or
    // lens. The engine is deleted before the call returns and never reaches the tile; the
    // tile's pending zoom and moves stay for its own engine. Null when the kit makes no engine
    // or the engine gives no picture.
    QImage ProcessOnce(const CViewerInfo& tile, const QImage& frame);
    // Forgets a tile's buffers and engine (the tile goes, or its dewarping is switched off).
    void Forget(CViewerInfo& tile);
    // Tiles that have frame-sized buffers here now.
    int BufferedTiles() const { return static_cast<int>(m_buffers.size()); }
    // Whether the engine is of the kit and lens the tile's settings ask for.
    static bool EngineFits(const CPanorama& engine, const CViewerDisplaySettings& d);

    // The lens type an engine reports for a tile's kit and lens settings.
    static int EngineLensType(int kitType, int lensType);
    // Kit 2's slot for a tile: its cell index, or the last slot for a tile outside the grid.
    static constexpr int kSharedImaySlot = 64;
    static int ImaySlot(int cellIndex);
    // The tile lens type of kit 2's lens entry (its engine reports 0, which a tile reads as
    // "no lens chosen").
    static constexpr int kImayLensType = 4;

    // What kit 2 needs of the tile's camera: its MAC text.
    struct CameraAccess {
        std::string mac;
    };
    using CameraLookup = std::function<bool(const QString& deviceId, CameraAccess& out)>;
    void SetCameraLookup(CameraLookup lookup) { m_lookup = std::move(lookup); }

    // BGR24 bottom-up <-> RGB32 top-down.
    static void ToBottomUpBgr(const QImage& image, std::vector<uint8_t>& out);
    static QImage FromBottomUpBgr(const uint8_t* data, int width, int height);

private:
    struct Buffers {
        std::vector<uint8_t> input;
        QImage output;
    };
    // What of the tile an engine needs besides its display settings.
    struct TileView {
        QString deviceId;
        int cellIndex = 0;
        int width = 0, height = 0; // the picture to make
    };
    static TileView ViewOf(const CViewerInfo& tile);
    bool InitEngine(CPanorama& engine, const CViewerDisplaySettings& d, const TileView& view,
        const QImage& frame, uint8_t* input);
    // Hands the frame and the settings to the engine and renders; pending zoom and display
    // types are taken from d.
    const QImage* Render(CPanorama& engine, CViewerDisplaySettings& d, const TileView& view,
        const QImage& frame, Buffers& b);

    CPanoramaManager& m_engines;
    std::map<QString, Buffers> m_buffers; // by viewer ID
    CameraLookup m_lookup;
};
