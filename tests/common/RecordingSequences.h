/*
 * Replaces the sequence service for code that parks, resumes or checks a tour and shows layouts.
 * State comes only from the public flags: the logged commands do not alter them, so a test sets
 * each flag to the situation it wants before the call under test. The tour is a real object, owned
 * here and handed out by reference.
 */
#pragma once
// The sequences of the tests: record the calls that change something and answer the
// questions from their fields.

#include "liveview/SequenceTour.h"
#include "mainframe/layouts/ISequences.h"
#include "tests/common/CallLog.h"

namespace vyra::test {

class RecordingSequences : public ISequences, public CallLog {
public:
    bool busy = false;
    // ParkSequenceTour and UnparkSequenceTour leave this as it is; only the test changes it.
    bool parked = false;
    bool checked = false;
    bool layoutSelected = false;
    bool ownTiles = true;

    void LoadLayoutDatabase() override { Record("LoadLayoutDatabase"); }
    // What the caller does on the tour itself does not pass through this log.
    CSequenceTour& Tour() override { return m_tour; }
    bool SequenceBusy() const override { return busy; }
    bool LayoutDisplaying() const override { return false; }
    // Constant, so code that compares two generations sees no change between them.
    uint64_t ShowGeneration() const override { return 0; }
    bool LiveviewShowsOwnTiles() const override { return ownTiles; }
    bool IsSequenceParked() const override { return parked; }
    void ParkSequenceTour() override { Record("ParkSequenceTour"); }
    bool UnparkSequenceTour() override
    {
        Record("UnparkSequenceTour");
        // False whatever the parked flag holds.
        return false;
    }
    void RefreshSequenceDeviceStates() override { Record("RefreshSequenceDeviceStates"); }
    bool IsSequenceChecked() const override { return checked; }
    void StopTourForUserSwitch() override { Record("StopTourForUserSwitch"); }
    void ResumeSequenceTour() override { Record("ResumeSequenceTour"); }
    void CheckSequenceTour() override { Record("CheckSequenceTour"); }
    void OnEnableSequence() override { Record("OnEnableSequence"); }
    void FillSequenceCombos() override { Record("FillSequenceCombos"); }
    void UpdateSequenceLayoutCombo() override { Record("UpdateSequenceLayoutCombo"); }
    void ShowCellGrid(const CCellGrid&) override { Record("ShowCellGrid"); }
    void DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo*) override
    {
        Record("DisplayEachLayout", bindingKey);
    }
    void ShowLiveviewProfile() override { Record("ShowLiveviewProfile"); }
    void ShowSelectedGroupLayout() override { Record("ShowSelectedGroupLayout"); }
    void UpdateGroupLayout(const CLayoutCells&) override { Record("UpdateGroupLayout"); }
    void UpdateGroupLayoutCell(int cell, int action, CSiteInfo*) override
    {
        // The camera is left out of the entry, so a test can check only the cell and the action;
        // DropCameraOnViewer does the same.
        Record("UpdateGroupLayoutCell", cell, action);
    }
    void RenameSelectedItem() override { Record("RenameSelectedItem"); }
    bool SequenceLayoutSelected() const override { return layoutSelected; }
    void DropCameraOnViewer(int cell, int action, CSiteInfo*) override
    {
        Record("DropCameraOnViewer", cell, action);
    }
    void MoveSequenceCell(
        const QString& key, const QString& oldKey, int fromCell, int cell) override
    {
        Record("MoveSequenceCell", key, oldKey, fromCell, cell);
    }

private:
    CSequenceTour m_tour;
};

} // namespace vyra::test
