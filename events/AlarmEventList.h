#pragma once
// The alarm that hands an event's source key to the windows that show alarms, through lists of
// alarmed sites: one read by the event panel, one by the e-map tree and one by the device tree
// (the two trees' lists emptied by the main window's timer 7). Each tree has a list of its own
// so that neither takes an alarm away from the other. The lists carry keys only; the readers
// decide what to show for a key.
//
// Execute runs on the event dispatch thread; the readers run on the user-interface thread and
// take entries out under the list's lock. The locks are held one after the other, never two at
// once; a reader may take its own window's lock inside a list lock, never the other way round.

#include "events/Alarm.h"
#include "platform/core/CriticalSection.h"

#include <QString>

#include <vector>

namespace vyra {

inline constexpr const char* kAlarmEventListTypeGuid = "FC75731D_2843_4697_9A5D_82FC245EDFB9";

extern std::vector<QString> g_alarmedSitesForPanel;
extern CriticalSection g_alarmedSitesForPanelLock;
extern std::vector<QString> g_alarmedSitesForTrees;
extern CriticalSection g_alarmedSitesForTreesLock;
extern std::vector<QString> g_alarmedSitesForDeviceTree;
extern CriticalSection g_alarmedSitesForDeviceTreeLock;

class CAlarmEventList : public CAlarm {
public:
    CAlarmEventList();

    // Appends the source to the panel list unless it is waiting there already, and then (only
    // in that case) to each tree's list. A null event changes nothing.
    void Execute(CEventObject* event) override;
    std::shared_ptr<CAlarm> Clone() const override;

    QString m_strText;
};

// Takes every entry out of a list (under its lock). UI thread.
std::vector<QString> TakeAlarmedSitesForPanel();
// The e-map tree's list.
std::vector<QString> TakeAlarmedSitesForTrees();
std::vector<QString> TakeAlarmedSitesForDeviceTree();
// The main window's timer 7: empties both trees' lists.
void ClearAlarmedSitesForTrees();

} // namespace vyra
