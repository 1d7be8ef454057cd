// Sequence groups: the ribbon's "Sequence", "Layout" and "Sequential Interval" controls, the
// "Enable Sequence" tour stepped inside timer 0's pass and its parking while Liveview is left.
#include "mainframe/layouts/SequenceController.h"

#include "app/VyraClientDoc.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutContent.h"
#include "liveview/LayoutDB.h"
#include "liveview/LayoutSelection.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewLayoutDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "mainframe/wall/IWall.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/ui/RibbonBar.h"

#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace vyra {

namespace {

// The frame's place of the layout database's step in the shutdown order (after the pane
// windows, before the split tree).

} // namespace

SequenceController::SequenceController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    m_links.Use(static_cast<ISequences&>(*this));
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownLayoutDatabase, QStringLiteral("layout database"), [] {
            // Every layout and, as the current layout, the live view's user-defined layout, in one
            // transaction. The key stays the current one for what is saved after the window.
            g_strLayoutKey = g_strLiveviewCustomLayout;
            QString error;
            const QString key = g_strLayoutKey;
            if (!SaveCustomLayouts(GetLayoutDbPath(), {}, &key, &error)) {
                // The file keeps what it held; so does the list.
                Trace(QStringLiteral("CMainFrame: the layouts were not saved: ") + error);
                return;
            }
            CsLock lock(g_csCustomLayouts);
            g_CustomLayouts.clear();
        });
}

SequenceController::~SequenceController()
{
    if (m_editorTextsRegistered)
        m_frame.DialogRegistry().Unregister(&m_editorTexts);
}

CSequenceTour& SequenceController::Tour()
{
    if (!m_tour)
        m_tour = std::make_unique<CSequenceTour>();
    return *m_tour;
}

void SequenceController::RegisterCommands()
{
    m_frame.RegisterCommand(
        cmd::kUserDefinedLayout, [this](int, const QVariant&) { OnUserDefinedLayout(); },
        [this](RibbonCommandUpdate& u) { UpdateUserLayoutButton(u); });
    m_frame.RegisterCommand(cmd::kLayoutMenuEntry,
        [this](int, const QVariant& key) { OnCustomLayoutChosen(key.toString()); }, {});
    m_frame.RegisterCommand(cmd::kClearGroupLayoutCells,
        [this](int, const QVariant&) { UpdateGroupLayoutCell(-1, 3, nullptr); }, {});
    m_frame.RegisterCommand(
        cmd::kEnableSequence, [this](int, const QVariant&) { OnEnableSequence(); }, {});
    m_frame.RegisterCommand(cmd::kSequenceCombo,
        [this](int id, const QVariant& index) { OnSequenceCombo(id, index); }, {});
    m_frame.RegisterCommand(cmd::kSequenceLayoutCombo,
        [this](int id, const QVariant& index) { OnSequenceLayoutCombo(id, index); }, {});
    m_frame.RegisterCommand(cmd::kSequenceInterval,
        [this](int id, const QVariant& text) { OnSequenceInterval(id, text); }, {});
    m_frame.RegisterCommand(
        cmd::kAddSequenceGroup, [this](int, const QVariant&) { OnAddSequenceGroup(); }, {});
    m_frame.RegisterCommand(
        cmd::kAddSequenceLayout, [this](int, const QVariant&) { OnAddLayout(); }, {});
    m_frame.RegisterCommand(
        cmd::kDelSequenceLayout, [this](int, const QVariant&) { OnDelLayout(); }, {});
    CLayoutContent::SetCompareSequenceQuery([] { return g_hSelectedWallLayoutItem != nullptr; });
}

// ---------------------------------------------------------------------------------------------
// The ribbon's combos

void SequenceController::OnSequenceCombo(int, const QVariant& index)
{
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().WallSequenceChosen(index.toInt());
        return;
    }
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->GetSeqManager().GetGroupGUID(unsigned(index.toInt()), m_strLiveGroupGUID);
    // A group chosen starts at its first layout.
    m_strLiveLayoutGUID.clear();
    FillSequenceLayoutCombo(index.toInt());
}

void SequenceController::OnSequenceLayoutCombo(int, const QVariant& index)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().WallLayoutChosen(index.toInt());
    } else if (ribbon) {
        NoteLiveLayout(ribbon->State(cmd::kSequenceCombo).currentIndex, index.toInt());
        ShowSequenceInterval(ribbon->State(cmd::kSequenceCombo).currentIndex, index.toInt(), 0);
    }
}

void SequenceController::OnSequenceInterval(int, const QVariant& text)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    // The edit reports every key; the clamp waits for the finished value, so that "30" can be
    // typed through its "3".
    HookIntervalEdits();
    m_intervalTab = m_frame.CurrentTab();
    m_bIntervalTyped = true;
    if (m_intervalTab == kRibbonTabVideoWall)
        return; // the wall is sent the finished value only
    bool ok = false;
    const int seconds = text.toString().trimmed().toInt(&ok);
    if (ok && seconds > 600) {
        // Three characters cannot grow back into range.
        ApplySequenceInterval(text.toString());
        return;
    }
    if (ok && seconds >= 5)
        StoreSequenceInterval(seconds);
}

void SequenceController::HookIntervalEdits()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    for (QWidget* control : ribbon->FindControls(cmd::kSequenceInterval)) {
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit)
            edit = control ? control->findChild<QLineEdit*>() : nullptr;
        if (!edit || edit->property("vyraIntervalHooked").toBool())
            continue;
        edit->setProperty("vyraIntervalHooked", true);
        QObject::connect(
            edit, &QLineEdit::editingFinished, &m_intervalHooks, [this] { OnIntervalFinished(); });
    }
}

void SequenceController::OnIntervalFinished()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    // Only what was typed on the tab still in front: a tab change ends the edit too.
    if (!ribbon || !std::exchange(m_bIntervalTyped, false) || m_frame.CurrentTab() != m_intervalTab)
        return;
    ApplySequenceInterval(ribbon->State(cmd::kSequenceInterval).text);
}

void SequenceController::ApplySequenceInterval(const QString& text)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    bool rewritten = false;
    const int seconds = ClampSequenceInterval(text, &rewritten);
    if (rewritten)
        ribbon->SetText(cmd::kSequenceInterval, QString::number(seconds));
    if (m_frame.CurrentTab() == kRibbonTabVideoWall)
        m_links.Wall().WallIntervalChanged(seconds);
    else
        StoreSequenceInterval(seconds);
}

void SequenceController::StoreSequenceInterval(int seconds)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    const RibbonCommandState& group = ribbon->State(cmd::kSequenceCombo);
    const RibbonCommandState& layout = ribbon->State(cmd::kSequenceLayoutCombo);
    CVyraClientDoc* doc = m_frame.Document();
    QString guid;
    CSeqGroupInfo* g = nullptr;
    CSeqLayoutInfo* l = nullptr;
    if (doc && doc->GetSeqManager().GetGroupGUID(unsigned(group.currentIndex), guid)
        && doc->GetSeqManager().FindGroup(guid, &g)
        && g->GetLayoutGUID(unsigned(layout.currentIndex), guid) && g->FindLayout(guid, &l)) {
        l->SetTime(seconds);
        m_frame.SaveSettings();
    }
}

int SequenceController::ClampSequenceInterval(const QString& text, bool* rewritten)
{
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    if (!ok)
        value = 0;
    const int clamped = std::clamp(value, 5, 600);
    if (rewritten)
        *rewritten = clamped != value || !ok;
    return clamped;
}

void SequenceController::FillSequenceCombos()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CVyraClientDoc* doc = m_frame.Document();
    // On the Video Wall tab the controls show the wall's sequences; Liveview fills them again
    // when it comes back.
    if (!ribbon || !doc || !ribbon->HasCommand(cmd::kSequenceCombo)
        || m_frame.CurrentTab() == kRibbonTabVideoWall)
        return;
    const CSeqManager& groups = doc->GetSeqManager();
    QStringList names;
    int index = -1;
    for (const auto& g : groups.Groups()) {
        if (g->GetGUID() == m_strLiveGroupGUID)
            index = int(names.size());
        names << g->GetName();
    }
    if (index < 0)
        index = ribbon->State(cmd::kSequenceCombo).currentIndex;
    if (index < 0 || index >= names.size())
        index = 0;
    ribbon->SetItems(cmd::kSequenceCombo, names);
    ribbon->SetChecked(cmd::kEnableSequence, m_bSequenceRunning);
    m_strLiveGroupGUID = names.isEmpty() ? QString() : groups.Groups()[size_t(index)]->GetGUID();
    if (names.isEmpty()) {
        for (int id : { cmd::kSequenceCombo, cmd::kEnableSequence, cmd::kSequenceLayoutCombo,
                 cmd::kSequenceInterval })
            ribbon->SetEnabled(id, false);
        ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
        ribbon->SetText(cmd::kSequenceInterval, QString());
        return;
    }
    const bool allowed = m_frame.Rights().Allows(FrameRight::SeqSetting);
    ribbon->SetCurrentIndex(cmd::kSequenceCombo, index);
    ribbon->SetEnabled(cmd::kSequenceCombo, allowed && !m_bSequenceRunning);
    ribbon->SetEnabled(cmd::kEnableSequence, allowed);
    FillLayoutCombo();
}

void SequenceController::FillLayoutCombo()
{
    if (RibbonBar* ribbon = m_frame.Ribbon())
        FillSequenceLayoutCombo(ribbon->State(cmd::kSequenceCombo).currentIndex);
}

void SequenceController::UpdateSequenceLayoutCombo()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (ribbon && !ribbon->State(cmd::kSequenceCombo).items.isEmpty())
        FillLayoutCombo();
}

void SequenceController::FillSequenceLayoutCombo(int groupIndex)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CVyraClientDoc* doc = m_frame.Document();
    if (!ribbon || !doc || !ribbon->HasCommand(cmd::kSequenceLayoutCombo))
        return;
    QString guid;
    CSeqGroupInfo* group = nullptr;
    if (groupIndex < 0 || !doc->GetSeqManager().GetGroupGUID(unsigned(groupIndex), guid)
        || !doc->GetSeqManager().FindGroup(guid, &group)) {
        ribbon->SetItems(cmd::kSequenceLayoutCombo, {});
        return;
    }
    // The first layout, unless the combo is filled again for the group it already showed (a view
    // choice refills it): then the layout it named stays.
    QStringList names;
    int index = 0;
    for (const auto& l : group->Layouts()) {
        if (!m_strLiveLayoutGUID.isEmpty() && l->GetGUID() == m_strLiveLayoutGUID)
            index = int(names.size());
        names << l->GetName();
    }
    ribbon->SetItems(cmd::kSequenceLayoutCombo, names);
    const bool any = !names.isEmpty();
    const bool allowed = m_frame.Rights().Allows(FrameRight::SeqSetting);
    ribbon->SetEnabled(cmd::kEnableSequence, any && allowed);
    ribbon->SetEnabled(cmd::kSequenceLayoutCombo, any && allowed && !m_bSequenceRunning);
    ribbon->SetEnabled(cmd::kSequenceInterval, any && allowed && !m_bSequenceRunning);
    if (!any) {
        ribbon->SetText(cmd::kSequenceInterval, QString());
        return;
    }
    ribbon->SetCurrentIndex(cmd::kSequenceLayoutCombo, index);
    NoteLiveLayout(groupIndex, index);
    ShowSequenceInterval(groupIndex, index, 0);
}

void SequenceController::NoteLiveLayout(int groupIndex, int layoutIndex)
{
    CVyraClientDoc* doc = m_frame.Document();
    QString guid;
    CSeqGroupInfo* group = nullptr;
    m_strLiveLayoutGUID.clear();
    if (doc && groupIndex >= 0 && layoutIndex >= 0
        && doc->GetSeqManager().GetGroupGUID(unsigned(groupIndex), guid)
        && doc->GetSeqManager().FindGroup(guid, &group)
        && group->GetLayoutGUID(unsigned(layoutIndex), guid))
        m_strLiveLayoutGUID = guid;
}

void SequenceController::SelectInSequenceCombos(const QString& groupGuid, const QString& layoutGuid)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CVyraClientDoc* doc = m_frame.Document();
    CSeqGroupInfo* group = nullptr;
    if (!ribbon || !doc || m_frame.CurrentTab() == kRibbonTabVideoWall
        || !doc->GetSeqManager().FindGroup(groupGuid, &group))
        return;
    const auto& layouts = group->Layouts();
    const auto at = std::find_if(layouts.begin(), layouts.end(),
        [&](const auto& l) { return l && l->GetGUID() == layoutGuid; });
    m_strLiveGroupGUID = groupGuid;
    FillSequenceCombos();
    const int groupIndex = ribbon->State(cmd::kSequenceCombo).currentIndex;
    const int layoutIndex = int(at - layouts.begin());
    if (at == layouts.end() || layoutIndex >= ribbon->State(cmd::kSequenceLayoutCombo).items.size())
        return;
    ribbon->SetCurrentIndex(cmd::kSequenceLayoutCombo, layoutIndex);
    NoteLiveLayout(groupIndex, layoutIndex);
    ShowSequenceInterval(groupIndex, layoutIndex, 0);
}

void SequenceController::ShowSequenceInterval(int groupIndex, int layoutIndex, int seconds)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    CVyraClientDoc* doc = m_frame.Document();
    if (!ribbon || !doc)
        return;
    ribbon->SetText(cmd::kSequenceInterval, QString());
    QString guid;
    CSeqGroupInfo* group = nullptr;
    CSeqLayoutInfo* layout = nullptr;
    if (groupIndex < 0 || layoutIndex < 0
        || !doc->GetSeqManager().GetGroupGUID(unsigned(groupIndex), guid)
        || !doc->GetSeqManager().FindGroup(guid, &group)
        || !group->GetLayoutGUID(unsigned(layoutIndex), guid) || !group->FindLayout(guid, &layout))
        return;
    if (seconds != 0)
        layout->SetTime(seconds);
    ribbon->SetText(cmd::kSequenceInterval, QString::number(layout->GetTime()));
}

// ---------------------------------------------------------------------------------------------
// The tour

bool SequenceController::IsSequenceChecked() const
{
    RibbonBar* ribbon = m_frame.Ribbon();
    return ribbon && ribbon->HasCommand(cmd::kEnableSequence)
        && ribbon->State(cmd::kEnableSequence).checked;
}

void SequenceController::OnEnableSequence()
{
    // Once the exit is under way the tour neither starts nor ends: ending it would stop its
    // cameras beside the exit's own disconnects (which take down its streams anyway).
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon || m_frame.IsClosing())
        return;
    const bool on = !IsSequenceChecked();
    // A tour starts only with the sequence right; it may always be stopped.
    if (on && !m_frame.Rights().Allows(FrameRight::SeqSetting))
        return;
    ribbon->SetChecked(cmd::kEnableSequence, on);
    ++m_showGeneration; // a layout display still waiting belongs to the tour before
    if (m_frame.CurrentTab() == kRibbonTabVideoWall) {
        m_links.Wall().OnWallEnableSequence(on);
        return;
    }
    // The operator's tiles come back when the tour stops (stored while they are still shown).
    if (on && m_frame.Document())
        m_frame.RefreshLiveviewLayouts();
    m_bSequenceRunning = on;
    m_bSequenceParked = false;
    if (on) {
        StartSequenceTour();
        return;
    }
    Tour().Stop();
    m_frame.EnablePane(kPaneDevice, 1);
    const bool allowed = m_frame.Rights().Allows(FrameRight::SeqSetting);
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
        ribbon->SetEnabled(id, allowed);
    m_frame.EnableDisplayModeGroup(true);
    m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
    ShowLiveviewProfile();
    FillSequenceCombos();
}

bool SequenceController::LiveviewShowsOwnTiles() const
{
    return m_frame.CurrentTab() == kRibbonTabLiveview && !m_bSequenceRunning && !m_bSequenceParked
        && !m_links.LiveGrid().LayoutSelection().m_bSequenceShown;
}

void SequenceController::StopTourForUserSwitch()
{
    const bool running = m_bSequenceRunning;
    if (!running && !m_bSequenceParked)
        return;
    m_bSequenceParked = false;
    ++m_showGeneration;
    if (running && m_frame.CurrentTab() == kRibbonTabLiveview && IsSequenceChecked()) {
        // As the check box ends it: the device pane, the ribbon controls and the operator's
        // own live view come back.
        OnEnableSequence();
        return;
    }
    // Parked on another tab: nothing of it is on screen; Liveview comes back without it.
    m_bSequenceRunning = false;
    Tour().Stop();
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon)
        return;
    if (ribbon->HasCommand(cmd::kEnableSequence))
        ribbon->SetChecked(cmd::kEnableSequence, false);
    const bool allowed = m_frame.Rights().Allows(FrameRight::SeqSetting);
    for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
        ribbon->SetEnabled(id, allowed);
    FillSequenceCombos();
}

void SequenceController::StartSequenceTour()
{
    // No tour starts once the exit is under way (its steps would stop and play streams).
    if (m_frame.IsClosing())
        return;
    // Ticked while the shown streams stop (a Delete All): the first layout comes once they have
    // ended, as a step would.
    if (ForeignStopsRunning()) {
        m_links.DeviceWorkers().AfterStops([this] {
            if (m_bSequenceRunning)
                StartSequenceTour();
        });
        return;
    }
    RibbonBar* ribbon = m_frame.Ribbon();
    m_frame.EnablePane(kPaneDevice, 0);
    m_frame.EnableDisplayModeGroup(false);
    m_links.LiveGrid().EnableAllViews(true);
    if (ribbon)
        for (int id : { cmd::kSequenceCombo, cmd::kSequenceLayoutCombo, cmd::kSequenceInterval })
            ribbon->SetEnabled(id, false);
    m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || !ribbon)
        return;
    QString guid;
    doc->GetSeqManager().GetGroupGUID(
        unsigned(ribbon->State(cmd::kSequenceCombo).currentIndex), guid);
    // Showing the first layout waits: the tour's timer must not step meanwhile.
    const bool stepping = std::exchange(m_bStepping, true);
    Tour().Start(doc->GetSeqManager(), guid,
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayTourLayout(key, layout); });
    m_bStepping = stepping;
}

void SequenceController::ParkSequenceTour()
{
    if (m_bSequenceRunning) {
        ++m_showGeneration;
        m_bSequenceParked = true;
        m_bSequenceRunning = false;
    }
}

bool SequenceController::UnparkSequenceTour()
{
    if (m_bSequenceParked) {
        m_bSequenceParked = false;
        m_bSequenceRunning = true;
    }
    return m_bSequenceRunning;
}

void SequenceController::ResumeSequenceTour()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (ribbon && ribbon->HasCommand(cmd::kEnableSequence))
        ribbon->SetChecked(cmd::kEnableSequence, true);
    StartSequenceTour();
    // The device tree is rebuilt for the tab after this; its group root is selected then.
    QMetaObject::invokeMethod(
        m_frame.Window(),
        [this] {
            if (m_bSequenceRunning)
                m_links.DeviceTab().SelectGroupRoot(m_bSequenceRunning);
        },
        Qt::QueuedConnection);
}

void SequenceController::CheckSequenceTour()
{
    // No step while the tab changes: leaving Liveview stops the tour's streams and parks it,
    // and a step then would show cameras that stream on behind the next tab. Liveview's
    // return starts the tour over. No step either while the shown streams stop (a Delete All,
    // a smaller grid): its cameras would play beside the stops and lose their tiles to the
    // command that waits for them; the step comes once the stops have ended.
    if (!m_bSequenceRunning || m_bStepping || !m_tour || m_frame.IsTabChanging()
        || m_links.DeviceWorkers().StopsRunning() > 0
        || m_frame.CurrentTab() == kRibbonTabVideoWall)
        return;
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    m_bStepping = true;
    const auto result = m_tour->Check(doc->GetSeqManager(),
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayTourLayout(key, layout); });
    m_bStepping = false;
    if (result == CSequenceTour::StepResult::GroupGone) {
        Trace(QStringLiteral("CMainFrame: the toured group is gone; the tour stops"));
        OnEnableSequence(); // the check box clears and the live view comes back
    }
}

void SequenceController::StepSequence()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_bStepping || m_frame.IsTabChanging()
        || m_links.DeviceWorkers().StopsRunning() > 0) // as in CheckSequenceTour
        return;
    m_bStepping = true;
    Tour().Step(doc->GetSeqManager(),
        [this](const QString& key, CSeqLayoutInfo* layout) { DisplayTourLayout(key, layout); });
    m_bStepping = false;
}

void SequenceController::RefreshSequenceDeviceStates()
{
    if (CVyraClientDoc* doc = m_frame.Document())
        doc->RefreshSequenceDeviceStates();
}

} // namespace vyra
