#include "videowall/MatrixConfig.h"

#include "devices/CameraEntryMatch.h"
#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "devices/XmlAttributes.h"
#include "liveview/LayoutContent.h"
#include "liveview/SeqGroupInfo.h"
#include "platform/core/Trace.h"
#include "xml/EnXMLDOMElement.h"

#include <pugixml.hpp>

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

std::function<std::vector<CMatrixConfig::DevicePtr>()>& ClientDevices()
{
    static std::function<std::vector<CMatrixConfig::DevicePtr>()> provider;
    return provider;
}

// The IDs the client's cameras of their own (not channels) have now.
QSet<QString> ClientCameraIdsNow()
{
    QSet<QString> ids;
    if (ClientDevices())
        for (const auto& device : ClientDevices()())
            if (device->GetType() == CDevice::TypeCamera)
                ids.insert(device->GetID());
    return ids;
}

std::vector<CSiteInfo*> WallCameraEntries(const std::vector<CMatrixConfig::DevicePtr>& entries)
{
    std::vector<CSiteInfo*> cameras;
    for (const auto& entry : entries)
        if (entry->GetType() == CDevice::TypeCamera)
            cameras.push_back(static_cast<CSiteInfo*>(entry.get()));
    return cameras;
}

// The client's channel a wall channel stands for. Channels of one NVR may look alike: the ID
// decides; a channel whose ID the NVR no longer has is found by name, address and login, and
// only when one channel alone is alike among those no other wall channel holds by ID.
CSiteInfo* ClientChannelFor(const std::vector<CSiteInfo*>& channels, const CSiteInfo* copy,
    const std::vector<CSiteInfo*>& wallChannels)
{
    for (CSiteInfo* channel : channels)
        if (SameCameraId(channel, copy))
            return channel;
    CSiteInfo* alike = nullptr;
    for (CSiteInfo* channel : channels) {
        const bool held = std::any_of(wallChannels.begin(), wallChannels.end(),
            [&](const CSiteInfo* wall) { return SameCameraId(channel, wall); });
        if (held || !copy->IsSameCamera(channel))
            continue;
        if (alike)
            return nullptr;
        alike = channel;
    }
    return alike;
}

QString Attr(const pugi::xml_node& e, const char* name)
{
    return QString::fromUtf8(e.attribute(name).value());
}

// A decimal attribute value within [low, high]; absent (null) or malformed is refused.
bool IntIn(const char* text, long long low, long long high, int& out)
{
    if (!text)
        return false;
    // Plain digits, the usual form, without a text conversion; anything else goes the long way.
    const bool negative = text[0] == '-';
    int digits = 0;
    long long plain = 0;
    for (const char* p = text + (negative ? 1 : 0); *p >= '0' && *p <= '9' && digits < 18; ++p) {
        plain = plain * 10 + (*p - '0');
        ++digits;
    }
    if (digits > 0 && text[digits + (negative ? 1 : 0)] == '\0') {
        plain = negative ? -plain : plain;
        if (plain < low || plain > high)
            return false;
        out = int(plain);
        return true;
    }
    bool ok = false;
    const long long v = QString::fromUtf8(text).trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

bool IntIn(const pugi::xml_node& e, const char* name, long long low, long long high, int& out)
{
    const pugi::xml_attribute a = e.attribute(name);
    return a && IntIn(a.value(), low, high, out);
}

// The same, but an absent or empty value reads as 0, as a plain decimal reading gives it.
bool IntOrZeroIn(const pugi::xml_node& e, const char* name, long long low, long long high, int& out)
{
    const pugi::xml_attribute a = e.attribute(name);
    if (!a || a.value()[0] == '\0') {
        out = 0;
        return low <= 0 && 0 <= high;
    }
    return IntIn(a.value(), low, high, out);
}

bool ValidCell(const pugi::xml_node& cell, CELL_INFO& out)
{
    enum { kSquare, kX, kY, kWidth, kLength, kSelect, kCount };
    const devices_xml::AttributeSet<kCount> a(
        cell, { "Square", "LocationX", "LocationY", "WidthUnit", "LengthUnit", "Select" });
    if (!IntIn(a.Raw(kSquare), 1, 9, out.Square) || !IntIn(a.Raw(kX), 0, 8, out.LocationX)
        || !IntIn(a.Raw(kY), 0, 8, out.LocationY) || !IntIn(a.Raw(kWidth), 1, 9, out.WidthUnit)
        || !IntIn(a.Raw(kLength), 1, 9, out.LengthUnit))
        return false;
    if (out.LocationX + out.WidthUnit > out.Square || out.LocationY + out.LengthUnit > out.Square)
        return false;
    out.Select = std::strcmp(a.Value(kSelect), "1") == 0;
    return true;
}

// A port value: absent or empty is accepted, anything else must be a port number.
bool ValidPort(const char* value)
{
    if (!value || value[0] == '\0')
        return true;
    int port = 0;
    return IntIn(value, 1, 65535, port);
}

const char* PortOf(const pugi::xml_node& e)
{
    const pugi::xml_attribute a = e.attribute("port");
    return a ? a.value() : nullptr;
}

// Drops the bad "Cell" children of every "Cells" child of e (at most kMaxCells kept).
void SanitizeCells(pugi::xml_node e, int& drops)
{
    for (pugi::xml_node cells : e.children("Cells")) {
        int kept = 0;
        for (pugi::xml_node cell = cells.child("Cell"); cell;) {
            const pugi::xml_node next = cell.next_sibling("Cell");
            CELL_INFO info;
            if (kept >= CMatrixConfig::kMaxCells || !ValidCell(cell, info)) {
                cells.remove_child(cell);
                ++drops;
            } else {
                ++kept;
            }
            cell = next;
        }
    }
}

// Drops the bad "Position" children of a "SITE"; positions counts across the reply.
void SanitizePositions(pugi::xml_node site, int& positions, int& drops)
{
    for (pugi::xml_node p = site.child("Position"); p;) {
        const pugi::xml_node next = p.next_sibling("Position");
        int cell = 0;
        if (positions >= CMatrixConfig::kMaxPositions || !IntOrZeroIn(p, "CellID", 0, 80, cell)) {
            site.remove_child(p);
            ++drops;
        } else {
            ++positions;
        }
        p = next;
    }
}

void SanitizeDevices(pugi::xml_node devices, int& drops)
{
    int nvsCount = 0, sites = 0, positions = 0;
    for (pugi::xml_node nvs = devices.child("NVS"); nvs;) {
        const pugi::xml_node next = nvs.next_sibling("NVS");
        if (nvsCount >= CMatrixConfig::kMaxNvs || !ValidPort(PortOf(nvs))) {
            devices.remove_child(nvs);
            ++drops;
            nvs = next;
            continue;
        }
        ++nvsCount;
        for (pugi::xml_node site = nvs.child("SITE"); site;) {
            const pugi::xml_node nextSite = site.next_sibling("SITE");
            enum { kCh, kPort, kCount };
            const devices_xml::AttributeSet<kCount> a(site, { "ch", "port" });
            int ch = 0;
            const bool chOk = !a.Has(kCh) || IntIn(a.Raw(kCh), 0, 255, ch);
            if (sites >= CMatrixConfig::kMaxSites || !chOk || !ValidPort(a.Raw(kPort))) {
                nvs.remove_child(site);
                ++drops;
            } else {
                ++sites;
                SanitizePositions(site, positions, drops);
            }
            site = nextSite;
        }
        nvs = next;
    }
}

vyra::IEnXMLDOMElement Wrap(const pugi::xml_node& n)
{
    return vyra::IEnXMLDOMElement(n.internal_object());
}

} // namespace

std::vector<CSiteInfo*> WallCameras(CDevice* entry)
{
    std::vector<CSiteInfo*> out;
    if (!entry)
        return out;
    if (entry->GetType() == CDevice::TypeNVR) {
        const auto channels = static_cast<CNVSInfo*>(entry)->Channels();
        for (const auto& c : *channels)
            out.push_back(c.get());
    } else if (entry->GetType() == CDevice::TypeCamera) {
        out.push_back(static_cast<CSiteInfo*>(entry));
    }
    return out;
}

CMatrixConfig::~CMatrixConfig()
{
    Clear();
}

void CMatrixConfig::SetClientDevices(std::function<std::vector<DevicePtr>()> provider)
{
    ClientDevices() = std::move(provider);
}

void CMatrixConfig::Clear()
{
    m_currentGuid.clear();
    m_currentCells.clear();
    m_monitors.clear();
    m_cellsByMonitor.clear();
    m_monitorCopies.clear();
    m_devicesByMonitor.clear();
    m_devices.clear();
    m_removeList.reset();
}

namespace {

// A copy takes the engine connection of the client's device it stands for (so that stream
// changes made for the wall reach that connection), but the connection stays the client's: the
// copy gives it up before it goes, or its destructor would stop the client's streams and close
// the client's connection.
void ForgetBorrowedConnection(CDevice* copy)
{
    if (copy->GetType() == CDevice::TypeCamera) {
        static_cast<CSiteInfo*>(copy)->SetConnectionID(-1);
        return;
    }
    if (copy->GetType() != CDevice::TypeNVR)
        return;
    auto* nvr = static_cast<CNVSInfo*>(copy);
    if (const auto children = nvr->Children())
        for (const auto& child : *children)
            if (child)
                ForgetBorrowedConnection(child.get());
    if (const auto channels = nvr->Channels())
        for (const auto& channel : *channels)
            if (channel)
                channel->SetConnectionID(-1);
    nvr->SetConnectionID(-1);
}

} // namespace

CMatrixConfig::DevicePtr CMatrixConfig::CreateDevice(
    int kind, const QString& plugin, const QString& id)
{
    DevicePtr copy = CLayoutContent::CreateDeviceCopy(kind, plugin, id);
    if (!copy)
        return copy;
    // Whoever lets the copy go last (the configuration, a placement holding it), it goes
    // without touching the client's connection.
    CDevice* raw = copy.get();
    return DevicePtr(raw, [held = std::move(copy)](CDevice* d) mutable {
        ForgetBorrowedConnection(d);
        held.reset();
    });
}

long CMatrixConfig::ParseReply(const QString& xml)
{
    pugi::xml_document doc;
    const QByteArray bytes = xml.toUtf8();
    if (!doc.load_buffer(
            bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return -1;
    pugi::xml_node root = doc.document_element();
    if (!root)
        return -1;
    int drops = 0;

    if (pugi::xml_node monitors = root.child("Monitors")) {
        m_monitorsInReply = true;
        m_monitors.clear();
        int count = 0, sequences = 0;
        QDateTime now;
        for (pugi::xml_node m : monitors.children("Monitor")) {
            if (count >= kMaxMonitors) {
                ++drops;
                continue;
            }
            ++count;
            WALL_MONITOR_INFO record;
            record.Groups = std::make_shared<CSeqManager>();
            record.Groups->ResetToDefault();
            const QString name = Attr(m, "Name");
            record.ID = Attr(m, "ID");
            record.GUID = Attr(m, "GUID");
            // A taken name moves on to the next free number (N, N_2, N_3 ...).
            int clash = -1;
            for (size_t i = 0; i < m_monitors.size() && clash < 0; ++i) {
                if (m_monitors[i].Name == name)
                    clash = int(i);
            }
            record.Name = name;
            if (clash >= 0) {
                const bool numbered = name.contains(QLatin1String("Monitor"));
                for (int n = clash + 2;; ++n) {
                    const QString candidate = numbered ? QStringLiteral("Monitor %1").arg(n)
                                                       : QStringLiteral("%1_%2").arg(name).arg(n);
                    bool taken = false;
                    for (const WALL_MONITOR_INFO& other : m_monitors)
                        taken = taken || other.Name == candidate;
                    if (!taken) {
                        record.Name = candidate;
                        break;
                    }
                }
            }
            const pugi::xml_attribute isSequence = m.attribute("IsSequence");
            record.Mode = QLatin1String(isSequence.value()) == QLatin1String("1") ? 1 : 0;
            if (const pugi::xml_attribute shown = m.attribute("IsShow"))
                record.Shown = QLatin1String(shown.value()) == QLatin1String("1") ? 1 : 0;
            m_currentGuid = record.GUID;

            CSeqGroupInfo* group = nullptr;
            for (const auto& g : record.Groups->Groups()) {
                if (!g->GetGUID().isEmpty()) {
                    group = g.get();
                    break;
                }
            }
            for (pugi::xml_node seqs : m.children("Sequences")) {
                for (pugi::xml_node seq : seqs.children("Sequence")) {
                    int seconds = 0;
                    if (sequences >= kMaxSequences || !group
                        || !IntOrZeroIn(seq, "time_period", 0, 86400, seconds)) {
                        ++drops;
                        continue;
                    }
                    ++sequences;
                    SanitizeCells(seq, drops);
                    if (pugi::xml_node devices = seq.child("Devices"))
                        SanitizeDevices(devices, drops);
                    CSeqLayoutInfo* layout
                        = group->InsertLayout(Attr(seq, "Name"), Attr(seq, "GUID"), seconds);
                    if (layout && layout->GetContent())
                        layout->GetContent()->LoadXml(Wrap(seq));
                }
            }
            m_monitors.push_back(record);
            m_monitorCopies[record.GUID] = record;

            if (isSequence && !m_currentGuid.isEmpty()) {
                for (pugi::xml_node cells : m.children("Cells")) {
                    for (pugi::xml_node cell : cells.children("Cell")) {
                        CELL_INFO info;
                        if (int(m_currentCells.size()) >= kMaxCells || !ValidCell(cell, info)) {
                            ++drops;
                            continue;
                        }
                        m_currentCells.push_back(info);
                    }
                }
                CCellGrid& grid = m_cellsByMonitor[m_currentGuid];
                grid.SetCells(m_currentCells);
                // One reading of the clock per reply: each reading of the local time looks
                // at the time-zone file again.
                if (!now.isValid())
                    now = QDateTime::currentDateTime();
                grid.Changed = now;
                m_currentCells.clear();
                m_currentGuid.clear();
            }
        }
    }

    if (pugi::xml_node devices = root.child("Devices")) {
        if (m_monitorsInReply)
            m_devices.clear();
        SanitizeDevices(devices, drops);
        const QSet<QString> heldIds = ClientCameraIdsNow();
        const CameraIdHeld heldNow = [&](const QString& id) { return heldIds.contains(id); };
        for (pugi::xml_node nvs : devices.children("NVS")) {
            enum { kType, kIp, kId, kCount };
            const devices_xml::AttributeSet<kCount> a(nvs, { "type", "ip", "id" });
            int type = 0;
            IntIn(a.Raw(kType), -2147483647LL, 2147483647LL, type);
            const QString id = a.Text(kId);
            const QString ip = a.Text(kIp);
            DevicePtr entry;
            if (!id.isEmpty() && !ip.isEmpty()) {
                entry = CreateDevice(
                    2, type == 4 ? QStringLiteral("KestNVRLV") : QStringLiteral("MollNVRLV"), id);
                if (!entry)
                    continue;
                auto* nvr = static_cast<CNVSInfo*>(entry.get());
                nvr->LoadSiteXml(Wrap(nvs));
                // The entry reader marks every NVR of the second family; the wall's "type"
                // says which it is, and its channels (read next) take the family over. Rows
                // sent back to the wall carry it again as their "type".
                nvr->SetNVRFamily(type == 4 ? 4 : 2);
                nvr->LoadSitesXml(Wrap(nvs), false);
            } else {
                entry = CreateDevice(1, QStringLiteral("Mollavex"), id);
                if (!entry)
                    continue;
                static_cast<CSiteInfo*>(entry.get())->LoadSitesXml(Wrap(nvs));
            }
            if (!m_monitorsInReply) {
                // A later description of the same device replaces the earlier entry.
                const std::vector<const CDevice*> same = EntriesDescribing(entry.get(), heldNow);
                std::erase_if(m_devices, [&](const DevicePtr& old) {
                    return std::find(same.begin(), same.end(), old.get()) != same.end();
                });
            }
            m_devices.push_back(std::move(entry));
        }
    }

    if (pugi::xml_node media = root.child("Media")) {
        const QString source = Attr(media, "Source");
        if (!source.isEmpty())
            m_mediaSource = source == QLatin1String("1") ? 1 : 0;
        const QString frameType = Attr(media, "FrameType");
        if (!frameType.isEmpty())
            m_frameType = frameType == QLatin1String("1");
    }

    if (pugi::xml_node removes = root.child("RemoveDevices")) {
        m_removeList = std::make_unique<std::vector<REMOVE_ENTRY>>();
        for (pugi::xml_node r : removes.children("Remove")) {
            REMOVE_ENTRY entry;
            entry.MonitorGUID = Attr(r, "MonitorGUID");
            if (int(m_removeList->size()) >= kMaxRemoves
                || !IntIn(r, "CellID", 0, 80, entry.CellID)) {
                ++drops;
                continue;
            }
            bool present = false;
            for (const REMOVE_ENTRY& e : *m_removeList)
                present
                    = present || (e.MonitorGUID == entry.MonitorGUID && e.CellID == entry.CellID);
            if (!present)
                m_removeList->push_back(entry);
        }
    }

    LinkToClientDevices();
    RebuildDevicesByMonitor();
    FillSequenceLayouts();
    m_monitorsInReply = false;
    m_lastDrops = drops;
    if (drops > 0)
        vyra::Trace(QStringLiteral("Video wall reply: %1 element(s) out of range or over a limit "
                                   "dropped")
                        .arg(drops));
    return 0;
}

namespace {

// The time search's playback copy of an NVR has the NVR's name, address and login: it is no
// NVR of the wall's.
bool IsPlaybackCopy(const CDevice& device)
{
    const QString plugin = device.GetPluginName();
    return plugin == QLatin1String("MollNVRPB") || plugin == QLatin1String("KestNVRPB")
        || !static_cast<const CNVSInfo&>(device).GetPlaybackSourceKey().isEmpty();
}

// Name, address, MAC and login, and the port where both tell one: two NVRs at one address on
// two ports may share the rest (Add NVR sets no MAC).
bool AlikeNvr(const CDevice& entry, const CDevice& client)
{
    const QString port = entry.GetPort(0), clientPort = client.GetPort(0);
    return entry.HasSameSettings(&client)
        && (port.isEmpty() || clientPort.isEmpty() || port == clientPort);
}

// The client NVR a wall entry stands for: the one that has the entry's ID, else the only one
// alike; none when two are alike and neither has it.
CMatrixConfig::DevicePtr ClientNvrFor(
    const std::vector<CMatrixConfig::DevicePtr>& clients, const CDevice* entry)
{
    std::vector<CMatrixConfig::DevicePtr> alike;
    for (const CMatrixConfig::DevicePtr& client : clients) {
        if (client->GetType() != CDevice::TypeNVR || IsPlaybackCopy(*client)
            || !AlikeNvr(*entry, *client))
            continue;
        // The NVR the entry was linked to (or stored for) keeps it.
        if (!entry->GetID().isEmpty() && client->GetID() == entry->GetID())
            return client;
        alike.push_back(client);
    }
    // Else only an NVR that no other looks like.
    return alike.size() == 1 ? alike.front() : nullptr;
}

} // namespace

void CMatrixConfig::LinkToClientDevices()
{
    if (!ClientDevices())
        return;
    const std::vector<DevicePtr> clients = ClientDevices()();
    if (clients.empty())
        return;
    const std::vector<CSiteInfo*> clientCameras = WallCameraEntries(clients);
    const QSet<QString> heldIds = ClientCameraIdsNow();
    for (const DevicePtr& entry : m_devices) {
        if (entry->GetType() == CDevice::TypeNVR) {
            if (const DevicePtr client = ClientNvrFor(clients, entry.get())) {
                entry->SetID(client->GetID());
                static_cast<CNVSInfo*>(entry.get())
                    ->SetConnectionID(static_cast<CNVSInfo*>(client.get())->GetConnectionID());
                // Each channel of the entry links to its own channel of the client's NVR.
                const std::vector<CSiteInfo*> clientChannels = WallCameras(client.get());
                const std::vector<CSiteInfo*> wallChannels = WallCameras(entry.get());
                for (CSiteInfo* channel : wallChannels) {
                    CSiteInfo* clientChannel = ClientChannelFor(clientChannels, channel, wallChannels);
                    if (!clientChannel)
                        continue;
                    channel->SetID(clientChannel->GetID());
                    channel->SetConnectionID(clientChannel->GetConnectionID());
                    channel->SetParentID(client->GetID());
                    clientChannel->SetWallStreamIndex(channel->GetWallStreamIndex());
                    channel->CopyStreamInfo(clientChannel);
                }
            }
        } else if (entry->GetType() == CDevice::TypeCamera) {
            // The camera with the entry's ID; else, when no camera has that ID now (removed and
            // added again), the one with its name, address, port and login.
            auto* camera = static_cast<CSiteInfo*>(entry.get());
            const auto byId = std::find_if(clientCameras.begin(), clientCameras.end(),
                [&](const CSiteInfo* client) { return SameCameraId(client, camera); });
            CSiteInfo* own = byId != clientCameras.end() ? *byId : nullptr;
            if (!own && (camera->GetID().isEmpty() || !heldIds.contains(camera->GetID()))) {
                const auto alike = std::find_if(clientCameras.begin(), clientCameras.end(),
                    [&](const CSiteInfo* client) { return AlikeCamera(camera, client); });
                own = alike != clientCameras.end() ? *alike : nullptr;
            }
            if (own) {
                camera->SetID(own->GetID());
                camera->SetConnectionID(own->GetConnectionID());
            }
        }
    }
}

std::vector<CSiteInfo*> CMatrixConfig::CameraEntriesOf(const CDevice* camera) const
{
    const QSet<QString> held = ClientCameraIdsNow();
    return CameraEntriesFor(
        WallCameraEntries(m_devices), camera, [&](const QString& id) { return held.contains(id); });
}
