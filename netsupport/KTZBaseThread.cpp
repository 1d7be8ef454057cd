#include "netsupport/KTZBaseThread.h"

#include <chrono>
#include <system_error>

namespace CKTZ {

CKTZBaseThread::~CKTZBaseThread()
{
    Close();
    // Only when the object is destroyed by its own thread, which cannot join itself.
    if (m_thread.joinable())
        m_thread.detach();
}

int CKTZBaseThread::Start()
{
    if (m_thread.joinable() || m_running.load())
        return 1;
    {
        std::lock_guard lock(m_mutex);
        m_finished = false;
    }
    m_running.store(true);
    try {
        m_thread = std::thread(&CKTZBaseThread::Body, this);
    } catch (const std::system_error&) {
        m_running.store(false);
        return 0;
    }
    return 2;
}

void CKTZBaseThread::Body()
{
    m_ownThread.store(std::this_thread::get_id());
    m_exitCode.store(Run());
    m_ownThread.store(std::thread::id());
    m_running.store(false); // whatever path Run took, the thread no longer runs
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_ended.notify_all();
}

uint32_t CKTZBaseThread::Wait(uint32_t ms)
{
    if (!m_thread.joinable())
        return kWaitObject0;
    std::unique_lock lock(m_mutex);
    if (ms == kInfinite) {
        m_ended.wait(lock, [this] { return m_finished; });
        return kWaitObject0;
    }
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; })
        ? kWaitObject0
        : kWaitTimeout;
}

void CKTZBaseThread::Close()
{
    if (!m_thread.joinable())
        return;
    m_running.store(false);
    if (OnOwnThread())
        return; // from Run itself: the loop ends when the handler returns
    m_thread.join();
}

} // namespace CKTZ
