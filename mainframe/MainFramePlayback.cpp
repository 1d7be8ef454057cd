// The Playback button: its state by timer 9 and its launch of QXM-Playback.
#include "mainframe/MainFrame.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "mainframe/PlaybackLaunch.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/ui/Command.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

namespace vyra {

void CMainFrame::RegisterPlaybackCommands()
{
    // The button posts the launch, so the click's own handling ends first.
    RegisterCommand(
        cmd::kPlayback, [this](int, const QVariant&) { PostCommand(this, cmd::kLaunchPlayback); });
    RegisterCommand(
        cmd::kLaunchPlayback, [this](int, const QVariant&) { LaunchPlaybackProgram(); });
    // Timer 9: the program may be installed, or removed, while the client runs.
    RegisterTimerWork(9, [this] { RefreshPlaybackButton(); });
}

void CMainFrame::RefreshPlaybackButton()
{
    if (!m_ribbon || !m_ribbon->HasCommand(cmd::kPlayback))
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    const bool enabled = m_ribbon->State(cmd::kPlayback).enabled;
    if (!account.HasAuthority_Playback())
        m_ribbon->SetEnabled(cmd::kPlayback, false);
    else if (IsPlaybackProgramPresent()) {
        if (!enabled)
            m_ribbon->SetEnabled(cmd::kPlayback, true);
    } else if (enabled) {
        m_ribbon->SetEnabled(cmd::kPlayback, false);
    }
}

void CMainFrame::LaunchPlaybackProgram()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    const QString path = CVyraClientDoc::GetDataFilePath(QStringLiteral("playback_info.ini"));
    WritePlaybackInfo(path, doc->GetDeviceManager());
    PlaybackLauncher::Launch(g_szPlaybackExePath, path, GetPlaybackLanguageCode(g_nLanguageID));
}

} // namespace vyra
