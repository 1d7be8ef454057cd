#include "events/SoundAlarmThread.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <chrono>
#include <thread>

namespace vyra {

QString g_lastAlarmSound;

CSoundAlarmThread::CSoundAlarmThread(void* owner, IMixer& mixer, ISoundPlayer& player, Clock& clock)
    : CThread(owner, 0)
    , m_mixer(mixer)
    , m_player(player)
    , m_clock(clock)
    , m_endTime(clock.NowMs())
{
    m_bNotificationEnabled = true;
}

CSoundAlarmThread::~CSoundAlarmThread()
{
    m_bEnd.store(true);
    m_napCv.notify_all();
    Kill(0, true);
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
        m_bEnd.store(false);
        Start();
    } catch (const CThreadException& e) {
        Trace(QStringLiteral("CSoundAlarmThread: not started: ") + e.m_strMessage);
    }
}

void CSoundAlarmThread::StopAndWait()
{
    {
        std::lock_guard lock(m_napMutex);
        m_bEnd.store(true);
    }
    m_napCv.notify_all();
    uint32_t code = 0;
    CThread::Stop(code, -1);
    m_bEnd.store(false);
}

void CSoundAlarmThread::Nap(uint64_t ms)
{
    if (&m_clock != &SystemClock()) {
        m_clock.SleepMs(ms);
        return;
    }
    std::unique_lock lock(m_napMutex);
    m_napCv.wait_for(
        lock, std::chrono::milliseconds(ms), [this] { return m_bEnd.load() || IsKillRequested(); });
}

uint32_t CSoundAlarmThread::ThreadHandler()
{
    for (;;) {
        unsigned command = CMD_NONE;
        WaitForCommand(command, INFINITE);
        switch (command) {
        case CMD_START:
            PostCommandFirst(CMD_RUN);
            break;
        case CMD_RUN:
            if (GetActivityStatus() != STATUS_PAUSED)
                Sound();
            break;
        case CMD_PAUSE:
            if (GetActivityStatus() != STATUS_PAUSED)
                SetActivityStatus(STATUS_PAUSED);
            break;
        case CMD_CONTINUE:
            if (GetActivityStatus() == STATUS_PAUSED) {
                SetActivityStatus(STATUS_CONTINUING);
                PostCommandFirst(CMD_RUN);
            }
            break;
        case CMD_STOP:
        case CMD_NONE:
            m_player.Stop();
            return 0;
        default:
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CSoundAlarmThread::Sound()
{
    SetActivityStatus(STATUS_BUSY);
    const QString path = GetSoundFile();
    uint64_t now = m_clock.NowMs();
    while (now < m_endTime.load() && !m_bEnd.load() && !IsKillRequested()) {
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
        Nap(1000);
        now = m_clock.NowMs();
    }
    SetActivityStatus(STATUS_IDLE);
    uint32_t code = 0;
    CThread::Stop(code, 0);
}

} // namespace vyra
