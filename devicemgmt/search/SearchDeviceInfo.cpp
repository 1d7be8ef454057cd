/*
 * Builds and merges device records and keeps them in a map under their MAC. A search reply goes
 * through FillFromSearchReply into a fresh record, and Update then stores it or merges it into the
 * record already kept. The protocol bits steer the merge, so they must be set before a record
 * reaches Update. The map holds a key list, which says what is currently listed, and the records
 * themselves, which outlive ForgetAll.
 */
#include "devicemgmt/search/SearchDeviceInfo.h"

using namespace lansearch;

SEARCH_DEVICE_INFO::SEARCH_DEVICE_INFO()
{
    httpPort.Init(80);
    httpsPort.Init(443);
    login.Init();
    reply.Init();
    Reset();
    kind = KindCamera;
}

// Leaves the ports, login, reply, address and hold flag alone. It also sets kind to 0, which is
// why the constructor assigns KindCamera after calling it.
void SEARCH_DEVICE_INFO::Reset()
{
    header.Init();
    deviceName.clear();
    nameSet = false;
    textKind = 0;
    text.clear();
    systemMAC.clear();
    systemVendor.clear();
    modelNumber.clear();
    protocol = 0;
    kind = 0;
    selected = false;
    found = 0;
    vendor.clear();
}

void SEARCH_DEVICE_INFO::FillFromSearchReply(const SearchReply& r)
{
    reply = r.raw;
    // The short model lives in the header's first 16 bytes, where GetShortModel reads it back.
    WriteText(header.bytes.data(), 16, r.model);
    header.SetMAC(r.mac);
    systemMAC = r.mac;
    header.SetCommand(kCmdSearchReply);
    header.SetUnnamed(r.unnamed);
    systemVendor = r.vendor;
    vendor = r.vendor;
    deviceName = r.name;
    nameSet = true;
    textKind = 1;
    text = QStringLiteral("MyIP=") + r.ipText;
    // Four three-digit numbers and three dots make 15 characters, the longest dotted IPv4; text
    // keeps the uncut form.
    address = r.ipText.left(15);
    addressValid = r.addressValid;
    httpPort.enabled = 1;
    httpPort.port = r.httpPort;
    portText = r.portText;
    portValid = r.portValid;
}

// The login, hold flag and timeout stay as stored, so a new sighting does not lose a login entered
// earlier.
void SEARCH_DEVICE_INFO::MergeFrom(const SEARCH_DEVICE_INFO& newer)
{
    if (newer.protocol == ProtocolMulticast) {
        header = newer.header;
        deviceName = newer.deviceName;
        nameSet = newer.nameSet;
        textKind = newer.textKind;
        text = newer.text;
        systemMAC = newer.systemMAC;
        systemVendor = newer.systemVendor;
        modelNumber = newer.modelNumber;
        httpPort = newer.httpPort;
        reply = newer.reply;
        portText = newer.portText;
        portValid = newer.portValid;
    } else if (newer.protocol == ProtocolUPnP) {
        // A UPnP sighting replaces only these fields; the stored search reply stays, and with it
        // the long model that GetModel returns.
        header.SetMAC(newer.GetMAC());
        WriteText(header.bytes.data(), 16, newer.GetShortModel());
        deviceName = newer.deviceName;
        text = newer.text;
        httpPort = newer.httpPort;
        httpsPort = newer.httpsPort;
    }
    address = newer.address;
    addressValid = newer.addressValid;
    // The bits add up: a device seen by multicast (1) and then by UPnP (2) ends with 3.
    protocol |= newer.protocol;
}

void SEARCH_DEVICE_INFO::GetWebAccess(QString& scheme, QString& addr, int& port) const
{
    addr = address;
    if (httpPort.enabled == 1) {
        scheme = QStringLiteral("http");
        port = httpPort.port;
    } else {
        scheme = QStringLiteral("https");
        port = httpsPort.port;
    }
}

QUrl SEARCH_DEVICE_INFO::GetWebURL() const
{
    const bool https = httpsPort.enabled == 1;
    const int port = https ? httpsPort.port : httpPort.port;
    if (!addressValid || port < 1 || port > 65535)
        return {};
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(address, QUrl::StrictMode);
    url.setPort(port);
    return url.isValid() ? url : QUrl();
}

bool SEARCH_DEVICE_INFO::SetLoginUser(const QString& user)
{
    // The limit counts bytes, not characters: 15 two-byte letters make 30 bytes and are refused.
    if (!LoginFits(user))
        return false;
    login.SetUser(user);
    return true;
}

bool SEARCH_DEVICE_INFO::SetLoginPassword(const QString& password)
{
    if (!LoginFits(password))
        return false;
    login.SetPassword(password);
    return true;
}

void SEARCH_DEVICE_INFO::GetLogin(QString& user, QString& password) const
{
    user = login.GetUser();
    password = login.GetPassword();
}

void CSearchDeviceMap::Update(const QString& mac, const SEARCH_DEVICE_INFO& info)
{
    if (!m_keys.contains(mac))
        m_keys.append(mac);
    auto it = m_records.find(mac);
    if (it != m_records.end()) {
        // The key was appended above, so a held record is still listed although its fields stay
        // unchanged.
        if (it->second.hold)
            return;
        it->second.MergeFrom(info);
        it->second.Touch();
        return;
    }
    SEARCH_DEVICE_INFO& stored = m_records[mac];
    stored = info;
    stored.result = 0;
    stored.timeoutMs = 30000;
    stored.Touch();
}

bool CSearchDeviceMap::Lookup(const QString& mac, SEARCH_DEVICE_INFO** out)
{
    // After ForgetAll a record can exist without a key; it counts as not found until Update lists
    // its MAC again.
    auto it = m_records.find(mac);
    if (!m_keys.contains(mac) || it == m_records.end())
        return false;
    *out = &it->second;
    return true;
}

bool CSearchDeviceMap::GetKey(int index, QString& mac) const
{
    if (index < 0 || index >= m_keys.size())
        return false;
    mac = m_keys.at(index);
    return true;
}

void CSearchDeviceMap::ForgetAll()
{
    m_keys.clear();
    // Records are kept, so pointers given out by Lookup stay valid and a returning device gets its
    // login back. Clearing hold lets the next sighting merge.
    for (auto& [mac, record] : m_records) {
        record.protocol = 0;
        record.hold = false;
    }
}
