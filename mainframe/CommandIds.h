#pragma once

// Named ids of the main frame: ribbon tabs, ribbon groups, commands (ribbon controls and the
// frame's own command messages) and docking panes. The numbers are fixed: they are the
// string-table ids of the captions, the ids stored in the docking layout and the ids other
// windows post to the frame. A caption's text is the string of the same id unless the ribbon
// table (mainframe/RibbonLayout.cpp) names another one.

namespace vyra {

// ---- ribbon tabs
inline constexpr int kRibbonTabLiveview = 106;
inline constexpr int kRibbonTabEmap = 102;
inline constexpr int kRibbonTabPlayback = 137;
inline constexpr int kRibbonTabVideoWall = 294;
// Tab and group of the controls on the tab row, right of the tab captions.
inline constexpr int kRibbonTabRow = 0;

// ---- docking panes
inline constexpr int kPaneDevice = 127;
inline constexpr int kPaneTool = 159;
inline constexpr int kPaneEvent = 402;
inline constexpr int kPaneAdvEvent = 429;
inline constexpr int kPaneMap = 61449;
inline constexpr int kPaneVideoWall = 322;
inline constexpr int kPaneTimeLine = 157;

// ---- ribbon groups
namespace grp {
inline constexpr int kDevice = 127; // "Vyra Device"
inline constexpr int kSettings = 129; // "Settings"
inline constexpr int kLiveviewSettings = 561; // "Liveview Settings"
inline constexpr int kSequence = 350; // "Sequential Mode Setting"
inline constexpr int kPanel = 312; // "&Panel"
inline constexpr int kDisplayMode = 120; // "Display Mode"
inline constexpr int kPlayback = 137; // "Playback"
inline constexpr int kEmap = 148; // "E-map Group"
inline constexpr int kPopout = 649; // "Video Pop-out Window"
inline constexpr int kPopoutSettings = 700; // "Pop-out Window Settings"
inline constexpr int kPlaybackTools = 61468; // caption "Playback" (string 137)
inline constexpr int kServer = 321; // "Server"
inline constexpr int kMonitors = 431; // "Available Monitors"
inline constexpr int kMonitorSettings = 336; // "Monitor Settings"
} // namespace grp

// ---- commands
namespace cmd {
// Device group
inline constexpr int kAddNvr = 61502; // caption string 124 "Add NVR"
inline constexpr int kAddCamera = 61501; // the device pane's add dialog in camera mode
inline constexpr int kDeleteDevice = 117;
inline constexpr int kModifyDevice = 309;
inline constexpr int kSearchDevice = 311;
inline constexpr int kReconnectDevice = 32862; // the device tree's "Reconnect"
// Settings
inline constexpr int kSettings = 129;
// Live-view settings
inline constexpr int kDeleteAllLiveviews = 609;
inline constexpr int kShowChannelName = 341;
inline constexpr int kShowChannelTime = 342;
inline constexpr int kShowRecordingStatus = 343;
inline constexpr int kSpeakerVolume = 528; // slider, caption string 530
inline constexpr int kApplyAllOsdName = 541; // icon only, tooltip string 539
inline constexpr int kApplyAllOsdTime = 542; // tooltip string 540
inline constexpr int kApplyAllRecordState = 543; // tooltip string 563
// Sequences (Liveview and Video Wall)
inline constexpr int kSequenceCombo = 354;
inline constexpr int kSequenceLayoutCombo = 732;
inline constexpr int kSequenceInterval = 352; // edit, 3 characters, tooltip string 355
inline constexpr int kEnableSequence = 440; // caption string 353
// Commands of the sequence trees (also offered by the ribbon's sequence group menu)
inline constexpr int kAddSequenceGroup = 32818;
inline constexpr int kAddSequenceLayout = 32819;
inline constexpr int kDelSequenceLayout = 32827;
// Pane toggles
inline constexpr int kDevicePanel = 313;
inline constexpr int kToolPanel = 314;
inline constexpr int kTimelinePanel = 315;
inline constexpr int kEventPanel = 316;
inline constexpr int kEventPanelTools = 317;
inline constexpr int kMapPanel = 318;
// Display modes
inline constexpr int kLayout1x1 = 130;
inline constexpr int kLayout2x2 = 131;
inline constexpr int kLayout3x3 = 132;
inline constexpr int kLayout4x4 = 133;
inline constexpr int kLayout5x5 = 134;
inline constexpr int kLayout6x6 = 135;
inline constexpr int kLayout7x7 = 160;
inline constexpr int kLayout8x8 = 161;
inline constexpr int kLayout9x9 = 162;
inline constexpr int kFullScreen = 151;
inline constexpr int kUserDefinedLayout = 163; // drop-down of the user-defined layouts
inline constexpr int kLayoutMenuEntry = 1224; // a click on an entry of 163's drop-down
inline constexpr int kWallLayoutField = 441; // width-0 edit on the Video Wall tab
// Playback
inline constexpr int kPlayback = 137;
inline constexpr int kTimeSearch = 62503; // drop-down with one entry per NVR
inline constexpr int kArchive = 62504;
inline constexpr int kConversion = 62505;
inline constexpr int kSnapshotList = 62506;
inline constexpr int kFirstNvrTimeSearch = 61503; // one per NVR up to kLastNvrTimeSearch
inline constexpr int kLastNvrTimeSearch = 62502;
// E-map
inline constexpr int kGoogleMap = 121;
inline constexpr int kEmap = 102;
inline constexpr int kAddMap = 136;
inline constexpr int kDeleteMap = 156;
inline constexpr int kAutoPopEvent = 401;
inline constexpr int kAutoPopDI = 647;
inline constexpr int kAutoPopNVRDI = 648;
inline constexpr int kAutoRelieveAlarm = 643;
inline constexpr int kPopoutLimit = 701; // combo
inline constexpr int kPopoutDuration = 702; // combo
// Video wall
inline constexpr int kWallConnect = 146;
inline constexpr int kWallDisconnect = 304;
inline constexpr int kWallReset = 295;
// Posted by the video-wall server list: a QVariantList (server ID, event, payload).
inline constexpr int kWallLinkEvent = 37428;
inline constexpr int kIdentifyMonitors = 432;
inline constexpr int kMonitorCombo = 293;
inline constexpr int kDirectConnection = 324; // check box "Direct Connection"
inline constexpr int kFirstMonitorButton = 60001; // one check button per monitor upward
inline constexpr int kMonitorNormalMode = 337;
inline constexpr int kMonitorSequenceMode = 338;
inline constexpr int kMonitorEventMode = 339;
// Tab row
inline constexpr int kCurrentUserLabel = 62521; // caption "Current User: <name>" (string 711)
inline constexpr int kSwitchUser = 62510; // caption string 552
inline constexpr int kAbout = 57664; // tooltip string 259
// "Account Manage" (string 326): the device tree's menu item, also on the tab row
inline constexpr int kAccountManage = 32871;
// Command messages of the frame
inline constexpr int kLaunchPlayback = 62514; // posted by the Playback button
inline constexpr int kReapplyStreams = 32816; // sent after a tab or wall layout change
// Clears the cells of the selected group layout (the group layouts own it).
inline constexpr int kClearGroupLayoutCells = 32824;
inline constexpr int kOpenInstantPlayback = 32892; // posted with a camera's device key
inline constexpr int kForgetInstantPlayback = 32895; // posted by a finished pop-up
inline constexpr int kNvrDiagnosisDone = 62520; // posted by the devices; the result is traced
// Sent by the device tab's workers so the maps change on the UI thread:
inline constexpr int kRemoveMapSitesOfDevice = 32960; // argument: the deleted device's ID
inline constexpr int kReconnectMapCameras = 32961; // after devices were modified or reconnected
} // namespace cmd

} // namespace vyra
