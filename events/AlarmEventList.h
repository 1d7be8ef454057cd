#pragma once
// The alarm that hands an event's source key to the windows that show alarms, through lists of
// alarmed sites: one read by the event panel and one by the e-map tree. Every NVR and channel
// key arrives there each second (the events are status polls); the readers decide what to
// show for a key. The e-map tree takes a channel's event as shown when it reads the channel's
// event-pending flag, and hands that key on to the device tree's list, so that both trees blink
// for the same event and neither for a key without one. Timer 7 of the main window empties the
// two trees' lists.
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
    // in that case) to the e-map tree's list. A null event changes nothing.
    void Execute(CEventObject* event) override;
    std::shared_ptr<CAlarm> Clone() const override;

    QString m_strText;
};

// Takes every entry out of a list (under its lock). UI thread.
std::vector<QString> TakeAlarmedSitesForPanel();
// The e-map tree's list.
std::vector<QString> TakeAlarmedSitesForTrees();
std::vector<QString> TakeAlarmedSitesForDeviceTree();
// A channel whose event the e-map tree has just taken: the device tree blinks it too.
void PostAlarmedSiteForDeviceTree(const QString& key);
// The main window's timer 7: empties both trees' lists.
void ClearAlarmedSitesForTrees();

} // namespace vyra
