// The picture-map canvas: camera pop-ups, the event configuration of its cameras, and the
// timers that turn recorded alarms into blinking icons and pop-ups.
#include "emap/EMapView.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapSections.h"
#include "emap/EMapUiHost.h"
#include "emap/EmapCamViewDlg.h"
#include "events/AlarmEventList.h"
#include "events/AlarmPopWnd.h"
#include "events/DeviceDispatch.h"
#include "events/EventConfig.h"
#include "events/EventDispatchThread.h"
#include "events/EventListDispatch.h"
#include "events/MotionEventType.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QPointer>

namespace vyra {

namespace {

// The oldest timed pop-up younger than this blocks a timed opening that needs room.
constexpr int64_t kPopupProtectionMs = 3000;

} // namespace

// ---------------------------------------------------------------------------------------------
// Pop-ups

CEmapCamViewDlg* CEMapView::Popup(const QString& key) const
{
    // The pointer handed back stays owned by m_popups and must not be deleted by the caller;
    // ForgetPopup ends that ownership.
    for (const auto& popup : m_popups)
        if (popup->Key() == key)
            return popup.get();
    return nullptr;
}

// For a channel the recorder's name comes first: parent "Lobby" and camera "Door" give
// "Lobby/Door". A camera without a parent gives its plain name, and null gives an empty string.
QString CEMapView::OsdNameOf(CSiteInfo* camera) const
{
    if (!camera)
        return QString();
    if (CDevice* nvr = camera->GetParent())
        return nvr->GetName() + QLatin1Char('/') + camera->GetName();
    return camera->GetName();
}

// Returns true only when a new window was opened. False means the key already has a pop-up, no
// room could be made, or the host bound no viewer.
bool CEMapView::OpenPopup(const CEMapItem& item, PopupWay way, const QString& osdName)
{
    const QString& key = item.ID;
    // One pop-up per key: an open one is left as it is, neither raised nor given a new start time.
    if (std::find(m_popupKeys.begin(), m_popupKeys.end(), key) != m_popupKeys.end())
        return false;
    // Openings by call or alarm are timed. A double click is not, so the age check below never
    // stops it and it may close even a pop-up opened a moment ago.
    const bool timed = way != PopupWay::DoubleClick;
    const int64_t now = m_wall->NowMs();
    // The + 1 counts the window about to open: with a limit of 4, three open pop-ups leave room,
    // while four make 5 > 4 and the front one must go. New pop-ups are appended, so the front is
    // the oldest. The loop relies on OnClose taking that pop-up off m_popups.
    while (int(m_popups.size()) + 1 > g_emapPopupLimit && !m_popups.empty()) {
        CEmapCamViewDlg* oldest = m_popups.front().get();
        // An untimed pop-up never ages: while it is the oldest, timed openings wait.
        const int64_t age = oldest->IsTimed() ? now - oldest->OpenTimeMs() : 0;
        // A timed pop-up opened at 10000 has age 2500 at 12500, so a timed opening is refused; at
        // 13000 the age is 3000 and it is closed instead.
        if (timed && age < kPopupProtectionMs)
            return false;
        oldest->OnClose();
    }
    if (int(m_popups.size()) + 1 > g_emapPopupLimit)
        return false; // a limit below 1
    auto popup = std::make_unique<CEmapCamViewDlg>(key, this, m_host, timed);
    // Taken before the move below, which leaves popup null.
    CEmapCamViewDlg* window = popup.get();
    // Key and window are added together, and ForgetPopup removes both. A key left behind alone
    // would block every later opening for that camera.
    m_popupKeys.push_back(key);
    m_popups.push_back(std::move(popup));
    // Centred on the icon rectangle's top-left corner.
    const QRect icon = ItemRect(item, false);
    // The icon rectangle is in view coordinates while the window is placed on the screen. A corner
    // at (500, 300) and a 320 x 240 window give the position (340, 180).
    const QPoint corner = mapToGlobal(icon.topLeft());
    window->move(corner.x() - window->width() / 2, corner.y() - window->height() / 2);
    // Must be set before show(), which is when Qt reads it; an alarm then does not take the
    // keyboard focus from the operator's work.
    if (way == PopupWay::Alarm)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (way != PopupWay::Alarm) {
        window->raise();
        window->activateWindow();
    }
    // A pop-up the frame binds no viewer to (its exit is under way) would stay on screen empty.
    if (m_host
        && !m_host->BindPopupViewer(
            key, window, window->width(), window->height(), osdName, way != PopupWay::Alarm)) {
        window->OnClose();
        return false;
    }
    return true;
}

// Drops the key and the window separately, so an unknown key is harmless here. The host is still
// told to unbind, then with a null window.
void CEMapView::ForgetPopup(const QString& key)
{
    auto k = std::find(m_popupKeys.begin(), m_popupKeys.end(), key);
    if (k != m_popupKeys.end())
        m_popupKeys.erase(k);
    QPointer<CEmapCamViewDlg> window;
    for (auto it = m_popups.begin(); it != m_popups.end(); ++it) {
        if ((*it)->Key() != key)
            continue;
        // Ownership is given up before the erase; otherwise erasing the entry would delete the
        // window at once, possibly inside its own close handler.
        CEmapCamViewDlg* popup = it->release();
        m_popups.erase(it);
        popup->hide();
        popup->deleteLater(); // it may be closing itself right now
        window = popup;
        break;
    }
    if (m_host && m_host->HasDocument())
        m_host->UnbindPopupViewer(key, window.data());
}

void CEMapView::ResizePopupViewer(const QString& key)
{
    CEmapCamViewDlg* popup = Popup(key);
    if (popup && m_host && m_host->HasDocument())
        m_host->ResizePopupViewer(key, popup, popup->width(), popup->height());
}

// Every icon under the point gets its turn, so overlapping icons can open several pop-ups and the
// last one hit stays selected. The first icon the account may not use ends the walk with a
// message.
void CEMapView::DoubleClick(QPoint at)
{
    m_nMouseMode = 0;
    m_selectedSiteID.clear();
    if (!m_geometry.OnPicture(at.x(), at.y()))
        return;
    const QPoint p = m_geometry.ToZoomed(at.x(), at.y());
    const std::vector<CEMapItem> items = m_items; // opening pop-ups runs events
    for (size_t i = 0; i < items.size(); ++i) {
        const CEMapItem& item = items[i];
        int hw = 0;
        int hh = 0;
        GetIconHalfSize(item.IPCamStyle, hw, hh);
        if (!CEMapGeometry::Hit(p, item.X, item.Y, hw, hh)) {
            // The index comes from the copy, and m_items may have become shorter while a pop-up
            // opened, so it is checked before the live list is written.
            if (i < m_items.size())
                m_items[i].Selected = false;
            continue;
        }
        if (!m_host || !m_host->IsDeviceAllowed(item.ID)) {
            MessageBox::ShowId(this, 556);
            return;
        }
        m_selectedSiteID = item.ID;
        OpenPopup(item, PopupWay::DoubleClick, QString());
    }
    m_lastPoint = at;
}

void CEMapView::PopupCameraView(const QString& key)
{
    if (!m_host || !m_host->HasDocument())
        return;
    // The tree's double click opens only what the user may watch.
    if (!m_host->IsDeviceAllowed(key)) {
        MessageBox::ShowId(this, 556);
        return;
    }
    const std::vector<CEMapItem> items = m_items;
    for (const CEMapItem& item : items) {
        // An icon scrolled out of the visible part opens nothing. If the key has several visible
        // icons, those after a successful opening find it already open.
        if (item.ID != key || !m_geometry.IsVisible(item.X, item.Y))
            continue;
        m_selectedSiteID = key;
        OpenPopup(item, PopupWay::Call, QString());
    }
    update();
}

// ---------------------------------------------------------------------------------------------
// Event configuration

void CEMapView::RegisterSiteAlarm(const QString& siteID, bool reload)
{
    // Builds one chain for the site: the profile joins the alarm to the event type through the
    // type's guid, and the dispatch points to the profile. The same guid must be used in both
    // places or the alarm is not tied to the type.
    CEventConfig* store = g_eventConfig;
    if (!store)
        return;
    auto alarm = std::make_shared<CAlarmPopWnd>();
    alarm->SetSource(siteID);
    store->SetEventAlarm(alarm);
    auto type = std::make_shared<CMotionEventType>();
    s_eventTypeGuids.push_back(type->m_strGuid);
    store->SetEventType(type);
    auto profile = std::make_shared<CProfile>();
    profile->AddEventType(type.get());
    profile->AddAlarm(type->m_strGuid, alarm);
    store->SetEventProfile(profile);
    auto dispatch = std::make_shared<CDeviceDispatch>();
    dispatch->m_pProfile = profile;
    store->SetEventDispatch(dispatch);
    // Kept as the last step, touching no member afterwards: the reload pumps messages, and the
    // canvas may be deleted while it waits.
    if (reload && g_eventDispatchThread)
        ReloadEventDispatch();
}

// Subscribes to all recorders the device manager knows and their channels, not just the cameras on
// this map. Without a store, a device manager or devices, nothing is stored.
void CEMapView::RegisterMapDispatch()
{
    CEventConfig* store = g_eventConfig;
    CDeviceManager* devices = m_host ? m_host->Devices() : nullptr;
    if (!store || !devices)
        return;
    const auto copies = devices->GetDeviceCopies();
    if (copies.empty())
        return;
    auto alarm = std::make_shared<CAlarmEventList>();
    store->SetEventAlarm(alarm);
    auto type = std::make_shared<CMotionEventType>();
    type->AddEventClass(QStringLiteral("CCameraEvent"));
    s_eventTypeGuids.push_back(type->m_strGuid);
    store->SetEventType(type);
    auto profile = std::make_shared<CProfile>();
    profile->AddEventType(type.get());
    profile->AddAlarm(type->m_strGuid, alarm);
    store->SetEventProfile(profile);
    auto dispatch = std::make_shared<CEventListDispatch>();
    dispatch->m_pProfile = profile;
    for (const auto& [id, device] : copies) {
        const auto* nvr = device && device->GetType() == CDevice::TypeNVR
            ? dynamic_cast<const CNVSInfo*>(device.get())
            : nullptr;
        if (!nvr)
            continue;
        // The recorder's own ID maps to -1 and each channel's full ID to its channel index, so a
        // recorder with channels 0 and 1 adds three entries.
        dispatch->m_subscriptions[nvr->GetID()] = -1;
        const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
        for (const auto& channel : *channels)
            dispatch->m_subscriptions[channel->GetFullID()] = channel->GetChannelIndex();
    }
    store->SetEventDispatch(dispatch);
}

// ---------------------------------------------------------------------------------------------
// Alarms

void CEMapView::RecordAlarm(const QString& key, int index)
{
    // Each map is emptied by its own timer, so the alarm goes into both. A repeat before the next
    // tick overwrites the entry: index 2 and then 5 for one key leaves a single entry with 5.
    CsLock lock(g_emapAlarmLock);
    m_alarmPopups[key] = index;
    m_eventMarks[key] = index;
}

size_t CEMapView::PendingAlarmPopups() const
{
    // The lock covers only the count, which may be out of date as soon as it is returned.
    CsLock lock(g_emapAlarmLock);
    return m_alarmPopups.size();
}

size_t CEMapView::PendingEventMarks() const
{
    CsLock lock(g_emapAlarmLock);
    return m_eventMarks.size();
}

int CEMapView::AlarmedIndex(const QString& key, int index) const
{
    // If B was queued with index 1 and icon 0 is then deleted, B stands at 0: index 1 is now past
    // the end or shows another key, and the search below finds 0.
    if (index >= 0 && index < GetItemCount() && m_items[size_t(index)].ID == key)
        return index;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].ID == key)
            return int(i);
    return -1;
}

// The checks on the icon, its visibility and the account come before the camera's event mark is
// touched, so a refusal there leaves the mark set.
bool CEMapView::PopupOnAlarm(const QString& key, int queued)
{
    const int index = AlarmedIndex(key, queued);
    if (!m_host || !m_host->HasDocument() || index < 0)
        return false;
    // A copy, because opening the pop-up runs events that may change m_items and leave a reference
    // dangling.
    const CEMapItem item = m_items[index];
    if (!m_geometry.IsVisible(item.X, item.Y) || !m_host->IsDeviceAllowed(key))
        return false;
    CDeviceManager* devices = m_host->Devices();
    // Held while read: an NVR's reconnect may rebuild its channels meanwhile.
    const std::shared_ptr<CSiteInfo> camera = devices ? devices->FindChannelShared(key) : nullptr;
    if (!camera || !camera->GetEventMark())
        return false;
    // The mark and the flags are used up from here on, even when the kind is not wanted or
    // OpenPopup refuses; this alarm is not tried again.
    camera->SetEventMark(false);
    // One bit per enabled kind: the first and third settings on give 1 | 4 = 5. Camera flags of 2
    // then give 5 & 2 = 0 and no pop-up, while flags of 4 open one.
    m_nPendingKinds = (m_host->GetAutoPopEventWnd() ? 1 : 0) | (m_host->GetAutoPopDIWnd() ? 2 : 0)
        | (m_host->GetAutoPopNVRDIWnd() ? 4 : 0);
    const bool wanted = (camera->GetEventFlags() & m_nPendingKinds) != 0;
    m_nPendingKinds = 0;
    camera->SetEventFlags(0, false);
    if (!wanted)
        return false;
    if (!OpenPopup(item, PopupWay::Alarm, OsdNameOf(camera.get())))
        return false;
    m_host->ShowDeviceInfo(key);
    return true;
}

bool CEMapView::MarkItemAlarm(const QString& key, int queued)
{
    const int index = AlarmedIndex(key, queued);
    if (!m_host || !m_host->HasDocument() || index < 0)
        return false;
    // A reference this time, since the alarm state has to land in the live list.
    CEMapItem& item = m_items[index];
    // A camera the account may not use raises no alarm on the map; its mark stays.
    if (!m_geometry.IsVisible(item.X, item.Y) || item.Alarm || !m_host->IsDeviceAllowed(key))
        return false;
    CDeviceManager* devices = m_host->Devices();
    const std::shared_ptr<CSiteInfo> camera = devices ? devices->FindChannelShared(key) : nullptr;
    if (!camera || !camera->GetEventMapMark())
        return false;
    item.Alarm = true;
    item.AlarmStart = m_wall->NowMs();
    // Copied after Alarm and AlarmStart are set, so the kept item carries both.
    m_alarmedItems[key] = item;
    camera->SetEventMapMark(false);
    return true;
}

void CEMapView::OnTimer(int id)
{
    switch (id) {
    case 0: {
        // Stopped while the entries are worked off and started again at the end, so events run by
        // an opening pop-up cannot bring this timer in again, and the next second counts from the
        // end of the work.
        KillTimer(0);
        if (m_host) {
            // A canvas the operator has left (it goes once the page change's waits are over)
            // opens none: the requests are thrown away as with every pop-up kind off.
            const bool any = m_host->EMapTabShown()
                && (m_host->GetAutoPopEventWnd() || m_host->GetAutoPopDIWnd()
                    || m_host->GetAutoPopNVRDIWnd());
            // Taken out under the lock; pop-ups open after it is released.
            std::map<QString, int> entries;
            {
                CsLock lock(g_emapAlarmLock);
                entries.swap(m_alarmPopups);
            }
            if (any)
                for (const auto& [key, index] : entries)
                    PopupOnAlarm(key, index);
        }
        SetTimer(0, 1000);
        break;
    }
    case 1: {
        std::map<QString, int> entries;
        {
            CsLock lock(g_emapAlarmLock);
            // The swap leaves the shared map empty, so alarms recorded during the loop below wait
            // for the next tick.
            entries.swap(m_eventMarks);
        }
        bool marked = false;
        // The call stands left of || on purpose: the other way round, the first marked icon would
        // short-circuit the rest and their entries would be lost.
        for (const auto& [key, index] : entries)
            marked = MarkItemAlarm(key, index) || marked;
        if (marked)
            update();
        break;
    }
    case 2:
        // Changes no icon state; it only asks for a repaint about once a second, and an empty
        // canvas skips even that.
        KillTimer(2);
        if (!m_items.empty())
            update();
        SetTimer(2, 1000);
        break;
    default:
        break;
    }
}

} // namespace vyra
