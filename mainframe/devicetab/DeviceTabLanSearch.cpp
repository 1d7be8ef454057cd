// The LAN search in the main window: the client control's brands and program folder, the
// "Search device" command, which shows the device tab's search dialog, the "Manual Connection"
// page of the settings sheet, and the language reload of the search and download dialogs.
#include "mainframe/devicetab/DeviceTabController.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devicemgmt/SearchDevicesDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/TimeSearchLaunch.h"
#include "mainframe/settingsheet/ISettingsSheet.h"
#include "playback/HttpDownloadDlg.h"
#include "runtime/Globals.h"

namespace vyra {

namespace {

// After a language change: the search dialog (with an open login prompt) and every open
// download dialog. A child of the frame's window, so it lives exactly as long as the frame's
// registry may call it.
class SearchDialogTexts final : public QObject, public IDialog {
public:
    static constexpr char kName[] = "SearchDialogTexts";
    SearchDialogTexts(QWidget* window, IDeviceTab& tab)
        : QObject(window)
        , m_tab(tab)
    {
        setObjectName(QLatin1String(kName));
    }
    void ReloadString() override
    {
        if (CDeviceDlg* tab = m_tab.DeviceTab()) {
            if (CSearchDevicesDlg* search = tab->SearchDialog())
                search->ReloadString();
        }
        CHttpDownloadDlg::ReloadOpenDialogs();
    }

private:
    IDeviceTab& m_tab;
};

} // namespace

void DeviceTabController::RegisterLanSearch()
{
    CVyraClientControl& control = m_frame.ClientControl();
    control.SetAppPath(g_strAppFolder);
    if (control.GetBrandList().isEmpty())
        for (const QString& brand : LoadSearchBrands(g_strAppFolder, g_szBrand))
            control.AddBrandName(brand);
    QWidget* window = m_frame.Window();
    if (!window->findChild<QObject*>(
            QLatin1String(SearchDialogTexts::kName), Qt::FindDirectChildrenOnly))
        m_frame.DialogRegistry().Register(new SearchDialogTexts(window, *this));
    // "Manual Connection" follows the sheet's other pages.
    m_links.SettingsSheet().AddSettingsPage(100, 3102, 0,
        [this]() -> PropertyPage* { return new CManualConnectDlg(m_frame.Devices()); });
    m_frame.RegisterCommand(cmd::kSearchDevice,
        [this](int, const QVariant&) {
            if (CDeviceDlg* tab = DeviceTab())
                tab->ShowSearchDevicesDialog();
        },
        {});
}

} // namespace vyra
