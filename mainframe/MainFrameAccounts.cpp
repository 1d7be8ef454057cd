// Users of the main frame: the switch-user and account dialogs, the rights refresh after a
// switch or a logout, and the captions reload after a language change.
#include "mainframe/MainFrame.h"

#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "accounts/UACSettingDlg.h"
#include "app/VyraClientDoc.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/RibbonLayout.h"
#include "mainframe/instantplayback/IInstantPlayback.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "accounts/Account.h"
#include "devices/DeviceManager.h"
#include <QPointer>
#include <QTreeWidget>

namespace vyra {

namespace {

// Reloads a dialog's texts when the language changes.
class TextsHook final : public IDialog {
public:
    explicit TextsHook(std::function<void()> reload)
        : m_reload(std::move(reload))
    {
    }
    void ReloadString() override { m_reload(); }

private:
    std::function<void()> m_reload;
};

CUACPanelSource::Device PanelDevice(const CDevice& device)
{
    CUACPanelSource::Device d;
    d.id = device.GetID();
    d.name = device.GetName();
    d.plugin = device.GetPluginName();
    d.lost = device.IsConnectionLost();
    d.family = device.GetNVRFamily() == 4 ? 2 : 0;
    if (const auto* nvr = dynamic_cast<const CNVSInfo*>(&device)) {
        d.nvr = true;
        if (const auto children = nvr->Children()) {
            for (const auto& child : *children) {
                if (child)
                    d.children.push_back(PanelDevice(*child));
            }
        }
        if (const auto channels = nvr->Channels()) {
            for (const auto& channel : *channels) {
                if (channel)
                    d.channels.push_back(
                        { channel->GetID(), channel->GetName(), channel->IsConnectionLost() });
            }
        }
    }
    return d;
}

CUACPanelSource::Group PanelGroup(const CSeqGroupInfo& group)
{
    CUACPanelSource::Group g { group.GetGUID(), group.GetName(), {} };
    for (const auto& layout : group.Layouts()) {
        if (layout)
            g.layouts.push_back({ layout->GetGUID(), layout->GetName() });
    }
    return g;
}

} // namespace

struct CMainFrame::AccountDialogs {
    CIIDialog* registry = nullptr;
    QPointer<CSwitchUserDlg> switchUser;
    QPointer<CUACSettingDlg> accounts;
    std::unique_ptr<TextsHook> switchUserTexts;
    std::unique_ptr<TextsHook> accountTexts;
};

void CMainFrame::AccountDialogsDeleter::operator()(AccountDialogs* dialogs) const
{
    if (dialogs->registry) {
        dialogs->registry->Unregister(dialogs->switchUserTexts.get());
        dialogs->registry->Unregister(dialogs->accountTexts.get());
    }
    delete dialogs->switchUser.data();
    delete dialogs->accounts.data();
    delete dialogs;
}

void CMainFrame::RegisterAccountCommands()
{
    if (!m_accountDialogs) {
        m_accountDialogs.reset(new AccountDialogs);
        AccountDialogs& d = *m_accountDialogs;
        d.registry = &m_dialogRegistry;
        d.switchUser = new CSwitchUserDlg(this);
        d.switchUser->SetApplyUserRights([this] {
            // Nothing the previous user opened stays: the playback pop-ups and the map's
            // camera pop-ups close first.
            m_links.InstantPlayback().CloseAllInstantPlaybackPopups();
            if (CEMapView* canvas = EMapCanvas())
                canvas->CloseAllPopups();
            ApplyUserRights();
        });
        d.switchUser->hide();
        d.accounts = new CUACSettingDlg(this);
        d.accounts->SetAccountsChanged([this] { ApplyUserRights(); });
        d.accounts->SetPanelSource([this] {
            CUACPanelSource source;
            CVyraClientDoc* doc = Document();
            if (!doc)
                return source;
            source.hasDocument = true;
            if (const auto devices = doc->GetDeviceManager().Devices()) {
                for (const auto& device : *devices) {
                    if (device)
                        source.devices.push_back(PanelDevice(*device));
                }
            }
            for (const auto& group : doc->GetSeqManager().Groups()) {
                if (group)
                    source.groups.push_back(PanelGroup(*group));
            }
            return source;
        });
        d.accounts->hide();
        QPointer<CSwitchUserDlg> switchUser = d.switchUser;
        QPointer<CUACSettingDlg> accounts = d.accounts;
        d.switchUserTexts = std::make_unique<TextsHook>([switchUser] {
            if (switchUser)
                switchUser->OnLanguageChanged();
        });
        d.accountTexts = std::make_unique<TextsHook>([accounts] {
            if (accounts)
                accounts->OnLanguageChanged();
        });
        m_dialogRegistry.Register(d.switchUserTexts.get());
        m_dialogRegistry.Register(d.accountTexts.get());
    }
    RegisterCommand(cmd::kSwitchUser, [this](int, const QVariant&) { OnSwitchUser(); });
    RegisterCommand(cmd::kAccountManage, [this](int, const QVariant&) { ShowAccountManager(); });
}

CSwitchUserDlg* CMainFrame::SwitchUserDialog() const
{
    return m_accountDialogs ? m_accountDialogs->switchUser.data() : nullptr;
}

CUACSettingDlg* CMainFrame::AccountDialog() const
{
    return m_accountDialogs ? m_accountDialogs->accounts.data() : nullptr;
}

void CMainFrame::OnSwitchUser()
{
    if (CSwitchUserDlg* dlg = SwitchUserDialog())
        dlg->ShowDialog();
}

void CMainFrame::ShowAccountManager()
{
    if (CUACSettingDlg* dlg = AccountDialog())
        dlg->ShowDialog();
}

void CMainFrame::AddUserRightsStep(std::function<void()> step)
{
    if (step)
        m_userRightsSteps.push_back(std::move(step));
}

void CMainFrame::ApplyUserRights()
{
    CVyraClientDoc* doc = Document();
    if (!doc)
        return;
    m_rights = CFrameRights::OfCurrentUser();
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    // The previous user's tour ends before the new user's live view is shown.
    StopTourForUserSwitch();

    if (m_ribbon) {
        // Tabs; a hidden current tab gives way to the first tab.
        const int current = m_ribbon->CurrentTabId();
        bool currentHidden = false;
        for (const RibbonTabRow& t : RibbonTabRows()) {
            if (!m_ribbon->FindTab(t.id))
                continue;
            const bool shown = m_rights.Allows(t.shownBy);
            m_ribbon->SetTabVisible(t.id, shown);
            if (!shown && t.id == current)
                currentHidden = true;
        }
        if (currentHidden && !m_ribbon->Tabs().empty())
            m_ribbon->SelectTab(m_ribbon->Tabs().front()->Id());
        else if (current == kRibbonTabLiveview)
            ShowLiveviewForUser(account);

        UpdateCurrentUserLabel();

        // Controls a right governs. The wall's sequence controls also wait for a wall link, so
        // only their rights refusal is applied here.
        for (const RibbonRow& row : RibbonRows()) {
            if (row.right == FrameRight::None || !m_ribbon->HasCommand(row.id))
                continue;
            const bool allowed = m_rights.Allows(row.right);
            if (row.start == RibbonStart::Disabled && allowed)
                continue;
            m_ribbon->SetEnabled(row.id, allowed);
        }
        UpdatePaneToggles();
    }

    // Nothing of the previous user stays on screen: each tile asks the new account again, and
    // a tile that lost its device is blanked by the next paint and fetches nothing.
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile)
            continue;
        const bool allowed = account.IsDeviceAllowed(tile->GetDeviceID());
        tile->SetLiveAllowed(allowed);
        // The last picture of a device the new user may not see goes at once.
        if (!allowed && tile->HasSurface())
            tile->Surface().fill(Qt::black);
    }
    if (QWidget* view = CurrentView())
        view->update();

    for (const auto& step : m_userRightsSteps)
        step();
}

void CMainFrame::ShowLiveviewForUser(const CAccount& account)
{
    CVyraClientDoc* doc = Document();
    if (!doc || m_bSequenceRunning)
        return;
    QString group, layout;
    if (g_hSelectedGroupItem && m_links.DeviceTab().SelectedGroupLayout(group, layout)) {
        const QString key = layout.isEmpty() ? group : QStringLiteral("%1/%2").arg(group, layout);
        if (account.IsNVRAllowed(key)) {
            ShowSelectedGroupLayout();
            return;
        }
        // The group layout is not the new user's: the selection goes back to the root.
        if (g_hSelectedGroupItem) {
            g_hSelectedGroupItem->setSelected(false);
            if (QTreeWidget* tree = g_hSelectedGroupItem->treeWidget()) {
                tree->setCurrentItem(nullptr);
                if (tree->topLevelItemCount() > 0)
                    tree->setCurrentItem(tree->topLevelItem(0));
            }
        }
        g_hSelectedGroupItem = nullptr;
        return;
    }
    // The operator's tiles as they stand, shown again under the new user's rights.
    doc->GetViewerManager().StoreLayout(QStringLiteral("Liveview"));
    ShowLiveviewProfile();
}

void CMainFrame::GrantAllToAccount(CAccount* account)
{
    if (!account || !m_document)
        return;
    CDeviceManager* devices = Devices();
    if (!devices)
        return;
    QStringList deviceList, nvrList;
    const int count = devices->GetDeviceCount(false);
    for (int i = 0; i < count; ++i) {
        QString id;
        CDevice* device = nullptr;
        if (!devices->GetDeviceID(i, id, false) || !devices->FindDevice(id, device) || !device)
            return; // the list changed under us: the account stays as it was
        if (device->GetType() == CDevice::TypeNVR) {
            auto* nvr = static_cast<CNVSInfo*>(device);
            for (int c = 0; c < nvr->GetChannelCount(); ++c) {
                QString channelId;
                CSiteInfo* channel = nullptr;
                if (nvr->GetChannelID(c, channelId) && nvr->FindChannel(channelId, channel))
                    deviceList.append(id + QLatin1Char('/') + channelId);
            }
            deviceList.append(id);
            nvrList.append(id);
        } else {
            deviceList.append(id);
        }
    }
    account->SetDeviceList(deviceList);
    account->SetNVRList(nvrList);
    // No sequence layout or group is granted with the devices.
    account->SetLayoutList(QStringList());
    account->SetGroupList(QStringList());
}

} // namespace vyra
