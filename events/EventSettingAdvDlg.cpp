/*
 * Wraps the filter page in a tab widget and hands the owner, the account rights and language
 * changes on to it. The page is made in the constructor, so the forwarding methods use it without
 * a null check.
 */
#include "events/EventSettingAdvDlg.h"

#include "events/EventSettingTabDlg.h"
#include "platform/ui/StringTable.h"

namespace vyra {

CEventSettingAdvDlg::CEventSettingAdvDlg(QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName(QString::number(kTabId));
    m_tabKeys << QStringLiteral("Currently_Event");
    m_page = new CEventSettingTabDlg(this);
    addTab(m_page, StringTable::Load(453));
    setCurrentIndex(0);
    setMinimumHeight(300);
}

void CEventSettingAdvDlg::SetOwner(CVyraClientControl* owner)
{
    m_page->SetOwner(owner);
}

void CEventSettingAdvDlg::ApplyAccountRights()
{
    m_page->ApplyAccountRights();
}

void CEventSettingAdvDlg::OnLanguageChanged()
{
    setTabText(0, StringTable::Load(453));
    m_page->OnLanguageChanged();
}

} // namespace vyra
