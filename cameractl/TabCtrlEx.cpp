/*
 * Tab widget that handles one command, closing a tab, and reports other ids as unhandled.
 */
#include "cameractl/TabCtrlEx.h"

CTabCtrlEx::CTabCtrlEx(QWidget* parent)
    : QTabWidget(parent)
{
}

bool CTabCtrlEx::OnCommand(int id, const QVariant& arg)
{
    (void)arg;
    if (id != kCloseTab)
        return false;
    const int current = currentIndex();
    if (count() > 1 && current >= 0) {
        // Fetched before removeTab, which detaches the page without deleting it.
        QWidget* page = widget(current);
        removeTab(current);
        delete page;
    }
    return true;
}
