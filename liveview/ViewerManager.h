#pragma once

// The document's list of live-view tiles and the layout store that keeps copies of them (under
// the key "Liveview") while another ribbon tab is shown. User-interface thread only.

#include "devices/DeviceKeys.h"
#include "liveview/ViewerInfo.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vyra {
class CXmlDocument;
class IEnXMLDOMElement;
}

class CViewerManager {
public:
    // Answers whether the current user may watch a device live; without one set, the current
    // account's device rights decide.
    using LiveAllowedQuery = std::function<bool(const QString& deviceId)>;
    // Told of every tile just before it goes, and of a tile whose dewarping is switched off, so
    // that what is kept for the tile elsewhere (its dewarping engine and buffers) goes too.
    using ReleaseHook = std::function<void(CViewerInfo& tile)>;

    CViewerManager();
    ~CViewerManager();
    CViewerManager(const CViewerManager&) = delete;
    CViewerManager& operator=(const CViewerManager&) = delete;

    void SetLiveAllowedQuery(LiveAllowedQuery query) { m_liveAllowed = std::move(query); }
    // Each party that keeps things per tile sets its own hook, under its own address; setting
    // again replaces that party's hook, an empty one takes it away.
    void SetReleaseHook(const void* owner, ReleaseHook hook);

    int GetCount() const { return static_cast<int>(m_viewers.size()); }
    bool GetAt(int index, CViewerInfo** viewer) const;
    bool FindByUUID(const QString& viewerId, CViewerInfo** viewer) const;
    bool FindByUUIDText(const QString& text, CViewerInfo** viewer) const;
    bool FindByDeviceText(const QString& text, CViewerInfo** viewer) const;
    bool FindByCellIndex(int cellIndex, CViewerInfo** viewer) const;
    bool GetViewersOfDevice(const QString& deviceId, QList<CViewerInfo*>& out) const;
    bool HasDevice(const QString& deviceId) const;
    bool IsCellShowing(int cellIndex) const;
    int GetMaxCellIndex() const;

    bool AddViewer(int cellIndex, QWidget* window, const QString& deviceId, int width, int height,
        QString* viewerId, bool ratio, int rotation, const QString& name, bool connecting);
    bool AddViewerFromProfile(int cellIndex, const QString& deviceId, bool ratio, int rotation,
        bool osdName, bool osdTime, bool recordState, const QString& name, bool connecting);
    bool BindWindow(int cellIndex, QWidget* window, int width, int height, QString* viewerId);
    // Moves a tile into another cell and window, keeping its viewer ID and what it shows.
    bool MoveViewer(const QString& viewerId, int cellIndex, QWidget* window, int width, int height);
    bool SetConnectState(int cellIndex, const QString& deviceId, bool reconnecting);
    bool SetOSDFlags(int cellIndex, const QString& deviceId, bool name, bool time, bool record);
    bool SetPanoramaSettings(int cellIndex, bool enabled, int sdkType, int camPos, int displayMode,
        int lensType, const std::vector<PanoDisplayType>& displayTypes, const QString texts[3]);
    // Exchanges what two tiles show; each keeps its cell, viewer ID and drawing surface. False
    // when either is not found or both are the same tile.
    bool SwapViewers(const QString& viewerIdA, const QString& viewerIdB);
    // The lowest cell from firstCell on that shows nothing; stale tiles of that cell go when it
    // lies inside the cellCount cells shown now, which begin at firstCell (a later page of the
    // live view begins past 0). The tiles of cells before firstCell are never looked at.
    int GetFreeCellIndex(int cellCount, int firstCell = 0);

    bool RemoveViewer(const QString& viewerId);
    bool RemoveDevice(const QString& deviceId, bool alsoStored);
    // A deleted device: every tile of it goes (one camera may show in several cells), and every
    // stored copy, so that none comes back when a stored layout is restored.
    void RemoveDeviceEverywhere(const QString& deviceId);
    // The same for every key of the device itself or of its channels ("<ID>/…").
    void RemoveDeviceTilesOf(const QString& deviceId);
    // The tiles bound to cells go, but for those whose device key `keep` answers true for.
    bool RemoveBoundViewers(const std::function<bool(const QString& deviceKey)>& keep = {});
    bool RemoveViewersFrom(int firstCellIndex);
    bool ReleaseBoundDrawing();
    void RemoveAll();

    // The panorama dialog's preview tile: it lives only while the dialog is open, so it is
    // neither stored with a layout nor written to the profile.
    static constexpr int kPreviewCellIndex = 999;

    bool HasStoredLayout(const QString& key) const;
    bool StoreLayout(const QString& key);
    bool RestoreLayout(const QString& key);
    // The stored copies of a key that were bound to cells go, as RemoveBoundViewers does for
    // the shown tiles, `keep` alike. False when nothing is stored under the key.
    bool RemoveStoredBoundViewers(
        const QString& key, const std::function<bool(const QString& deviceKey)>& keep = {});
    // The stored copies of a key (empty when none), for readers and tests.
    std::vector<const CViewerInfo*> StoredViewers(const QString& key) const;

    // Writes "Viewer" elements under parent: the stored copies of key in the stored form, or
    // every tile in the current form. False (a failure) when nothing was written because the list
    // was empty; true when the store has no entry for the key.
    bool WriteViewers(vyra::CXmlDocument& doc, vyra::IEnXMLDOMElement& parent, const QString& key,
        bool fromStore) const;

    // Reads the "Viewer" children of a "LiveviewInfo" element into new tiles; volumeOfDevice is
    // told the "SpeakerVolume" of each device key so the camera gets it, and answers false for a
    // key no device has any more (that element is skipped).
    void ReadViewers(const vyra::IEnXMLDOMElement& liveviewInfo,
        const std::function<bool(const QString& deviceId, int volume)>& volumeOfDevice = {});

private:
    bool LiveAllowed(const QString& deviceId) const;
    // The key the deny-list is asked with.
    static QString SourceKeyOf(const QString& deviceId);
    std::vector<std::unique_ptr<CViewerInfo>>::iterator FindIt(
        const std::function<bool(const CViewerInfo&)>& pred);
    // Every removal of a tile goes through these two.
    void Erase(std::vector<std::unique_ptr<CViewerInfo>>::iterator it);
    void Release(CViewerInfo& tile);
    void EraseIf(const std::function<bool(const CViewerInfo&)>& pred);

    std::vector<std::unique_ptr<CViewerInfo>> m_viewers;
    std::map<QString, std::vector<std::unique_ptr<CViewerInfo>>> m_store;
    LiveAllowedQuery m_liveAllowed;
    std::vector<std::pair<const void*, ReleaseHook>> m_release;
};
