#pragma once

// One video pane fed from one NVR channel: each tick reads the channel's newest image from the
// engine, decodes JPEG images (the decoder keeps the picture, converted at the pane's size) or
// copies decoded video's bottom-up 24-bit rows into the pane, releases the engine's image lock
// and only then draws the pane with its on-screen texts, through the live view's drawer. The
// instant-playback pop-up and the alarm views run on it.
//
// User-interface thread only. The channel's and the NVR's connection ids may be written by a
// worker meanwhile (they are atomics); the tick reads each once.

#include "cameractl/TileDewarper.h"
#include "liveview/ViewerInfo.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CPanoramaManager;
class CSiteInfo;
class QWidget;

class COnePanePlayer {
public:
    // Decoding target: the largest picture a pane takes (6,160,000 pixels of 3 bytes).
    static constexpr int kImageBufferBytes = 18480000;
    static constexpr int kMaxSide = 5000;
    static constexpr int kCurImageGetStale = 258; // the engine handed the previous image again

    struct Stats {
        long long ticks = 0;
        long long jpegIgnored = 0; // outside 800..600000 bytes
        long long decoded = 0;
        long long decodeErrors = 0;
        long long rowFrames = 0;
        long long dropped = 0; // refused by the pane copy
        long long drawn = 0;
        long long connectingDrawn = 0;
    };

    COnePanePlayer();
    ~COnePanePlayer();
    COnePanePlayer(const COnePanePlayer&) = delete;
    COnePanePlayer& operator=(const COnePanePlayer&) = delete;

    // Binds the pane (cell -1) to a window with a drawing surface of width x height.
    void Attach(QWidget* window, const QString& key, int width, int height);
    void Resize(QWidget* window, int width, int height);
    CViewerInfo& Pane();

    // One tick for a channel. connectionId is the engine connection to read through (the
    // playback NVR's), family the NVR's device family (4: the second family). osdName is the
    // pane's name text. Nothing happens while the channel has no connection id. A channel in
    // direct mode is read as a camera of its own (channel 0, its link state shown).
    void FetchFrame(CSiteInfo* channel, int connectionId, int family, const QString& osdName);
    // Draws "Connecting" (or "Reconnecting..." once connected before) into the pane.
    void DrawConnecting();

    // Decodes one JPEG image into the pane: ignored outside 800 < size < 600000; the pane records
    // its header (24-bit, its full size), the decoder keeps the picture; then drawn. False when
    // nothing new was drawn.
    bool ShowJpeg(const uint8_t* data, int size);
    // Copies bottom-up 24-bit rows into the pane and draws them. False when refused.
    bool ShowRows(const uint8_t* rows, int width, int height);

    // The pane's copy of a frame: refused when width or height is outside 1..5000 or there are
    // no pixels; the pane's buffer is made anew only when the frame is larger than the largest
    // one remembered in either dimension.
    bool CopyFrameToPane(const FrameHeader& header, const uint8_t* pixels);
    // Draws the pane from its own copy of the last frame (nothing when it holds none).
    void DrawFrame();

    // Dewarping: the pane's panorama settings (Pane().Display()) choose it; the engines are this
    // player's own. Kits 2 and 3 find the pane's camera through the lookup.
    void SetCameraLookup(
        std::function<bool(const QString& deviceId, CTileDewarper::CameraAccess& out)> lookup);
    CPanoramaManager& Panoramas();
    // The view's WM_USER+999: the engine with that number goes (unknown numbers: nothing).
    void ReleasePanorama(int engineId);

    // Benchmarks and tests see each JPEG image handed to the decoder (none by default).
    void SetJpegTap(std::function<void(const uint8_t* data, int size)> tap);

    // Seconds added to the frame times shown (display only).
    void SetTimeShift(int seconds) { m_shift = seconds; }
    void SetNow(std::function<QDateTime()> now);
    const Stats& GetStats() const { return m_stats; }
    // The last picture drawn, 32-bit top-down (null before the first frame).
    const QImage* Picture() const;
    int RememberedWidth() const { return m_rememberedWidth; }
    int RememberedHeight() const { return m_rememberedHeight; }
    bool DecoderOpen() const;
    // The reduction the decoder works at (0: whole, k: 1/2^k of each side).
    int DecoderLowres() const;

private:
    void FetchDirect(CSiteInfo* channel, int connectionId, const QString& osdName);
    bool DecodeJpeg(const uint8_t* data, int size);
    // The reduction for the next JPEG picture.
    int ChooseLowres() const;
    // The size the decoded picture is converted to (empty: its decoded size).
    QSize OutputSize() const;

    struct Private;
    std::unique_ptr<Private> d;
    Stats m_stats;
    int m_rememberedWidth = 0;
    int m_rememberedHeight = 0;
    int m_shift = 0;
};
