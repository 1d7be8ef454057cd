#pragma once
// The two audio services of the sound alarm, behind interfaces so that tests can use fakes:
// the mixer (volume and mute of numbered lines) and the player (one sound at a time, played
// asynchronously).

#include <QString>

namespace vyra {

class IMixer {
public:
    virtual ~IMixer() = default;
    // Lines: 1 the wave output (PCM), 2 the synthesizer, 3 CD audio, any other number the
    // master volume. Percent of the line's range; 0 when it cannot be read.
    virtual int GetVolume(int line) = 0;
    virtual bool SetVolume(int line, int percent) = 0;
    // False when it cannot be read.
    virtual bool IsMuted(int line) = 0;
    virtual bool SetMute(int line, bool mute) = 0;
};

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    // Starts the file and returns at once. Interrupts a sound still playing, unless noStop is
    // set: then a sound still playing goes on and this request is dropped. False when the file
    // cannot be played.
    virtual bool Play(const QString& path, bool noStop) = 0;
    virtual bool IsPlaying() const = 0;
    // Stops the sound and waits for it to end.
    virtual void Stop() = 0;
};

} // namespace vyra
