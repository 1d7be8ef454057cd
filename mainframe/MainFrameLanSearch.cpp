// The LAN search in the main window: the client control's brands and program folder, and the
// "Search device" command, which shows the device tab's search dialog, and the "Manual
// Connection" page of the settings sheet.
#include "mainframe/MainFrame.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/search/Search.h"
#include "mainframe/TimeSearchLaunch.h"
#include "runtime/Globals.h"

#include <QLatin1String>

namespace vyra {

void RegisterLanSearch(CMainFrame* frame)
{
    CVyraClientControl& control = frame->GetClientControl();
    control.SetAppPath(g_strAppFolder);
    if (control.GetBrandList().isEmpty())
        for (const QString& brand : LoadSearchBrands(g_strAppFolder, g_szBrand))
            control.AddBrandName(brand);
    // VYRA_LAN_SEARCH_ADAPTER names the one adapter address rounds use (scripts/run.sh points
    // it at the loopback responder of the simulator).
    const QByteArray adapter = qgetenv("VYRA_LAN_SEARCH_ADAPTER");
    if (!adapter.isEmpty()) {
        SearchNet net = control.GetSearchNet();
        const QString address = QString::fromLatin1(adapter);
        net.adapters = [address] {
            LOCAL_ADAPTER_INFO a;
            a.dhcp = 0;
            a.address = address;
            a.netmask = QStringLiteral("255.0.0.0");
            return std::vector<LOCAL_ADAPTER_INFO> { a };
        };
        control.SetSearchNet(net);
    }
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
