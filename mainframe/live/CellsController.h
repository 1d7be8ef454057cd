#pragma once

// The live-view cells: what the cells ask of the frame (on-screen text switches, the empty-cell
// picture, snapshots) and the cell commands carried out for the selected cell (stream choice,
// automatic stream choice, stream from record, speaker volume, clearing every cell).
//
// UI thread only.

#include "mainframe/live/ILiveCells.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CDeviceManager;
class CSiteInfo;
class CViewerInfo;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class CellsController : public ILiveCells {
public:
    CellsController(IFrameServices& frame, ControllerLinks& links);
    CellsController(const CellsController&) = delete;
    CellsController& operator=(const CellsController&) = delete;

    // The cell commands: 32816, 341..343, 609, the cell menu's stream commands, 541..543, 528.
    void RegisterCommands();

    // ---- on-screen texts
    // The texts a new tile starts with (name, time, recording state).
    void DefaultOsdFlags(bool& name, bool& time, bool& record) const override;
    // Commands 341 to 343: the box's text on or off on the tile clicked last, and for new tiles.
    void OnToggleOsd(int id);
    // A live-view cell was clicked: the three on-screen text boxes follow its tile.
    void UpdateOsdChecks(bool name, bool time, bool record) override;
    void EnableOsdChecks(bool enable) override;
    // Unchecks the three on-screen text buttons.
    void ClearOsdButtons() override;
    // The tile's on-screen text of box 341, 342 or 343 on or off.
    static void SetTileOsd(CViewerInfo& tile, int checkId, bool on);
    // 541..543: the check state of 341..343 to every tile (live-view tab only).
    void ApplyOsdToAllTiles(int checkId);
    // The current user's right for the on-screen text of that check box (341, 342 or 343).
    static bool OsdRightOf(int checkId);

    // ---- the empty-cell picture and snapshots
    // The document's empty-cell picture; null without a document or picture.
    const QImage* CellBackground() const override;
    QString SnapshotFolder() const override;
    void SnapshotFormats(bool& bmp, bool& jpg, bool& png) const override;
    void OpenSnapshotFolder(const QString& folder) override;
    // Tests replace the desktop's folder opening.
    static void SetSnapshotFolderOpener(std::function<void(const QString&)> opener);
    // The program that opens a folder on the desktop ("xdg-open"; empty: that one again).
    static void SetSnapshotFolderProgram(const QString& program);
    // A snapshot of a dewarped tile: the picture through the tile's dewarping while the tile
    // still shows the camera, else through the settings the tile had when the snapshot was
    // asked (null when not dewarped: the picture is saved as it is).
    QImage DewarpSnapshot(
        const QString& viewerId, const CViewerInfo& asAsked, const QImage& picture) override;

    // ---- cell commands; they act on the current tile (the selection's CurrentViewerId)
    // Stops every shown device and empties every cell (32823, 609).
    void OnClearAllLiveview() override;
    // 32816: every tile's stream index again to the engine. False without a document.
    bool ApplyStreamToAllCameras() override;
    // Stream 0 is stream 1. The tile is the one selected when the command came (`viewerId`,
    // or the current one): a click inside the command's waits selects another, not this one.
    // On the Video Wall tab the command was chosen while the wall's monitor choice counted
    // `wallChoice` (or now): under another monitor it is not pushed.
    void SetSelectedCellStream(
        int stream, QString viewerId = {}, std::optional<uint64_t> wallChoice = {});
    void SetAllCellsStream(int stream);
    void ToggleSelectedCellAutoSwitch();
    void ToggleSelectedCellStreamFromRecord(QString viewerId = {});
    // Slider 528: the selected tile's camera volume and audio.
    void OnSpeakerVolume(int position);
    // Slider 528 at the position, its caption with the percentage.
    void SetSpeakerVolumeSlider(int position);
    // "Speaker Volume (26%)".
    static QString SpeakerVolumeCaption(int position);
    // The camera settings page's volume for every tile of the key.
    void SetCameraVolume(int volume, const QString& key) override;
    void SetCameraAudio(CSiteInfo* camera, int volume);

private:
    // "group/layout" GUIDs of the group layout the device pane shows; empty for the
    // operator's own live view.
    QString ShownGroupLayout() const;
    // The tile of the current viewer and the document's devices; null without either.
    CViewerInfo* SelectedTile(CDeviceManager*& devices) const;
    // The tile of that viewer ID (null when it is gone), and the devices.
    CViewerInfo* TileOf(const QString& viewerId, CDeviceManager*& devices) const;

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    // The on-screen texts new tiles start with; the boxes 341..343 set them.
    bool m_bOsdName = true;
    bool m_bOsdTime = false;
    bool m_bOsdRecord = true;
};

} // namespace vyra
