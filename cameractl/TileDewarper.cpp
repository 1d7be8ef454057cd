#include "cameractl/TileDewarper.h"

#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "liveview/ViewerInfo.h"

int CTileDewarper::EngineLensType(int kitType, int lensType)
{
    if (kitType == 1)
        return lensType == 2 ? 2 : 1;
    if (kitType == 2)
        return 0;
    if (kitType == 3)
        return 3;
    return lensType;
}

int CTileDewarper::ImaySlot(int cellIndex)
{
    // The dialog's preview (cell 999), the panes of windows of their own (no cell: the
    // instant-playback pop-ups) and the cells past the kit's last slot (a 9X9 grid's 65th on)
    // take the last slot. The slot only names the display to the kit; each engine renders into
    // a buffer of its own, so sharing it costs nothing.
    return cellIndex < 0 || cellIndex > kSharedImaySlot ? kSharedImaySlot : cellIndex;
}

void CTileDewarper::ToBottomUpBgr(const QImage& image, std::vector<uint8_t>& out)
{
    const QImage src
        = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    out.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uint8_t* d = &out[size_t(h - 1 - y) * size_t(w) * 3];
        for (int x = 0; x < w; ++x, d += 3) {
            d[0] = uint8_t(qBlue(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qRed(s[x]));
        }
    }
}

QImage CTileDewarper::FromBottomUpBgr(const uint8_t* data, int width, int height)
{
    QImage out(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = data + size_t(height - 1 - y) * size_t(width) * 3;
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, s += 3)
            d[x] = qRgb(s[2], s[1], s[0]);
    }
    return out;
}

void CTileDewarper::Forget(CViewerInfo& tile)
{
    CViewerDisplaySettings& d = tile.Display();
    if (d.Panorama)
        m_engines.Remove(&d.Panorama);
    m_buffers.erase(tile.GetViewerID());
}

bool CTileDewarper::EngineFits(const CPanorama& engine, const CViewerDisplaySettings& d)
{
    return engine.GetSDKType() == d.PanoSdkType
        && engine.GetLensType() == EngineLensType(d.PanoSdkType, d.PanoLensType);
}

CTileDewarper::TileView CTileDewarper::ViewOf(const CViewerInfo& tile)
{
    TileView view;
    view.deviceId = tile.GetDeviceID();
    view.cellIndex = tile.GetCellIndex();
    // A copy of a tile kept for later (no drawing surface of its own) has the size the tile
    // was drawn at.
    const bool drawn = !tile.Surface().isNull();
    view.width = drawn ? tile.Surface().width() : tile.Geometry().Width;
    view.height = drawn ? tile.Surface().height() : tile.Geometry().Height;
    return view;
}

bool CTileDewarper::InitEngine(CPanorama& engine, const CViewerDisplaySettings& d,
    const TileView& view, const QImage& frame, uint8_t* input)
{
    const int tileW = view.width, tileH = view.height;
    PANORAMA_SETUP s;
    s.viewType = d.PanoDisplayMode;
    s.cameraPosition = d.PanoCamPos;
    s.displayTypes = d.DisplayTypes;
    CameraAccess camera;
    if (d.PanoSdkType == 2 && m_lookup)
        m_lookup(view.deviceId, camera);
    // Kit 3 gets no set-up: its engine stays not ready and the tile shows the frame as it is.
    switch (d.PanoSdkType) {
    case 1:
        s.model = d.PanoLensType == 2 ? "A8TRT" : "A0**V";
        s.imv.inWidth = (unsigned long)frame.width();
        s.imv.inHeight = (unsigned long)frame.height();
        s.imv.inData = input;
        s.imv.outWidth = tileW;
        s.imv.outHeight = tileH;
        break;
    case 2:
        s.model = "FishEye360";
        s.imay.slot = ImaySlot(view.cellIndex);
        s.imay.mac = camera.mac;
        s.imay.inWidth = frame.width();
        s.imay.inHeight = frame.height();
        s.imay.inData = input;
        s.imay.outWidth = tileW;
        s.imay.outHeight = tileH;
        break;
    default:
        return false;
    }
    return engine.Init(s);
}

const QImage* CTileDewarper::Process(CViewerInfo& tile, const QImage& frame)
{
    CViewerDisplaySettings& d = tile.Display();
    if (!d.PanoEnabled) {
        // The engine may have gone through its number already; the frame-sized buffers have not.
        Forget(tile);
        return nullptr;
    }
    if (frame.isNull())
        return nullptr;
    if (d.Panorama && !m_engines.Holds(d.Panorama))
        d.Panorama = nullptr; // removed through its number meanwhile
    if (d.Panorama && !EngineFits(*d.Panorama, d))
        m_engines.Remove(&d.Panorama);
    if (!d.Panorama)
        m_engines.Create(&d.Panorama, d.PanoSdkType, nullptr);
    CPanorama* engine = d.Panorama;
    if (!engine)
        return nullptr;
    return Render(*engine, d, ViewOf(tile), frame, m_buffers[tile.GetViewerID()]);
}

QImage CTileDewarper::ProcessOnce(const CViewerInfo& tile, const QImage& frame)
{
    // A copy of the settings: what the engine consumes (a pending zoom, changed display types)
    // stays in the tile for its own engine.
    CViewerDisplaySettings d = tile.Display();
    if (!d.PanoEnabled || frame.isNull())
        return {};
    CPanorama* engine = nullptr;
    m_engines.Create(&engine, d.PanoSdkType, nullptr);
    if (!engine)
        return {};
    d.Panorama = engine;
    TileView view = ViewOf(tile);
    if (view.width <= 0 || view.height <= 0) {
        // A tile not drawn yet: the picture keeps the frame's size.
        view.width = frame.width();
        view.height = frame.height();
    }
    Buffers b;
    const QImage* out = Render(*engine, d, view, frame, b);
    QImage picture = out ? *out : QImage();
    m_engines.Remove(&engine);
    return picture;
}

const QImage* CTileDewarper::Render(CPanorama& engine, CViewerDisplaySettings& d,
    const TileView& view, const QImage& frame, Buffers& b)
{
    if (!engine.IsReady() && engine.GetSDKType() != 1 && engine.GetSDKType() != 2)
        return nullptr; // a kit the pump never sets up
    ToBottomUpBgr(frame, b.input);
    const int tileW = view.width, tileH = view.height;
    if (!engine.IsReady() && !InitEngine(engine, d, view, frame, b.input.data()))
        return nullptr;
    if (engine.InputDiffers(frame.width(), frame.height(), b.input.data()))
        engine.SetInput(frame.width(), frame.height(), b.input.data());
    if (engine.OutputSizeDiffers(tileW, tileH))
        engine.SetOutputSize(tileW, tileH);
    int value = 0;
    engine.GetViewType(&value);
    if (d.PanoDisplayMode >= 1 && d.PanoDisplayMode <= 3 && value != d.PanoDisplayMode)
        engine.SetViewType(d.PanoDisplayMode);
    engine.GetMountPosition(&value);
    if (d.PanoCamPos >= 1 && d.PanoCamPos <= 3 && value != d.PanoCamPos)
        engine.SetMountPosition(d.PanoCamPos);
    if (d.ZoomPending) {
        engine.Move(0, 0, d.PendingZoom, 1, tileW, tileH);
        d.ZoomPending = false;
        d.PendingZoom = 0;
    }
    if (d.DisplayTypesChanged) {
        engine.SetViewPositions(d.DisplayTypes);
        d.DisplayTypesChanged = false;
    }
    if (d.MoveActive && (d.PanStep != 0 || d.TiltStep != 0))
        engine.Move(d.PanStep, d.TiltStep, 0, 1, tileW, tileH);
    if (!engine.Render())
        return nullptr;
    void* data = nullptr;
    int w = 0, h = 0;
    if (!engine.GetOutput(&data, &w, &h) || !data || w <= 0 || h <= 0)
        return nullptr;
    b.output = FromBottomUpBgr(static_cast<const uint8_t*>(data), w, h);
    return &b.output;
}
