#pragma once
// A dispatch is the entry point of the configuration for one event: the dispatch thread hands
// every event to each of its dispatch copies, and a dispatch decides whether the event is for
// it (Accept) and runs it through its profile or its own event types. Dispatches are also told
// when configuration objects are removed or replaced, so they can drop or re-point links.
//
// Built on the user-interface thread; the dispatch thread calls Dispatch and Accept on its own
// copies only.

#include <QString>

#include <memory>
#include <set>

namespace vyra {

class CAlarm;
class CEventObject;
class CProfile;
class IEnXMLDOMElement;

// Written by list dispatches and event-list dispatches alike.
inline constexpr const char* kListDispatchTypeGuid = "1E99E36D-7FB7-4efd-9635-4CB50B8F7558";
inline constexpr const char* kDeviceDispatchTypeGuid = "D002DD65-41D0-4341-A99F-CF31D3832F9F";

class CDispatch {
public:
    CDispatch(); // a fresh instance GUID, nothing accepted
    virtual ~CDispatch();
    CDispatch(const CDispatch&) = delete;
    CDispatch& operator=(const CDispatch&) = delete;

    virtual void OnProfileRemoved(const QString& guid) { }
    virtual void OnAlarmRemoved(const QString& guid) { }
    virtual void OnEventTypeRemoved(const QString& guid) { }
    virtual void Dispatch(CEventObject* event) { }
    virtual bool Accept(CEventObject* event) { return true; }
    virtual void RebindAlarm(const std::shared_ptr<CAlarm>& alarm) { }
    virtual void RebindProfile(const std::shared_ptr<CProfile>& profile) { }
    // Same class, same GUID; see each class for what else is copied.
    virtual std::unique_ptr<CDispatch> Clone() const;
    virtual QString ToXml() const { return {}; }
    virtual long FromXml(const IEnXMLDOMElement& element);
    virtual void ClearEventTypes() { }

    void AddEventClass(const QString& name) { m_acceptedClasses.insert(name); }
    void RemoveEventClass(const QString& name) { m_acceptedClasses.erase(name); }
    // True when one accepted name occurs in className.
    bool IsEventClassAccepted(const QString& className) const;

    QString m_strGuid;
    std::set<QString> m_acceptedClasses;

protected:
    // The class test of the list dispatches: the event's class name against the accepted names.
    bool AcceptsClassOf(const CEventObject* event) const;
};

} // namespace vyra
