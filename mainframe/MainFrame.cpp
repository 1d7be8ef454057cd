#include "mainframe/MainFrame.h"

#include "app/VyraClientApp.h"
#include "platform/ui/MainWindow.h"

namespace vyra {

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("128"));
}

CMainFrame::~CMainFrame()
{
    DetachCommands();
    if (MainWindowExists() && MainWindow() == this)
        SetMainWindow(nullptr, nullptr);
}

bool CMainFrame::LoadFrame()
{
    setWindowTitle(g_szProduct);
    resize(1280, 800);
    SetMainWindow(this, this);
    return true;
}

bool CMainFrame::OnCommand(int, const QVariant&)
{
    return false;
}

} // namespace vyra
