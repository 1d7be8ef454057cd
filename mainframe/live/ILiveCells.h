#pragma once

// The live cells' shared state as the other concerns see it: the on-screen text switches,
// the empty-cell picture, snapshots, and the operations on every tile.

#include <QImage>
#include <QString>

class CViewerInfo;

namespace vyra {

class ILiveCells {
public:
    virtual ~ILiveCells() = default;
    virtual void DefaultOsdFlags(bool& name, bool& time, bool& record) const = 0;
    virtual void UpdateOsdChecks(bool name, bool time, bool record) = 0;
    virtual void EnableOsdChecks(bool enable) = 0;
    virtual void ClearOsdButtons() = 0;
    virtual const QImage* CellBackground() const = 0;
    virtual void OpenSnapshotFolder(const QString& folder) = 0;
    virtual QImage DewarpSnapshot(
        const QString& viewerId, const CViewerInfo& asAsked, const QImage& picture) = 0;
    virtual QString SnapshotFolder() const = 0;
    virtual void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const = 0;
    virtual void OnClearAllLiveview() = 0;
    virtual bool ApplyStreamToAllCameras() = 0;
    // The camera settings page's volume: the camera and every tile that shows it.
    virtual void SetCameraVolume(int volume, const QString& key) = 0;
};

} // namespace vyra
