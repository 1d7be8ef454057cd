#pragma once
// The main window's event set-up: one alarm event list, one motion event type, one profile
// holding the type with the alarm bound to it, and one event-list dispatch subscribed to every
// NVR (ID -> -1) and NVR channel (device key -> channel index) of the device copies. Every
// camera event of a known NVR or channel then lands in the alarmed-site lists.
//
// A new set replaces the one this object stored before (removed by GUID; the dispatch
// thread's copies keep what they still run), so repeated set-ups after device changes do not
// pile up extra passes per event. User-interface thread.

#include <QString>

#include <map>
#include <memory>

class CDevice;

namespace vyra {

class CEventConfig;

class CCameraEventSetup {
public:
    // Builds and stores a set from the copies; nothing (and the previous set stays) when the
    // copies are empty or there is no store. True when a set was stored.
    bool Build(CEventConfig* store, const std::map<QString, std::shared_ptr<CDevice>>& copies);
    // The GUIDs of the set stored last (empty before the first).
    QString AlarmGuid() const { return m_alarm; }
    QString EventTypeGuid() const { return m_type; }
    QString ProfileGuid() const { return m_profile; }
    QString DispatchGuid() const { return m_dispatch; }

private:
    void RemovePrevious(CEventConfig& store);

    QString m_alarm;
    QString m_type;
    QString m_profile;
    QString m_dispatch;
};

} // namespace vyra
