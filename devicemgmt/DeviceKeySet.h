#pragma once

// The keys that name a device of the document, collected in one walk of the device list: the
// device IDs, the child NVR IDs and the channel keys ("NVR ID/site ID"). A rights refresh asks
// for every tree item whether its key still names a device; asking the device manager walks
// its NVRs and their channels for each key, this asks a hash set. A key the set does not hold
// is put to the device manager, so the answer is always the manager's own.
//
// The device tab and the advanced event pane both ask after a change of user, and mostly the
// device lists have not changed since the last time: Of() hands out the set made last while
// the lists are the same objects and no device ID changed, and makes a new one otherwise.
//
// UI thread (it reads the device lists as the user-interface thread sees them).

#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class CDeviceManager;
class CNVSInfo;

class CDeviceKeySet {
public:
    explicit CDeviceKeySet(const CDeviceManager* devices);

    // The set of the devices' lists as they are now (shared; see above).
    static std::shared_ptr<const CDeviceKeySet> Of(const CDeviceManager* devices);

    // Whether CDeviceManager::FindDevice finds a device for the key.
    bool Names(const QString& key) const;
    // Whether the set itself holds the key (Names without asking the manager).
    bool Holds(const QString& key) const;

private:
    // A key as its two parts (owner empty for a device's own ID), pointing into m_texts.
    struct Key {
        QStringView owner;
        QStringView id;
        bool operator==(const Key& other) const { return owner == other.owner && id == other.id; }
        friend size_t qHash(const Key& key, size_t seed) noexcept
        {
            return qHash(key.id, qHash(key.owner, seed));
        }
    };

    void Add(QStringView owner, const QString& id);
    void AddOwner(const CNVSInfo& owner, const QString& ownerId);

    const CDeviceManager* m_devices;
    // The IDs the keys point into (a QString's characters stay put when the QString moves).
    std::vector<QString> m_texts;
    QSet<Key> m_keys;
};

// The keys a set held at each place of a list of items, kept for the next pass over the list
// against the same set. A refresh walks the same items with the same key texts again and
// again; a key whose text is the very text the set held last time (the same characters in
// memory, kept alive here) is named without hashing it again. Only keys the set holds are
// kept: the answers the device manager gives depend on more than the set.
//
// UI thread, as the set.
class CDeviceKeyMemo {
public:
    // Starts a pass over count items against keys.
    void Begin(std::shared_ptr<const CDeviceKeySet> keys, qsizetype count);
    // Whether the key of the item at that place names a device (CDeviceKeySet::Names).
    bool Names(qsizetype at, const QString& key);

private:
    std::shared_ptr<const CDeviceKeySet> m_keys;
    std::vector<QString> m_held; // by place; empty where the set did not hold the key
};
