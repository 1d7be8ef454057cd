// The sound alarm: the worker's rhythm and mixer rules with fakes and a manual clock, the WAV
// reader, and ALSA's file and null devices (no sound card needed).
#include "events/AlsaSoundPlayer.h"
#include "events/DLMixer.h"
#include "events/SoundAlarmThread.h"
#include "events/WavFile.h"

#include "tests/common/TestEnv.h"

#include "platform/core/Trace.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vyra;

namespace {

class FakeMixer : public IMixer {
public:
    int GetVolume(int line) override
    {
        std::lock_guard g(lock);
        return volume[line];
    }
    bool SetVolume(int line, int percent) override
    {
        std::lock_guard g(lock);
        volume[line] = percent;
        return true;
    }
    bool IsMuted(int line) override
    {
        std::lock_guard g(lock);
        return muted[line];
    }
    bool SetMute(int line, bool mute) override
    {
        std::lock_guard g(lock);
        muted[line] = mute;
        return true;
    }
    std::mutex lock;
    std::map<int, int> volume;
    std::map<int, bool> muted;
};

// Holds the worker inside a call until the test lets it go.
class Gate {
public:
    void Pass()
    {
        std::unique_lock g(m_lock);
        m_reached = true;
        m_cv.wait(g, [this] { return m_open; });
    }
    bool Reached()
    {
        std::lock_guard g(m_lock);
        return m_reached;
    }
    void Open()
    {
        {
            std::lock_guard g(m_lock);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_reached = false;
    bool m_open = false;
};

class FakePlayer : public ISoundPlayer {
public:
    bool Play(const QString& path, bool noStop) override
    {
        {
            std::lock_guard g(lock);
            calls.emplace_back(path, noStop);
        }
        if (Gate* gate = playGate.exchange(nullptr))
            gate->Pass();
        return true;
    }
    bool IsPlaying() const override { return false; }
    void Stop() override
    {
        if (Gate* gate = stopGate.exchange(nullptr))
            gate->Pass();
    }
    std::vector<std::pair<QString, bool>> Calls()
    {
        std::lock_guard g(lock);
        return calls;
    }
    // "file" per request, "file+" for one that lets a sound still playing go on.
    std::string Played()
    {
        std::lock_guard g(lock);
        QStringList out;
        for (const auto& [path, noStop] : calls)
            out << path + (noStop ? QStringLiteral("+") : QString());
        return out.join(QLatin1Char(' ')).toStdString();
    }
    void Clear()
    {
        std::lock_guard g(lock);
        calls.clear();
    }
    std::mutex lock;
    std::vector<std::pair<QString, bool>> calls;
    // The next Play or Stop of the worker waits at its gate.
    std::atomic<Gate*> playGate { nullptr };
    std::atomic<Gate*> stopGate { nullptr };
};

// Sleeps of the worker move the clock at once.
class InstantClock : public ManualClock {
public:
    void SleepMs(uint64_t ms) override
    {
        ManualClock::SleepMs(ms);
        std::this_thread::yield();
    }
};

QByteArray Le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}
QByteArray Le32(uint32_t v)
{
    return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16));
}

QByteArray Wav(
    int format, int channels, int rate, int bits, const QByteArray& samples, bool dataFirst = false)
{
    QByteArray fmt = "fmt " + Le32(16) + Le16(format) + Le16(channels) + Le32(rate)
        + Le32(rate * channels * bits / 8) + Le16(channels * bits / 8) + Le16(bits);
    QByteArray data = "data" + Le32(uint32_t(samples.size())) + samples;
    QByteArray body = dataFirst ? data + fmt : fmt + data;
    return "RIFF" + Le32(uint32_t(4 + body.size())) + "WAVE" + body;
}

QByteArray Pattern(int bytes)
{
    QByteArray out(bytes, 0);
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 7 + 3) & 0xFF);
    return out;
}

QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(SoundAlarm, OneRequestPerSecondUntilTheEndTime)
{
    FakeMixer mixer;
    mixer.volume = { { 0, 0 }, { 1, 35 } };
    mixer.muted = { { 0, true }, { 1, false } };
    FakePlayer player;
    InstantClock clock;
    g_lastAlarmSound = QStringLiteral("other.wav");
    CSoundAlarmThread thread(nullptr, mixer, player, clock);
    thread.SetSoundFile(QStringLiteral("alarm.wav"));
    thread.SoundFor(3);
    ASSERT_TRUE(WaitPumping([&] { return !thread.IsAlive(); }, 20000));
    // A new file interrupts; the same file later does not restart.
    const std::vector<std::pair<QString, bool>> expected { { "alarm.wav", false },
        { "alarm.wav", true }, { "alarm.wav", true } };
    EXPECT_EQ(player.Calls(), expected);
    EXPECT_EQ(thread.PassCount(), 3);
    EXPECT_EQ(g_lastAlarmSound, "alarm.wav");
    // The silenced master is unmuted and raised to 60 %; the wave line keeps its volume.
    EXPECT_FALSE(mixer.muted[0]);
    EXPECT_EQ(mixer.volume[0], 60);
    EXPECT_EQ(mixer.volume[1], 35);

    // An end time not after now plays nothing and ends the thread.
    player.calls.clear();
    thread.SoundFor(0);
    ASSERT_TRUE(WaitPumping([&] { return !thread.IsAlive(); }, 20000));
    EXPECT_TRUE(player.Calls().empty());
    EXPECT_EQ(thread.PassCount(), 3);
}

TEST(SoundAlarm, EveryRequestPlaysTheFileLastAskedFor)
{
    FakeMixer mixer;
    FakePlayer player;
    InstantClock clock;
    g_lastAlarmSound.clear();
    CSoundAlarmThread thread(nullptr, mixer, player, clock);

    // Another event's sound is asked for while the first one's first second plays: the next
    // second plays the new file, until the new end time.
    Gate playing;
    player.playGate = &playing;
    thread.SetSoundFile(QStringLiteral("door.wav"));
    thread.SoundFor(3);
    ASSERT_TRUE(WaitPumping([&] { return playing.Reached(); }, 20000));
    thread.SetSoundFile(QStringLiteral("fire.wav"));
    thread.SoundFor(2);
    playing.Open();
    ASSERT_TRUE(WaitPumping([&] { return !thread.IsAlive(); }, 20000));
    EXPECT_EQ(player.Played(), "door.wav fire.wav");

    // A sound asked for while the worker, past its end time, is stopping the sound: it plays
    // for its own seconds all the same.
    player.Clear();
    Gate ending;
    player.stopGate = &ending;
    thread.SoundFor(1);
    ASSERT_TRUE(WaitPumping([&] { return ending.Reached(); }, 20000));
    thread.SetSoundFile(QStringLiteral("door.wav"));
    thread.SoundFor(2);
    ending.Open();
    ASSERT_TRUE(WaitPumping([&] { return !thread.IsAlive(); }, 20000));
    EXPECT_EQ(player.Played(), "fire.wav+ door.wav door.wav+");
    EXPECT_EQ(thread.PassCount(), 5);
    EXPECT_EQ(g_lastAlarmSound.toStdString(), "door.wav");
}

TEST(WavFile, AcceptsPcmOfTheSupportedShapesOnly)
{
    const QByteArray samples = Pattern(400);
    const struct {
        QByteArray bytes;
        bool ok;
        const char* what;
    } cases[] = {
        { Wav(1, 1, 8000, 16, samples), true, "16-bit mono" },
        { Wav(1, 2, 48000, 8, samples), true, "8-bit stereo" },
        { Wav(3, 1, 8000, 16, samples), false, "float format" },
        { Wav(1, 1, 8000, 24, samples), false, "24 bits" },
        { Wav(1, 3, 8000, 16, samples), false, "three channels" },
        { Wav(1, 1, 4000, 16, samples), false, "rate too low" },
        { Wav(1, 1, 96000, 16, samples), false, "rate too high" },
        { Wav(1, 1, 8000, 16, samples, true), false, "data before format" },
        { Wav(1, 1, 8000, 16, samples).left(30), false, "format cut short" },
        { QByteArray("RIFX") + QByteArray(40, 0), false, "not RIFF" },
        { QByteArray(), false, "empty" },
    };
    for (const auto& c : cases) {
        WavSound sound;
        QString error;
        EXPECT_EQ(CWavFile::Parse(c.bytes, sound, &error), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(sound.samples, samples) << c.what;
        else
            EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // A data chunk that claims more than 16 MB is refused; one cut short keeps whole frames.
    QByteArray huge = Wav(1, 1, 8000, 16, samples);
    huge.replace(huge.indexOf("data") + 4, 4, Le32(16 * 1024 * 1024 + 2));
    WavSound sound;
    EXPECT_FALSE(CWavFile::Parse(huge, sound));
    QByteArray cut = Wav(1, 2, 8000, 16, samples).left(44 + 101);
    ASSERT_TRUE(CWavFile::Parse(cut, sound));
    EXPECT_EQ(sound.samples, samples.left(100));
}

TEST(AlsaSound, FileDeviceReceivesExactlyTheSamples)
{
    const QString dir = test::MakeTempDir(QStringLiteral("alsa-file"));
    const QByteArray samples = Pattern(8000 * 2 / 4); // a quarter second, 16-bit mono
    const QString wav = WriteFile(dir, QStringLiteral("alarm.wav"), Wav(1, 1, 8000, 16, samples));
    const QString out = dir + QStringLiteral("/out.raw");
    CAlsaSoundPlayer player(QStringLiteral("file:FILE=%1,FORMAT=raw").arg(out));
    ASSERT_TRUE(player.Play(wav, false));
    ASSERT_TRUE(WaitPumping([&] { return !player.IsPlaying(); }, 20000));
    player.Stop();
    EXPECT_EQ(player.FailureCount(), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), samples);

    // A file that is no sound is refused before the device is touched.
    EXPECT_FALSE(player.Play(WriteFile(dir, QStringLiteral("bad.wav"), "RIFF"), false));
}

TEST(AlsaSound, WithoutACardOneTraceEachAndTheWorkerStillEnds)
{
    const QString dir = test::MakeTempDir(QStringLiteral("alsa-nocard"));
    const QString wav
        = WriteFile(dir, QStringLiteral("alarm.wav"), Wav(1, 1, 8000, 8, Pattern(800)));
    std::mutex lock;
    QStringList lines;
    SetTraceSink([&](const QString& line) {
        std::lock_guard g(lock);
        lines << line;
    });
    {
        CDLMixer mixer(QStringLiteral("hw:97"));
        CAlsaSoundPlayer player(QStringLiteral("hw:97"));
        InstantClock clock;
        g_lastAlarmSound.clear();
        CSoundAlarmThread thread(nullptr, mixer, player, clock);
        thread.SetSoundFile(wav);
        thread.SoundFor(3);
        ASSERT_TRUE(WaitPumping([&] { return !thread.IsAlive(); }, 20000));
        EXPECT_EQ(thread.PassCount(), 3);
        EXPECT_EQ(mixer.GetVolume(0), 0);
        EXPECT_FALSE(mixer.IsMuted(1));
        player.Stop();
    }
    SetTraceSink({});
    EXPECT_EQ(lines.filter(QStringLiteral("CDLMixer:")).size(), 1) << lines.join("").toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("CAlsaSoundPlayer:")).size(), 1)
        << lines.join("").toStdString();
}
