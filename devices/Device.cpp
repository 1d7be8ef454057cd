/*
 * Holds the part of a device that cameras and NVRs share: text settings, last event, connection
 * states and the link to the parent. One mutex per device guards the text and the records, and
 * accessors copy values in or out under it, so no reference to guarded data leaves an accessor.
 * SetID also moves a process-wide count, which lets code that caches IDs notice that it must read
 * them again. Key paths are built by walking up through the parents, each locked while in use.
 */
#include "devices/Device.h"

#include "devices/DeviceIdGeneration.h"
#include "platform/core/Uuid.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_deviceIdGeneration { 0 };

} // namespace

uint64_t vyra::DeviceIdGeneration()
{
    // Pairs with the release increment in SetID: IDs read after this load are at least as new as
    // the count it returns.
    return g_deviceIdGeneration.load(std::memory_order_acquire);
}

// Whether the parent is owned by a shared_ptr is settled here, once. A parent still inside its own
// constructor counts as not shared, because weak_from_this is empty until a shared_ptr has taken
// the object.
CDevice::CDevice(CDevice* parent)
    : m_pParent(parent)
    , m_wpParent(parent ? parent->weak_from_this() : std::weak_ptr<CDevice>())
    , m_bParentShared(!m_wpParent.expired())
    , m_strID(vyra::NewUuidText())
{
}

std::shared_ptr<CDevice> CDevice::LockParent() const
{
    // The stored flag tells a shared parent that is gone (null) from one that was never shared
    // (plain pointer); an expired weak_ptr alone looks the same in both cases.
    if (m_bParentShared)
        return m_wpParent.lock();
    // Aliasing an empty owner: a plain, non-owning pointer.
    return std::shared_ptr<CDevice>(std::shared_ptr<CDevice>(), m_pParent);
}

CDevice::~CDevice() = default;

void CDevice::SetConnectionLost(bool lost)
{
    m_bConnectionLost = lost;
}

bool CDevice::FindByID(const QString& id, CDevice*& out)
{
    if (!HasID(id))
        return false;
    out = this;
    return true;
}

bool CDevice::HasID(const QString& id) const
{
    std::lock_guard lock(m_textLock);
    return m_strID == id;
}

// A setter takes its value by copy and moves it in, so the lock covers a move, not the copying of
// the caller's text.
#define VYRA_TEXT_FIELD(Getter, Setter, member)                                                    \
    QString CDevice::Getter() const                                                                \
    {                                                                                              \
        std::lock_guard lock(m_textLock);                                                          \
        return member;                                                                             \
    }                                                                                              \
    void CDevice::Setter(QString value)                                                            \
    {                                                                                              \
        std::lock_guard lock(m_textLock);                                                          \
        member = std::move(value);                                                                 \
    }

VYRA_TEXT_FIELD(GetName, SetName, m_strName)
VYRA_TEXT_FIELD(GetIP, SetIP, m_strIP)
VYRA_TEXT_FIELD(GetUsername, SetUsername, m_strUsername)
VYRA_TEXT_FIELD(GetPassword, SetPassword, m_strPassword)
VYRA_TEXT_FIELD(GetMAC, SetMAC, m_strMAC)
VYRA_TEXT_FIELD(GetModelName, SetModelName, m_strModelName)
VYRA_TEXT_FIELD(GetPluginName, SetPluginName, m_strPluginName)

#undef VYRA_TEXT_FIELD

QString CDevice::GetID() const
{
    std::lock_guard lock(m_textLock);
    return m_strID;
}

void CDevice::SetID(QString id)
{
    std::lock_guard lock(m_textLock);
    m_strID = std::move(id);
    // Counted after the change: a reader that sees the new count also sees the new ID.
    g_deviceIdGeneration.fetch_add(1, std::memory_order_release);
}

QString CDevice::GetPort(int which) const
{
    std::lock_guard lock(m_textLock);
    return which == 0 ? m_strPort : m_strPort2;
}

void CDevice::SetPort(QString port, int which)
{
    std::lock_guard lock(m_textLock);
    if (which == 0)
        m_strPort = std::move(port);
    else if (which == 1)
        m_strPort2 = std::move(port);
}

void CDevice::AppendKeyPath(QString& text) const
{
    // A channel "3" of child NVR "B" under NVR "A" gives "A/B/3": the recursion writes the
    // outermost ID first. A parent that is gone or is not an NVR adds nothing.
    const std::shared_ptr<CDevice> parent = LockParent();
    if (parent && parent->GetType() == TypeNVR) {
        parent->AppendKeyPath(text);
        text += QLatin1Char('/');
    }
    text += GetID();
}

bool CDevice::IsSameDevice(const CDevice* other) const
{
    if (!other)
        return false;
    // Each getter locks and unlocks by itself, so two device locks are not held together and
    // comparing a device with itself cannot deadlock. The fields may therefore come from slightly
    // different moments.
    return GetID() == other->GetID() && GetName() == other->GetName() && GetIP() == other->GetIP()
        && GetPort() == other->GetPort() && GetUsername() == other->GetUsername()
        && GetPassword() == other->GetPassword();
}

bool CDevice::HasSameSettings(const CDevice* other) const
{
    if (!other)
        return false;
    return GetName() == other->GetName() && GetIP() == other->GetIP() && GetMAC() == other->GetMAC()
        && GetUsername() == other->GetUsername() && GetPassword() == other->GetPassword();
}

NVR_EVENT_INFO CDevice::GetLastEvent() const
{
    std::lock_guard lock(m_textLock);
    return m_lastEvent;
}

void CDevice::SetLastEvent(const NVR_EVENT_INFO& event)
{
    std::lock_guard lock(m_textLock);
    m_lastEvent = event;
}

std::map<QString, int> CDevice::GetCameraConnectionStates() const
{
    std::lock_guard lock(m_textLock);
    return m_connectionStates;
}

void CDevice::SetCameraConnectionState(const QString& siteId, int state)
{
    std::lock_guard lock(m_textLock);
    m_connectionStates[siteId] = state;
}
