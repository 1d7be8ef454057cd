/*
 * Plays a loaded WAV through ALSA on one worker thread at a time. Play stops and joins the
 * previous worker, loads the file and starts PlayLoop, which opens the PCM, feeds it in short
 * chunks and waits for it to drain. The controlling thread and the worker share only atomics:
 * m_stop asks the worker to end, m_playing tells whether it runs, and m_failures counts device
 * errors.
 */
#include "events/AlsaSoundPlayer.h"

#include "events/DLMixer.h"
#include "platform/core/Registry.h"
#include "platform/core/Trace.h"
#include "runtime/Globals.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace vyra {

namespace {

// One open PCM, closed on every path.
struct Pcm {
    snd_pcm_t* handle = nullptr;
    ~Pcm()
    {
        if (handle)
            snd_pcm_close(handle);
    }
};

} // namespace

CAlsaSoundPlayer::CAlsaSoundPlayer(QString device)
    : m_device(std::move(device))
{
    RouteAlsaMessagesToTrace();
    if (m_device.isEmpty()) {
        m_device
            = Registry::GetValue(Hive::CurrentUser, UserProductKey(), QStringLiteral("AlarmPcm"))
                  .value_or(QString());
        if (m_device.isEmpty())
            m_device = QStringLiteral("default");
    }
}

CAlsaSoundPlayer::~CAlsaSoundPlayer()
{
    Stop();
}

void CAlsaSoundPlayer::Failed(const QString& what)
{
    // fetch_add gives the count before the increment, so only the first failure sees 0 and is
    // traced.
    if (m_failures.fetch_add(1) == 0)
        Trace(QStringLiteral("CAlsaSoundPlayer: ") + what);
}

void CAlsaSoundPlayer::Stop()
{
    // The flag must be set before the join, or the join would last until the sound ends by itself.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_playing.store(false);
}

bool CAlsaSoundPlayer::Play(const QString& path, bool noStop)
{
    if (noStop && IsPlaying())
        return true;
    // The old worker must be joined before m_thread is assigned again, since assigning to a
    // joinable std::thread terminates the program. It also means a file that fails to load still
    // ends the current sound.
    Stop();
    auto sound = std::make_shared<WavSound>();
    QString error;
    if (!CWavFile::Load(path, *sound, &error)) {
        Trace(QStringLiteral("CAlsaSoundPlayer: \"%1\" not played: %2").arg(path, error));
        return false;
    }
    m_stop.store(false);
    // Set before the thread starts, so IsPlaying is true as soon as Play returns. A true result
    // means the file was loaded; device errors come later and show only in FailureCount.
    m_playing.store(true);
    m_thread
        = std::thread(&CAlsaSoundPlayer::PlayLoop, this, std::shared_ptr<const WavSound>(sound));
    return true;
}

void CAlsaSoundPlayer::PlayLoop(std::shared_ptr<const WavSound> sound)
{
    // Clears m_playing on every return. It is declared before pcm and so destroyed after it: the
    // device is already closed when IsPlaying turns false.
    struct Done {
        std::atomic<bool>& playing;
        ~Done() { playing.store(false); }
    } done { m_playing };

    Pcm pcm;
    const QByteArray name = m_device.toUtf8();
    int rc = snd_pcm_open(&pcm.handle, name.constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0) {
        pcm.handle = nullptr;
        Failed(QStringLiteral("\"%1\" cannot be opened: %2")
                   .arg(m_device, QString::fromLocal8Bit(snd_strerror(rc))));
        return;
    }
    const snd_pcm_format_t format
        = sound->bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // The last two arguments allow ALSA to resample and ask for a latency of 500000 microseconds,
    // half a second.
    rc = snd_pcm_set_params(pcm.handle, format, SND_PCM_ACCESS_RW_INTERLEAVED,
        unsigned(sound->channels), unsigned(sound->sampleRate), 1, 500000);
    if (rc < 0) {
        Failed(QStringLiteral("\"%1\" refuses the sound's format: %2")
                   .arg(m_device, QString::fromLocal8Bit(snd_strerror(rc))));
        return;
    }
    // Stereo 16-bit sound has 2 * 16 / 8 = 4 bytes a frame; the division below drops an incomplete
    // frame at the end, so 4402 bytes give 1100 frames.
    const int frameBytes = sound->channels * sound->bitsPerSample / 8;
    const snd_pcm_uframes_t totalFrames = snd_pcm_uframes_t(sound->samples.size() / frameBytes);
    // A tenth of a second: 4410 frames at 44100 Hz. The minimum of 1 keeps the loop advancing at
    // rates below 10.
    const snd_pcm_uframes_t period = std::max<snd_pcm_uframes_t>(1, sound->sampleRate / 10);
    const char* data = sound->samples.constData();
    snd_pcm_uframes_t written = 0;
    while (written < totalFrames && !m_stop.load()) {
        const snd_pcm_uframes_t chunk = std::min(period, totalFrames - written);
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm.handle, data + written * frameBytes, chunk);
        // The device buffer is full. The wait is limited to 100 ms so that the loop looks at
        // m_stop again.
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm.handle, 100);
            continue;
        }
        if (n < 0) {
            // After a successful recovery, such as from an underrun, written is unchanged and the
            // same chunk is offered again.
            if (snd_pcm_recover(pcm.handle, int(n), 1) < 0) {
                Failed(QStringLiteral("\"%1\" stopped: %2")
                           .arg(m_device, QString::fromLocal8Bit(snd_strerror(int(n)))));
                return;
            }
            continue;
        }
        // A write may take fewer frames than offered, so the position advances by what was
        // accepted.
        written += snd_pcm_uframes_t(n);
    }
    if (m_stop.load()) {
        // Drop discards the queued sound at once, where a drain would play it out first.
        snd_pcm_drop(pcm.handle);
        return;
    }
    // Let the device play out what it holds, still answering a stop within a period.
    if (snd_pcm_drain(pcm.handle) == -EAGAIN) {
        while (!m_stop.load() && snd_pcm_state(pcm.handle) == SND_PCM_STATE_DRAINING)
            snd_pcm_wait(pcm.handle, 100);
    }
    snd_pcm_drop(pcm.handle);
}

} // namespace vyra
