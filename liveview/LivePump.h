#pragma once

// The live image pump: one pass every 20 ms (the frame's timer 0) walks every device and every
// channel that a tile shows, reads the channel's newest image from the engine, has it decoded,
// and draws every tile of the channel; tiles without a picture yet get the waiting frame. The
// pass copies each new image out of the engine under its image lock and hands it to the decode
// workers; after the walk it draws the pictures the workers have finished, so a pass's time
// holds no decoding and a channel that gets ahead of its workers replaces pictures rather than
// queueing them. A channel's first picture is waited for, so it shows in the pass that fetched
// it.
//
// User-interface thread only (Pass and everything else); the pool's workers touch only the
// channel whose job they run (CLiveChannel).

#include "liveview/LiveChannel.h"
#include "liveview/TileDrawer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CDevice;
class CDeviceManager;
class CNVSInfo;
class CSiteInfo;
class CViewerInfo;
class CViewerManager;
class ILiveviewHost;
struct BITMAPINFO;

// While one exists, no pump pass runs: a wait that handles events inside a pass, a device
// launcher or a view switch must not start another pass (it would play again the streams
// being stopped, or draw into cells being rebuilt).
class CPumpGuard {
public:
    CPumpGuard() { ++s_depth; }
    ~CPumpGuard() { --s_depth; }
    CPumpGuard(const CPumpGuard&) = delete;
    CPumpGuard& operator=(const CPumpGuard&) = delete;
    static bool Active() { return s_depth > 0; }

private:
    static inline int s_depth = 0;
};

struct LivePumpStats {
    long long passes = 0;
    long long skippedPasses = 0; // a guard was active
    long long framesDecoded = 0;
    long long decodeErrors = 0;
    long long rowFrames = 0;
    long long badRowHeaders = 0;
    long long tilesDrawn = 0;
    long long connectingDrawn = 0;
    // Images a newer one replaced before they were decoded.
    long long picturesReplaced = 0;
};

class CLivePump {
public:
    CLivePump(CDeviceManager& devices, CViewerManager& viewers, ILiveviewHost* host);
    ~CLivePump();
    CLivePump(const CLivePump&) = delete;
    CLivePump& operator=(const CLivePump&) = delete;

    // One pass (timer 0). Does nothing while a CPumpGuard exists or a pass is running.
    void Pass();

    // Work of other parts that the pass runs: the tour check before the walk, the joystick for
    // the camera of the selected tile (with null after the walk when the pass had none).
    void SetTourHook(std::function<void()> hook) { m_tourHook = std::move(hook); }
    void SetJoystickHook(std::function<void(CSiteInfo*)> hook) { m_joystickHook = std::move(hook); }
    // Dewarping of a tile that shows it: the picture to draw instead of the frame, or null. A
    // tile that still holds an engine with dewarping off is handed over too, to let it go.
    using DewarpHook = std::function<const QImage*(CViewerInfo& tile, const QImage& frame)>;
    void SetDewarpHook(DewarpHook hook) { m_dewarpHook = std::move(hook); }
    // The local clock of the time texts of frames without a time and of the event timing.
    void SetNow(std::function<QDateTime()> now);
    // Workers of the decode pool: < 0 sized by the processor affinity, 0 none (the pass then
    // decodes each image itself when it fetches it).
    void SetPoolWorkers(int workers);
    int PoolWorkers() const;
    // Right after a pass: waits for the decodes it handed out and draws what they made.
    void Flush();

    CTileDrawer& Drawer() { return m_drawer; }
    CViewerManager& Viewers() { return m_viewers; }
    const LivePumpStats& Stats() const { return m_stats; }
    // Channels with a decoder open now.
    int OpenDecoders() const;
    // The reduction the channel's decoder works at; -1 when it has none open.
    int ChannelLowres(const QString& fullId) const;

    // A row image's header passes when it is 24-bit BI_RGB, bottom-up, 1..5000 pixels a side,
    // and its image size (when given) holds width x 3 x height bytes.
    static bool RowHeaderValid(const BITMAPINFO& bmi);
    // The time text of a frame: "%Y/%m/%d %H:%M:%S" of t (now when 0), one hour later when bit 0
    // of the frame state is set, in local time for the second NVR family, else in UTC.
    static QString FrameTimeText(int64_t t, int frameState, bool localTime, const QDateTime& now);

private:
    struct Channel;
    struct Step;
    struct Private;

    void UpdateNVRChannels(CNVSInfo* nvr);
    void UpdateLiveImages(CSiteInfo* camera);
    void NvrChannelStep(CSiteInfo* camera, Step& step);
    void DirectStep(CSiteInfo* camera, Step& step);
    // From the largest picture any tile of the channel draws: the reduction and the size the
    // conversion makes.
    void ChooseSizes(Step& step);
    // Hands a copy of the image to the channel's decode work (under the engine's lock).
    void Offer(Step& step, CLiveChannel::Kind kind, const uint8_t* bytes, size_t size);
    bool OfferRows(Step& step, const uint8_t* pixels, const BITMAPINFO& bmi);
    void DrawReady();
    void FinishSteps();
    void ConnectingSweep();
    void DrawTiles(Step& step);
    int Tab() const;

    CDeviceManager& m_devices;
    CViewerManager& m_viewers;
    ILiveviewHost* m_host;
    CTileDrawer m_drawer;
    // Held only by the pump: the viewer manager's hook for gone tiles checks it is still here.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_tourHook;
    std::function<void(CSiteInfo*)> m_joystickHook;
    DewarpHook m_dewarpHook;
    std::function<QDateTime()> m_now;
    LivePumpStats m_stats;
    bool m_inPass = false;
    std::unique_ptr<Private> d;
};
