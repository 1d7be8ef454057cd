#pragma once
// The one object of the main program that holds what several windows share without belonging
// to any of them. The frame makes it when it is made and deletes it with itself; the document
// loads and saves the two advanced-event list settings through it ("AdvEvent_Current" and
// "AdvEvent_History" of setting.xml), and the event panes read and change them.
//
// It also owns the LAN searcher and the map of every device found since start: the search
// dialog starts and stops rounds here and is told of each found device on the user-interface
// thread.
//
// User-interface thread only, except OnSearchResult (the round's thread) and the map lock.

#include "devicemgmt/search/Search.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace vyra {

// The settings of one advanced-event list.
struct EVENT_LIST_SETTING {
    int rowLimit = 1000;
    QStringList entries;
    // 1 stands for every event type; otherwise an OR of the type bits 2, 4 and 8.
    int eventTypeMask = 1;
};

// A window told of found devices (the search dialog).
class ISearchDevicesListener {
public:
    virtual ~ISearchDevicesListener() = default;
    // On the user-interface thread, with a copy of the merged record.
    virtual void OnDeviceFound(const SEARCH_DEVICE_INFO& info) = 0;
    // The control goes: the listener must not call it any more.
    virtual void OnControlGone() { }
};

class CVyraClientControl : public ISearchResultListener {
public:
    // The event-type bits a mask may hold besides "all" (1).
    static constexpr int kEventTypeBits = 2 | 4 | 8;

    CVyraClientControl();
    ~CVyraClientControl() override;
    CVyraClientControl(const CVyraClientControl&) = delete;
    CVyraClientControl& operator=(const CVyraClientControl&) = delete;

    // Every list operation takes the history flag: false for the current-event list, true for
    // the history list.
    int GetRowLimit(bool history) const { return List(history).rowLimit; }
    void SetRowLimit(int value, bool history) { List(history).rowLimit = value; }
    int GetSupportEventType(bool history) const { return List(history).eventTypeMask; }
    // 1 stays 1; any other value keeps only the bits 2, 4 and 8.
    void SetSupportEventType(int value, bool history);
    // Bit 1 makes the mask 1; another bit is ORed in.
    void AddSupportEventType(int bit, bool history);
    // Bit 1 makes the mask 14 (every single type); another bit is cleared.
    void RemoveSupportEventType(int bit, bool history);
    QStringList GetEventListEntries(bool history) const { return List(history).entries; }
    void AddEventListEntry(const QString& text, bool history);
    // Removes the first equal entry.
    void RemoveEventListEntry(const QString& text, bool history);

    // The program folder, ending in a separator.
    void SetAppPath(const QString& path) { m_appPath = path; }
    QString GetAppPath() const { return m_appPath; }

    // ---- LAN search
    void AddSearchListener(ISearchDevicesListener* listener);
    void RemoveSearchListener(ISearchDevicesListener* listener);
    // Starts a round (the searcher is made on first use); false while a round runs or when
    // it could not start.
    bool StartSearch();
    void StopSearch();
    bool IsSearchDone() const;
    // Where rounds send and listen (tests: loopback); taken by the next searcher made, and by
    // the web-port query.
    void SetSearchNet(const SearchNet& net);
    SearchNet GetSearchNet() const { return m_net; }
    void OnSearchResult(SEARCH_DEVICE_INFO info) override;
    void StoreFoundDevice(const SEARCH_DEVICE_INFO& info);
    bool FindFoundDevice(const QString& mac, SEARCH_DEVICE_INFO** out);
    // Guards the found-device map and every record in it; hold it only for one access.
    std::mutex& MapLock() { return m_mapLock; }
    // A copy of a stored record, taken under the map lock.
    bool CopyFoundDevice(const QString& mac, SEARCH_DEVICE_INFO& out);
    // Runs a change of a stored record under the map lock; false when the MAC is unknown.
    bool UpdateFoundDevice(const QString& mac, const std::function<void(SEARCH_DEVICE_INFO&)>& change);
    int FoundDeviceCount();
    CQXMulticastSearch* Searcher() const { return m_searcher.get(); }

    void AddBrandName(const QString& brand) { m_brands.append(brand); }
    QStringList GetBrandList() const { return m_brands; }
    // The MAC of the found device the search dialog works on.
    void SetCurrentKey(const QString& mac) { m_currentKey = mac; }
    QString GetCurrentKey() const { return m_currentKey; }

private:
    EVENT_LIST_SETTING& List(bool history) { return history ? m_history : m_current; }
    const EVENT_LIST_SETTING& List(bool history) const { return history ? m_history : m_current; }

    EVENT_LIST_SETTING m_current;
    EVENT_LIST_SETTING m_history;
    QString m_appPath;

    std::unique_ptr<CQXMulticastSearch> m_searcher;
    SearchNet m_net;
    std::vector<ISearchDevicesListener*> m_listeners;
    std::mutex m_mapLock;
    CSearchDeviceMap m_map;
    QStringList m_brands;
    QString m_currentKey;
    // Lives on the user-interface thread: found devices are delivered through it.
    std::unique_ptr<QObject> m_poster;
};

} // namespace vyra
