#include "app/VyraClientApp.h"

#include "accounts/LoginCheck.h"
#include "app/ExitWatchdog.h"
#include "app/QuitAfterHook.h"
#include "app/StartupLogin.h"
#include "app/VyraClientDoc.h"
#include "app/WelcomeDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/MainFrame.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "runtime/SystemHelpers.h"
#include "runtime/UiLanguage.h"
#include "settings/LoginDefaults.h"
#include "settings/SavedLogin.h"
#include "settings/SettingsFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <cstdio>
#include <optional>

namespace vyra {

SingleInstance g_hSingleInstanceEvent;
SingleInstance g_dataFolderInstance;
TraceThresholdHolder g_TraceThreshold { GetDebugLevel() };

CVyraClientApp theApp;

int GetDebugLevel()
{
    // The trace level is fixed: only level-0 messages are traced.
    return 0;
}

void DebugLog(const TraceThresholdHolder& holder, int level, const QString& text)
{
    if (level <= holder.threshold)
        Trace(text);
}

bool IsSinglePathComponent(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String(".."))
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString SingleInstanceName(const QString& brand)
{
    return QStringLiteral("ID_%1_QXM_CLIENT_CLOSE_PROCESS").arg(brand);
}

int LanguageIdForSystemLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        // Only Taiwan (traditional) and the PRC (simplified) have a pack; Hong Kong, Macau and
        // Singapore get English, as before.
        if (locale.territory() == QLocale::Taiwan)
            return 1028;
        if (locale.territory() == QLocale::China)
            return 2052;
        return 9;
    case QLocale::English:
        return 9;
    case QLocale::Arabic:
        return 5121;
    case QLocale::Czech:
        return 5;
    case QLocale::Danish:
        return 6;
    case QLocale::Dutch:
        return 19;
    case QLocale::French:
        return 1036;
    case QLocale::German:
        return 7;
    case QLocale::Greek:
        return 8;
    case QLocale::Hindi:
        return 1081;
    case QLocale::Italian:
        return 16;
    case QLocale::Japanese:
        return 17;
    case QLocale::Korean:
        return 18;
    case QLocale::Polish:
        return 21;
    case QLocale::Portuguese:
        return 2070;
    case QLocale::Russian:
        return 25;
    case QLocale::Spanish:
        return 10;
    case QLocale::Thai:
        return 30;
    case QLocale::Turkish:
        return 31;
    case QLocale::Vietnamese:
        return 1066;
    case QLocale::Bulgarian:
        return 2;
    default:
        return 9;
    }
}

namespace {

// "LangID" as stored: a text of at most 7 characters (a 16-byte buffer), decimal.
std::optional<int> ReadLangId(Hive hive, const QString& key)
{
    const auto value = Registry::GetValue(hive, key, QStringLiteral("LangID"));
    if (!value)
        return std::nullopt;
    return AtoI(value->left(7));
}

// A Brand.ini name, or fallback when it is empty or would not be a single folder name (the
// names become registry keys, folder names and the lock name).
QString BrandIniName(
    const IniFile& ini, const QString& key, const QString& current, const QString& fallback)
{
    const QString value = ini.GetString(QStringLiteral("Brand"), key, current, 260);
    if (value.isEmpty())
        return fallback;
    if (!IsSinglePathComponent(value)) {
        Trace(QStringLiteral("Brand.ini: the %1 name is not a single folder name; using \"%2\"")
                  .arg(key, fallback));
        return fallback;
    }
    return value;
}

// Without a screen nobody could close the box, so the refused start says it on standard error
// and ends at once.
void TellAnotherInstanceRuns(const QString& text)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")
        && !MessageBox::AutoAnswer()) {
        const QByteArray line = text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return;
    }
    MessageBox::Show(nullptr, text, MB_OK);
}

} // namespace

int LoadBrandAndLanguage()
{
    return LoadBrandAndLanguage(QLocale::system());
}

int LoadBrandAndLanguage(const QLocale& systemLocale)
{
    const IniFile brandIni(g_strAppFolder + QStringLiteral("Brand.ini"));
    if (brandIni.Exists()) {
        CopyString512(g_szBrand,
            BrandIniName(brandIni, QStringLiteral("Brand"), g_szBrand, QStringLiteral("Mollavex")));
        CopyString512(g_szProduct,
            BrandIniName(
                brandIni, QStringLiteral("Product"), g_szProduct, QStringLiteral("KEST-Client")));
        FindPlaybackProgram();
    } else {
        CopyString512(g_szBrand, QStringLiteral("Kestrava"));
        CopyString512(g_szProduct, QStringLiteral("KEST-Client"));
        CopyString512(g_szPlaybackProduct, QStringLiteral("KEST-Playback"));
    }

    if (const auto id = ReadLangId(Hive::CurrentUser, UserProductKey()))
        return *id;
    if (const auto id = ReadLangId(Hive::LocalMachine, MachineBrandKey()))
        return *id;
    return LanguageIdForSystemLocale(systemLocale);
}

CVyraClientApp::CVyraClientApp() = default;

CVyraClientApp::~CVyraClientApp() = default;

bool CVyraClientApp::InitInstance()
{
    m_nStartupExitCode = 0;

    // Brand, product and language decide every name and text that follows.
    g_strAppFolder = Paths::ProgramFolder();
    g_nLanguageID = LoadBrandAndLanguage();
    SetUiThreadLanguage(g_nLanguageID);
    LoadUiLanguageDll(g_nLanguageID);
    QGuiApplication::setApplicationDisplayName(g_szProduct);

    // One instance per brand and per data folder; a refused start writes nothing. A data
    // folder that is not there yet is made (and locked) only after the login, so that a
    // cancelled login leaves no trace.
    const QString instanceName = SingleInstanceName(g_szBrand);
    const auto refuse = [this] {
        TellAnotherInstanceRuns(StringTable::Load(331).arg(g_szProduct));
        m_nStartupExitCode = kAnotherInstanceExitCode;
        g_hSingleInstanceEvent.Release();
        return false;
    };
    const auto lockDataFolder = [&instanceName] {
        return g_dataFolderInstance.AcquireIn(CVyraClientDoc::DataFolderPath(), instanceName);
    };
    if (!g_hSingleInstanceEvent.Acquire(instanceName))
        return refuse();
    if (QFileInfo(CVyraClientDoc::DataFolderPath()).isDir() && !lockDataFolder())
        return refuse();

    // Temporary files of writes that a crash or a kill interrupted.
    CSettingsFiles(CVyraClientDoc::DataFolderPath()).RemoveStaleTemporaryFiles();
    RemoveStaleTemporaryFiles(CLoginCheck::AccountFilePath(CLoginCheck::AccountDataFolder()));

    QString account;
    QString password;
    ReadSavedLogin(account, password);
    if (account.isEmpty())
        account = DefaultAccountName();
    if (password.isEmpty())
        password = DefaultAccountPassword();
    if (!RunStartupLogin(account, password)) {
        m_nStartupExitCode = 1;
        return false;
    }
    if (!g_dataFolderInstance.IsHeld()) {
        CVyraClientDoc::CreateDataFolders();
        if (!lockDataFolder())
            return refuse();
    }
    Trace(QStringLiteral("Single instance: holding ") + instanceName);

    // The splash covers the creation of the main window and the loading of the document; it
    // animates whenever the UI thread waits with the platform waits.
    QPointer<CWelcomeDlg> splash = new CWelcomeDlg();
    ShowWelcomeDialog(splash);
    PumpMessages(100);

    m_pMainFrame = std::make_unique<CMainFrame>();
    if (!m_pMainFrame->LoadFrame())
        return false;
    // Once the close has saved every file, the next start may begin, and nothing that still
    // waits (a device that never answers, a thread on its way out) keeps this process for long.
    m_pMainFrame->AddShutdownStep(
        IFrameServices::kShutdownFilesSaved, QStringLiteral("instance released"), [] {
            g_dataFolderInstance.Release();
            g_hSingleInstanceEvent.Release();
            Trace(QStringLiteral("Single instance: released"));
            ArmExitWatchdog(ExitGraceMs());
            EndEventLoopAfterTheClose();
            HoldExitForTests();
        });

    if (splash)
        splash->CloseSplash();
    PumpMessages(100);
    if (splash) // the quit of a failing start may have stopped the pump early
        splash->close();
    DebugLog(g_TraceThreshold, 2, QStringLiteral("WelcomeDlg Closed\r\n"));

    m_pMainFrame->show();
    m_pMainFrame->raise();
    ArmQuitAfterHook(m_pMainFrame.get(), [] {
        const CDeviceManager* devices = CDeviceManager::Current();
        if (!devices)
            return false;
        const auto list = devices->Devices(); // held: an add or a removal publishes anew
        for (const auto& device : *list) {
            if (const auto* nvr = dynamic_cast<const CNVSInfo*>(device.get())) {
                const auto channelList = nvr->Channels(); // held: a republish may free it
                for (const auto& channel : *channelList)
                    if (channel->IsPlaying())
                        return true;
            } else if (const auto* camera = dynamic_cast<const CSiteInfo*>(device.get());
                       camera && camera->IsPlaying()) {
                return true;
            }
        }
        return false;
    });
    return true;
}

int CVyraClientApp::ExitInstance()
{
    m_pMainFrame.reset();
    g_dataFolderInstance.Release();
    g_hSingleInstanceEvent.Release();
    return 0;
}

} // namespace vyra
