#pragma once
// A dewarping engine: one per dewarped tile, hiding which kit does the work. The image pumps
// initialise it from the tile's settings and then, once per drawn frame, hand it the decoded
// frame and the tile's size and take its output (24-bit BGR, bottom-up). The settings dialog
// moves its panes with the mouse; its timer window repeats PTZ words every 20 ms.
//
// An engine serves the thread that made it (the UI thread for tiles and the dialog); the
// snapshot writer's thread makes an engine of its own. Nothing here is locked.

#include "liveview/ViewerInfo.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowTimers.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CPanorama;
struct IMV_Buffer;

// The tile's view positions ("PTZ", "QUAD", "PERIMETER"; indexed by view type - 1).
using PANORAMA_POSITION = PanoPosition;
using PANORAMA_DISPLAY_TYPE = PanoDisplayType;
using PanoramaDisplayTypes = std::vector<PANORAMA_DISPLAY_TYPE>;

// Fills an empty list with the three entries, positions all 0 (not set).
void EnsureDefaultDisplayTypes(PanoramaDisplayTypes& list);
inline bool IsPositionSet(const PANORAMA_POSITION& p)
{
    return p.Pan != 0 || p.Tilt != 0 || p.Zoom != 0;
}

// What a caller hands to Init; the engine copies what it needs and keeps no pointer to it.
struct PANORAMA_SETUP {
    int viewType = 0; // 1 PTZ, 2 QUAD, 3 PERIMETER
    int cameraPosition = 0; // 1 Ceiling, 2 Ground, 3 Wall
    std::string model; // kit 1: "A8TRT" or "A0**V"
    PanoramaDisplayTypes displayTypes;
    // Kit 1: the input frame and the output (data ignored: the engine owns it), and the
    // requested output size.
    struct Imv {
        unsigned long inWidth = 0, inHeight = 0;
        uint8_t* inData = nullptr;
        int outWidth = 0, outHeight = 0;
    } imv;
    // Kit 2: the slot (0..64; the tile's cell index, 64 for the dialog's preview), the camera's
    // MAC text (or a camera handle), sizes and the input frame.
    struct Imay {
        int slot = 0;
        std::string mac;
        int inWidth = 0, inHeight = 0, outWidth = 0, outHeight = 0;
        uint8_t* inData = nullptr;
        void* camera = nullptr;
    } imay;
    // Kit 3: the camera's address and login (for its watermark request), sizes and the input.
    struct Vivotek {
        std::string host, user, password;
        int port = 80;
        int inWidth = 0, inHeight = 0, outWidth = 0, outHeight = 0;
        uint8_t* inData = nullptr;
    } vivotek;
};

// The engine's timer window: repeats a PTZ word every 20 ms (timer 1) on its owner; while a
// kit's alignment window is open it looks for it every 500 ms (timer 2) and, once it has
// closed, posts kAlignmentClosed with (owner engine's identity, slot) to its target window.
class CTimerWnd : public QObject, public vyra::WindowTimers {
public:
    static constexpr int kRepeatMs = 20;
    static constexpr int kAlignmentPollMs = 500;
    static constexpr int kAlignmentClosed = 0x0400 + 1372; // WM_USER + 1372
    void SetOwner(CPanorama* owner) { m_owner = owner; }
    void SetTarget(vyra::CommandTarget* target, int slot)
    {
        m_target = target;
        m_slot = slot;
    }
    void StartRepeat(const std::string& command);
    void StopRepeat() { KillTimer(1); }
    // Starts timer 2; windowTitle is the title of the kit's alignment window.
    void WatchAlignment(const QString& windowTitle);
    const std::string& Command() const { return m_command; }
    void OnTimer(int id) override;

private:
    CPanorama* m_owner = nullptr;
    std::string m_command;
    vyra::CommandTarget* m_target = nullptr;
    int m_slot = 0;
    QString m_alignmentTitle;
};

class CPanorama {
public:
    CPanorama();
    virtual ~CPanorama();
    CPanorama(const CPanorama&) = delete;
    CPanorama& operator=(const CPanorama&) = delete;

    virtual bool Init(const PANORAMA_SETUP& setup) = 0;
    virtual bool GetOutput(void** data, int* width, int* height) = 0;
    virtual bool OutputSizeDiffers(int width, int height) = 0;
    virtual void SetOutputSize(int width, int height) = 0;
    virtual bool Render() = 0;
    // One of the PTZ words; repeated every 20 ms until "STOP" ("HOME" acts once at once).
    virtual bool PtzCommand(const std::string& command);
    virtual bool Move(float dx, float dy, float dz, int mode, int width, int height) = 0;
    virtual bool GetPosition(float* pan, float* tilt, float* zoom) = 0;
    virtual int HitTest(int x, int y, int width, int height) = 0;
    virtual void SetViewType(int viewType) = 0;
    virtual void GetViewType(int* viewType) = 0;
    virtual void SetMountPosition(int position) = 0;
    virtual void GetMountPosition(int* position) = 0;
    virtual void StartAlignment() { }
    virtual bool InputDiffers(int width, int height, const void* data) = 0;
    virtual void SetInput(int width, int height, const void* data) = 0;
    virtual void GetEngineCameraData(const void** data) { (void)data; }
    virtual void SetViewPositions(const PanoramaDisplayTypes& list) = 0;
    virtual void GetViewPositions(PanoramaDisplayTypes* out) = 0;

    bool IsReady() const { return m_bReady; }
    int GetSDKType() const { return m_nSDKType; }
    int GetLensType() const { return m_nLensType; }
    int SelectedPane() const { return m_nSelectedPane; }
    bool IsRepeating() const { return m_bRepeat; }
    CTimerWnd& TimerWnd() { return *m_timer; }

protected:
    // One step of a PTZ word on the selected pane.
    virtual void PtzStep(const std::string& command) = 0;

    int m_nSDKType = 0;
    int m_nLensType = 0;
    bool m_bReady = false;
    int m_nKitView = 0;
    int m_nKitCamera = 0;
    int m_nSelectedPane = 0;
    bool m_bRepeat = false;
    double m_dStep = 0.1;
    std::unique_ptr<CTimerWnd> m_timer;
};
