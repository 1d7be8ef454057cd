#pragma once
// The sound alarm's mixer over ALSA's simple mixer elements of one card: line 1 "PCM",
// 2 "Synth", 3 "CD", any other number "Master". Every call opens the card, works and closes
// it. Volumes are percent of the element's maximum (value x 100 / max); muted means the
// playback switch is off. Without the card or the element reads give 0 and "not muted" and
// writes fail; the first failure of an object is traced, later ones are not.
// Any thread (one call at a time per object).

#include "events/SoundDevices.h"

#include <atomic>

namespace vyra {

class CDLMixer : public IMixer {
public:
    // The card's ALSA name ("default", "hw:0", ...); empty: registry "AlarmMixer", default
    // "default".
    explicit CDLMixer(QString card = QString());
    ~CDLMixer() override;

    int GetVolume(int line) override;
    bool SetVolume(int line, int percent) override;
    bool IsMuted(int line) override;
    bool SetMute(int line, bool mute) override;

    // The simple element name of a line.
    static QString LineElement(int line);

private:
    struct Open;
    void TraceOnce(const QString& what);

    QString m_card;
    std::atomic<bool> m_traced { false };
};

// libasound's own messages go to the trace (installed once; any thread).
void RouteAlsaMessagesToTrace();

} // namespace vyra
