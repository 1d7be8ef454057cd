// Users of the main frame: the switch-user and account dialogs, and the rights refresh after a
// switch or a logout.
#include "mainframe/users/UsersController.h"

#include "accounts/SwitchUserDlg.h"
#include "accounts/UACManager.h"
#include "accounts/UACSettingDlg.h"
#include "app/VyraClientDoc.h"
#include "cameractl/TasklPanelDlg.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "liveview/SeqManager.h"
#include "liveview/SequenceTour.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IDialog.h"
#include "mainframe/IIDialog.h"
#include "mainframe/RibbonLayout.h"
#include "mainframe/cameracontrol/ICameraControl.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/instantplayback/IInstantPlayback.h"
#include "mainframe/layouts/ISequences.h"
#include "mainframe/maps/IMaps.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include "accounts/Account.h"
#include "devices/DeviceManager.h"
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace vyra {

// Named, not anonymous: a member of a class defined below has this type.
namespace users_detail {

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

} // namespace users_detail

using users_detail::TextsHook;

namespace {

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

struct UsersController::AccountDialogs {
    CIIDialog* registry = nullptr;
    QPointer<CSwitchUserDlg> switchUser;
    QPointer<CUACSettingDlg> accounts;
    std::unique_ptr<TextsHook> switchUserTexts;
    std::unique_ptr<TextsHook> accountTexts;
};

void UsersController::AccountDialogsDeleter::operator()(AccountDialogs* dialogs) const
{
    if (dialogs->registry) {
        dialogs->registry->Unregister(dialogs->switchUserTexts.get());
        dialogs->registry->Unregister(dialogs->accountTexts.get());
    }
    delete dialogs->switchUser.data();
    delete dialogs->accounts.data();
    delete dialogs;
}

UsersController::UsersController(IFrameServices& frame, ControllerLinks& links)
    : m_frame(frame)
    , m_links(links)
{
    links.Use(static_cast<IUsers&>(*this));
}

UsersController::~UsersController() = default;

void UsersController::RegisterCommands()
{
    if (!m_accountDialogs) {
        m_accountDialogs.reset(new AccountDialogs);
        AccountDialogs& d = *m_accountDialogs;
        d.registry = &m_frame.DialogRegistry();
        d.switchUser = new CSwitchUserDlg(m_frame.Window());
        d.switchUser->SetApplyUserRights([this] {
            // The tiles and the frame's rights (which the joystick's pass reads) follow the new
            // account before anything waits: the pop-ups' close runs below may wait a whole
            // connect, and the pump draws and steers on meanwhile.
            m_frame.RefreshRights();
            ApplyTileRights();
            // Nothing the previous user opened stays: the playback pop-ups and the map's
            // camera pop-ups close first.
            m_links.InstantPlayback().CloseAllInstantPlaybackPopups();
            // That wait ran events: after a close confirmed meanwhile there is nothing to apply.
            if (m_frame.IsClosing())
                return;
            if (CEMapView* canvas = m_links.Maps().EMapCanvas())
                canvas->CloseAllPopups();
            ApplyUserRights();
        });
        d.switchUser->hide();
        d.accounts = new CUACSettingDlg(m_frame.Window());
        d.accounts->SetAccountsChanged([this] { ApplyAccountEdit(); });
        d.accounts->SetPanelSource([this] {
            CUACPanelSource source;
            CVyraClientDoc* doc = m_frame.Document();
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
        d.registry->Register(d.switchUserTexts.get());
        d.registry->Register(d.accountTexts.get());
    }
    m_frame.RegisterCommand(cmd::kSwitchUser, [this](int, const QVariant&) { OnSwitchUser(); }, {});
    m_frame.RegisterCommand(
        cmd::kAccountManage, [this](int, const QVariant&) { ShowAccountManager(); }, {});
}

CSwitchUserDlg* UsersController::SwitchUserDialog() const
{
    return m_accountDialogs ? m_accountDialogs->switchUser.data() : nullptr;
}

CUACSettingDlg* UsersController::AccountDialog() const
{
    return m_accountDialogs ? m_accountDialogs->accounts.data() : nullptr;
}

void UsersController::OnSwitchUser()
{
    if (CSwitchUserDlg* dlg = SwitchUserDialog())
        dlg->ShowDialog();
}

void UsersController::ShowAccountManager()
{
    // The ribbon button and the device tree's menu both come here: the right is asked now.
    if (g_bLoggedOut || !CFrameRights::OfCurrentUser().accountManager)
        return;
    if (CUACSettingDlg* dlg = AccountDialog())
        dlg->ShowDialog();
}

void UsersController::AddUserRightsStep(std::function<void()> step)
{
    if (step)
        m_userRightsSteps.push_back(std::move(step));
}

void UsersController::ApplyUserRights()
{
    Redress(true);
}

void UsersController::ApplyAccountEdit()
{
    if (!m_frame.Document())
        return;
    m_frame.RefreshRights();
    // Pop-ups of a camera the current account lost go, as its live tiles stop; the others stay.
    m_links.InstantPlayback().CloseRefusedInstantPlaybackPopups();
    CloseRefusedMapPopups();
    // The operator edited some account, maybe another one: what runs on screen stays unless
    // the current account itself lost it.
    Redress(g_bLoggedOut || CurrentAccountLostTheView());
}

void UsersController::CloseRefusedMapPopups()
{
    CEMapView* canvas = m_links.Maps().EMapCanvas();
    CVyraClientDoc* doc = m_frame.Document();
    if (!canvas || !doc)
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    // By key, looked up again for each: a close takes its pop-up off the canvas's lists.
    for (const QString& key : canvas->PopupKeys()) {
        if (account.IsDeviceAllowed(RightsKeyOf(doc->GetDeviceManager(), key)))
            continue;
        if (CEmapCamViewDlg* popup = canvas->Popup(key))
            popup->OnClose();
    }
}

void UsersController::ApplyTileRights()
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    // Nothing of the previous user stays on screen: each tile asks the new account again, and
    // a tile that lost its device is blanked by the next paint and fetches nothing.
    CViewerManager& viewers = doc->GetViewerManager();
    QSet<QString> refused, shown, allowedNow;
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (!viewers.GetAt(i, &tile) || !tile)
            continue;
        // A playback tile answers as the channel whose recording it shows.
        const bool allowed
            = account.IsDeviceAllowed(RightsKeyOf(doc->GetDeviceManager(), tile->GetDeviceID()));
        if (allowed && !tile->IsLiveAllowed() && tile->GetCellIndex() >= 0 && tile->HasWindow())
            allowedNow.insert(tile->GetDeviceID()); // a shown cell's tile, not a pop-up's
        tile->SetLiveAllowed(allowed);
        (allowed ? shown : refused).insert(tile->GetDeviceID());
        // The last picture of a device the new user may not see goes at once.
        if (!allowed && tile->HasSurface())
            tile->Surface().fill(Qt::black);
    }
    // Nor does it stream on for the new user, on the Video Wall tab's cells too (the wall
    // itself keeps showing it: the cell stays the camera's). A wall cell kept hidden for the
    // last user plays for one who may use it: there the pump plays nothing by itself.
    // A stop beside a mass stop's workers would meet theirs: it waits for their end.
    for (const QString& key : std::as_const(refused)) {
        if (shown.contains(key))
            continue;
        if (m_links.DeviceWorkers().StopsRunning() > 0)
            m_links.DeviceWorkers().AfterStops([this, key] { StopRefusedDevice(key); });
        else
            doc->GetDeviceManager().StopDevice(key);
    }
    if (m_frame.CurrentTab() == kRibbonTabVideoWall && !allowedNow.isEmpty())
        PlayAllowedWallCells(allowedNow.values(), 600);
    if (QWidget* view = m_frame.CurrentView())
        view->update();
}

void UsersController::StopRefusedDevice(const QString& key)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_frame.IsClosing())
        return;
    // The account may have changed again meanwhile, or a tile it may use show the device now.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    if (account.IsDeviceAllowed(RightsKeyOf(doc->GetDeviceManager(), key)))
        return;
    CViewerManager& viewers = doc->GetViewerManager();
    for (int i = 0; i < viewers.GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (viewers.GetAt(i, &tile) && tile && tile->GetDeviceID() == key && tile->IsLiveAllowed())
            return;
    }
    doc->GetDeviceManager().StopDevice(key);
}

void UsersController::PlayAllowedWallCells(const QStringList& keys, int triesLeft)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_frame.IsClosing() || m_frame.CurrentTab() != kRibbonTabVideoWall)
        return;
    // A play beside a mass stop's workers would meet them: it waits for their end.
    if (m_links.DeviceWorkers().StopsRunning() != 0) {
        if (triesLeft > 0)
            QTimer::singleShot(100, m_frame.Window(),
                [this, keys, triesLeft] { PlayAllowedWallCells(keys, triesLeft - 1); });
        return;
    }
    CViewerManager& viewers = doc->GetViewerManager();
    for (const QString& key : keys) {
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetDeviceID() == key
                && tile->GetCellIndex() >= 0 && tile->HasWindow() && tile->IsLiveAllowed()) {
                doc->GetDeviceManager().PlayDevice(key);
                break;
            }
        }
    }
}

bool UsersController::CurrentAccountLostTheView() const
{
    CAccount account;
    if (!g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account))
        return true; // deleted or renamed
    ISequences& sequences = m_links.Sequences();
    if (sequences.IsSequenceChecked() || sequences.IsSequenceParked()) {
        if (!m_frame.Rights().Allows(FrameRight::SeqSetting))
            return true;
        const CSequenceTour& tour = sequences.Tour();
        const QString group = tour.GroupGUID(), shown = tour.ShownLayoutGUID();
        if (tour.IsStarted()
            && (!account.IsNVRAllowed(group)
                || (!shown.isEmpty() && !account.IsNVRAllowed(group + QLatin1Char('/') + shown))))
            return true;
    }
    QString group, layout;
    if (g_hSelectedGroupItem && m_links.DeviceTab().SelectedGroupLayout(group, layout)) {
        const QString key = layout.isEmpty() ? group : QStringLiteral("%1/%2").arg(group, layout);
        if (!account.IsNVRAllowed(key))
            return true;
    }
    return false;
}

void UsersController::Redress(bool userChanged)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc)
        return;
    m_frame.RefreshRights();
    const CFrameRights& rights = m_frame.Rights();
    auto account = std::make_unique<CAccount>();
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), *account);
    const QString user = g_UACManager.GetCurrentUserName();
    const int loggedOut = g_bLoggedOut;
    // The previous user's tour ends before the new user's live view is shown.
    if (userChanged)
        m_links.Sequences().StopTourForUserSwitch();
    const bool tourRuns
        = m_links.Sequences().IsSequenceChecked() || m_links.Sequences().IsSequenceParked();

    if (RibbonBar* ribbon = m_frame.Ribbon()) {
        // Tabs; a hidden current tab gives way to the first tab.
        const int current = ribbon->CurrentTabId();
        bool currentHidden = false;
        for (const RibbonTabRow& t : RibbonTabRows()) {
            if (!ribbon->FindTab(t.id))
                continue;
            const bool shown = rights.Allows(t.shownBy);
            ribbon->SetTabVisible(t.id, shown);
            if (!shown && t.id == current)
                currentHidden = true;
        }
        if (currentHidden && !ribbon->Tabs().empty())
            ribbon->SelectTab(ribbon->Tabs().front()->Id());
        else if (current == kRibbonTabLiveview && userChanged)
            ShowLiveviewForUser(*account);
        // Both wait pumping: a switch of user made meanwhile is what holds now, not the copies
        // taken before.
        if (g_UACManager.GetCurrentUserName() != user || g_bLoggedOut != loggedOut)
            m_frame.RefreshRights();

        m_frame.UpdateCurrentUserLabel();

        // Controls a right governs. The wall's sequence controls also wait for a wall link, so
        // only their rights refusal is applied here.
        for (const RibbonRow& row : RibbonRows()) {
            if (row.right == FrameRight::None || !ribbon->HasCommand(row.id))
                continue;
            const bool allowed = rights.Allows(row.right);
            if (row.start == RibbonStart::Disabled && allowed)
                continue;
            ribbon->SetEnabled(row.id, allowed);
        }
        // The Liveview tab's sequence controls also need a group with layouts: they are filled
        // again for the new user, who may hold the right the previous one lacked.
        // A tour that goes on keeps them as it set them.
        if (ribbon->CurrentTabId() == kRibbonTabLiveview && !tourRuns)
            m_links.Sequences().FillSequenceCombos();
        m_frame.UpdatePaneToggles();
    }

    ApplyTileRights();

    // The task pane's groups follow the new user's PTZ and device-information rights; then the
    // panes that added their own refresh (the device pane, the advanced event pane).
    if (CTasklPanelDlg* pane = m_links.CameraControl().TaskPane())
        pane->ApplyUserRights();
    // By index and a copy of each: a step may wait, and a pane made meanwhile adds its own.
    for (size_t i = 0; i < m_userRightsSteps.size(); ++i) {
        const std::function<void()> step = m_userRightsSteps[i];
        step();
    }
}

void UsersController::ShowLiveviewForUser(const CAccount& account)
{
    CVyraClientDoc* doc = m_frame.Document();
    if (!doc || m_links.Sequences().SequenceBusy())
        return;
    QString group, layout;
    if (g_hSelectedGroupItem && m_links.DeviceTab().SelectedGroupLayout(group, layout)) {
        const QString key = layout.isEmpty() ? group : QStringLiteral("%1/%2").arg(group, layout);
        if (account.IsNVRAllowed(key)) {
            m_links.Sequences().ShowSelectedGroupLayout();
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
    // The operator's tiles as they stand (when they are on screen, also with "Group Management"
    // selected), shown again under the new user's rights.
    if (!g_hSelectedGroupItem && m_links.Sequences().LiveviewShowsOwnTiles())
        doc->GetViewerManager().StoreLayout(QStringLiteral("Liveview"));
    m_links.Sequences().ShowLiveviewProfile();
}

} // namespace vyra
