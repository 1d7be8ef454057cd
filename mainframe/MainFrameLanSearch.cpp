// The LAN search in the main window: the client control's brands and program folder, and the
// "Search device" command, which shows the device tab's search dialog, and the "Manual
// Connection" page of the settings sheet.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "mainframe/TimeSearchLaunch.h"
#include "runtime/Globals.h"

namespace vyra {

void RegisterLanSearch(CMainFrame* frame)
{
    CVyraClientControl& control = frame->GetClientControl();
    control.SetAppPath(g_strAppFolder);
    if (control.GetBrandList().isEmpty())
        for (const QString& brand : LoadSearchBrands(g_strAppFolder, g_szBrand))
            control.AddBrandName(brand);
    // "Manual Connection" follows the sheet's other pages.
    frame->AddSettingsPage(100, 3102, 0, [frame]() -> PropertyPage* {
        return new CManualConnectDlg(frame->Devices());
    });
    frame->RegisterCommand(cmd::kSearchDevice, [frame](int, const QVariant&) {
        if (CDeviceDlg* tab = frame->DeviceTab())
            tab->ShowSearchDevicesDialog();
    });
}

} // namespace vyra
