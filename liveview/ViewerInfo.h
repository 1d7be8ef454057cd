#pragma once

// One live-view tile: the binding of a device or NVR channel to a cell, what is drawn over the
// picture, how the picture is fitted, turned and dewarped, and the surface the pump paints into.
// Tiles live in the document's CViewerManager and are changed on the user-interface thread; the
// snapshot thread reads the tiles it photographs while the user-interface thread waits for it.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class CPanorama;

struct PanoPosition {
    float Pan = 0.0f;
    float Tilt = 0.0f;
    float Zoom = 0.0f;
    bool operator==(const PanoPosition&) const = default;
};

struct PanoDisplayType {
    QString Type;
    std::vector<PanoPosition> Positions;
    bool operator==(const PanoDisplayType&) const = default;
};

// The tile's display and panorama settings: copied whole when tiles are stored, restored or
// swapped.
struct CViewerDisplaySettings {
    int SourceWidth = 0;
    int SourceHeight = 0;
    QString Name; // on-screen name
    QString TimeText; // frame time, "%Y/%m/%d %H:%M:%S"
    bool Ratio = true; // keep the aspect ratio
    int Rotation = 0; // 0, 90, 180 or 270
    int Reserved1 = 0;
    int Reserved2 = 0;
    int ZoomFactor = 1;
    int ZoomLeft = 0;
    int ZoomTop = 0;
    int ZoomWidth = 0;
    int ZoomHeight = 0;
    bool PanoEnabled = false;
    int Reserved3 = 0;
    int PanoSdkType = 0; // dewarping kit 1, 2 or 3
    int PanoCamPos = 0;
    int PanoDisplayMode = 0;
    int PanoLensType = 0;
    QString PanoText[3];
    bool MoveActive = false;
    bool ZoomPending = false;
    float PanStep = 0.0f;
    float TiltStep = 0.0f;
    float PendingZoom = 0.0f;
    bool DisplayTypesChanged = false;
    std::vector<PanoDisplayType> DisplayTypes;
    CPanorama* Panorama = nullptr; // owned by the pump's engine list
};

// Picture area and fitted picture of a tile, in pixels.
struct ViewerGeometry {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int FitLeft = 0;
    int FitTop = 0;
    int FitWidth = 0;
    int FitHeight = 0;
    int Extra = 0;
    bool operator==(const ViewerGeometry&) const = default;
};

// Describes the tile's copy of the last decoded frame (24-bit, bottom-up rows).
struct FrameHeader {
    int32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int16_t Planes = 0;
    int16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
    uint32_t Palette0 = 0;
};

class CViewerInfo {
public:
    CViewerInfo();
    ~CViewerInfo();
    CViewerInfo(const CViewerInfo&) = delete;
    CViewerInfo& operator=(const CViewerInfo&) = delete;

    // A new tile (its own viewer ID) carrying the cell, device, geometry and display settings of
    // another; everything else at its defaults. The layout store keeps such copies.
    static CViewerInfo* MakeStoredCopy(const CViewerInfo& from);

    void Attach(int cellIndex, QWidget* window, const QString& deviceId, int width, int height,
        QString* viewerId);
    // Binds the window and (re)makes the drawing surface of the given size.
    void CreateMemoryDC(QWidget* window, int width, int height);
    void ReleaseDrawing();
    void StoreLastFrame(const FrameHeader& header, const uint8_t* pixels);
    // Records the header of a frame whose picture the caller keeps itself (a decoder's).
    void NoteLastFrame(const FrameHeader& header) { m_LastFrameHeader = header; }
    void FreeLastFrame();

    QString GetSiteID() const;
    QString GetChannelID() const;

    int GetCellIndex() const { return m_nCellIndex; }
    void SetCellIndex(int index) { m_nCellIndex = index; }
    const QString& GetViewerID() const { return m_strViewerID; }
    const QString& GetDeviceID() const { return m_strDeviceID; }
    void SetDeviceID(const QString& id) { m_strDeviceID = id; }
    bool IsLiveAllowed() const { return m_bLiveAllowed; }
    void SetLiveAllowed(bool v) { m_bLiveAllowed = v; }
    bool IsOSDNameEnabled() const { return m_bEnableOSDName; }
    void SetOSDNameEnabled(bool v) { m_bEnableOSDName = v; }
    bool IsOSDTimeEnabled() const { return m_bEnableOSDTime; }
    void SetOSDTimeEnabled(bool v) { m_bEnableOSDTime = v; }
    bool IsRecordStateEnabled() const { return m_bEnableRecordState; }
    void SetRecordStateEnabled(bool v) { m_bEnableRecordState = v; }
    int GetSpeakerVolume() const { return m_nSpeakerVolume; }
    void SetSpeakerVolume(int v) { m_nSpeakerVolume = v; }
    bool IsStreamFromRecord() const { return m_bEnableStreamFromRecord; }
    void SetStreamFromRecord(bool v) { m_bEnableStreamFromRecord = v; }
    bool IsEventShown() const { return m_bEventShown; }
    void SetEventShown(bool v) { m_bEventShown = v; }
    const QDateTime& GetEventTime() const { return m_EventTime; }
    void SetEventTime(const QDateTime& t) { m_EventTime = t; }
    bool IsRecording() const { return m_bRecording; }
    void SetRecording(bool v) { m_bRecording = v; }
    bool WasConnected() const { return m_bWasConnected; }
    void SetWasConnected(bool v) { m_bWasConnected = v; }
    bool IsConnecting() const { return m_bConnecting; }
    void SetConnecting(bool v) { m_bConnecting = v; }
    bool IsStreamConnected() const { return m_bStreamConnected; }
    void SetStreamConnected(bool v) { m_bStreamConnected = v; }
    void SetOSDName(const QString& name) { m_Display.Name = name; }
    void SetOSDTimeText(const QString& text) { m_Display.TimeText = text; }

    CViewerDisplaySettings& Display() { return m_Display; }
    const CViewerDisplaySettings& Display() const { return m_Display; }
    ViewerGeometry& Geometry() { return m_Geometry; }
    const ViewerGeometry& Geometry() const { return m_Geometry; }

    // The cell window and the tile's back buffer (the memory drawing surface).
    QWidget* GetWindow() const { return m_Window.data(); }
    void SetWindow(QWidget* w) { m_Window = w; }
    bool HasWindow() const { return !m_Window.isNull(); }
    bool HasSurface() const { return !m_Surface.isNull(); }
    QImage& Surface() { return m_Surface; }
    const QImage& Surface() const { return m_Surface; }
    int SurfaceWidth() const { return m_nWidth; }
    int SurfaceHeight() const { return m_nHeight; }

    const std::vector<uint8_t>& LastFrame() const { return m_LastFrame; }
    std::vector<uint8_t>& LastFrame() { return m_LastFrame; }
    const FrameHeader& LastFrameHeader() const { return m_LastFrameHeader; }

private:
    friend class CViewerManager;

    int m_nCellIndex = -1;
    QString m_strViewerID;
    QString m_strSpare;
    QString m_strDeviceID;
    bool m_bLiveAllowed = true;
    bool m_bEnableOSDName = true;
    bool m_bEnableOSDTime = true;
    bool m_bEnableRecordState = true;
    int m_nSpeakerVolume = 0;
    bool m_bEnableStreamFromRecord = false;
    bool m_bEventShown = false;
    QDateTime m_EventTime;
    bool m_bRecording = false;
    bool m_bWasConnected = false;
    bool m_bConnecting = true;
    std::vector<uint8_t> m_LastFrame;
    FrameHeader m_LastFrameHeader;
    bool m_bStreamConnected = true;
    int m_nSpare = 0;
    ViewerGeometry m_Geometry;
    CViewerDisplaySettings m_Display;
    QPointer<QWidget> m_Window;
    QImage m_Surface;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// State of one channel that the pump collects before copying it into each tile of the channel.
struct CHANNEL_OSD_INFO {
    QString Name;
    QString TimeText;
    bool EventShown = false;
    QDateTime EventTime = QDateTime::currentDateTime();
    bool WasConnected = false;
    bool Connecting = false;
    bool Recording = false;
    QList<CViewerInfo*> Viewers;
};
