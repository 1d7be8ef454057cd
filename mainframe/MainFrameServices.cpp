// What the frame's controllers ask of the window, over the frame's own members.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/HotKeyRegistry.h"
#include "platform/ui/MessageBox.h"

#include <QLayout>

namespace vyra {

QWidget* CMainFrame::Window()
{
    return this;
}

CommandTarget* CMainFrame::Target()
{
    return this;
}

CViewerManager* CMainFrame::Viewers()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetViewerManager() : nullptr;
}

CDeviceManager* CMainFrame::Devices()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetDeviceManager() : nullptr;
}

CViewPageInfo* CMainFrame::Pages()
{
    CVyraClientDoc* doc = Document();
    return doc ? &doc->GetPageInfo() : nullptr;
}

QWidget* CMainFrame::CurrentView() const
{
    QWidget* client = centralWidget();
    if (!client || !client->layout() || client->layout()->count() == 0)
        return nullptr;
    return client->layout()->itemAt(0)->widget();
}

bool CMainFrame::IsFrameActive() const
{
    // Under some window managers Qt's active window stays empty after leaving full screen
    // while the frame's window has the focus: the hot-key registry asks the display itself.
    return isActiveWindow() || HotKeyRegistry::WindowInFront() == this;
}

void CMainFrame::RefreshRights()
{
    m_rights = CFrameRights::OfCurrentUser();
    if (m_paneManager)
        m_paneManager->SetPanesClosable(m_rights.showHide);
}

bool CMainFrame::PaneFlag(int index) const
{
    return index >= 0 && size_t(index) < m_paneVisible.size() && m_paneVisible[size_t(index)];
}

void CMainFrame::SetPaneFlag(int index, bool shown)
{
    if (index >= 0 && size_t(index) < m_paneVisible.size())
        m_paneVisible[size_t(index)] = shown;
}

bool CMainFrame::ExecuteCommand(int id, const QVariant& arg)
{
    return OnCommand(id, arg);
}

void CMainFrame::PostFrameCommand(int id, const QVariant& arg)
{
    PostCommand(this, id, arg);
}

int CMainFrame::ShowMessage(const QString& text, int type)
{
    return MessageBox::Show(this, text, type);
}

int CMainFrame::ShowMessageId(int stringId, int type)
{
    return MessageBox::ShowId(this, stringId, type);
}

} // namespace vyra
