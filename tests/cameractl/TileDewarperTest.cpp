// The per-frame steps of a dewarped tile against a recording engine, and a real kit-1 engine
// whose picture must equal the core's own view of the same frame.
#include "cameractl/TileDewarper.h"

#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "liveview/ViewerManager.h"
#include "sdk/dewarp/DewarpView.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>

namespace {

// Records every call; answers "differs" to the first size and input checks.
class RecordingEngine : public CPanorama {
public:
    RecordingEngine(int kit, std::vector<std::string>& log)
        : m_log(log)
    {
        m_nSDKType = kit;
        m_nLensType = kit == 1 ? 1 : 0;
    }
    ~RecordingEngine() override { m_log.push_back("deleted " + std::to_string(m_nSDKType)); }
    bool Init(const PANORAMA_SETUP&) override { return Log("Init"), m_bReady = true; }
    bool GetOutput(void** data, int* w, int* h) override
    {
        Log("GetOutput");
        *data = m_out.data();
        *w = 4;
        *h = 4;
        return true;
    }
    bool OutputSizeDiffers(int w, int h) override
    {
        Log("OutputSizeDiffers");
        return w != m_w || h != m_h;
    }
    void SetOutputSize(int w, int h) override { Log("SetOutputSize"), m_w = w, m_h = h; }
    bool Render() override { return Log("Render"), true; }
    bool Move(float dx, float dy, float dz, int mode, int, int) override
    {
        Log("Move " + std::to_string(int(dx)) + "," + std::to_string(int(dy)) + ","
            + std::to_string(int(dz)) + "," + std::to_string(mode));
        return true;
    }
    bool GetPosition(float*, float*, float*) override { return false; }
    int HitTest(int, int, int, int) override { return 1; }
    void SetViewType(int v) override { Log("SetViewType"), m_view = v; }
    void GetViewType(int* v) override { Log("GetViewType"), *v = m_view; }
    void SetMountPosition(int p) override { Log("SetMountPosition"), m_pos = p; }
    void GetMountPosition(int* p) override { Log("GetMountPosition"), *p = m_pos; }
    bool InputDiffers(int, int, const void* data) override
    {
        Log("InputDiffers");
        return data != m_in;
    }
    void SetInput(int, int, const void* data) override { Log("SetInput"), m_in = data; }
    void SetViewPositions(const PanoramaDisplayTypes&) override { Log("SetViewPositions"); }
    void GetViewPositions(PanoramaDisplayTypes*) override { }

protected:
    void PtzStep(const std::string&) override { }

private:
    void Log(const std::string& s) { m_log.push_back(s); }
    std::vector<std::string>& m_log;
    std::vector<uint8_t> m_out = std::vector<uint8_t>(4 * 4 * 3, 9);
    const void* m_in = nullptr;
    int m_w = 0, m_h = 0, m_view = 1, m_pos = 1;
};

class TileDewarperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_viewers.AddViewer(
            0, &m_window, QStringLiteral("cam"), 160, 120, &m_id, false, 0, QString(), false));
        ASSERT_TRUE(m_viewers.FindByUUID(m_id, &m_tile));
        CViewerDisplaySettings& d = m_tile->Display();
        d.PanoEnabled = true;
        d.PanoSdkType = 1;
        d.PanoCamPos = 1;
        d.PanoDisplayMode = 2;
        m_frame = QImage(64, 64, QImage::Format_RGB32);
        m_frame.fill(Qt::gray);
    }

    CViewerManager m_viewers;
    QWidget m_window;
    QString m_id;
    CViewerInfo* m_tile = nullptr;
    QImage m_frame;
    CPanoramaManager m_engines;
};

using Log = std::vector<std::string>;

TEST_F(TileDewarperTest, EachFrameRunsTheStepsInOrderAndAKitChangeRemakesTheEngine)
{
    Log log;
    m_engines.SetFactory([&](int kit) -> std::unique_ptr<CPanorama> {
        log.push_back("made " + std::to_string(kit));
        return kit == 1 || kit == 2 ? std::make_unique<RecordingEngine>(kit, log) : nullptr;
    });
    CTileDewarper dewarper(m_engines);
    CViewerDisplaySettings& d = m_tile->Display();
    d.ZoomPending = true;
    d.PendingZoom = 120;
    d.DisplayTypesChanged = true;
    d.MoveActive = true;
    d.PanStep = 5;
    d.TiltStep = -3;
    ASSERT_TRUE(dewarper.Process(*m_tile, m_frame));
    EXPECT_EQ(log,
        (Log { "made 1", "Init", "InputDiffers", "SetInput", "OutputSizeDiffers", "SetOutputSize",
            "GetViewType", "SetViewType", "GetMountPosition", "Move 0,0,120,1", "SetViewPositions",
            "Move 5,-3,0,1", "Render", "GetOutput" }));
    EXPECT_FALSE(d.ZoomPending);
    EXPECT_FALSE(d.DisplayTypesChanged);

    // The next frame: only the checks, the held drag and the render.
    log.clear();
    ASSERT_TRUE(dewarper.Process(*m_tile, m_frame));
    EXPECT_EQ(log,
        (Log { "InputDiffers", "OutputSizeDiffers", "GetViewType", "GetMountPosition",
            "Move 5,-3,0,1", "Render", "GetOutput" }));

    // Kit 2 now: the old engine goes, a new one is made and initialised on the same frame.
    log.clear();
    d.PanoSdkType = 2;
    d.MoveActive = false;
    ASSERT_TRUE(dewarper.Process(*m_tile, m_frame));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ((Log { log[0], log[1], log[2] }), (Log { "deleted 1", "made 2", "Init" }));
    EXPECT_EQ(m_engines.Count(), 1);

    // Dewarping off: the engine goes and the frame is drawn as it is.
    log.clear();
    d.PanoEnabled = false;
    EXPECT_FALSE(dewarper.Process(*m_tile, m_frame));
    EXPECT_EQ(log, Log { "deleted 2" });
    EXPECT_EQ(d.Panorama, nullptr);
}

// The second kit names its displays 0..64: a cell past that (a 9X9 grid's 65th on), the
// dialog's preview and a pop-up's pane share the last one instead of being refused.
TEST(TileDewarperSlots, EveryCellGetsASlotTheSecondKitTakes)
{
    const std::pair<int, int> cases[]
        = { { 0, 0 }, { 63, 63 }, { 64, 64 }, { 65, 64 }, { 80, 64 }, { 999, 64 }, { -1, 64 } };
    for (const auto& [cell, slot] : cases)
        EXPECT_EQ(CTileDewarper::ImaySlot(cell), slot) << cell;
}

TEST_F(TileDewarperTest, KitOneQuadEqualsTheCoresQuadOfTheSameFrame)
{
    // A frame with structure: every pixel its own colour.
    for (int y = 0; y < m_frame.height(); ++y)
        for (int x = 0; x < m_frame.width(); ++x)
            m_frame.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xFF));
    CTileDewarper dewarper(m_engines);
    const QImage* out = dewarper.Process(*m_tile, m_frame);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), QSize(160, 120));

    dewarp::DewarpView view;
    view.SetLens(180);
    view.SetMount(dewarp::Mount::Ceiling);
    view.SetLayout(dewarp::Layout::Quad);
    view.SetInputSize(64, 64);
    view.SetOutputSize(160, 120);
    const float pans[4] = { 0, 90, 179, 270 };
    for (int i = 0; i < 4; ++i)
        view.SetPosition(i, pans[i], 45, 90);
    std::vector<uint8_t> in, core(160 * 120 * 3);
    CTileDewarper::ToBottomUpBgr(m_frame, in);
    ASSERT_TRUE(view.Render(in.data(), core.data()));
    EXPECT_EQ(*out, CTileDewarper::FromBottomUpBgr(core.data(), 160, 120));
}

// A tile whose stored settings name kit 3 gets that kit's engine, but no set-up: the engine
// stays not ready, the tile (and a snapshot of it) shows the frame as it is, and nothing of the
// tile's camera is looked up, so the camera is never asked anything.
TEST_F(TileDewarperTest, AKitThreeTileKeepsAnIdleEngineAndShowsItsFrame)
{
    CTileDewarper dewarper(m_engines);
    int lookups = 0;
    dewarper.SetCameraLookup([&](const QString&, CTileDewarper::CameraAccess& out) {
        ++lookups;
        out.mac = "00:02:D1:10:00:03";
        return true;
    });
    const QString texts[3];
    ASSERT_TRUE(m_viewers.SetPanoramaSettings(0, true, 3, 1, 2, 3, {}, texts));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(dewarper.Process(*m_tile, m_frame), nullptr) << "frame " << frame;
    CPanorama* engine = m_tile->Display().Panorama;
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetSDKType(), 3);
    EXPECT_FALSE(engine->IsReady());
    EXPECT_TRUE(dewarper.ProcessOnce(*m_tile, m_frame).isNull());
    EXPECT_EQ(lookups, 0);
    // The same tile switched to kit 1 dewarps on its next frame.
    ASSERT_TRUE(m_viewers.SetPanoramaSettings(0, true, 1, 1, 2, 1, {}, texts));
    EXPECT_NE(dewarper.Process(*m_tile, m_frame), nullptr);
    EXPECT_EQ(m_engines.Count(), 1);
}

// What a tile's dewarping holds (its engine and its frame-sized buffers) goes when the tile goes,
// whichever removal takes it, and when its dewarping is switched off.
TEST_F(TileDewarperTest, EngineAndBuffersGoWithTheTileOrItsDewarping)
{
    CTileDewarper dewarper(m_engines);
    m_viewers.SetReleaseHook(&dewarper, [&](CViewerInfo& tile) { dewarper.Forget(tile); });
    const QString texts[3];
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        { "removed", [&] { m_viewers.RemoveViewer(m_id); } },
        { "device removed", [&] { m_viewers.RemoveDevice(QStringLiteral("cam"), false); } },
        { "all removed", [&] { m_viewers.RemoveAll(); } },
        { "grid made smaller", [&] { m_viewers.RemoveViewersFrom(0); } },
        { "switched off by its settings",
            [&] { m_viewers.SetPanoramaSettings(0, false, 1, 1, 2, 1, {}, texts); } },
        { "switched off, next frame",
            [&] {
                m_tile->Display().PanoEnabled = false;
                EXPECT_FALSE(dewarper.Process(*m_tile, m_frame));
            } },
    };
    for (const Case& c : cases) {
        if (!m_viewers.FindByUUID(m_id, &m_tile)) {
            ASSERT_TRUE(m_viewers.AddViewer(
                0, &m_window, QStringLiteral("cam"), 160, 120, &m_id, false, 0, QString(), false));
            ASSERT_TRUE(m_viewers.FindByUUID(m_id, &m_tile));
        }
        CViewerDisplaySettings& d = m_tile->Display();
        d.PanoEnabled = true;
        d.PanoSdkType = 1;
        d.PanoCamPos = 1;
        d.PanoDisplayMode = 2;
        dewarper.Process(*m_tile, m_frame);
        ASSERT_EQ(m_engines.Count(), 1) << c.what;
        ASSERT_EQ(dewarper.BufferedTiles(), 1) << c.what;
        c.act();
        EXPECT_EQ(m_engines.Count(), 0) << c.what;
        EXPECT_EQ(dewarper.BufferedTiles(), 0) << c.what;
    }
    // A stored copy does not carry the live tile's engine along.
    m_tile->Display().PanoEnabled = true;
    dewarper.Process(*m_tile, m_frame);
    ASSERT_TRUE(m_tile->Display().Panorama);
    m_viewers.StoreLayout(QStringLiteral("Liveview"));
    EXPECT_EQ(
        m_viewers.StoredViewers(QStringLiteral("Liveview")).front()->Display().Panorama, nullptr);
}

// A kit-2 tile whose camera switches to a size the kit refuses: those frames give no picture
// (nothing may be rendered from the earlier frame's buffer, which the bigger frame replaced),
// and the tile dewarps again once a size the kit takes comes, the old one or a new one.
TEST_F(TileDewarperTest, KitTwoFramesOfARefusedSizeGiveNoPictureUntilAGoodSizeComes)
{
    CViewerDisplaySettings& d = m_tile->Display();
    d.PanoSdkType = 2;
    d.PanoLensType = CTileDewarper::kImayLensType;
    CTileDewarper dewarper(m_engines);
    struct Case {
        int width, height;
        QRgb colour;
        bool picture;
    } cases[] = {
        { 64, 64, qRgb(200, 0, 0), true },
        { 8200, 4, qRgb(0, 200, 0), false }, // wider than the kit takes, and a bigger buffer
        { 8200, 4, qRgb(0, 0, 200), false },
        { 64, 64, qRgb(0, 200, 200), true }, // the size the kit still holds
        { 9000, 2, qRgb(200, 200, 0), false },
        { 96, 96, qRgb(200, 0, 200), true }, // a new size the kit takes
    };
    for (const Case& c : cases) {
        QImage frame(c.width, c.height, QImage::Format_RGB32);
        frame.fill(c.colour);
        const QImage* out = dewarper.Process(*m_tile, frame);
        ASSERT_EQ(out != nullptr, c.picture) << c.width << "x" << c.height;
        if (!out)
            continue;
        ASSERT_EQ(out->size(), QSize(160, 120));
        // Each quadrant looks into the lens circle: this frame's colour, nothing older.
        EXPECT_EQ(out->pixel(40, 30), c.colour) << c.width << "x" << c.height;
        EXPECT_EQ(out->pixel(120, 90), c.colour) << c.width << "x" << c.height;
    }
}

} // namespace
