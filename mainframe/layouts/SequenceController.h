#pragma once

// User-defined layouts, sequence groups and the live-view tour: the layout database and the
// "User Defined..." drop-down (163, 1224), the ribbon's "Sequence", "Layout" and "Sequential
// Interval" controls (354, 732, 352), the "Enable Sequence" check (440) with the tour it runs
// inside timer 0's pass, its parking while Liveview is left, the display of a stored group
// layout, and the edits of the group layouts from the sequence trees and the cells.
//
// UI thread only.

#include "mainframe/IDialog.h"
#include "mainframe/layouts/ISequences.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDevice;
class CLayoutMenu;
class CViewLayoutDlg;

namespace vyra {

class ControllerLinks;
class IFrameServices;
class RibbonCommandUpdate;

class SequenceController : public ISequences {
public:
    SequenceController(IFrameServices& frame, ControllerLinks& links);
    ~SequenceController() override;
    SequenceController(const SequenceController&) = delete;
    SequenceController& operator=(const SequenceController&) = delete;

    // 163, 1224, 32824, 440, 354, 732, 352, 32818, 32819 and 32827; the layout database's
    // shutdown step is added by the constructor.
    void RegisterCommands();

    // ---- user-defined layouts (UserLayouts.cpp)
    // "Layout.db" of the data folder (the folder is made when missing).
    static QString GetLayoutDbPath();
    // Start-up: g_CustomLayouts from the file (made when missing); the ribbon's layout
    // drop-down is attached.
    void LoadLayoutDatabase() override;
    // 163: the layout editor, modal; OK writes the file and refreshes the live view.
    void OnUserDefinedLayout();
    // 1224: shows the user-defined layout with that key on the Liveview or Video Wall tab.
    void OnCustomLayoutChosen(const QString& key);
    // The editor, made on first use; the frame's window owns it.
    CViewLayoutDlg* LayoutEditor();

    // ---- sequence groups and the tour (SequenceController.cpp)
    CSequenceTour& Tour() override;
    bool SequenceBusy() const override { return m_bSequenceRunning; }
    uint64_t ShowGeneration() const override { return m_showGeneration; }
    bool LayoutDisplaying() const override { return m_displaying > 0; }
    bool LiveviewShowsOwnTiles() const override;
    bool IsSequenceChecked() const override;
    // A user switch ends the Liveview tour (running or waiting on another tab).
    void StopTourForUserSwitch() override;
    // Timer 0's check: steps the running tour when the current layout's dwell has passed.
    void CheckSequenceTour() override;
    void StepSequence();
    void OnEnableSequence() override;
    void FillSequenceCombos() override;
    void FillLayoutCombo();
    void FillSequenceLayoutCombo(int groupIndex);
    void UpdateSequenceLayoutCombo() override;
    void ShowSequenceInterval(int groupIndex, int layoutIndex, int seconds);
    // The Sequence and Layout combos name the group and the layout of the keys.
    void SelectInSequenceCombos(const QString& groupGuid, const QString& layoutGuid);
    // The sequence interval of an edit text: 5..600, anything else 5; rewritten tells whether
    // the edit must show the result.
    static int ClampSequenceInterval(const QString& text, bool* rewritten);

    // ---- tour parking
    // A tour that ran when Liveview was left; it goes on when Liveview comes back.
    bool IsSequenceParked() const override { return m_bSequenceParked; }
    void ParkSequenceTour() override;
    bool UnparkSequenceTour() override;
    // Liveview entered with the tour running: the controls it locks are locked again and the
    // tour starts over from its group's first layout.
    void ResumeSequenceTour() override;
    // Locks the controls a running tour locks and starts it with the group of combo 354.
    void StartSequenceTour();
    // The document's sequence layouts take the live NVRs' connection state.
    void RefreshSequenceDeviceStates() override;

    // ---- showing a stored layout (SequenceGroups.cpp)
    void DisplayEachLayout(const QString& bindingKey, CSeqLayoutInfo* layout) override;
    // A tour's step: the layout only when the account may see it.
    void DisplayTourLayout(const QString& layoutGuid, CSeqLayoutInfo* layout);
    // The current account does not have the group's layout hidden from it.
    static bool MaySeeGroupLayout(const QString& groupGuid, const QString& layoutGuid);
    void ShowCellGrid(const CCellGrid& grid) override;
    // wanted: asked before each camera is placed (placing waits); false ends the placing.
    void ShowLayoutDevices(const QString& layoutGuid,
        const std::vector<std::shared_ptr<CDevice>>& devices,
        const std::function<bool()>& wanted = {});
    void ShowLiveviewProfile() override;
    // After the operator's tiles came back: cameras shown before that no tile holds stop, the
    // tiles' cameras play.
    void FollowTilesWithStreams(const QSet<QString>& shownBefore);
    void ShowSelectedGroupLayout() override;
    bool IsKeyOutsideSequenceLayout(const QString& key, CSeqLayoutInfo* layout) const;

    // ---- edits of the selected group layout (SequenceGroups.cpp)
    // action 1 records the camera in the cell of the selected group layout, 2 removes the
    // cell's binding, 3 clears the layout's devices.
    void UpdateGroupLayoutCell(int cell, int action, CSiteInfo* camera) override;
    // A grid chosen while a group layout is shown becomes that layout's grid.
    void UpdateGroupLayout(const CLayoutCells& cells) override;
    // A group layout item is selected in the device pane.
    bool SequenceLayoutSelected() const override;
    // The camera of the current tile (or the one given) into (1) or out of (2) the edited
    // group layout's cell.
    void DropCameraOnViewer(int cell, int action, CSiteInfo* camera) override;
    // A tile dragged onto another while a group layout is edited: the layout's cells follow.
    void SwapGroupLayoutCells(
        const QString& keyA, const QString& keyB, int cellA, int cellB, int tab);
    void MoveSequenceCell(
        const QString& key, const QString& oldKey, int fromCell, int cell) override;

    // ---- commands of the sequence trees (SequenceGroups.cpp)
    void OnAddSequenceGroup();
    void OnAddLayout();
    void OnDelLayout();
    void DeleteSelectedGroup();
    void RenameSelectedItem() override;
    void DeleteSelectedLayouts();

    // The live-view tour runs (set by the tour).
    bool m_bSequenceRunning = false;

private:
    void UpdateUserLayoutButton(RibbonCommandUpdate& update);
    void OnSequenceCombo(int id, const QVariant& index);
    void OnSequenceLayoutCombo(int id, const QVariant& index);
    void OnSequenceInterval(int id, const QVariant& text);
    // The interval edits report their finished value (Enter, focus out) here.
    void HookIntervalEdits();
    void OnIntervalFinished();
    // Clamps, shows the clamped text and stores it (Liveview) or sends it to the wall.
    void ApplySequenceInterval(const QString& text);
    void StoreSequenceInterval(int seconds);
    // Remembers the layout the Liveview "Layout" combo names.
    void NoteLiveLayout(int groupIndex, int layoutIndex);

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    QPointer<CViewLayoutDlg> m_layoutEditor;
    // The editor's texts in the dialog registry (the editor may go first).
    struct EditorTexts : IDialog {
        void ReloadString() override;
        QPointer<CViewLayoutDlg> editor;
    };
    EditorTexts m_editorTexts;
    bool m_editorTextsRegistered = false;
    CLayoutMenu* m_layoutMenu = nullptr; // child of the frame's window
    std::unique_ptr<CSequenceTour> m_tour;
    bool m_bSequenceParked = false; // the tour ran when Liveview was left
    // Context of the interval edits' finish connections: they go with the controller.
    QObject m_intervalHooks;
    int m_intervalTab = -1; // the tab the interval was typed on
    bool m_bIntervalTyped = false;
    // Counts every layout display and every tour start or end: a display whose waits saw it
    // change has been overtaken and places nothing more.
    uint64_t m_showGeneration = 0;
    // Layout displays under way (their waits run events). Their own stops give way to what
    // is chosen in them, so that waits for nothing.
    int m_displaying = 0;
    // Stops of the shown streams run for a command other than a layout display: what places or
    // plays cameras waits for them to end.
    bool ForeignStopsRunning() const;
    bool m_bStepping = false; // a step is showing its layout (its waits run timer passes)
    // The group chosen in the Liveview tab's "Sequence" combo; the Video Wall tab fills the
    // same combo with its own list, so the choice is found again by its GUID.
    QString m_strLiveGroupGUID;
    // The layout the Liveview "Layout" combo names; a refill for its group keeps it.
    QString m_strLiveLayoutGUID;
};

} // namespace vyra
