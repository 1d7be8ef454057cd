#include "devicemgmt/DeviceKeySet.h"

#include "devicemgmt/DeviceListStamp.h"
#include "devices/DeviceIdGeneration.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <algorithm>

namespace {

// Only keys the manager splits as built: an ID with a slash of its own would be split there.
bool PlainKeyPart(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/'));
}

// The set Of() made last and what it was made from.
struct LastKeySet {
    const CDeviceManager* devices = nullptr;
    uint64_t idGeneration = 0;
    CDeviceListStamp lists;
    std::shared_ptr<const CDeviceKeySet> set;
};

} // namespace

std::shared_ptr<const CDeviceKeySet> CDeviceKeySet::Of(const CDeviceManager* devices)
{
    if (!devices)
        return std::make_shared<const CDeviceKeySet>(nullptr);
    static LastKeySet last;
    // The count first: an ID changed while the lists are walked shows as a new count next time.
    const uint64_t idGeneration = vyra::DeviceIdGeneration();
    if (last.set && last.devices == devices && last.idGeneration == idGeneration
        && last.lists.Matches(*devices, true))
        return last.set;
    last.lists = CDeviceListStamp::Take(*devices, true);
    last.set = std::make_shared<const CDeviceKeySet>(devices);
    last.devices = devices;
    last.idGeneration = idGeneration;
    return last.set;
}

CDeviceKeySet::CDeviceKeySet(const CDeviceManager* devices)
    : m_devices(devices)
{
    if (!devices)
        return;
    // The main list only: the video wall's devices are few and go to the manager.
    const auto list = devices->Devices();
    // Room for every key at once (child NVRs aside), so the set is not regrown on the way.
    size_t expected = list->size();
    for (const auto& device : *list) {
        if (device->GetType() == CDevice::TypeNVR)
            expected += 1 + static_cast<const CNVSInfo*>(device.get())->Channels()->size();
    }
    m_texts.reserve(expected);
    m_keys.reserve(qsizetype(expected));
    for (const auto& device : *list) {
        QString id = device->GetID();
        if (!PlainKeyPart(id))
            continue;
        Add(QStringView(), id);
        if (device->GetType() == CDevice::TypeNVR)
            AddOwner(*static_cast<const CNVSInfo*>(device.get()), id);
    }
}

void CDeviceKeySet::Add(QStringView owner, const QString& id)
{
    m_texts.push_back(id);
    m_keys.insert(Key { owner, QStringView(m_texts.back()) });
}

void CDeviceKeySet::AddOwner(const CNVSInfo& owner, const QString& ownerId)
{
    // A channel key is found through its own NVR, top-level or child; a child NVR's ID is
    // found through its parent.
    m_texts.push_back(ownerId);
    const QStringView ownerText(m_texts.back());
    const auto channels = owner.Channels();
    for (const auto& channel : *channels) {
        const QString id = channel->GetID();
        if (PlainKeyPart(id))
            Add(ownerText, id);
    }
    const auto children = owner.Children();
    for (const auto& child : *children) {
        const QString id = child->GetID();
        if (!PlainKeyPart(id))
            continue;
        Add(QStringView(), id);
        AddOwner(*child, id);
    }
}

bool CDeviceKeySet::Holds(const QString& key) const
{
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    // A leading slash leaves the manager no NVR part: it reads the whole key as one ID.
    if (slash == 0)
        return false;
    const QStringView whole(key);
    const Key parts = slash < 0 ? Key { QStringView(), whole }
                                : Key { whole.left(slash), whole.mid(slash + 1) };
    return m_keys.contains(parts);
}

bool CDeviceKeySet::Names(const QString& key) const
{
    if (Holds(key))
        return true;
    CDevice* device = nullptr;
    return m_devices && m_devices->FindDevice(key, device) && device;
}

void CDeviceKeyMemo::Begin(std::shared_ptr<const CDeviceKeySet> keys, qsizetype count)
{
    if (keys != m_keys) {
        m_held.clear();
        m_keys = std::move(keys);
    }
    m_held.resize(size_t(std::max<qsizetype>(count, 0)));
}

bool CDeviceKeyMemo::Names(qsizetype at, const QString& key)
{
    if (!m_keys)
        return false;
    if (at < 0 || size_t(at) >= m_held.size())
        return m_keys->Names(key);
    QString& held = m_held[size_t(at)];
    // The text kept here cannot change nor be freed while it is kept: the same characters at
    // the same place are the same key.
    if (!held.isEmpty() && held.constData() == key.constData() && held.size() == key.size())
        return true;
    if (m_keys->Holds(key)) {
        held = key;
        return true;
    }
    held.clear();
    return m_keys->Names(key);
}
