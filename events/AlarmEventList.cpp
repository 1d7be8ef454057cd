/*
 * Collects source keys in three lists, each under its own lock. Execute fills the panel's and the
 * e-map tree's lists, and PostAlarmedSiteForDeviceTree fills the device tree's. A reader takes a
 * list by swapping it with an empty one, so the lock is held briefly and the reader then works on
 * entries of its own.
 */
#include "events/AlarmEventList.h"

#include "events/EventObject.h"

#include <algorithm>

namespace vyra {

std::vector<QString> g_alarmedSitesForPanel;
CriticalSection g_alarmedSitesForPanelLock;
std::vector<QString> g_alarmedSitesForTrees;
CriticalSection g_alarmedSitesForTreesLock;
std::vector<QString> g_alarmedSitesForDeviceTree;
CriticalSection g_alarmedSitesForDeviceTreeLock;

CAlarmEventList::CAlarmEventList()
{
    m_strTypeId = QString::fromLatin1(kAlarmEventListTypeGuid);
}

void CAlarmEventList::Execute(CEventObject* event)
{
    if (!event)
        return;
    const QString source = event->GetSource();
    bool waiting = false;
    {
        // Search and append share one lock, so a key cannot be added twice in between. The block
        // ends before the trees' lock is taken, which keeps the two from being held together.
        CsLock lock(g_alarmedSitesForPanelLock);
        waiting = std::find(g_alarmedSitesForPanel.begin(), g_alarmedSitesForPanel.end(), source)
            != g_alarmedSitesForPanel.end();
        if (!waiting)
            g_alarmedSitesForPanel.push_back(source);
    }
    // The panel's list decides for both: a key run twice before the panel reads goes into each
    // list once. After the panel has read, it is added to both again, even if the tree's list
    // still holds it.
    if (waiting)
        return;
    CsLock lock(g_alarmedSitesForTreesLock);
    g_alarmedSitesForTrees.push_back(source);
}

void PostAlarmedSiteForDeviceTree(const QString& key)
{
    CsLock lock(g_alarmedSitesForDeviceTreeLock);
    g_alarmedSitesForDeviceTree.push_back(key);
}

std::shared_ptr<CAlarm> CAlarmEventList::Clone() const
{
    auto clone = std::make_shared<CAlarmEventList>();
    clone->CopyFrom(*this);
    // CopyFrom covers just the base's fields; a field added to this class needs its own line here.
    clone->m_strText = m_strText;
    return clone;
}

std::vector<QString> TakeAlarmedSitesForPanel()
{
    std::vector<QString> taken;
    CsLock lock(g_alarmedSitesForPanelLock);
    taken.swap(g_alarmedSitesForPanel);
    return taken;
}

std::vector<QString> TakeAlarmedSitesForTrees()
{
    std::vector<QString> taken;
    CsLock lock(g_alarmedSitesForTreesLock);
    taken.swap(g_alarmedSitesForTrees);
    return taken;
}

std::vector<QString> TakeAlarmedSitesForDeviceTree()
{
    std::vector<QString> taken;
    CsLock lock(g_alarmedSitesForDeviceTreeLock);
    taken.swap(g_alarmedSitesForDeviceTree);
    return taken;
}

void ClearAlarmedSitesForTrees()
{
    TakeAlarmedSitesForTrees();
    TakeAlarmedSitesForDeviceTree();
}

} // namespace vyra
