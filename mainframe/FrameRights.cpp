/*
 * Turns the account manager's answers about the current user into plain flags and answers
 * questions about single rights from them. OfCurrentUser reads the account once; Allows then maps
 * a FrameRight to its flag without going back to the account. The playback program is the
 * exception, since its presence is looked up when the question is asked.
 */
#include "mainframe/FrameRights.h"

#include "accounts/UACManager.h"
#include "mainframe/PlaybackProgram.h"

CFrameRights CFrameRights::OfCurrentUser()
{
    // A local copy, so the flags are a snapshot: a later change of user or rights shows only in
    // the result of another call.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    CFrameRights r;
    r.deviceSetting = account.HasAuthority_DeviceSetting();
    r.deviceAdd = account.HasAuthority_DeviceSetting_Add();
    r.deviceDelete = account.HasAuthority_DeviceSetting_Delete();
    r.deviceModify = account.HasAuthority_DeviceSetting_Modify();
    r.deviceSearch = account.HasAuthority_DeviceSetting_Search();
    r.setting = account.HasAuthority_Setting();
    r.disableLiveview = account.HasAuthority_Liveview_DisableLiveview();
    r.osdName = account.HasAuthority_LiveviewSetting_OSDName();
    r.osdTime = account.HasAuthority_LiveviewSetting_OSDTime();
    r.recordState = account.HasAuthority_LiveviewSetting_RecordState();
    r.seqSetting = account.HasAuthority_SeqManager_SeqSetting();
    r.showHide = account.HasAuthority_ShowHide();
    r.splitterNormal = account.HasAuthority_SplitterSetting_Normal();
    r.splitterFullScreen = account.HasAuthority_SplitterSetting_FullScreen();
    r.splitterCustomLayout = account.HasAuthority_SplitterSetting_CustomLayout();
    r.emap = account.HasAuthority_EMap();
    r.playback = account.HasAuthority_Playback();
    r.matrix = account.HasAuthority_Matrix();
    r.accountManager = account.HasAuthority_AccountManager();
    r.snapshot = account.HasAuthority_Liveview_Snapshot();
    r.ptz = account.HasAuthority_TaskPanel_PTZ();
    return r;
}

CFrameRights CFrameRights::All()
{
    CFrameRights r;
    // A flag added to the struct has to join this list too, or it keeps its default of false here.
    for (bool* b :
        { &r.deviceSetting, &r.deviceAdd, &r.deviceDelete, &r.deviceModify, &r.deviceSearch,
            &r.setting, &r.disableLiveview, &r.osdName, &r.osdTime, &r.recordState, &r.seqSetting,
            &r.showHide, &r.splitterNormal, &r.splitterFullScreen, &r.splitterCustomLayout, &r.emap,
            &r.playback, &r.matrix, &r.accountManager, &r.snapshot, &r.ptz })
        *b = true;
    return r;
}

bool CFrameRights::Allows(FrameRight right) const
{
    // Without a default case, a compiler that warns about unhandled enumerators can point out a
    // missing one. snapshot and ptz have no enumerator and are read straight from the struct.
    switch (right) {
    case FrameRight::None:
        return true;
    case FrameRight::DeviceSetting:
        return deviceSetting;
    case FrameRight::DeviceAdd:
        return deviceAdd;
    case FrameRight::DeviceDelete:
        return deviceDelete;
    case FrameRight::DeviceModify:
        return deviceModify;
    case FrameRight::DeviceSearch:
        return deviceSearch;
    case FrameRight::Setting:
        return setting;
    case FrameRight::DisableLiveview:
        return disableLiveview;
    case FrameRight::OsdName:
        return osdName;
    case FrameRight::OsdTime:
        return osdTime;
    case FrameRight::RecordState:
        return recordState;
    case FrameRight::SeqSetting:
        return seqSetting;
    case FrameRight::ShowHide:
        return showHide;
    case FrameRight::SplitterNormal:
        return splitterNormal;
    case FrameRight::SplitterFullScreen:
        return splitterFullScreen;
    case FrameRight::SplitterCustomLayout:
        return splitterCustomLayout;
    case FrameRight::Emap:
        return emap;
    case FrameRight::Playback:
        return playback;
    case FrameRight::PlaybackProgram:
        // The flag is tested first, so a user without it causes no lookup. With playback true and
        // no program present, Playback gives true and PlaybackProgram gives false.
        return playback && IsPlaybackProgramPresent();
    case FrameRight::Matrix:
        return matrix;
    case FrameRight::AccountManager:
        return accountManager;
    }
    // Reached only by a value that matches no enumerator, which is refused.
    return false;
}
