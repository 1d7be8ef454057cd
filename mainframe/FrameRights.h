#pragma once

// The current user's rights as the ribbon and the panes of the main frame ask them. Filled
// from a temporary copy of the current account, so one refresh asks the account manager once.
// UI thread only.

// One right as the ribbon table names it.
enum class FrameRight {
    None, // no right needed
    DeviceSetting,
    DeviceAdd,
    DeviceDelete,
    DeviceModify,
    DeviceSearch,
    Setting,
    DisableLiveview,
    OsdName,
    OsdTime,
    RecordState,
    SeqSetting,
    ShowHide,
    SplitterNormal,
    SplitterFullScreen,
    SplitterCustomLayout,
    Emap,
    Playback,
    // The playback right and the playback program installed beside the client.
    PlaybackProgram,
    Matrix,
    AccountManager,
};

struct CFrameRights {
    bool deviceSetting = false;
    bool deviceAdd = false;
    bool deviceDelete = false;
    bool deviceModify = false;
    bool deviceSearch = false;
    bool setting = false;
    bool disableLiveview = false;
    bool osdName = false;
    bool osdTime = false;
    bool recordState = false;
    bool seqSetting = false;
    bool showHide = false;
    bool splitterNormal = false;
    bool splitterFullScreen = false;
    bool splitterCustomLayout = false;
    bool emap = false;
    bool playback = false;
    bool matrix = false;
    bool accountManager = false;
    // Asked by the hot keys and the joystick, not by a ribbon row.
    bool snapshot = false;
    bool ptz = false;

    // True when the right is granted (always for FrameRight::None). PlaybackProgram also looks
    // for the playback program.
    bool Allows(FrameRight right) const;

    // The rights of the current user; every right false when there is none.
    static CFrameRights OfCurrentUser();
    // Every right granted (tests, and the state before any account exists is not this).
    static CFrameRights All();
};
