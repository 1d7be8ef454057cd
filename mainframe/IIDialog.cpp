#include "mainframe/IIDialog.h"

#include <algorithm>

void CIIDialog::Register(IDialog* dialog)
{
    if (!dialog || std::find(m_dialogs.begin(), m_dialogs.end(), dialog) != m_dialogs.end())
        return;
    m_dialogs.push_back(dialog);
}

void CIIDialog::Unregister(IDialog* dialog)
{
    m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), dialog), m_dialogs.end());
}

void CIIDialog::UpdateAll()
{
    // A reload may open or close windows; walk a copy and skip entries that left meanwhile.
    const std::vector<IDialog*> snapshot = m_dialogs;
    for (IDialog* dialog : snapshot) {
        if (std::find(m_dialogs.begin(), m_dialogs.end(), dialog) != m_dialogs.end())
            dialog->ReloadString();
    }
}
