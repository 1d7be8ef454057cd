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
    // Returns what fn returns. The old snapshot is let go after the writers' lock: an object it
    // held last is destroyed there, and its destructor may wait with events running (a handler
    // run in that wait may update this list).
    template <class F> auto Update(F&& fn)
    {
        Snapshot old;
        if constexpr (std::is_void_v<decltype(fn(std::declval<List&>()))>) {
            {
                std::lock_guard writer(m_writeLock);
                List copy = *Get();
                fn(copy);
                old = Publish(std::move(copy));
            }
        } else {
            std::lock_guard writer(m_writeLock);
            List copy = *Get();
            auto result = fn(copy);
            old = Publish(std::move(copy));
            // `writer` goes before `old`: locals are destroyed in reverse order of declaration.
            return result;
        }
    }

    size_t Size() const { return Get()->size(); }

private:
    // Returns the old snapshot, for the caller to drop outside its locks.
    Snapshot Publish(List&& list)
    {
        Snapshot fresh = std::make_shared<const List>(std::move(list));
        std::lock_guard lock(m_publishLock);
        m_list.swap(fresh);
        return fresh;
    }

    mutable std::mutex m_publishLock;
    std::mutex m_writeLock;
    Snapshot m_list;
};
