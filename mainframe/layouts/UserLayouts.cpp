// User-defined layouts in the frame: the layout database at start-up and shutdown, the
// "User Defined..." drop-down (163 with one 1224 entry per layout) and the layout editor.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutDB.h"
#include "liveview/LayoutMenu.h"
#include "liveview/ViewLayoutDlg.h"
#include "mainframe/FrameSelection.h"
#include "platform/core/Trace.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/StringTable.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace vyra {

namespace {

// The drop-down of the ribbon's 163 buttons: rebuilt each time it opens.
CLayoutMenu* MakeLayoutMenu(CMainFrame* frame, RibbonBar* ribbon)
{
    auto* button = qobject_cast<QToolButton*>(ribbon->FindControl(cmd::kUserDefinedLayout));
    if (!button || !button->menu())
        return nullptr;
    return new CLayoutMenu(
        button->menu(),
        [frame](int id, const QString& key) {
            // The menu closes first; the command runs from the event loop.
            QMetaObject::invokeMethod(
                frame, [frame, id, key] { frame->OnCommand(id, key); }, Qt::QueuedConnection);
        },
        frame);
}

} // namespace

QString CMainFrame::LayoutDatabasePath()
{
    CVyraClientDoc::CreateDataFolders();
    return CVyraClientDoc::GetDataFilePath(QStringLiteral("Layout.db"));
}

void CMainFrame::LoadLayoutDatabase()
{
    LoadCustomLayoutsAtStartup(LayoutDatabasePath());
    if (m_ribbon && !m_layoutMenu)
        m_layoutMenu = MakeLayoutMenu(this, m_ribbon);
}

void CMainFrame::RegisterLayoutCommands()
{
    RegisterCommand(
        cmd::kUserDefinedLayout, [this](int, const QVariant&) { OnUserDefinedLayout(); },
        [this](RibbonCommandUpdate& u) {
            UpdateDisplayModeButton(u, FrameRight::SplitterCustomLayout);
        });
    RegisterCommand(cmd::kLayoutMenuEntry,
        [this](int, const QVariant& key) { OnCustomLayoutChosen(key.toString()); });
    AddShutdownStep(kShutdownLayoutDatabase, QStringLiteral("layout database"), [] {
        // Every layout and the layout now shown, in one transaction.
        QString error;
        const QString key = g_strLayoutKey;
        if (!SaveCustomLayouts(LayoutDatabasePath(), {}, &key, &error)) {
            // The file keeps what it held; so does the list.
            Trace(QStringLiteral("CMainFrame: the layouts were not saved: ") + error);
            return;
        }
        CsLock lock(g_csCustomLayouts);
        g_CustomLayouts.clear();
    });
}

CViewLayoutDlg* CMainFrame::LayoutEditor()
{
    if (!m_layoutEditor) {
        m_layoutEditor = new CViewLayoutDlg(this);
        m_layoutEditor->SetDatabasePath(LayoutDatabasePath());
    }
    return m_layoutEditor;
}

void CMainFrame::OnUserDefinedLayout()
{
    CViewLayoutDlg* editor = LayoutEditor();
    editor->Prepare();
    editor->exec();
}

void CMainFrame::OnCustomLayoutChosen(const QString& key)
{
    {
        CsLock lock(g_csCustomLayouts);
        if (!FindCustomLayout(g_CustomLayouts, key))
            return;
        if (m_nCurrentTab == kRibbonTabVideoWall) {
            (g_hSelectedWallLayoutItem ? g_strWallSequenceCustomLayout : g_strWallCustomLayout)
                = key;
        } else {
            const bool inDeviceTree = m_links.DeviceTab().IsSelectionInDeviceTree();
            (inDeviceTree ? g_strLiveviewCustomLayout : g_strGroupCustomLayout) = key;
        }
        g_strLayoutKey = key;
        SelectLayout(
            m_nCurrentTab == kRibbonTabVideoWall ? kRibbonTabVideoWall : kRibbonTabLiveview, 0);
    }
    if (m_nCurrentTab == kRibbonTabVideoWall) {
        OnChooseView(5);
        return;
    }
    OnChooseView(1);
    if (g_hSelectedGroupItem)
        SaveSettings();
    else
        SaveLastProfile(false);
}

QString CMainFrame::GetLayoutDbPath() const
{
    return CVyraClientDoc::GetDataFilePath(QStringLiteral("Layout.db"));
}

} // namespace vyra
