#pragma once

// The LAN searcher: one search round sends the search request on every local adapter, listens
// about three seconds and hands every accepted reply, as a found-device record, to its
// listeners. One round at a time; Start refuses while a round runs.
//
// Where the round sends and listens is settable (SearchNet): the product uses the multicast
// group on every adapter; tests bind to 127.0.0.1 and send to a loopback responder.
//
// Start, Stop, IsDone and destruction on any one thread; the round runs on its own thread, and
// OnFound (with the listeners) is called there.

#include "devicemgmt/search/SearchDeviceInfo.h"
#include "platform/core/Clock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// One local adapter: DHCP flag (-1 until filled) and five dotted texts.
struct LOCAL_ADAPTER_INFO {
    int dhcp = -1;
    QString address;
    QString netmask;
    QString gateway;
    QString dns1;
    QString dns2;
};

// What a round's socket does.
struct SearchNet {
    QString group = QString::fromLatin1(lansearch::kGroup);
    int sendPort = lansearch::kPort;
    int bindPort = lansearch::kPort;
    QString bindAddress = QStringLiteral("0.0.0.0");
    // Where requests go: empty for the group. A unicast address means no group is joined.
    QString destination;
    int roundMs = 3000;
    int waitMs = 1000;
    // A request is sent again at most this often, never in answer to a datagram.
    int resendMs = 1000;
    // At most this many devices per round; later new ones are dropped.
    int maxDevices = 1024;
    // The adapters of a round; empty: the machine's (LocalAdapters()).
    std::function<std::vector<LOCAL_ADAPTER_INFO>()> adapters;
    // The round's time (its length and the re-send interval); null: the system clock. Tests
    // pass a clock of their own so that the number of requests does not hang on the load.
    vyra::Clock* clock = nullptr;
};

// The machine's usable adapters: up, IPv4, not loopback, not 0.0.0.0, at most 20; the machine
// setting "LanSearch"/"Interfaces" (comma-separated names) narrows them.
std::vector<LOCAL_ADAPTER_INFO> LocalAdapters();

class ISearchResultListener {
public:
    virtual ~ISearchResultListener() = default;
    // On the round's thread.
    virtual void OnSearchResult(SEARCH_DEVICE_INFO info) = 0;
};

class ISearch {
public:
    virtual ~ISearch() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsDone() const = 0;
    virtual void AddID(int id) = 0;
    virtual void AddListener(ISearchResultListener* listener) = 0;
    virtual void OnFound(const SEARCH_DEVICE_INFO& info) = 0;
    virtual QString GetName() const = 0;
    virtual int GetThreadCount() const = 0;
    virtual void SetStringList(const QStringList& words) = 0;
};

class CSearch : public ISearch {
public:
    explicit CSearch(QString name);
    ~CSearch() override;

    void Stop() override { m_bStop = true; }
    bool IsDone() const override { return m_nRunning == 0; }
    void AddID(int id) override;
    // Listeners are added only while no round runs.
    void AddListener(ISearchResultListener* listener) override;
    QString GetName() const override { return m_name; }
    int GetThreadCount() const override { return m_nRunning; }
    void SetStringList(const QStringList& words) override { m_words = words; }

protected:
    // Ends the round's thread: waits for it when one was started.
    void JoinRound();

    QString m_name;
    std::vector<int> m_ids;
    std::vector<ISearchResultListener*> m_listeners;
    QStringList m_words;
    std::atomic<bool> m_bStop { false };
    std::atomic<int> m_nRunning { 0 };
    std::thread m_thread;
};

class CMulticastSearch : public CSearch {
public:
    CMulticastSearch(QString name, SearchNet net);
    ~CMulticastSearch() override;

    bool Start() override;
    const SearchNet& Net() const { return m_net; }
    void SetNet(const SearchNet& net) { m_net = net; }
    // Requests sent by the last round (tests and the command-line tool).
    int RequestsSent() const { return m_nSent; }
    // Why the last round could not run; empty when it ran.
    QString LastError() const;

    int EnumLocalAdapters();
    bool GetAdapter(int index, LOCAL_ADAPTER_INFO& out) const;

protected:
    virtual int BuildRequest(const LOCAL_ADAPTER_INFO& adapter, uint8_t* buffer, size_t size) = 0;
    virtual bool ParseReply(const uint8_t* data, size_t length, SEARCH_DEVICE_INFO& out) = 0;

private:
    void SearchThread();

    SearchNet m_net;
    std::vector<LOCAL_ADAPTER_INFO> m_adapters;
    std::atomic<int> m_nSent { 0 };
    mutable std::mutex m_errorLock;
    QString m_error;
};

class CQXMulticastSearch : public CMulticastSearch {
public:
    explicit CQXMulticastSearch(SearchNet net = {});
    ~CQXMulticastSearch() override;
    void OnFound(const SEARCH_DEVICE_INFO& info) override;

protected:
    int BuildRequest(const LOCAL_ADAPTER_INFO& adapter, uint8_t* buffer, size_t size) override;
    bool ParseReply(const uint8_t* data, size_t length, SEARCH_DEVICE_INFO& out) override;
};
