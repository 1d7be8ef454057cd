/*
 * Owns the dewarping engines and finds them by pointer or id. Create lists each engine under the
 * next number; erasing an entry destroys its engine, so callers only borrow the pointers.
 */
#include "cameractl/PanoramaManager.h"

#include "cameractl/Panorama_IMAY.h"
#include "cameractl/Panorama_IMV.h"
#include "cameractl/Panorama_VIVOTEK.h"

#include <algorithm>

CPanoramaManager::~CPanoramaManager()
{
    RemoveAll();
}

bool CPanoramaManager::Create(CPanorama** out, int kitType, vyra::CommandTarget* window)
{
    std::unique_ptr<CPanorama> engine;
    // A factory, when set, replaces the built-in choice for every kit type.
    if (m_factory)
        engine = m_factory(kitType);
    else if (kitType == 1)
        engine = std::make_unique<CPanorama_IMV>();
    else if (kitType == 2)
        engine = std::make_unique<CPanorama_IMAY>(window);
    else if (kitType == 3)
        engine = std::make_unique<CPanorama_VIVOTEK>();
    if (!engine)
        return true;
    if (out)
        *out = engine.get();
    m_engines.push_back({ m_nextId++, std::move(engine) });
    return true;
}

void CPanoramaManager::Remove(CPanorama** p)
{
    if (!p)
        return;
    // Compares addresses without using the engine, so a pointer to one already destroyed may be
    // passed. The caller's pointer is cleared even when nothing matched.
    auto it = std::find_if(
        m_engines.begin(), m_engines.end(), [&](const Entry& e) { return e.engine.get() == *p; });
    if (it != m_engines.end())
        m_engines.erase(it);
    *p = nullptr;
}

void CPanoramaManager::RemoveAll()
{
    m_engines.clear();
}

bool CPanoramaManager::Holds(const CPanorama* engine) const
{
    return IdOf(engine) != 0;
}

int CPanoramaManager::IdOf(const CPanorama* engine) const
{
    for (const Entry& e : m_engines)
        if (e.engine.get() == engine)
            return e.id;
    // 0 means not listed, which Holds relies on.
    return 0;
}

CPanorama* CPanoramaManager::Find(int id) const
{
    for (const Entry& e : m_engines)
        if (e.id == id)
            return e.engine.get();
    return nullptr;
}

void CPanoramaManager::RemoveById(int id)
{
    CPanorama* engine = Find(id);
    // Only the local pointer is cleared here; copies held elsewhere keep the old address.
    if (engine)
        Remove(&engine);
}
