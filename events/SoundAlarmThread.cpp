#include "events/SoundAlarmThread.h"

#include "platform/core/Trace.h"

#include <algorithm>
#include <thread>

namespace vyra {

QString g_lastAlarmSound;

CSoundAlarmThread::CSoundAlarmThread(void* owner, IMixer& mixer, ISoundPlayer& player, Clock& clock)
    : CLoopThread(owner, 0, 2) // 2 ms after every command
    , m_mixer(mixer)
    , m_player(player)
    , m_clock(clock)
    , m_endTime(clock.NowMs())
{
}

CSoundAlarmThread::~CSoundAlarmThread()
{
    EndForDestruction();
}

void CSoundAlarmThread::SetSoundFile(const QString& path)
{
    std::lock_guard lock(m_lock);
    m_soundFile = path;
}

QString CSoundAlarmThread::GetSoundFile() const
{
    std::lock_guard lock(m_lock);
    return m_soundFile;
}

void CSoundAlarmThread::SoundFor(int seconds)
{
    {
        std::lock_guard lock(m_lock);
        SetEndTime(m_clock.NowMs() + uint64_t(std::max(0, seconds)) * 1000);
        if (StopRequested())
            return; // a stop asked for wins
        // A worker that is gone without saying so (its handler threw) counts as idle.
        if (m_state != State::Idle && IsAlive()) {
            // The loop reads the end time and the file every second; one that has decided to
            // end runs again instead.
            m_state = State::Looping;
            return;
        }
        m_state = State::Looping;
    }
    // The last worker may still be leaving its thread; it has nothing left to do but return.
    while (IsAlive())
        std::this_thread::yield();
    try {
        StartLoop();
    } catch (const CThreadException& e) {
        {
            std::lock_guard lock(m_lock);
            m_state = State::Idle;
        }
        Trace(QStringLiteral("CSoundAlarmThread: not started: ") + e.m_strMessage);
    }
}

void CSoundAlarmThread::Wait(uint64_t ms)
{
    if (&m_clock != &SystemClock())
        m_clock.SleepMs(ms);
    else
        Nap(int(ms));
}

void CSoundAlarmThread::OnLoopThreadEnd()
{
    m_player.Stop();
}

bool CSoundAlarmThread::RunAgainAfterEnd()
{
    std::lock_guard lock(m_lock);
    if (m_state == State::Looping && !StopRequested())
        return true;
    m_state = State::Idle;
    return false;
}

void CSoundAlarmThread::RunLoop()
{
    for (;;) {
        QString path;
        {
            // Decided under the requests' lock: a request made after the decision finds the
            // worker ending and has it run again.
            std::lock_guard lock(m_lock);
            if (m_clock.NowMs() >= m_endTime.load() || StopRequested()) {
                m_state = State::Ending;
                return;
            }
            path = m_soundFile; // the file last asked for
        }
        for (int line : { 0, 1 }) {
            if (m_mixer.IsMuted(line))
                m_mixer.SetMute(line, false);
            if (m_mixer.GetVolume(line) == 0)
                m_mixer.SetVolume(line, 60);
        }
        if (path != g_lastAlarmSound) {
            m_player.Play(path, false);
            g_lastAlarmSound = path;
        } else {
            m_player.Play(path, true);
        }
        m_passes.fetch_add(1);
        Wait(1000);
    }
}

} // namespace vyra
