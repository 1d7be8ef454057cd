/*
 * Turns a camera's event into map alarms in two steps. Execute compares the event's source with
 * the watched key on the dispatch thread; the posted RecordMapAlarm then checks the NVR channel
 * and walks the registered canvases on the user-interface thread. The canvas list holds plain
 * pointers shared by the registration functions and that walk, so a canvas must unregister before
 * it is destroyed.
 */
#include "events/AlarmPopWnd.h"

#include "events/AlarmMapCanvas.h"
#include "events/EventObject.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/core/Waits.h"

#include <algorithm>

namespace vyra {

CriticalSection g_alarmPopWndLock;

namespace {

std::vector<IAlarmMapCanvas*>& Canvases()
{
    static std::vector<IAlarmMapCanvas*> canvases;
    return canvases;
}

} // namespace

void RegisterAlarmMapCanvas(IAlarmMapCanvas* canvas)
{
    auto& list = Canvases();
    // Null and repeated registrations are ignored, so a canvas is recorded and counted once.
    if (canvas && std::find(list.begin(), list.end(), canvas) == list.end())
        list.push_back(canvas);
}

void UnregisterAlarmMapCanvas(IAlarmMapCanvas* canvas)
{
    std::erase(Canvases(), canvas);
}

std::vector<IAlarmMapCanvas*> AlarmMapCanvases()
{
    return Canvases();
}

CAlarmPopWnd::CAlarmPopWnd()
{
    m_strTypeId = QString::fromLatin1(kAlarmPopWndTypeGuid);
}

void CAlarmPopWnd::Execute(CEventObject* event)
{
    if (!event)
        return;
    // An empty source is refused first, so an alarm with no source set cannot match an event
    // without one.
    const QString source = event->GetSource();
    if (source.isEmpty() || source != m_strSource)
        return;
    // The lambda holds its own copy of the key, so it needs neither the event nor this alarm when
    // it runs later.
    PostToUiThread([source] { RecordMapAlarm(source); });
}

std::shared_ptr<CAlarm> CAlarmPopWnd::Clone() const
{
    auto clone = std::make_shared<CAlarmPopWnd>();
    clone->CopyFrom(*this);
    clone->m_strSource = m_strSource;
    return clone;
}

int CAlarmPopWnd::RecordMapAlarm(const QString& key)
{
    CsLock lock(g_alarmPopWndLock);
    // "N1/S2" splits at the first slash into NVR "N1" and site "S2"; without a slash the site part
    // is empty.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    const QString nvrPart = slash >= 0 ? key.left(slash) : key;
    const QString sitePart = slash >= 0 ? key.mid(slash + 1) : QString();
    const CDeviceManager* manager = CDeviceManager::Current();
    if (!manager)
        return 0;
    const CDeviceManager::DevicePtr copy = manager->GetDeviceCopy(nvrPart);
    if (!copy || copy->GetType() != CDevice::TypeNVR)
        return 0;
    const auto* nvr = dynamic_cast<const CNVSInfo*>(copy.get());
    if (!nvr)
        return 0;
    const CNVSInfo::ChannelSnapshot channels = nvr->Channels();
    const bool hasChannel = std::any_of(channels->begin(), channels->end(),
        [&](const auto& channel) { return channel && channel->HasID(sitePart); });
    if (!hasChannel)
        return 0;
    int recorded = 0;
    for (IAlarmMapCanvas* canvas : AlarmMapCanvases()) {
        const int count = canvas->GetItemCount();
        for (int i = 0; i < count; ++i) {
            QString id;
            if (canvas->GetItemID(i, id) && id == key) {
                canvas->RecordAlarm(key, i);
                ++recorded;
                // Stopping at the first matching icon makes the result count canvases, not icons.
                break;
            }
        }
    }
    return recorded;
}

} // namespace vyra
