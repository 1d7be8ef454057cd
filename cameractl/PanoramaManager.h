#pragma once
// The dewarping engines of one view (the main frame's tiles, the snapshot writer, a pop-up),
// each with a number that messages name it by: a posted number can never reach an engine that
// is gone. The manager owns its engines. One thread (the owner's).

#include "platform/ui/Command.h"

#include <functional>
#include <memory>
#include <vector>

class CPanorama;

class CPanoramaManager {
public:
    CPanoramaManager() = default;
    ~CPanoramaManager();
    CPanoramaManager(const CPanoramaManager&) = delete;
    CPanoramaManager& operator=(const CPanoramaManager&) = delete;

    // Kit 1, 2 or 3 makes an engine, writes it to *out and keeps it; any other kit makes and
    // keeps nothing and leaves *out as it is. Always true.
    bool Create(CPanorama** out, int kitType, vyra::CommandTarget* window = nullptr);
    // Deletes *p when the manager holds it (a pointer it does not hold is left alone) and sets
    // *p to null.
    void Remove(CPanorama** p);
    void RemoveAll();

    int Count() const { return int(m_engines.size()); }
    bool Holds(const CPanorama* engine) const;
    // The engine's number (0 when not held) and the engine of a number (null when gone).
    int IdOf(const CPanorama* engine) const;
    CPanorama* Find(int id) const;
    void RemoveById(int id);
    // Test hook: makes the engines instead of the kits' own (null: the kit is unknown).
    using Factory = std::function<std::unique_ptr<CPanorama>(int kitType)>;
    void SetFactory(Factory factory) { m_factory = std::move(factory); }

private:
    struct Entry {
        int id;
        std::unique_ptr<CPanorama> engine;
    };
    std::vector<Entry> m_engines;
    int m_nextId = 1;
    Factory m_factory;
};
