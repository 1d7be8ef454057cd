#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// A list whose readers take an immutable snapshot and walk it without a lock while a writer
// publishes a changed copy. Objects stay alive while any snapshot holds them and are freed
// when the last one is dropped. Get() from any thread; Update() serialises writers.
template <class T> class CSnapshotList {
public:
    using Ptr = std::shared_ptr<T>;
    using List = std::vector<Ptr>;
    using Snapshot = std::shared_ptr<const List>;

    CSnapshotList()
        : m_list(std::make_shared<const List>())
    {
    }

    Snapshot Get() const
    {
        std::lock_guard lock(m_publishLock);
        return m_list;
    }

    // Runs fn on a copy of the list and publishes the result. fn must not update this list.
    // Returns what fn returns.
    template <class F> auto Update(F&& fn)
    {
        std::lock_guard writer(m_writeLock);
        List copy = *Get();
        if constexpr (std::is_void_v<decltype(fn(copy))>) {
            fn(copy);
            Publish(std::move(copy));
        } else {
            auto result = fn(copy);
            Publish(std::move(copy));
            return result;
        }
    }

    size_t Size() const { return Get()->size(); }

private:
    void Publish(List&& list)
    {
        Snapshot fresh = std::make_shared<const List>(std::move(list));
        {
            std::lock_guard lock(m_publishLock);
            m_list.swap(fresh);
        }
        // The old snapshot (now in fresh) is dropped here, outside the publish lock.
    }

    mutable std::mutex m_publishLock;
    std::mutex m_writeLock;
    Snapshot m_list;
};
