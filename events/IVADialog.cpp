/*
 * Wraps the people-counting page in a dialog with a single tab. The setters hand their callbacks
 * on to the page; only the cancel callback is kept here, for reject.
 */
#include "events/IVADialog.h"

#include "events/PeopleCountDlg.h"
#include "platform/ui/StringTable.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace vyra {

CIVADialog::CIVADialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("714"));
    setWindowTitle(QStringLiteral("IVA Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QString::number(kTabId));
    layout->addWidget(m_tabs);
    m_tabKeys << QStringLiteral("IVA_People");
    m_page = new CPeopleCountDlg;
    m_tabs->addTab(m_page, StringTable::Load(715));
    m_tabs->setCurrentIndex(0);
    resize(640, 460);
}

void CIVADialog::SetDocumentQuery(std::function<bool()> hasDocument)
{
    m_page->SetDocumentQuery(std::move(hasDocument));
}

void CIVADialog::SetDevices(std::function<CDeviceManager*()> devices)
{
    m_page->SetDevices(std::move(devices));
}

void CIVADialog::SetDatabasePath(std::function<QString()> path)
{
    m_page->SetDatabasePath(std::move(path));
}

void CIVADialog::OnLanguageChanged()
{
    m_tabs->setTabText(0, StringTable::Load(715));
    m_page->OnLanguageChanged();
}

// Escape and the window's close button both lead here through QDialog, so the cancel callback
// covers either way out.
void CIVADialog::reject()
{
    // Runs before the dialog hides, so the opener can act while this window is still up.
    if (m_onCancel)
        m_onCancel();
    m_page->hide();
    QDialog::reject();
    // Must follow QDialog::reject(): under a hidden parent, show() only marks the page to appear
    // with it.
    m_page->show(); // shown again (and reloaded) with the window next time
}

} // namespace vyra
