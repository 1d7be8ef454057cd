/*
 * Turns queued thread commands into one long-running loop that can be paused, stopped and started
 * again. The controlling side sets the stop flag and wakes a nap, while the worker takes commands
 * in ThreadHandler and does its work in RunLoop. Both sides share the flag, so it is cleared
 * before a start and after a finished stop; otherwise the next loop would see an old request.
 */
#include "events/LoopThread.h"

#include "platform/core/Waits.h"

#include <chrono>
#include <thread>

namespace vyra {

CLoopThread::CLoopThread(void* owner, int param, int pauseAfterCommandMs)
    : CThread(owner, param)
    , m_pauseAfterCommandMs(pauseAfterCommandMs)
{
    m_bNotificationEnabled = true;
}

void CLoopThread::RequestStop()
{
    {
        // The flag changes under the nap mutex so that it cannot slip in between a nap's check and
        // its falling asleep. The wake-up would then be missed and the nap would last its full
        // time.
        std::lock_guard lock(m_napMutex);
        m_bStop.store(true);
    }
    m_napCv.notify_all();
}

void CLoopThread::StartLoop()
{
    m_bStop.store(false);
    CThread::Start();
}

void CLoopThread::EndForDestruction()
{
    RequestStop();
    Kill(0, true);
}

void CLoopThread::StopAndWait()
{
    RequestStop();
    WaitPumping([this] { return GetActivityStatus() != STATUS_BUSY; }, -1);
    uint32_t code = 0;
    CThread::Stop(code, -1); // collects the worker (or tells an idle one to end)
    m_bStop.store(false);
}

void CLoopThread::Nap(int ms)
{
    std::unique_lock lock(m_napMutex);
    m_napCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return StopRequested(); });
}

uint32_t CLoopThread::ThreadHandler()
{
    for (;;) {
        unsigned command = CMD_NONE;
        WaitForCommand(command, INFINITE);
        switch (command) {
        case CMD_START:
            PostCommandFirst(CMD_RUN);
            break;
        case CMD_RUN:
            if (GetActivityStatus() != STATUS_PAUSED) {
                SetActivityStatus(STATUS_BUSY);
                RunLoop();
                SetActivityStatus(STATUS_IDLE);
                uint32_t code = 0;
                // The wait is 0 because this runs on the worker itself, which cannot wait for its
                // own end.
                CThread::Stop(code, 0); // ends the worker after this command
            }
            break;
        case CMD_PAUSE:
            if (GetActivityStatus() != STATUS_PAUSED)
                SetActivityStatus(STATUS_PAUSED);
            break;
        case CMD_CONTINUE:
            if (GetActivityStatus() == STATUS_PAUSED) {
                // The status must leave paused before run is taken, since CMD_RUN does nothing
                // while paused.
                SetActivityStatus(STATUS_CONTINUING);
                PostCommandFirst(CMD_RUN);
            }
            break;
        case CMD_STOP:
        case CMD_NONE: // commands switched off: nothing more will come
            OnLoopThreadEnd();
            if (command == CMD_STOP && RunAgainAfterEnd()) {
                PostCommandFirst(CMD_RUN); // the worker keeps its handle until it returns
                break;
            }
            return 0;
        default:
            break;
        }
        if (m_pauseAfterCommandMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseAfterCommandMs));
    }
}

} // namespace vyra
