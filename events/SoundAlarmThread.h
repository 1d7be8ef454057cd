#pragma once
// A worker that, until an end time, makes the master and wave lines audible and plays the
// alarm sound once a second. The same file still playing from the previous second goes on; a
// different file interrupts it.
//
// The controlling thread (user-interface thread) sets the file and the end time and starts
// the worker; both may be changed while it runs (the end time is read once a second). The
// mixer, the player and the clock are the worker's alone while it runs.

#include "events/LoopThread.h"
#include "events/SoundDevices.h"
#include "platform/core/Clock.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace vyra {

// The path of the sound file last started. Read and written by the sound alarm worker.
extern QString g_lastAlarmSound;

class CSoundAlarmThread : public CLoopThread {
public:
    // The mixer, player and clock must outlive the object.
    CSoundAlarmThread(
        void* owner, IMixer& mixer, ISoundPlayer& player, Clock& clock = SystemClock());
    ~CSoundAlarmThread() override;

    void SetSoundFile(const QString& path);
    QString GetSoundFile() const;
    // End time on the object's clock (ms); the constructor sets it to now.
    void SetEndTime(uint64_t ms) { m_endTime.store(ms); }
    uint64_t GetEndTime() const { return m_endTime.load(); }
    // Plays until now + seconds: extends a running worker, starts an idle one. A failed start
    // is traced. Controlling thread.
    void SoundFor(int seconds);
    // StopAndWait (CLoopThread) ends the worker and waits for it.

    // Seconds whose requests were made since construction (for tests). Any thread.
    int PassCount() const { return m_passes.load(); }

protected:
    void RunLoop() override;
    void OnLoopThreadEnd() override;

private:
    // The one-second wait: on the object's clock when that is not the real one.
    void Wait(uint64_t ms);

    IMixer& m_mixer;
    ISoundPlayer& m_player;
    Clock& m_clock;
    mutable std::mutex m_lock;
    QString m_soundFile;
    std::atomic<uint64_t> m_endTime;
    std::atomic<int> m_passes { 0 };
};

} // namespace vyra
