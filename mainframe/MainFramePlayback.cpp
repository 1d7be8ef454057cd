// The Playback button's launch of QXM-Playback.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "mainframe/CommandIds.h"
#include "mainframe/PlaybackLaunch.h"
#include "platform/ui/Command.h"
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
