// The LAN search in the main window: the client control's brands and program folder, the
// "Search device" command, which shows the device tab's search dialog, the "Manual Connection"
// page of the settings sheet, and the language reload of the search and download dialogs.
#include "mainframe/MainFrame.h"
#include "mainframe/settingsheet/ISettingsSheet.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "mainframe/TimeSearchLaunch.h"
#include "playback/HttpDownloadDlg.h"
#include "runtime/Globals.h"

namespace vyra {

namespace {

// After a language change: the search dialog (with an open login prompt) and every open
// download dialog. A child of the frame, so it lives exactly as long as the frame's registry
// may call it.
class SearchDialogTexts final : public QObject, public IDialog {
public:
    static constexpr char kName[] = "SearchDialogTexts";
    explicit SearchDialogTexts(CMainFrame* frame)
        : QObject(frame)
        , m_frame(frame)
    {
        setObjectName(QLatin1String(kName));
    }
    void ReloadString() override
    {
        if (CDeviceDlg* tab = m_frame->DeviceTab()) {
            if (CSearchDevicesDlg* search = tab->SearchDialog())
                search->ReloadString();
        }
        CHttpDownloadDlg::ReloadOpenDialogs();
    }

private:
    CMainFrame* m_frame;
};

} // namespace

void RegisterLanSearch(CMainFrame* frame)
{
    CVyraClientControl& control = frame->GetClientControl();
    control.SetAppPath(g_strAppFolder);
    if (control.GetBrandList().isEmpty())
        for (const QString& brand : LoadSearchBrands(g_strAppFolder, g_szBrand))
            control.AddBrandName(brand);
    if (!frame->findChild<QObject*>(
            QLatin1String(SearchDialogTexts::kName), Qt::FindDirectChildrenOnly))
        frame->DialogRegistry().Register(new SearchDialogTexts(frame));
    // "Manual Connection" follows the sheet's other pages.
    frame->Links().SettingsSheet().AddSettingsPage(100, 3102, 0,
        [frame]() -> PropertyPage* { return new CManualConnectDlg(frame->Devices()); });
    frame->RegisterCommand(cmd::kSearchDevice, [frame](int, const QVariant&) {
        if (CDeviceDlg* tab = frame->DeviceTab())
            tab->ShowSearchDevicesDialog();
    });
}

} // namespace vyra
