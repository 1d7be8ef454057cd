#pragma once
// The application object: start-up (brand, language, single instance, login, splash, main
// window) and shutdown of Vyra-Client. Everything here runs on the UI thread; the globals are
// written during start-up only and read-only afterwards.

#include "platform/core/SingleInstance.h"
#include "runtime/Globals.h"

#include <QString>

#include <memory>

class QLocale;

namespace vyra {

class CVyraClientDoc;
class CMainFrame;
class CWelcomeDlg;

// Held for the life of the process while this instance runs: the brand's name in the runtime
// folder, and the same name in the data folder, so that two starts that do not share a runtime
// folder still never write one data folder together.
extern SingleInstance g_hSingleInstanceEvent;
extern SingleInstance g_dataFolderInstance;

// The threshold of the level-filtered trace.
struct TraceThresholdHolder {
    int threshold = 0;
};
extern TraceThresholdHolder g_TraceThreshold;
int GetDebugLevel();
// Traces text when level is at most the holder's threshold.
void DebugLog(const TraceThresholdHolder& holder, int level, const QString& text);

// Fills g_szBrand, g_szProduct, g_szPlaybackProduct from Brand.ini in g_strAppFolder and
// returns the language id: "LangID" of the user's then the machine's registry key, else the
// system language (systemLocale; QLocale::system() by default).
int LoadBrandAndLanguage();
int LoadBrandAndLanguage(const QLocale& systemLocale);
// The language id the system language gives when no "LangID" is set.
int LanguageIdForSystemLocale(const QLocale& locale);
// Whether text may name a folder: not empty, not "." or "..", no separator or control chars.
bool IsSinglePathComponent(const QString& text);
// "ID_<brand>_QXM_CLIENT_CLOSE_PROCESS"
QString SingleInstanceName(const QString& brand);
class CVyraClientApp {
public:
    CVyraClientApp();
    ~CVyraClientApp();
    CVyraClientApp(const CVyraClientApp&) = delete;
    CVyraClientApp& operator=(const CVyraClientApp&) = delete;

    // The start-up; false ends the program with StartupExitCode().
    bool InitInstance();
    // Shutdown after the event loop: closes the main window and releases the instance lock.
    int ExitInstance();
    // 1 after a cancelled or refused login, 2 when another instance runs, 0 for other
    // refusals.
    int StartupExitCode() const { return m_nStartupExitCode; }
    static constexpr int kAnotherInstanceExitCode = 2;

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

    bool m_bHiColorIcons = true;
    // Set by the document's new-document step; nullptr until then.
    CVyraClientDoc* m_pDoc = nullptr;

private:
    std::unique_ptr<CMainFrame> m_pMainFrame;
    int m_nStartupExitCode = 0;
};

extern CVyraClientApp theApp;

} // namespace vyra
