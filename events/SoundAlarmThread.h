#pragma once
// A worker that, until an end time, makes the master and wave lines audible and plays the
// alarm sound once a second. The same file still playing from the previous second goes on; a
// different file interrupts it.
//
// The controlling thread (user-interface thread) sets the file and the end time and starts
// the worker; both may be changed while it runs (both are read once a second). A request made
// while the worker is ending has it run again. The mixer, the player and the clock are the
// worker's alone while it runs.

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
    // Plays the sound file until now + seconds: moves the end time of a running worker (one
    // that is ending runs again), starts an idle one. Dropped while a stop is asked for; a
    // failed start is traced. Controlling thread.
    void SoundFor(int seconds);
    // StopAndWait (CLoopThread) ends the worker and waits for it.

    // Seconds whose requests were made since construction (for tests). Any thread.
    int PassCount() const { return m_passes.load(); }

protected:
    void RunLoop() override;
    void OnLoopThreadEnd() override;
    bool RunAgainAfterEnd() override;

private:
    // The one-second wait: on the object's clock when that is not the real one.
    void Wait(uint64_t ms);

    IMixer& m_mixer;
    ISoundPlayer& m_player;
    Clock& m_clock;
    // Idle: no worker (or one leaving its thread); Looping: the worker plays until the end
    // time; Ending: it has decided to end. Requests and the worker's decisions take m_lock.
    enum class State { Idle, Looping, Ending };

    mutable std::mutex m_lock;
    QString m_soundFile;
    State m_state = State::Idle;
    std::atomic<uint64_t> m_endTime;
    std::atomic<int> m_passes { 0 };
};

} // namespace vyra
