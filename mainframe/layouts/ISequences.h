#pragma once

// The sequence groups, their layouts and the live-view tour as the other concerns see them.

#include <QString>

#include <cstdint>

class CCellGrid;
class CLayoutCells;
class CSeqLayoutInfo;
class CSequenceTour;
class CSiteInfo;

namespace vyra {

class ISequences {
public:
    virtual ~ISequences() = default;
    // Start-up: the layout database read and the ribbon's layout drop-down attached.
    virtual void LoadLayoutDatabase() = 0;
    virtual CSequenceTour& Tour() = 0;
    virtual bool SequenceBusy() const = 0;
    // Counts what the live grid was given to show (a layout displayed, the tour started or
    // ended, the operator's tiles brought back): a command that waits sees whether its grid
    // was replaced meanwhile.
    virtual uint64_t ShowGeneration() const = 0;
    // A stored layout is being shown (its view change, stops and placing wait): the grid and
    // the device pane's selection already belong to the layout coming up, its tiles not yet.
    virtual bool LayoutDisplaying() const = 0;
    // The live view shows the operator's own tiles: the Liveview tab is in front, no tour runs
    // (nor waits for the tab) and no stored group layout is on screen.
    virtual bool LiveviewShowsOwnTiles() const = 0;
    virtual bool IsSequenceParked() const = 0;
    // Liveview left: a running tour waits for it (parked), showing and starting nothing.
    virtual void ParkSequenceTour() = 0;
    // Liveview back: a parked tour runs again; true when the tour runs.
    virtual bool UnparkSequenceTour() = 0;
    virtual void RefreshSequenceDeviceStates() = 0;
    virtual bool IsSequenceChecked() const = 0;
    virtual void StopTourForUserSwitch() = 0;
    virtual void ResumeSequenceTour() = 0;
    virtual void CheckSequenceTour() = 0;
    virtual void OnEnableSequence() = 0;
    virtual void FillSequenceCombos() = 0;
    virtual void UpdateSequenceLayoutCombo() = 0;
    virtual void ShowCellGrid(const CCellGrid& grid) = 0;
    virtual void DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo* layout) = 0;
    virtual void ShowLiveviewProfile() = 0;
    virtual void ShowSelectedGroupLayout() = 0;
    virtual void UpdateGroupLayout(const CLayoutCells& cells) = 0;
    virtual void UpdateGroupLayoutCell(int cell, int action, CSiteInfo* camera) = 0;
    virtual void RenameSelectedItem() = 0;
    virtual bool SequenceLayoutSelected() const = 0;
    virtual void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) = 0;
    virtual void MoveSequenceCell(const QString& key, const QString& oldKey, int fromCell, int cell)
        = 0;
};

} // namespace vyra
