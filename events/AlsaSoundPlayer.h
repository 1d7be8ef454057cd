#pragma once
// Plays one WAV file at a time on an ALSA PCM device, on a thread of its own. The device is
// fed in periods of at most 100 ms without blocking, so a stop (or a new sound) ends the
// playing thread within about one period even when the device stalls; Stop joins it.
//
// Play, Stop and IsPlaying from any one controlling thread (the sound alarm thread); the
// playing thread never calls back.

#include "events/SoundDevices.h"
#include "events/WavFile.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace vyra {

class CAlsaSoundPlayer : public ISoundPlayer {
public:
    // The PCM device's ALSA name ("default", "null", "file:FILE=...,FORMAT=raw"); empty:
    // registry "AlarmPcm", default "default".
    explicit CAlsaSoundPlayer(QString device = QString());
    ~CAlsaSoundPlayer() override;

    bool Play(const QString& path, bool noStop) override;
    bool IsPlaying() const override { return m_playing.load(); }
    void Stop() override;

    // Times the device could not be opened or fed (the first one is traced).
    int FailureCount() const { return m_failures.load(); }

private:
    void PlayLoop(std::shared_ptr<const WavSound> sound);
    void Failed(const QString& what);

    QString m_device;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_playing { false };
    std::atomic<int> m_failures { 0 };
};

} // namespace vyra
