// The event panes (the event panel, pane 402, and the advanced event pane, pane 429), the
// people-counting window and the map pop-up options 401, 647, 648 and 643.
#include "mainframe/eventpanes/EventsController.h"
#include "mainframe/users/IUsers.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "events/EventPanelDlg.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"
#include "events/IVADialog.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/maps/IMaps.h"
#include "mainframe/users/IUsers.h"
#include "platform/ui/Command.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"

#include <QPointer>

namespace vyra {

// Named, not anonymous: a member of a class defined below has this type.
namespace eventpanes_detail {

// A pane's texts in the dialog registry; the pane may go first.
template <class Pane> class PaneStrings : public IDialog {
public:
    void ReloadString() override
    {
        if (pane)
            pane->OnLanguageChanged();
    }
    QPointer<Pane> pane;
};

} // namespace eventpanes_detail

using eventpanes_detail::PaneStrings;

struct EventsController::EventPanes {
    PaneStrings<CEventPanelDlg> panelStrings;
    PaneStrings<CEventTaskPanelAdvDlg> advStrings;
    PaneStrings<CIVADialog> peopleStrings;
    QPointer<CEventPanelDlg> panel;
    QPointer<CEventTaskPanelAdvDlg> adv;
    QPointer<CIVADialog> people;
    CIIDialog* registry = nullptr;
};

void EventsController::EventPanesDeleter::operator()(EventPanes* panes) const
{
    if (panes && panes->registry) {
        panes->registry->Unregister(&panes->panelStrings);
        panes->registry->Unregister(&panes->advStrings);
        panes->registry->Unregister(&panes->peopleStrings);
    }
    delete panes;
}

void EventsController::CreateEventPanes()
{
    m_eventPanes.reset(new EventPanes);
    m_eventPanes->registry = &m_frame.DialogRegistry();
    auto devices = [this]() -> CDeviceManager* {
        CVyraClientDoc* doc = m_frame.Document();
        return doc ? &doc->GetDeviceManager() : nullptr;
    };

    auto* panel = new CEventPanelDlg(m_frame.Window());
    panel->hide();
    panel->SetOwner(&m_frame.ClientControl());
    CEventPanelDlg::Context context;
    context.devices = devices;
    context.requestPlayback = [this](const InstantPlaybackRequest& request) {
        // The pop-up belongs with the tab it is asked on: a change of tab before it opens
        // closes the pop-ups, this one included.
        InstantPlaybackRequest asked = request;
        asked.tab = m_frame.CurrentTab();
        m_frame.PostFrameCommand(cmd::kOpenInstantPlayback, QVariant::fromValue(asked));
    };
    context.productName = [] { return g_szProduct; };
    panel->SetContext(std::move(context));
    m_eventPanes->panel = panel;
    m_eventPanes->panelStrings.pane = panel;
    m_frame.DialogRegistry().Register(&m_eventPanes->panelStrings);
    m_frame.SetPaneDialog(kPaneEvent, panel);

    auto* adv = new CEventTaskPanelAdvDlg(m_frame.Window());
    adv->hide();
    adv->SetOwner(&m_frame.ClientControl());
    adv->SetDevices(devices);
    adv->SetPeopleCountingOpener([this] { OpenPeopleCounting(); });
    m_eventPanes->adv = adv;
    m_eventPanes->advStrings.pane = adv;
    m_frame.DialogRegistry().Register(&m_eventPanes->advStrings);
    m_frame.SetPaneDialog(kPaneAdvEvent, adv);
    // The "Event Filter" group is open only to users with the advanced event right.
    adv->EnablePanel(true);
    // After a change of user the tree shows what the new user may see, and the groups follow
    // the new user's right; the window keeps the state the frame gave it.
    m_links.Users().AddUserRightsStep([this] {
        // The event panel's rows: only those of devices the new user may use stay in sight.
        if (CEventPanelDlg* rows = m_eventPanes ? m_eventPanes->panel.data() : nullptr)
            rows->ApplyUserRights();
        CEventTaskPanelAdvDlg* pane = m_eventPanes ? m_eventPanes->adv.data() : nullptr;
        if (!pane)
            return;
        pane->ApplyAccountRights();
        pane->EnablePanel(!pane->testAttribute(Qt::WA_ForceDisabled));
    });
    m_frame.AddShutdownStep(
        IFrameServices::kShutdownPanes, QStringLiteral("people counting"), [this] {
            if (m_eventPanes && m_eventPanes->people)
                m_eventPanes->people->hide();
        });
}

void EventsController::RegisterEventPaneCommands()
{
    for (int id : { cmd::kAutoPopEvent, cmd::kAutoPopDI, cmd::kAutoPopNVRDI })
        m_frame.RegisterCommand(id, [this](int id, const QVariant&) { OnAutoPopCheck(id); }, {});
    m_frame.RegisterCommand(
        cmd::kAutoRelieveAlarm, [this](int, const QVariant&) { OnAutoRelieveAlarm(); }, {});
}

// The device messages 32897 to 32899 rebuild the pane's tree.
void EventsController::OnAdvEventDeviceMessage(int id, const QString& key)
{
    if (m_eventPanes && m_eventPanes->adv)
        m_eventPanes->adv->Page()->OnCommand(id, key);
}

// 32866 and 32867: the pane's tree follows the connection of the NVR's cameras.
void EventsController::UpdateAdvEventIcons(const QString& key)
{
    if (m_eventPanes && m_eventPanes->adv)
        m_eventPanes->adv->Page()->UpdateDeviceIcons(key);
}

void EventsController::OnAutoPopCheck(int id)
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon || !ribbon->HasCommand(id))
        return;
    const bool on = !ribbon->State(id).checked;
    ribbon->SetChecked(id, on);
    bool* flag = &m_bAutoPopEventWnd;
    bool* other1 = &m_bAutoPopDIWnd;
    bool* other2 = &m_bAutoPopNVRDIWnd;
    if (id == cmd::kAutoPopDI) {
        flag = &m_bAutoPopDIWnd;
        other1 = &m_bAutoPopEventWnd;
    } else if (id == cmd::kAutoPopNVRDI) {
        flag = &m_bAutoPopNVRDIWnd;
        other2 = &m_bAutoPopEventWnd;
    }
    *flag = on;
    // The map views pop up cameras while any of the three options is on.
    if (on || (!*other1 && !*other2))
        m_links.Maps().SetPopupTimers(on);
}

void EventsController::OnAutoRelieveAlarm()
{
    RibbonBar* ribbon = m_frame.Ribbon();
    if (!ribbon || !ribbon->HasCommand(cmd::kAutoRelieveAlarm))
        return;
    // The flag is the truth: it may have come from the settings file before the box was shown.
    const bool on = !m_bAutoRelieveAlarm;
    ribbon->SetChecked(cmd::kAutoRelieveAlarm, on);
    m_bAutoRelieveAlarm = on;
    m_links.Maps().SetAutoClearAlarm(on);
}

void EventsController::OpenPeopleCounting()
{
    // The link sits in the advanced event pane: its right is asked when the link runs.
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    if (!m_eventPanes || g_bLoggedOut || !account.HasAuthority_EventTaskPanel_Adv())
        return;
    if (!m_eventPanes->people) {
        auto* dialog = new CIVADialog(m_frame.Window());
        dialog->SetDocumentQuery([this] { return m_frame.Document() != nullptr; });
        dialog->SetDevices([this] { return m_frame.Devices(); });
        dialog->SetDatabasePath(
            [] { return CVyraClientDoc::DataFolderPath() + QStringLiteral("/IVA/people.db"); });
        dialog->SetOnCancel([this] { m_frame.EnableUserInterface(true); });
        m_eventPanes->people = dialog;
        // A language change reaches the window like the panes.
        m_eventPanes->peopleStrings.pane = dialog;
        m_frame.DialogRegistry().Register(&m_eventPanes->peopleStrings);
    }
    // The window stands alone; the rest of the program waits until it is closed.
    m_frame.EnableUserInterface(false);
    m_eventPanes->people->show();
    m_eventPanes->people->raise();
}

} // namespace vyra
