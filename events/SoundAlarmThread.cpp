#include "events/SoundAlarmThread.h"

#include "platform/core/Trace.h"

#include <algorithm>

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
    SetEndTime(m_clock.NowMs() + uint64_t(std::max(0, seconds)) * 1000);
    if (IsAlive())
        return;
    try {
        StartLoop();
    } catch (const CThreadException& e) {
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

void CSoundAlarmThread::RunLoop()
{
    const QString path = GetSoundFile();
    uint64_t now = m_clock.NowMs();
    while (now < m_endTime.load() && !StopRequested()) {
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
        now = m_clock.NowMs();
    }
}

} // namespace vyra
