#pragma once

// Placement of devices into the live cells and what the frame shows when the operator selects
// a device in a tree or a cell (the ribbon's device buttons, the task pane). It keeps the ids
// of the tile selected last and of the tile the cell commands act on.
//
// UI thread only.

#include "mainframe/placement/ISelection.h"

#include <QString>

namespace vyra {

class ControllerLinks;
class IFrameServices;

class SelectionController : public ISelection {
public:
    SelectionController(IFrameServices& frame, ControllerLinks& links);
    SelectionController(const SelectionController&) = delete;
    SelectionController& operator=(const SelectionController&) = delete;

    // ---- live-view placement (SelectionPlacement.cpp)
    // Places a camera, every channel of an NVR, or every device (null) into the next free
    // cells of the current grid, or (restore) into the cells their bindings mark.
    void ShowDeviceInLiveview(CDevice* device, bool restore) override;
    int GetFreeCellIndex() override;
    int PlacementCell() override;
    QString GetViewerIdAtCell(int cell) const override;
    // Sets the live-allowed flag of every tile whose device key contains key (all for empty).
    void SetViewerFlagForDevice(const QString& key, bool allowed) override;
    // Font height and width of the on-screen texts of a tile of that size.
    void GetOsdFontSize(int width, int height, int& fontHeight, int& fontWidth) const;
    // Marks the tile with this viewer ID as selected; the pump, the playback driver, the
    // on-screen text boxes and the speaker volume follow it.
    void SetSelectedDeviceKey(const QString& viewerId) override;

    // ---- selection feedback (SelectionController.cpp)
    // Nothing selected: Add and Search on, Delete and Modify off.
    void ShowNoDeviceInfo() override;
    // An NVR selected: all four device buttons on (each by its right). A camera handed in here
    // (the stream optimisation changed its stream) gets ShowCameraInfo only when the task pane
    // shows it already; otherwise nothing changes.
    void ShowDeviceInfo(CDevice* nvr) override;
    // A camera or a channel selected: Add and Search on, Delete and Modify off; the task pane
    // shows its information and, unless its connection is lost, its settings page.
    void ShowCameraInfo(CSiteInfo* camera) override;
    void ShowCameraInfo(CDevice* device) override;
    // The device buttons 61502, 117, 309, 311: on only when asked and the user has the right.
    void EnableAddNVRButton(bool on);
    void EnableDeleteNVRButton(bool on);
    void EnableModifyNVRButton(bool on) override;
    void EnableSearchDeviceButton(bool on);
    int GetDeviceTreeMode() const;

    // ---- the selected and current tiles
    QString SelectedViewerId() const override { return m_strSelectedViewerID; }
    QString CurrentViewerId() const override { return m_strCurrentViewerID; }
    void SetCurrentViewerID(const QString& viewerId) override { m_strCurrentViewerID = viewerId; }

private:
    // The cells shown: from the lowest cell index of the grid (past 0 on a later page of the
    // live view), or the one cell of the single view (the cell of the page shown on the live-view
    // tab, 0 elsewhere, where the placement puts it in cell 0).
    struct ShownCells {
        int first = 0;
        int count = 0;
    };
    ShownCells CellsShown() const;
    bool ShowKeyInView(int cell, const QString& key, bool replace, bool single);
    void SaveAfterPlacement();
    void SetDeviceButtons(bool add, bool del, bool modify, bool search);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    QString m_strSelectedViewerID; // the tile the operator selected last
    QString m_strCurrentViewerID; // the tile the cell commands act on
    QString m_strShownKey; // the device the task pane shows; empty when none
};

} // namespace vyra
