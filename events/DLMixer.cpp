/*
 * Reads and sets volume and mute of one playback element through ALSA's simple mixer. Each call
 * builds an Open on the stack, which opens the card, loads its elements and finds the one for the
 * line, and closes the mixer when the call returns. A null elem is the single sign of failure,
 * with the reason in error. Between calls an object keeps only the card name and the flag that
 * limits tracing.
 */
#include "events/DLMixer.h"

#include "platform/core/Registry.h"
#include "platform/core/Trace.h"
#include "runtime/Globals.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vyra {

namespace {

void AlsaErrorToTrace(
    const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    // vsnprintf cuts a longer message to 511 characters and a terminator, so the buffer cannot
    // overflow.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Trace(QStringLiteral("ALSA %1: %2")
              .arg(QString::fromLocal8Bit(function), QString::fromLocal8Bit(text)));
}

} // namespace

void RouteAlsaMessagesToTrace()
{
    static std::once_flag once;
    // The handler is global to libasound, so call_once installs it a single time however many
    // players and mixers are made.
    std::call_once(once, [] { snd_lib_error_set_handler(&AlsaErrorToTrace); });
}

// One open mixer of the card with the line's element found.
struct CDLMixer::Open {
    snd_mixer_t* mixer = nullptr;
    snd_mixer_elem_t* elem = nullptr;
    QString error;

    Open(const QString& card, int line)
    {
        const QByteArray name = card.toUtf8();
        if (snd_mixer_open(&mixer, 0) < 0) {
            // Null keeps the destructor from closing a mixer that was never opened.
            mixer = nullptr;
            error = QStringLiteral("no mixer");
            return;
        }
        // The order matters: the simple element class must be registered on the attached card
        // before the load, which creates the elements searched below.
        if (snd_mixer_attach(mixer, name.constData()) < 0
            || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
            error = QStringLiteral("mixer of \"%1\" cannot be opened").arg(card);
            return;
        }
        snd_mixer_selem_id_t* id = nullptr;
        // The id lives in this constructor's stack frame and is gone on return; only elem is kept.
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, LineElement(line).toLatin1().constData());
        // The element belongs to the mixer, so elem is valid only while this Open exists.
        elem = snd_mixer_find_selem(mixer, id);
        if (!elem)
            error = QStringLiteral("no \"%1\" control on \"%2\"").arg(LineElement(line), card);
    }
    ~Open()
    {
        if (mixer)
            snd_mixer_close(mixer);
    }
    // A copy would close the same mixer twice.
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
};

CDLMixer::CDLMixer(QString card)
    : m_card(std::move(card))
{
    RouteAlsaMessagesToTrace();
    // The name is chosen in order: the argument, then the registry value, then "default". An empty
    // registry value counts as missing.
    if (m_card.isEmpty()) {
        m_card
            = Registry::GetValue(Hive::CurrentUser, UserProductKey(), QStringLiteral("AlarmMixer"))
                  .value_or(QString());
        if (m_card.isEmpty())
            m_card = QStringLiteral("default");
    }
}

CDLMixer::~CDLMixer() = default;

QString CDLMixer::LineElement(int line)
{
    switch (line) {
    case 1:
        return QStringLiteral("PCM");
    case 2:
        return QStringLiteral("Synth");
    case 3:
        return QStringLiteral("CD");
    default:
        return QStringLiteral("Master");
    }
}

void CDLMixer::TraceOnce(const QString& what)
{
    // exchange returns the old flag, so even with several threads only one call finds false and
    // traces.
    if (!m_traced.exchange(true))
        Trace(QStringLiteral("CDLMixer: ") + what);
}

int CDLMixer::GetVolume(int line)
{
    Open open(m_card, line);
    // error is empty when the element was found but has no volume, hence the substitute text.
    if (!open.elem || !snd_mixer_selem_has_playback_volume(open.elem)) {
        TraceOnce(open.error.isEmpty() ? QStringLiteral("no volume control") : open.error);
        return 0;
    }
    long min = 0;
    long max = 0;
    long value = 0;
    snd_mixer_selem_get_playback_volume_range(open.elem, &min, &max);
    // Rejecting a maximum of 0 or less also keeps the division below from dividing by zero. The
    // front left channel stands for the whole element.
    if (max <= 0
        || snd_mixer_selem_get_playback_volume(open.elem, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
        return 0;
    return int(value * 100 / max);
}

bool CDLMixer::SetVolume(int line, int percent)
{
    Open open(m_card, line);
    if (!open.elem || !snd_mixer_selem_has_playback_volume(open.elem)) {
        TraceOnce(open.error.isEmpty() ? QStringLiteral("no volume control") : open.error);
        return false;
    }
    long min = 0;
    long max = 0;
    snd_mixer_selem_get_playback_volume_range(open.elem, &min, &max);
    // Both directions round down, so a volume may not read back as set: 50 percent of a maximum of
    // 31 stores 15, which GetVolume reports as 1500 / 31 = 48.
    const long value = long(percent) * max / 100;
    return snd_mixer_selem_set_playback_volume_all(open.elem, value) >= 0;
}

bool CDLMixer::IsMuted(int line)
{
    Open open(m_card, line);
    if (!open.elem || !snd_mixer_selem_has_playback_switch(open.elem)) {
        TraceOnce(open.error.isEmpty() ? QStringLiteral("no mute control") : open.error);
        return false;
    }
    // ALSA's switch is 1 when sound passes and 0 when it is muted, the reverse of this method's
    // result.
    int on = 1;
    if (snd_mixer_selem_get_playback_switch(open.elem, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
        return false;
    return on == 0;
}

bool CDLMixer::SetMute(int line, bool mute)
{
    Open open(m_card, line);
    if (!open.elem || !snd_mixer_selem_has_playback_switch(open.elem)) {
        TraceOnce(open.error.isEmpty() ? QStringLiteral("no mute control") : open.error);
        return false;
    }
    // Sets all channels, while IsMuted reads just the front left one.
    return snd_mixer_selem_set_playback_switch_all(open.elem, mute ? 0 : 1) >= 0;
}

} // namespace vyra
