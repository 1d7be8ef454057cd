/*
 * Lays one task panel over the whole widget and passes the pane's calls inward. Owner, rights and
 * language changes go to the tab host, while devices, tree filling and the row limit go straight
 * to the filter page. The caption update addresses groups by index, so it depends on the filter
 * being group 0 and the history group 1.
 */
#include "events/EventTaskPanelAdvDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "events/EventSettingAdvDlg.h"
#include "events/EventSettingTabDlg.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/TaskPanel.h"

namespace vyra {

CEventTaskPanelAdvDlg::CEventTaskPanelAdvDlg(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("449"));
    m_panel = new TaskPanel(this);
    m_panel->setGeometry(0, 0, 200, height());
    TaskPanelGroup* filter = m_panel->AddGroup(0, StringTable::Load(455));
    m_tabs = new CEventSettingAdvDlg;
    filter->AddControl(m_tabs);
    filter->SetExpanded(true);
    TaskPanelGroup* history = m_panel->AddGroup(1, StringTable::Load(456));
    history->AddLink(kPeopleCountingLink, StringTable::Load(715));
    // The opener is looked up at click time, so it may be set or replaced after construction;
    // while none is set, a click does nothing.
    connect(m_panel, &TaskPanel::ItemClicked, this, [this](int id) {
        if (id == kPeopleCountingLink && m_openPeople)
            m_openPeople();
    });
}

CEventSettingTabDlg* CEventTaskPanelAdvDlg::Page() const
{
    return m_tabs->Page();
}

void CEventTaskPanelAdvDlg::SetOwner(CVyraClientControl* owner)
{
    m_tabs->SetOwner(owner);
}

void CEventTaskPanelAdvDlg::SetDevices(std::function<CDeviceManager*()> devices)
{
    Page()->SetDevices(std::move(devices));
}

void CEventTaskPanelAdvDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_panel->setGeometry(0, 0, width(), height());
}

void CEventTaskPanelAdvDlg::EnablePanel(bool enable)
{
    // Looked up afresh on each call, so a change of user counts from the next call on. A name
    // without an account is treated as lacking the right.
    CAccount account;
    const bool right = g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account)
        && account.HasAuthority_EventTaskPanel_Adv();
    for (int i = 0; i < m_panel->GroupCount(); ++i) {
        if (right)
            m_panel->EnableGroup(i, enable, !enable);
        else
            m_panel->EnableGroup(i, false, true);
    }
    // Follows enable alone: without the right, EnablePanel(true) leaves an enabled widget whose
    // groups are all disabled.
    setEnabled(enable);
}

void CEventTaskPanelAdvDlg::ApplyAccountRights()
{
    m_tabs->ApplyAccountRights();
}

void CEventTaskPanelAdvDlg::OnLanguageChanged()
{
    for (int i = 0; i < m_panel->GroupCount(); ++i) {
        // An index above 1 gives id 0, which is not loaded but turned into an empty caption.
        const int id = i == 0 ? 455 : i == 1 ? 456 : 0;
        m_panel->GroupAt(i)->SetCaption(id ? StringTable::Load(id) : QString());
    }
    if (TaskPanelGroup* history = m_panel->GroupAt(1))
        history->SetItemCaption(kPeopleCountingLink, StringTable::Load(715));
    m_tabs->OnLanguageChanged();
    update();
}

void CEventTaskPanelAdvDlg::FillDeviceTree()
{
    Page()->FillDeviceTree();
}

void CEventTaskPanelAdvDlg::SetRowsLimit(int rowLimit, int eventTypes)
{
    Page()->SetRowsLimit(rowLimit, eventTypes);
}

} // namespace vyra
