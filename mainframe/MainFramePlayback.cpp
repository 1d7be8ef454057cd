// The Playback button's launch of QXM-Playback.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "mainframe/PlaybackLaunch.h"
#include "runtime/Globals.h"
#include "runtime/SystemHelpers.h"

namespace vyra {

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
