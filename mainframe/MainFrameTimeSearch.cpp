// The Playback tab's time search: one entry per NVR in the drop-down, the modeless dialog the
// frame keeps, and what the dialog asks of the frame when recorded video starts.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/TimeSearchLaunch.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "playback/PBTimeLineDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "playback/timesearch/TimeSearchHost.h"

#include <QDesktopServices>
#include <QMenu>
#include <QToolButton>

namespace vyra {

// Connects the frame with the modeless time search dialog. FillTimeSearchMenu gives each listed
// NVR an action whose command id lies in a registered range; triggering it runs
// PopupTimeSearchDialog, which creates host and dialog when there is no dialog yet, resets the
// play state and opens the NVR's playback before showing the dialog. From then on the dialog
// reaches the frame through the ITimeSearchHost methods, which look up the frame's managers and
// views on each call instead of storing them. The dialog is handed a raw pointer to the host, so
// the frame's m_timeSearchHost has to outlive it.
class CMainFrame::TimeSearchHost : public ITimeSearchHost {
public:
    explicit TimeSearchHost(CMainFrame& frame)
        : m_frame(frame)
    {
    }
    CDeviceManager* Devices() override { return m_frame.Devices(); }
    void RemoveAllTiles() override
    {
        CViewerManager* viewers = m_frame.Viewers();
        if (!viewers)
            return;
        // The tree states are updated before RemoveAll, because the viewers are what tells which
        // devices were on show. A viewer whose device is no longer found is skipped here but still
        // removed below.
        for (int i = 0; i < viewers->GetCount(); ++i) {
            CViewerInfo* viewer = nullptr;
            CDevice* device = nullptr;
            if (viewers->GetAt(i, &viewer) && viewer && Devices()
                && Devices()->FindDevice(viewer->GetDeviceID(), device) && device)
                m_frame.Links().DeviceTab().UpdateDeviceTreeState(device, false);
        }
        viewers->RemoveAll();
    }
    void SelectLayoutForChannels(int count) override { m_frame.SelectLayoutForChannels(count); }
    bool ShowChannelInFreeCell(const QString& key) override
    {
        CViewerManager* viewers = m_frame.Viewers();
        auto* grid = qobject_cast<CSplitterView*>(m_frame.CurrentView());
        if (!viewers || !grid)
            return false;
        // A channel that already has a tile counts as shown, so asking twice does not fill a
        // second cell.
        if (viewers->HasDevice(key))
            return true;
        return grid->ShowDeviceInCell(viewers->GetFreeCellIndex(), key, false);
    }
    // The Playback tab's tree lists the playing driver and the channels its playback opened.
    void RebuildDeviceTree() override { m_frame.Links().DeviceTab().RebuildDeviceTree(); }
    // The time line drives the driver that now plays, over the span the search asked for.
    void SetPlaybackPanelPlaying() override
    {
        // The shown state changes even when there is no dialog or time line; only the time line
        // update is skipped then.
        g_nShownPlayState = 1;
        CTimeSearchDlg* dlg = m_frame.TimeSearchDialog();
        CPBTimeLineDlg* line = m_frame.MakeTimeLineDlg();
        if (!dlg || !line)
            return;
        const auto [start, end] = dlg->RequestTimes();
        line->SetDevice(dlg->GetPlaybackDeviceID(), start, end);
        line->Refresh();
    }
    void RepaintLiveViews() override
    {
        // repaint() paints at once, where update() would wait for the event loop.
        if (QWidget* view = m_frame.CurrentView())
            view->repaint();
    }
    QString DataFolder() override { return CVyraClientDoc::DataFolderPath(); }

private:
    CMainFrame& m_frame;
};

void CMainFrame::RegisterTimeSearchCommands()
{
    // The argument carries the NVR's device id and selects the recorder; the command id is only
    // traced.
    RegisterCommandRange(cmd::kFirstNvrTimeSearch, cmd::kLastNvrTimeSearch,
        [this](int id, const QVariant& arg) { PopupTimeSearchDialog(id, arg.toString()); });
    AddShutdownStep(kShutdownTimeSearch, QStringLiteral("time search"), [this] {
        delete m_timeSearch.data(); // its playback device goes with it
    });
}

void CMainFrame::FillTimeSearchMenu()
{
    // A missing ribbon, button or menu all end in a null menu, so past the check below m_ribbon
    // can be used without another test.
    auto* button
        = m_ribbon ? qobject_cast<QToolButton*>(m_ribbon->FindControl(cmd::kTimeSearch)) : nullptr;
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    CDeviceManager* devices = Devices();
    int id = cmd::kFirstNvrTimeSearch;
    // Ids go only to devices that pass the filter, so they stay consecutive while i skips others:
    // for a camera followed by two NVRs, the NVRs get the first and second id of the range. NVRs
    // beyond the last id get no entry.
    for (int i = 0; devices && i < devices->GetDeviceCount(true) && id <= cmd::kLastNvrTimeSearch;
         ++i) {
        QString deviceId;
        CDevice* device = nullptr;
        if (!devices->GetDeviceID(i, deviceId, true) || !devices->FindDevice(deviceId, device)
            || !device || device->GetType() != 2 || device->GetParent())
            continue;
        QAction* action = menu->addAction(device->GetName());
        action->setObjectName(QString::number(id));
        action->setData(deviceId);
        // id and deviceId are captured by value, since id moves on with the next entry.
        connect(
            action, &QAction::triggered, this, [this, id, deviceId] { OnCommand(id, deviceId); });
        ++id;
    }
    // An id still at its start value means that no NVR was listed, and the button is disabled.
    m_ribbon->SetEnabled(cmd::kTimeSearch, id > cmd::kFirstNvrTimeSearch);
}

CTimeSearchDlg* CMainFrame::TimeSearchDialog() const
{
    return m_timeSearch.data();
}

void CMainFrame::PopupTimeSearchDialog(int id, const QString& nvrId)
{
    Trace(QStringLiteral("Time search %1 for %2").arg(id).arg(nvrId));
    // The host is made first because the dialog's constructor takes it. Both are kept and serve
    // later searches too.
    if (!m_timeSearch) {
        m_timeSearchHost = std::make_shared<TimeSearchHost>(*this);
        m_timeSearch = new CTimeSearchDlg(m_timeSearchHost.get(), this);
    }
    // A new search starts from no playback: the time line shows so and lets go of its driver.
    g_nPlayState = 0;
    g_nPlayRate = 0;
    g_nShownPlayState = 0;
    g_nShownSpeed = SpeedCodeToIndex(0);
    if (CPBTimeLineDlg* line = TimeLineDlg()) {
        line->GetPlayStateText(g_nShownPlayState, g_nShownSpeed);
        line->SetDevice(QString(), 0, 0);
        line->Refresh();
    }
    // Messages are pumped so that the progress box can appear before the playback is opened.
    CProgressBarDlg::Handle box = CProgressBarDlg::Start();
    PumpMessages(100);
    // On failure the box is finished before the modal message comes up. The dialog is not shown,
    // but the object stays for the next attempt.
    if (!m_timeSearch->OpenNVRPlayback(nvrId)) {
        box.SetDone();
        PumpMessages(100);
        MessageBox::ShowId(this, 357);
        return;
    }
    Trace(QStringLiteral("====SetTimer( 1, 3000, 0 )====\r\n"));
    m_timeSearch->ClearStoredDay();
    Trace(QStringLiteral("====Show TimeSearchDlg====\r\n"));
    m_timeSearch->show();
    m_timeSearch->raise();
    box.SetDone();
    PumpMessages(100);
}

bool CMainFrame::OpenNvrWebPage(const QString& text)
{
    // Only text that yields a valid, non-empty URL reaches the desktop. False therefore means
    // either a refused text or a failed openUrl.
    const QUrl url = CheckedWebPageUrl(text);
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace vyra
