#pragma once

// One device found by the LAN search, and the map of every device found since the program
// started (one record per MAC, merged sighting by sighting).
//
// Records are plain values. The map is not locked by itself: its owner (the client control)
// holds its map lock around every access to the map or to a stored record.

#include "devicemgmt/search/LanSearchWire.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>

struct SEARCH_DEVICE_INFO {
    enum Protocol { ProtocolMulticast = 1, ProtocolUPnP = 2 };
    enum Kind { KindCamera = 1, KindNVR = 2, KindNVR2 = 4 };
    enum Result { ResultRunning = -1, ResultAnswered = 0, ResultNoAnswer = -2 };

    SEARCH_DEVICE_INFO();
    void Reset();

    // Fills the record from a search reply the wire parser accepted.
    void FillFromSearchReply(const lansearch::SearchReply& reply);
    // Takes in a newer sighting of the same device.
    void MergeFrom(const SEARCH_DEVICE_INFO& newer);
    void Touch() { lastSeen = QDateTime::currentDateTimeUtc(); }

    QString GetShortModel() const { return lansearch::ReadText(header.bytes.data(), 16).left(15); }
    QString GetModel() const { return reply.GetModel().left(32); }
    QString GetDeviceName() const { return deviceName.left(128); }
    QString GetMAC() const { return header.GetMAC(); }
    QString GetIP() const { return address; }
    int GetKind() const { return kind; }
    QString GetModelNumber() const { return modelNumber.left(65); }
    QString GetVendor() const { return vendor; }
    // HTTP when its port record is on, else HTTPS.
    void GetWebAccess(QString& scheme, QString& addr, int& port) const;
    // The device's web page: HTTPS when its port record is on, else HTTP, at the address and
    // that port. Empty when the address is not a usable dotted IPv4 or the port lies outside
    // 1..65535, so a reply cannot point the browser anywhere else.
    QUrl GetWebURL() const;
    // The record's login fields hold this many bytes of UTF-8 (and the terminating zero).
    static constexpr int kLoginBytes = 29;
    static bool LoginFits(const QString& text) { return text.toUtf8().size() <= kLoginBytes; }
    // False (nothing stored) for a text of more than 29 bytes of UTF-8: stored shortened, it
    // would be a different login.
    bool SetLoginUser(const QString& user);
    bool SetLoginPassword(const QString& password);
    void GetLogin(QString& user, QString& password) const;
    // The address is a dotted IPv4 and the HTTP port lies in 1..65535: the device may be used.
    bool IsUsable() const { return addressValid && portValid; }

    QString vendor;
    int protocol = 0;
    int kind = KindCamera;
    lansearch::MCAST_HEADER header;
    QString deviceName;
    bool nameSet = false;
    int textKind = 0;
    QString text; // "MyIP=" and the address text after a search reply
    QString systemMAC;
    QString systemVendor;
    QString modelNumber;
    lansearch::MCAST_PORT_INFO httpPort;
    lansearch::MCAST_PORT_INFO httpsPort;
    int netDHCP = 0;
    lansearch::MCAST_LOGIN login;
    lansearch::MCAST_SEARCH_REPLY reply;
    QString address;
    QString portText; // the HTTP port as received
    bool addressValid = false;
    bool portValid = false;
    int result = 0;
    bool selected = false;
    QDateTime lastSeen;
    bool hold = false;
    int timeoutMs = 30000;
    int found = 0;
};

class CSearchDeviceMap {
public:
    // Adds a sighting, or merges it into the held record of that MAC (a held record keeps
    // its fields).
    void Update(const QString& mac, const SEARCH_DEVICE_INFO& info);
    // The stored record; valid as long as the map.
    bool Lookup(const QString& mac, SEARCH_DEVICE_INFO** out);
    bool Contains(const QString& mac) const { return m_records.count(mac) != 0; }
    bool GetKey(int index, QString& mac) const;
    int GetCount() const { return int(m_keys.size()); }
    void ForgetAll();

private:
    QStringList m_keys; // in the order first seen
    std::map<QString, SEARCH_DEVICE_INFO> m_records;
};
