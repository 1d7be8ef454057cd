// The main window's event panes (the event panel, pane 402, and the advanced event pane, pane
// 429), the pane toggles 313 to 319, the on-screen text boxes 341 to 343 and the map pop-up
// options 401, 647, 648 and 643.
#include "mainframe/MainFrame.h"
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
#include "platform/core/Registry.h"
#include "platform/core/Text.h"
#include "platform/ui/Command.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"

#include <QPointer>

namespace vyra {

namespace {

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

} // namespace

struct CMainFrame::EventPanes {
    PaneStrings<CEventPanelDlg> panelStrings;
    PaneStrings<CEventTaskPanelAdvDlg> advStrings;
    QPointer<CEventPanelDlg> panel;
    QPointer<CEventTaskPanelAdvDlg> adv;
    QPointer<CIVADialog> people;
    CIIDialog* registry = nullptr;
};

void CMainFrame::EventPanesDeleter::operator()(EventPanes* panes) const
{
    if (panes && panes->registry) {
        panes->registry->Unregister(&panes->panelStrings);
        panes->registry->Unregister(&panes->advStrings);
    }
    delete panes;
}

void CMainFrame::CreateEventPanes()
{
    m_eventPanes.reset(new EventPanes);
    m_eventPanes->registry = &m_dialogRegistry;
    auto devices = [this]() -> CDeviceManager* {
        CVyraClientDoc* doc = Document();
        return doc ? &doc->GetDeviceManager() : nullptr;
    };

    auto* panel = new CEventPanelDlg(this);
    panel->hide();
    panel->SetOwner(&m_clientControl);
    CEventPanelDlg::Context context;
    context.devices = devices;
    context.requestPlayback = [this](const InstantPlaybackRequest& request) {
        PostCommand(this, cmd::kOpenInstantPlayback, QVariant::fromValue(request));
    };
    context.rowsAdded = [this](int) {
        const QString seconds = Registry::GetValue(
            Hive::CurrentUser, UserProductKey(), QStringLiteral("AlarmSoundSeconds"))
                                    .value_or(QString());
        SoundAlarm(seconds.isEmpty() ? 10 : AtoI(seconds));
    };
    context.productName = [] { return g_szProduct; };
    panel->SetContext(std::move(context));
    m_eventPanes->panel = panel;
    m_eventPanes->panelStrings.pane = panel;
    m_dialogRegistry.Register(&m_eventPanes->panelStrings);
    SetPaneDialog(kPaneEvent, panel);

    auto* adv = new CEventTaskPanelAdvDlg(this);
    adv->hide();
    adv->SetOwner(&m_clientControl);
    adv->SetDevices(devices);
    adv->SetPeopleCountingOpener([this] { OpenPeopleCounting(); });
    m_eventPanes->adv = adv;
    m_eventPanes->advStrings.pane = adv;
    m_dialogRegistry.Register(&m_eventPanes->advStrings);
    SetPaneDialog(kPaneAdvEvent, adv);
    // After a change of user the tree shows what the new user may see.
    m_links.Users().AddUserRightsStep([this] {
        if (m_eventPanes && m_eventPanes->adv)
            m_eventPanes->adv->ApplyAccountRights();
    });
    AddShutdownStep(kShutdownPanes, QStringLiteral("people counting"), [this] {
        if (m_eventPanes && m_eventPanes->people)
            m_eventPanes->people->hide();
    });
}

void CMainFrame::RegisterEventPaneCommands()
{
    for (int id : { cmd::kAutoPopEvent, cmd::kAutoPopDI, cmd::kAutoPopNVRDI })
        RegisterCommand(id, [this](int id, const QVariant&) { OnAutoPopCheck(id); });
    RegisterCommand(cmd::kAutoRelieveAlarm, [this](int, const QVariant&) { OnAutoRelieveAlarm(); });
}

// The device messages 32897 to 32899 rebuild the pane's tree.
void CMainFrame::OnAdvEventDeviceMessage(int id, const QString& key)
{
    if (m_eventPanes && m_eventPanes->adv)
        m_eventPanes->adv->Page()->OnCommand(id, key);
}

// 32866 and 32867: the pane's tree follows the connection of the NVR's cameras.
void CMainFrame::UpdateAdvEventIcons(const QString& key)
{
    if (m_eventPanes && m_eventPanes->adv)
        m_eventPanes->adv->Page()->UpdateDeviceIcons(key);
}

void CMainFrame::OnAutoPopCheck(int id)
{
    if (!m_ribbon || !m_ribbon->HasCommand(id))
        return;
    const bool on = !m_ribbon->State(id).checked;
    m_ribbon->SetChecked(id, on);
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

void CMainFrame::OnAutoRelieveAlarm()
{
    if (!m_ribbon || !m_ribbon->HasCommand(cmd::kAutoRelieveAlarm))
        return;
    // The flag is the truth: it may have come from the settings file before the box was shown.
    const bool on = !m_bAutoRelieveAlarm;
    m_ribbon->SetChecked(cmd::kAutoRelieveAlarm, on);
    m_bAutoRelieveAlarm = on;
    m_links.Maps().SetAutoClearAlarm(on);
}

void CMainFrame::OpenPeopleCounting()
{
    if (!m_eventPanes)
        return;
    if (!m_eventPanes->people) {
        auto* dialog = new CIVADialog(this);
        dialog->SetDocumentQuery([this] { return Document() != nullptr; });
        dialog->SetDatabasePath(
            [] { return CVyraClientDoc::DataFolderPath() + QStringLiteral("/IVA/people.db"); });
        dialog->SetOnCancel([this] { EnableUserInterface(true); });
        m_eventPanes->people = dialog;
    }
    // The window stands alone; the rest of the program waits until it is closed.
    EnableUserInterface(false);
    m_eventPanes->people->show();
    m_eventPanes->people->raise();
}

} // namespace vyra
