// The time search's playback device, its OK (play), Cancel and the hover preview.
#include "playback/timesearch/TimeSearchDlg.h"

#include "accounts/UACManager.h"
#include "controls/ProgressBarDlg.h"
#include "devices/DeviceManager.h"
#include "devices/EngineCalls.h"
#include "devices/NVRPlayback.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "devices/SiteInfo.h"
#include "platform/core/Trace.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/RecordStore.h"
#include "playback/timesearch/TimeSearchHost.h"

#include <QComboBox>
#include <QCursor>
#include <QPointer>

#include <utility>

namespace {

CNVSInfo* FindNvr(ITimeSearchHost* host, const QString& id)
{
    CDevice* device = nullptr;
    if (id.isEmpty() || !host || !host->Devices() || !host->Devices()->FindDevice(id, device))
        return nullptr;
    return dynamic_cast<CNVSInfo*>(device);
}

} // namespace

bool CTimeSearchDlg::LetGoOfPlaybackDevice(bool stopFirst)
{
    const QString id = std::exchange(m_strPlaybackDeviceID, QString());
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    const std::shared_ptr<CDevice> held
        = devices && !id.isEmpty() ? devices->FindDeviceShared(id) : nullptr;
    auto* pb = dynamic_cast<CNVSInfo*>(held.get());
    if (!pb)
        return false;
    // The disconnect waits for the device's threads with events running: a Cancel, a search
    // for another NVR or the window's close may run in it. The device is held and already off
    // the list and the dialog, so none of them meets it half let go, and a new search waits
    // (is refused) until it has gone.
    devices->RemoveDevice(id);
    const QPointer<CTimeSearchDlg> self(this);
    m_lettingGo = true;
    if (stopFirst) {
        vyra::Trace(QStringLiteral("====Device : %1 Stop & Disconnect !====").arg(pb->GetName()));
        pb->Stop();
    }
    pb->Disconnect(true);
    if (!self)
        return false;
    m_lettingGo = false;
    return true;
}

void CTimeSearchDlg::DropPlaybackDevice()
{
    if (LetGoOfPlaybackDevice(true))
        m_host->RepaintLiveViews();
}

bool CTimeSearchDlg::MayPlayBackFrom(const QString& nvrKey)
{
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    return !g_bLoggedOut && account.HasAuthority_Playback() && account.IsDeviceAllowed(nvrKey);
}

bool CTimeSearchDlg::MayPlayBack() const
{
    return !m_strSourceKey.isEmpty() && MayPlayBackFrom(m_strSourceKey);
}

CTimeSearchDlg::RefusedSiteSet CTimeSearchDlg::RefusedSites() const
{
    RefusedSiteSet out;
    if (m_strSourceKey.isEmpty() || !m_host || !m_host->Devices())
        return out;
    CAccount account;
    g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), account);
    if (account.RefusesEveryKey() || !account.IsDeviceAllowed(m_strSourceKey)) {
        out.all = true;
        return out;
    }
    // A channel's key is the NVR's key, "/" and the channel's ID; the ID is its site number on
    // the NVR for the second family.
    CNVSInfo* nvr = FindNvr(m_host, m_strSourceKey);
    const QString prefix = (nvr ? nvr->GetKey() : m_strSourceKey) + QLatin1Char('/');
    QStringList entries;
    account.GetDeviceList(entries);
    QSet<QString> deniedIds;
    for (const QString& entry : entries) {
        if (!entry.startsWith(prefix))
            continue;
        const QString id = entry.mid(prefix.size());
        if (!id.isEmpty() && !id.contains(QLatin1Char('/'))) // not a channel of an NVR under it
            deniedIds.insert(id);
    }
    // A denied channel whose ID is a number is refused by that site number alone: another
    // channel may carry the same name (two channels of one encoder) and stays the user's.
    QSet<QString> unnumbered;
    for (const QString& id : deniedIds) {
        bool isNumber = false;
        const int site = id.toInt(&isNumber);
        if (isNumber)
            out.numbers.insert(site);
        else
            unnumbered.insert(id);
    }
    if (unnumbered.isEmpty())
        return out;
    // The others' IDs tell no site: they are refused by their names, from the NVR's list and
    // from the playback device's copy of it, which keeps what the NVR listed when the search
    // opened.
    QSet<QString> named;
    bool listed = false;
    auto take = [&](const CNVSInfo* from) {
        if (!from)
            return;
        // Held while walked: a reconnect may publish a rebuilt list meanwhile and free this one.
        const CNVSInfo::ChannelSnapshot channels = from->Channels();
        listed = listed || !channels->empty();
        for (const auto& channel : *channels) {
            if (!channel || !unnumbered.contains(channel->GetID()))
                continue;
            out.names.insert(channel->GetName());
            named.insert(channel->GetID());
        }
    };
    take(nvr);
    take(FindNvr(m_host, m_strPlaybackDeviceID));
    // Which site an unnamed ID is cannot be told while neither lists its cameras: everything is
    // refused then. An ID that neither list holds while they list cameras is of a camera the
    // NVR no longer has, and refuses nothing.
    if (!listed)
        for (const QString& id : unnumbered)
            if (!named.contains(id))
                out.all = true;
    return out;
}

void CTimeSearchDlg::FollowUser()
{
    UpdateExportButton();
    if (isVisible() && !RefusedSites().IsEmpty()) {
        ClearStoredDay();
        RefreshCalendarOnShow();
    }
}

bool CTimeSearchDlg::OpenNVRPlayback(const QString& nvrKey)
{
    if (IsBusy())
        return false;
    const QPointer<CTimeSearchDlg> self(this);
    DropPlaybackDevice();
    if (!self)
        return false;
    m_strSourceKey.clear();
    if (!MayPlayBackFrom(nvrKey))
        return false;
    CDevice* device = nullptr;
    if (!m_host || !m_host->Devices() || !m_host->Devices()->FindDevice(nvrKey, device) || !device
        || device->GetType() != 2)
        return false;
    auto* source = dynamic_cast<CNVSInfo*>(device);
    if (!source)
        return false;
    // Another NVR's site texts, files and folders must not leak into this one's requests.
    CRecordStore::Shared().ClearDeviceLists();
    QString newId;
    const QString plugin
        = source->GetNVRFamily() == 4 ? QStringLiteral("KestNVRPB") : QStringLiteral("MollNVRPB");
    auto* pb = dynamic_cast<CNVSInfo*>(
        m_host->Devices()->CreateDevice(2, plugin, source->GetName(), newId));
    if (!pb)
        return false;
    pb->SetPlaybackSourceKey(nvrKey);
    pb->SetIP(source->GetIP());
    pb->SetPort(source->GetPort(0), 0);
    pb->SetUsername(source->GetUsername());
    pb->SetPassword(source->GetPassword());
    // The connect blocks on the network: a worker runs it while the busy box paints.
    // The worker holds the device: nothing else may let it go while it connects.
    bool connected = false;
    const std::shared_ptr<CDevice> held = pb->shared_from_this();
    m_connectingDeviceID = newId;
    CProgressBarDlg::RunWithBusyBox(this, [held, pb, &connected] { connected = pb->Connect(-1); });
    if (!self) {
        // The dialog went during the connect and took the device off the list: nothing plays
        // from it.
        held->Disconnect(true);
        return false;
    }
    m_connectingDeviceID.clear();
    // The NVR may have been deleted (or its channels renewed) while the busy box pumped: its
    // channels are read from the NVR found again by its key.
    CDevice* again = nullptr;
    source
        = m_host->Devices()->FindDevice(nvrKey, again) ? dynamic_cast<CNVSInfo*>(again) : nullptr;
    if (!connected || !source) {
        if (connected)
            held->Disconnect(true);
        m_host->Devices()->RemoveDevice(newId);
        return false;
    }
    m_strSourceKey = nvrKey;
    m_strPlaybackDeviceID = newId;
    UpdateExportButton();
    // Held while copied: the NVR's reconnect may publish a rebuilt list meanwhile.
    const CNVSInfo::ChannelSnapshot channels = source->Channels();
    for (const auto& channel : *channels)
        pb->AddChannelCopy(channel.get());
    const auto copyList = pb->Channels(); // held: a republish may free it
    for (const auto& copy : *copyList)
        copy->SetNVRChannelNumber(0); // not shown in cells; playback adds its own
    return true;
}

void CTimeSearchDlg::OnBnClickedOk()
{
    if (m_preview)
        m_preview->hide();
    // The dialog may have been left open for the previous user.
    if (!MayPlayBack())
        return;
    const std::pair<int64_t, int64_t> times = RequestTimes();
    const int64_t start = times.first;
    const int64_t end = times.second;
    if (PickerWallClock(false) >= PickerWallClock(true)) {
        vyra::MessageBox::ShowId(this, 185);
        return;
    }
    if (end - start < 3) {
        vyra::MessageBox::ShowId(this, 186);
        return;
    }
    const std::vector<Ticked> ticked = TickedRows();
    if (ticked.empty()) {
        vyra::MessageBox::ShowId(this, 188);
        return;
    }
    if (int(ticked.size()) > kMaxCameras) {
        vyra::MessageBox::ShowId(this, 189);
        return;
    }
    const QString type = TypeCode(m_type->currentIndex());
    // Nothing plays while the frame changes tab or stops the shown streams: the OK is pressed
    // again once that is done.
    if (!FindNvr(m_host, m_strPlaybackDeviceID) || m_host->TilesChanging())
        return;
    CProgressBarDlg::Handle box = CProgressBarDlg::Start(this);
    const QPointer<CTimeSearchDlg> self(this);
    vyra::PumpMessages(100);
    // The pause runs events: the dialog (the box goes with it) or its NVR may have gone in it,
    // or another user come, or a tab change or a stop begun. The NVR is found again by its ID.
    if (!self)
        return;
    CNVSInfo* pb = FindNvr(m_host, m_strPlaybackDeviceID);
    if (!pb || !MayPlayBack() || m_host->TilesChanging()) {
        box.SetDone();
        return;
    }
    const bool second = pb->GetNVRFamily() == 4;
    CNVRPlayback adapter;
    adapter.SetNVR(second ? 1 : 0, pb);
    CRecordStore& store = CRecordStore::Shared();
    auto sendStamps = [&] {
        for (size_t p = 0; p < ticked.size(); ++p) {
            // The row's own site: two channels of one NVR may carry one name.
            const QString site = ticked[p].site > 0 ? QString::number(ticked[p].site)
                                                    : store.SiteTextOf(ticked[p].siteName);
            if (site.isEmpty())
                vyra::Trace(QStringLiteral("====Can't Find Site ID frome m_SiteNameIDmap !! ===="));
            adapter.SetTimeStamp(
                QString::number(p), ticked[p].siteName, ticked[p].mac, type, start, end, site);
        }
    };
    sendStamps();
    if (second) {
        QByteArray files;
        if (engine::GetRecordFile(pb->GetConnectionID(), files))
            ReadAnswer(files, nullptr);
        sendStamps();
        adapter.SetTimeZone(store.NvrBias);
    }
    if (!adapter.Open()) {
        // Before the waits: the NVR goes with the dialog.
        adapter.ClearPlayList();
        box.SetDone();
        vyra::PumpMessages(100);
        if (self)
            vyra::MessageBox::ShowId(this, 196);
        return;
    }
    g_nPlayState = 1;
    g_nPlayRate = 1;
    g_nShownPlayState = 1;
    g_nShownSpeed = 1;
    m_host->RemoveAllTiles();
    m_host->SelectLayoutForChannels(int(ticked.size()));
    // The layout's change stops the live views it hides and waits with events running: the
    // dialog, or its playback device (a change of user lets it go), may have gone in it. The
    // device is found again by its ID before the adapter, which holds it, is used.
    const auto stillHere
        = [&] { return self && FindNvr(m_host, m_strPlaybackDeviceID) == pb && MayPlayBack(); };
    for (int i = 0; stillHere() && i < adapter.GetChannelCount(); ++i) {
        QString id;
        CSiteInfo* channel = nullptr;
        if (!adapter.GetChannelID(i, id) || !adapter.FindChannel(id, channel) || !channel
            || channel->GetNVRChannelNumber() != -1)
            continue;
        if (!m_host->ShowChannelInFreeCell(channel->GetFullID())) {
            box.SetDone();
            vyra::PumpMessages(100);
            if (self)
                vyra::MessageBox::Show(this,
                    QStringLiteral("Problem: CMainFrame::OnChooseView can not find any views!"));
            return;
        }
    }
    if (!self)
        return;
    if (!stillHere()) {
        // Its playback device went in the wait: nothing plays (a change of user that refused
        // the search has said so already).
        if (FindNvr(m_host, m_strPlaybackDeviceID) != pb) {
            g_nPlayState = 0;
            g_nPlayRate = 0;
            g_nShownPlayState = 0;
        }
        box.SetDone();
        return;
    }
    m_host->RebuildDeviceTree();
    m_host->SetPlaybackPanelPlaying();
    hide();
    box.SetDone();
    vyra::PumpMessages(100);
    if (self)
        setResult(QDialog::Accepted);
}

void CTimeSearchDlg::OnBnClickedCancel()
{
    // Closed before the playback device is let go: that waits with events running, and what
    // runs in it finds the search already closed.
    if (m_preview)
        m_preview->hide();
    hide();
    setResult(QDialog::Rejected);
    LetGoOfPlaybackDevice(false);
}

void CTimeSearchDlg::CloseWithThePlaybackTab()
{
    if (m_preview)
        m_preview->hide();
    hide();
    setResult(QDialog::Rejected);
    LetGoOfPlaybackDevice(true);
}

void CTimeSearchDlg::OnTimer(int id)
{
    if (id != kPreviewTimer || !isVisible())
        return;
    UpdatePreview(m_barView->viewport()->mapFromGlobal(QCursor::pos()));
}

void CTimeSearchDlg::UpdatePreview(const QPoint& pos)
{
    if (g_nPlayState != 0)
        return; // recorded video plays
    if (!m_barView->viewport()->rect().contains(pos) || !m_barView->IsHoverOnSpan()) {
        if (m_preview)
            m_preview->hide();
        return;
    }
    CNVSInfo* pb = FindNvr(m_host, m_strPlaybackDeviceID);
    // The row may have been listed before its channel was denied.
    if (!pb || !MayPlayBack()
        || RefusedSites().Refuses(m_barView->GetHoverSite(), m_barView->GetHoverSiteName())) {
        if (m_preview)
            m_preview->hide();
        return;
    }
    const int lane = m_barView->GetHoverLane();
    const char* typeText = lane == 1 ? "motion" : lane == 15 ? "edge" : "normal";
    // The site text is the hovered row's site number.
    const QString site = QString::number(std::max(0, m_barView->GetHoverSite()));
    const QString name = m_barView->GetHoverSiteName();
    vyra::Trace(QStringLiteral("====GetPreview : SiteName = %1, SiteID = %2 ====").arg(name, site));
    const int64_t time = m_barView->GetHoverTime();
    const QImage picture = engine::GetPreRowImage(
        pb->GetConnectionID(), name, m_barView->GetHoverMAC(), typeText, time, site);
    if (picture.isNull()) {
        vyra::Trace(QStringLiteral("====Preview video_RowBuf is empty !===="));
        return;
    }
    const CRecordStore& store = CRecordStore::Shared();
    const int64_t shown = store.NvrTimeZoneMode == 2 ? time - int64_t(store.NvrBias) * 60 + 3600
                                                     : time - store.RequestOffset();
    if (!m_preview)
        m_preview = new CPreviewDlg(360, 280, this);
    m_preview->ShowFrame(name, shown, picture);
    const QPoint cursor = m_barView->viewport()->mapToGlobal(pos);
    const QPoint barTop = m_barView->mapToGlobal(QPoint(0, 0));
    m_preview->move(cursor.x() - 180, barTop.y() - 280);
    m_preview->show();
}
