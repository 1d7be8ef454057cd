// User-defined layouts: the layout database at start-up and shutdown, the "User Defined..."
// drop-down (163 with one 1224 entry per layout) and the layout editor.
#include "mainframe/layouts/SequenceController.h"

#include "app/VyraClientDoc.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutDB.h"
#include "liveview/LayoutMenu.h"
#include "liveview/ViewLayoutDlg.h"
#include "mainframe/CommandIds.h"
#include "mainframe/ControllerLinks.h"
#include "mainframe/FrameRights.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/FrameServices.h"
#include "mainframe/IIDialog.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "mainframe/live/ILiveGrid.h"
#include "platform/core/Trace.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace vyra {

namespace {

// The drop-down of the ribbon's 163 buttons: rebuilt each time it opens.
CLayoutMenu* MakeLayoutMenu(IFrameServices& frame, RibbonBar* ribbon)
{
    auto* button = qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kUserDefinedLayout));
    if (!button || !button->menu())
        return nullptr;
    return new CLayoutMenu(
        button->menu(),
        [&frame](int id, const QString& key) {
            // The menu closes first; the command runs from the event loop.
            frame.PostFrameCommand(id, key);
        },
        frame.Window());
}

} // namespace

QString SequenceController::GetLayoutDbPath()
{
    CVyraClientDoc::CreateDataFolders();
    return CVyraClientDoc::GetDataFilePath(QStringLiteral("Layout.db"));
}

void SequenceController::LoadLayoutDatabase()
{
    LoadCustomLayoutsAtStartup(GetLayoutDbPath());
    if (m_frame.Ribbon() && !m_layoutMenu)
        m_layoutMenu = MakeLayoutMenu(m_frame, m_frame.Ribbon());
}

void SequenceController::UpdateUserLayoutButton(RibbonCommandUpdate& update)
{
    m_links.LiveGrid().UpdateDisplayModeButton(update, FrameRight::SplitterCustomLayout);
}

CViewLayoutDlg* SequenceController::LayoutEditor()
{
    if (!m_layoutEditor) {
        m_layoutEditor = new CViewLayoutDlg(m_frame.Window());
        m_layoutEditor->SetDatabasePath(GetLayoutDbPath());
        // A language change reaches the editor as it does the other windows.
        m_editorTexts.editor = m_layoutEditor;
        if (!m_editorTextsRegistered) {
            m_frame.DialogRegistry().Register(&m_editorTexts);
            m_editorTextsRegistered = true;
        }
    }
    return m_layoutEditor;
}

void SequenceController::EditorTexts::ReloadString()
{
    if (editor)
        editor->ReloadTexts();
}

void SequenceController::OnUserDefinedLayout()
{
    if (!CFrameRights::OfCurrentUser().splitterCustomLayout)
        return;
    CViewLayoutDlg* editor = LayoutEditor();
    editor->Prepare();
    editor->exec();
}

void SequenceController::OnCustomLayoutChosen(const QString& key)
{
    if (!CFrameRights::OfCurrentUser().splitterCustomLayout)
        return;
    const int tab = m_frame.CurrentTab();
    {
        // Only the check and the chosen keys go under the lock: the selection below may wait
        // (a layout without cells on the Video Wall tab switches the monitor, whose stops run
        // events), and no lock is held across a wait. It takes the lock itself to read the cells.
        CsLock lock(g_csCustomLayouts);
        if (!FindCustomLayout(g_CustomLayouts, key))
            return;
        if (tab == kRibbonTabVideoWall) {
            (g_hSelectedWallLayoutItem ? g_strWallSequenceCustomLayout : g_strWallCustomLayout)
                = key;
        } else {
            const bool inDeviceTree = m_links.DeviceTab().IsSelectionInDeviceTree();
            (inDeviceTree ? g_strLiveviewCustomLayout : g_strGroupCustomLayout) = key;
        }
        g_strLayoutKey = key;
    }
    m_links.LiveGrid().SelectLayout(
        tab == kRibbonTabVideoWall ? kRibbonTabVideoWall : kRibbonTabLiveview, 0);
    if (tab == kRibbonTabVideoWall) {
        m_links.LiveGrid().OnChooseView(5);
        return;
    }
    m_links.LiveGrid().OnChooseView(1);
    if (g_hSelectedGroupItem)
        m_frame.SaveSettings();
    else
        m_frame.SaveLastProfile(false);
}

} // namespace vyra
