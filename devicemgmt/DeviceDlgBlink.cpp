// The device tab's alarm blinking: timer 1 takes the alarmed sites out of the device tree's list
// and starts the blinking of their items while the tree shows the e-map page; timer 2 flips the
// blinking items between the alarm frame and their own icon with the seconds of the clock, for
// ten seconds from the alarm. The list holds only channels with an event: the e-map tree puts a
// key there when it takes the channel's pending event (every key is polled each second, and a
// key without an event must leave its item still).
#include "devicemgmt/DeviceDlg.h"

#include "devicemgmt/DeviceItemInfo.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTabHost.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "emap/AlarmBlinkItem.h"
#include "events/AlarmEventList.h"
#include "platform/core/WallClock.h"

#include <algorithm>

using namespace vyra;

namespace {

constexpr int kTreeModeEmap = 2;

} // namespace

void CDeviceDlg::StartBlinkTimers()
{
    SetTimer(1, kBlinkTimerMs);
    SetTimer(2, kBlinkTimerMs);
}

void CDeviceDlg::OnTimer(int id)
{
    if (id == 1) {
        KillTimer(1);
        // Taken out under the list's lock; the items change after it is released.
        for (const QString& key : TakeAlarmedSitesForDeviceTree())
            OnCameraAlarm(key);
        SetTimer(1, kBlinkTimerMs);
    } else if (id == 2) {
        CsLock lock(m_blinkLock);
        if (!m_blinks.empty())
            StepBlink();
    }
}

void CDeviceDlg::OnCameraAlarm(const QString& key)
{
    // The alarm of a camera the account may not use does not blink (nor for nobody logged in).
    if (m_nTreeMode != kTreeModeEmap || !m_host || !MayUseDevice(key))
        return;
    // The channel's event-pending flag was read (and cleared) by the e-map tree, which put the
    // key in this tree's list.
    const auto it = m_keyMap.find(key);
    CDeviceItemInfo* data = it == m_keyMap.end() ? nullptr : CDevicePanel::DeviceData(it->second);
    if (!data)
        return;
    data->m_bBlinking = true;
    if (m_host->IsSiteOnEMap(key))
        data->m_bOnMap = true;
    AddBlinkItem(it->second, key);
}

void CDeviceDlg::AddBlinkItem(QTreeWidgetItem* item, const QString& key)
{
    CsLock lock(m_blinkLock);
    auto blink = std::make_unique<CAlarmBlinkItem>(item, m_wall->NowMs());
    blink->m_strID = key;
    m_blinks.push_back(std::move(blink));
}

size_t CDeviceDlg::BlinkCount() const
{
    CsLock lock(m_blinkLock);
    return m_blinks.size();
}

void CDeviceDlg::SetWallClock(WallClock* clock)
{
    m_wall = clock ? clock : &SystemWallClock();
}

void CDeviceDlg::StepBlink()
{
    CsLock lock(m_blinkLock);
    const int64_t now = m_wall->NowMs();
    for (auto it = m_blinks.begin(); it != m_blinks.end();) {
        QTreeWidgetItem* item = (*it)->m_item;
        CDeviceItemInfo* data
            = m_deviceItems.contains(item) ? CDevicePanel::DeviceData(item) : nullptr;
        if (!data || !data->m_bBlinking) {
            it = m_blinks.erase(it);
            continue;
        }
        CDevice* device = DeviceOf(item);
        const auto parent = device ? device->LockParent() : nullptr;
        const int own = data->m_bOnMap              ? devtree::kIconOnMap
            : parent && parent->GetNVRFamily() == 4 ? devtree::kIconKestChannel
                                                    : devtree::kIconCamera;
        // A blink started for the previous user ends for an account that may not use the camera.
        if (now < (*it)->m_end && MayUseDevice((*it)->m_strID)) {
            const bool even = ((now / 1000) % 2) == 0;
            m_tree->SetItemIcon(item, even ? devtree::kIconBlink : own);
            ++it;
            continue;
        }
        m_tree->SetItemIcon(item, own);
        // Still on its map: the E-map page's double-click goes on locating it.
        data->m_bBlinking = false;
        it = m_blinks.erase(it);
    }
}

void CDeviceDlg::ForgetBlinks(QTreeWidgetItem* item)
{
    CsLock lock(m_blinkLock);
    std::erase_if(m_blinks, [item](const auto& blink) { return !item || blink->m_item == item; });
}
