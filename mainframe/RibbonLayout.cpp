// The ribbon tables. Rows are built in order; a command on several tabs has one row per copy
// and every copy shares one state, so its rows agree on right, start and captions.
#include "mainframe/RibbonLayout.h"

#include "mainframe/CommandIds.h"
#include "mainframe/RibbonIcons.h"
#include "platform/ui/StringTable.h"

#include <QMenu>

namespace vyra {

namespace {

using K = RibbonControlKind;
using R = FrameRight;
using S = RibbonStart;
// Names the bare bool of the manual column. OptionsOf hands it to the control as manualUpdate;
// rows that do not want it spell out false.
constexpr bool kManual = true;
// The icon column holds the edge in pixels, not a picture id: the picture follows from the command
// id, and 0 sets no icon.
constexpr int kLarge = 32;
constexpr int kSmall = 16;
// Needed beside 0, because 0 in the caption column is not empty but means the string with the
// row's own id.
constexpr int kNoText = kRibbonNoText;

// The tab ids serve twice: they tie groups and rows to their tab, and they are the string ids of
// the tab captions.
constexpr int kLive = kRibbonTabLiveview;
constexpr int kMap = kRibbonTabEmap;
constexpr int kPlay = kRibbonTabPlayback;
constexpr int kWall = kRibbonTabVideoWall;
// Not a tab, so it has no entry in kTabs. Rows with it go straight into the tab row, and their
// group column is not read.
constexpr int kRow = kRibbonTabRow;

// Tabs are added in this order. The second column is the right that decides whether the tab is
// shown; a tab that ends up hidden still gets its groups and controls.
const RibbonTabRow kTabs[] = {
    { kLive, R::None },
    { kMap, R::Emap },
    { kPlay, R::Playback },
    { kWall, R::Matrix },
};

// Columns are tab, group id, caption and visible. A group id may stand under several tabs, as
// kPanel does, so a group is found by tab and id together. A row in kRows whose pair is missing
// here gets no control there. The caption is normally the string with the group's own id;
// kPlaybackTools takes string 137 instead. The monitors row writes 0 only to reach the visible
// column, and keeps its own id as caption.
const RibbonGroupRow kGroups[] = {
    { kLive, grp::kDevice },
    { kLive, grp::kSettings },
    { kLive, grp::kLiveviewSettings },
    { kLive, grp::kSequence },
    { kLive, grp::kPanel },
    { kLive, grp::kDisplayMode },
    { kLive, grp::kPlayback },

    { kMap, grp::kEmap },
    { kMap, grp::kPanel },
    { kMap, grp::kPopout },
    { kMap, grp::kPopoutSettings },
    { kMap, grp::kPlayback },

    { kPlay, grp::kPlaybackTools, 137 },
    { kPlay, grp::kPanel },
    { kPlay, grp::kDisplayMode },

    { kWall, grp::kServer },
    { kWall, grp::kMonitors, 0, false }, // monitor buttons are added per server
    { kWall, grp::kMonitorSettings },
    { kWall, grp::kSequence },
    { kWall, grp::kDisplayMode },
    { kWall, grp::kPlayback },
};

// tab, group, id, kind, right, start, manual, icon, caption, tooltip, width, maxLength
const RibbonRow kRows[] = {
    // ---- Liveview
    { kLive, grp::kDevice, cmd::kAddNvr, K::LargeButton, R::DeviceAdd, S::Disabled, kManual, kLarge,
        124 },
    { kLive, grp::kDevice, cmd::kDeleteDevice, K::LargeButton, R::DeviceDelete, S::Disabled,
        kManual, kLarge },
    { kLive, grp::kDevice, cmd::kModifyDevice, K::LargeButton, R::DeviceModify, S::Disabled,
        kManual, kLarge },
    { kLive, grp::kDevice, cmd::kSearchDevice, K::LargeButton, R::DeviceSearch, S::ByRight, kManual,
        kLarge },

    { kLive, grp::kSettings, cmd::kSettings, K::LargeButton, R::Setting, S::ByRight, kManual,
        kLarge },

    { kLive, grp::kLiveviewSettings, cmd::kDeleteAllLiveviews, K::LargeButton, R::DisableLiveview,
        S::ByRight, kManual, kLarge },
    { kLive, grp::kLiveviewSettings, cmd::kShowChannelName, K::CheckBox, R::OsdName, S::Disabled,
        kManual },
    { kLive, grp::kLiveviewSettings, cmd::kShowChannelTime, K::CheckBox, R::OsdTime, S::Disabled,
        kManual },
    { kLive, grp::kLiveviewSettings, cmd::kShowRecordingStatus, K::CheckBox, R::RecordState,
        S::Disabled, kManual },
    { kLive, grp::kLiveviewSettings, cmd::kSpeakerVolume, K::Slider, R::None, S::Enabled, kManual,
        0, 530 },
    // Apply one on-screen text to every tile: icons only, the texts are their tooltips.
    { kLive, grp::kLiveviewSettings, cmd::kApplyAllOsdName, K::SmallButton, R::OsdName, S::ByRight,
        kManual, kSmall, kNoText, 539 },
    { kLive, grp::kLiveviewSettings, cmd::kApplyAllOsdTime, K::SmallButton, R::OsdTime, S::ByRight,
        kManual, kSmall, kNoText, 540 },
    { kLive, grp::kLiveviewSettings, cmd::kApplyAllRecordState, K::SmallButton, R::RecordState,
        S::ByRight, kManual, kSmall, kNoText, 563 },

    { kLive, grp::kSequence, cmd::kSequenceCombo, K::ComboBox, R::SeqSetting, S::Disabled, kManual,
        0, 0, 0, 180 },
    { kLive, grp::kSequence, cmd::kSequenceLayoutCombo, K::ComboBox, R::SeqSetting, S::Disabled,
        kManual, 0, 0, 0, 180 },
    { kLive, grp::kSequence, cmd::kSequenceInterval, K::Edit, R::SeqSetting, S::Disabled, kManual,
        0, 0, 355, 180, 3 },
    { kLive, grp::kSequence, cmd::kEnableSequence, K::CheckBox, R::SeqSetting, S::Disabled, kManual,
        0, 353 },

    { kLive, grp::kPanel, cmd::kDevicePanel, K::CheckBox, R::ShowHide },
    { kLive, grp::kPanel, cmd::kToolPanel, K::CheckBox, R::ShowHide },
    { kLive, grp::kPanel, cmd::kTimelinePanel, K::CheckBox, R::ShowHide },
    { kLive, grp::kPanel, cmd::kEventPanel, K::CheckBox, R::ShowHide },
    { kLive, grp::kPanel, cmd::kEventPanelTools, K::CheckBox, R::ShowHide },

    { kLive, grp::kDisplayMode, cmd::kLayout1x1, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout2x2, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout3x3, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout4x4, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout5x5, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout6x6, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout7x7, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout8x8, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kLayout9x9, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kFullScreen, K::SmallButton, R::SplitterFullScreen, S::Enabled,
        false, kSmall },
    { kLive, grp::kDisplayMode, cmd::kUserDefinedLayout, K::PopupButton, R::SplitterCustomLayout,
        S::Enabled, false, kSmall, 0, 434 },

    { kLive, grp::kPlayback, cmd::kPlayback, K::LargeButton, R::PlaybackProgram, S::ByRight,
        kManual, kLarge },

    // ---- E-map
    { kMap, grp::kEmap, cmd::kGoogleMap, K::SmallButton, R::None, S::Enabled, false, kSmall },
    { kMap, grp::kEmap, cmd::kEmap, K::SmallButton, R::None, S::Enabled, false, kSmall },
    { kMap, grp::kEmap, cmd::kAddMap, K::SmallButton, R::None, S::Enabled, false, kSmall },
    { kMap, grp::kEmap, cmd::kDeleteMap, K::SmallButton, R::None, S::Enabled, false, kSmall },

    { kMap, grp::kPanel, cmd::kDevicePanel, K::CheckBox, R::ShowHide },
    { kMap, grp::kPanel, cmd::kToolPanel, K::CheckBox, R::ShowHide },
    { kMap, grp::kPanel, cmd::kTimelinePanel, K::CheckBox, R::ShowHide },
    { kMap, grp::kPanel, cmd::kEventPanel, K::CheckBox, R::ShowHide },
    { kMap, grp::kPanel, cmd::kEventPanelTools, K::CheckBox, R::ShowHide },
    { kMap, grp::kPanel, cmd::kMapPanel, K::CheckBox, R::ShowHide },

    { kMap, grp::kPopout, cmd::kAutoPopEvent, K::CheckBox, R::None, S::Enabled, kManual },
    { kMap, grp::kPopout, cmd::kAutoPopDI, K::CheckBox, R::None, S::Enabled, kManual },
    { kMap, grp::kPopout, cmd::kAutoPopNVRDI, K::CheckBox, R::None, S::Enabled, kManual },
    { kMap, grp::kPopout, cmd::kAutoRelieveAlarm, K::CheckBox, R::None, S::Enabled, kManual },

    { kMap, grp::kPopoutSettings, cmd::kPopoutLimit, K::ComboBox, R::None, S::Enabled, kManual, 0,
        0, 0, 250 },
    { kMap, grp::kPopoutSettings, cmd::kPopoutDuration, K::ComboBox, R::None, S::Enabled, kManual,
        0, 0, 0, 250 },

    { kMap, grp::kPlayback, cmd::kPlayback, K::LargeButton, R::PlaybackProgram, S::ByRight, kManual,
        kLarge },

    // ---- Playback
    // The time-search list: one entry per NVR, filled when the tab is entered.
    { kPlay, grp::kPlaybackTools, cmd::kTimeSearch, K::PopupButton, R::None, S::Disabled, kManual,
        0, 153 },

    { kPlay, grp::kPanel, cmd::kDevicePanel, K::CheckBox, R::ShowHide },
    { kPlay, grp::kPanel, cmd::kToolPanel, K::CheckBox, R::ShowHide },
    { kPlay, grp::kPanel, cmd::kTimelinePanel, K::CheckBox, R::ShowHide },
    { kPlay, grp::kPanel, cmd::kEventPanel, K::CheckBox, R::ShowHide },
    { kPlay, grp::kPanel, cmd::kEventPanelTools, K::CheckBox, R::ShowHide },

    { kPlay, grp::kDisplayMode, cmd::kLayout1x1, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kPlay, grp::kDisplayMode, cmd::kLayout2x2, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kPlay, grp::kDisplayMode, cmd::kLayout3x3, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kPlay, grp::kDisplayMode, cmd::kLayout4x4, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kPlay, grp::kDisplayMode, cmd::kFullScreen, K::SmallButton, R::SplitterFullScreen, S::Enabled,
        false, kSmall },

    // ---- Video Wall
    { kWall, grp::kServer, cmd::kWallConnect, K::LargeButton, R::None, S::Enabled, kManual,
        kLarge },
    { kWall, grp::kServer, cmd::kWallDisconnect, K::LargeButton, R::None, S::Disabled, kManual,
        kLarge },
    { kWall, grp::kServer, cmd::kWallReset, K::LargeButton, R::None, S::Disabled, kManual, kLarge },
    { kWall, grp::kServer, cmd::kIdentifyMonitors, K::SmallButton, R::None, S::Disabled, kManual,
        kSmall },
    { kWall, grp::kServer, cmd::kDirectConnection, K::CheckBox, R::None, S::Disabled, kManual },
    { kWall, grp::kServer, cmd::kMonitorCombo, K::ComboBox, R::None, S::Enabled, kManual, 0, 0, 0,
        150 },

    { kWall, grp::kMonitorSettings, cmd::kMonitorNormalMode, K::SmallButton, R::None, S::Disabled,
        kManual },
    { kWall, grp::kMonitorSettings, cmd::kMonitorSequenceMode, K::SmallButton, R::None, S::Disabled,
        kManual },
    { kWall, grp::kMonitorSettings, cmd::kMonitorEventMode, K::SmallButton, R::None, S::Disabled,
        kManual },

    { kWall, grp::kSequence, cmd::kSequenceCombo, K::ComboBox, R::SeqSetting, S::Disabled, kManual,
        0, 0, 0, 180 },
    { kWall, grp::kSequence, cmd::kSequenceLayoutCombo, K::ComboBox, R::SeqSetting, S::Disabled,
        kManual, 0, 0, 0, 180 },
    { kWall, grp::kSequence, cmd::kSequenceInterval, K::Edit, R::SeqSetting, S::Disabled, kManual,
        0, 0, 355, 180, 3 },
    { kWall, grp::kSequence, cmd::kEnableSequence, K::CheckBox, R::SeqSetting, S::Disabled, kManual,
        0, 353 },

    { kWall, grp::kDisplayMode, cmd::kLayout1x1, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout2x2, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout3x3, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout4x4, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout5x5, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout6x6, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout7x7, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout8x8, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    { kWall, grp::kDisplayMode, cmd::kLayout9x9, K::SmallButton, R::SplitterNormal, S::Enabled,
        false, kSmall },
    // A field of width 0 that only carries state.
    { kWall, grp::kDisplayMode, cmd::kWallLayoutField, K::Edit, R::None, S::Disabled, kManual, 0,
        kNoText, 0, 0 },
    { kWall, grp::kDisplayMode, cmd::kUserDefinedLayout, K::PopupButton, R::SplitterCustomLayout,
        S::Enabled, false, kSmall, 0, 434 },

    { kWall, grp::kPlayback, cmd::kPlayback, K::LargeButton, R::PlaybackProgram, S::ByRight,
        kManual, kLarge },

    // ---- tab row: current user (caption set with the user's name), switch user, about
    { kRow, 0, cmd::kCurrentUserLabel, K::Label, R::None, S::Enabled, kManual, 0, kNoText },
    { kRow, 0, cmd::kSwitchUser, K::SmallButton, R::None, S::Enabled, kManual, kSmall, 552, 552 },
    { kRow, 0, cmd::kAccountManage, K::SmallButton, R::AccountManager, S::ByRight, kManual, kSmall,
        326, 326 },
    { kRow, 0, cmd::kAbout, K::SmallButton, R::None, S::Enabled, kManual, kSmall, kNoText, 259 },
};

} // namespace

// A view of a constant table that lasts as long as the program, so callers may keep it.
std::span<const RibbonTabRow> RibbonTabRows()
{
    return kTabs;
}

// The order within a tab is the order in which BuildRibbonBar adds the groups.
std::span<const RibbonGroupRow> RibbonGroupRows()
{
    return kGroups;
}

// The columns are positional, so a value in the wrong place often still compiles. Take
// kSequenceInterval: icon 0 sets none, caption 0 means the string of its own id, tooltip 355 is a
// string id, 180 is the width and 3 the longest input. kAddNvr has caption 124 and so does not use
// its own id. A command that stands on several tabs needs the same change in each of its rows.
std::span<const RibbonRow> RibbonRows()
{
    return kRows;
}

namespace {

// Tab, group and command ids are also string ids, so a new id needs a text in the string table
// unless its row names another caption or none.
QString RibbonString(int id)
{
    return StringTable::Load(id);
}

// The text of a caption or tooltip column: a string id, 0 for the fallback id, or none.
QString TextOf(int column, int fallback)
{
    // For a caption, kNoText gives an empty string, 0 gives the string of the fallback id, and 434
    // gives string 434.
    if (column == kRibbonNoText)
        return QString();
    return RibbonString(column ? column : fallback);
}

RibbonControlOptions OptionsOf(const RibbonRow& row)
{
    // Carries over only what the control needs when it is created. Right, start state, icon and
    // tooltip are applied by id afterwards.
    RibbonControlOptions o;
    o.width = row.width;
    o.maxLength = row.maxLength;
    o.manualUpdate = row.manual;
    return o;
}

} // namespace

// Fills the bar in a fixed order: tabs, groups, controls, and last the visibility of the tabs,
// since each step looks up what the one before has added. The rights are read during this call
// only and not kept. New drop-down menus become children of menuOwner, which deletes them with
// itself. A button that already has a menu keeps it, so that a second copy of a command such as
// kUserDefinedLayout does not replace the first one's.
void BuildRibbonBar(RibbonBar& ribbon, const CFrameRights& rights, QWidget* menuOwner)
{
    for (const RibbonTabRow& t : RibbonTabRows())
        ribbon.AddTab(t.id, RibbonString(t.id));
    for (const RibbonGroupRow& g : RibbonGroupRows()) {
        // A group whose tab is not found is skipped without a message. Hidden groups are still
        // created, so they can be found and filled later.
        if (RibbonTab* tab = ribbon.FindTab(g.tab))
            tab->AddGroup(g.id, RibbonString(g.caption ? g.caption : g.id))->SetVisible(g.visible);
    }
    for (const RibbonRow& row : RibbonRows()) {
        const QString caption = TextOf(row.caption, row.id);
        // Stays null when the row's tab or group does not exist; the row is then dropped before
        // its tooltip, icon and state are set.
        QWidget* control = nullptr;
        // Tested before the tab lookup because the tab row is no entry of the tab table.
        if (row.tab == kRibbonTabRow) {
            control = ribbon.AddTabRowControl(row.kind, row.id, caption, OptionsOf(row));
        } else if (RibbonTab* tab = ribbon.FindTab(row.tab)) {
            if (RibbonGroup* group = tab->FindGroup(row.group))
                control = group->Add(row.kind, row.id, caption, OptionsOf(row));
        }
        if (!control)
            continue;
        // Here 0 means no tooltip, unlike the caption column, where it falls back to the row's id.
        // A tooltip must therefore be named even if it equals the command id, as kAbout does with
        // 259.
        if (row.tooltip)
            ribbon.SetTooltip(row.id, TextOf(row.tooltip, row.id));
        // The column's value is passed on as the pixel size, while the picture is chosen by the
        // command id.
        if (row.icon)
            ribbon.SetIcon(row.id, RibbonIcon(row.id, row.icon));
        // Enabled leaves the control as it was created and does not ask for the right here, as
        // with the layout buttons. Disabled switches it off whatever the rights say: kDeleteDevice
        // starts off even for a user who may delete. ByRight follows the right, as for kSettings.
        // The state is set by command id, so the three rows of kPlayback set it three times; if
        // they differed, the last one would win.
        if (row.start != RibbonStart::Enabled)
            ribbon.SetEnabled(
                row.id, row.start == RibbonStart::ByRight && rights.Allows(row.right));
        // Drop-downs get their menu now; their owners fill it.
        if (row.kind == RibbonControlKind::PopupButton && !control->findChild<QMenu*>())
            ribbon.SetPopupMenu(row.id, new QMenu(menuOwner));
    }

    // Tabs the user may not use are not shown.
    for (const RibbonTabRow& t : RibbonTabRows())
        ribbon.SetTabVisible(t.id, rights.Allows(t.shownBy));
}

} // namespace vyra
