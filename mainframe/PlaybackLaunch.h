#pragma once

// The launch of QXM-Playback from the Playback button: the NVR list file it reads
// ("playback_info.ini", UTF-8, written whole and replaced atomically, mode 0600), the language
// code of its command line, and the start itself (no shell; nothing started while a copy runs,
// which holds the "QXM-Playback" instance name, or within a second of the last start). The list
// holds passwords: it lives only until the program has read it (the program removes it).
// UI thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CDevice;
class CDeviceManager;

namespace vyra {

// "zh-tw" for 1028 and so on; "en-us" for every id without a code of its own.
QString GetPlaybackLanguageCode(int languageId);

// Whether an NVR may be handed to QXM-Playback (null: every NVR).
using PlaybackNvrFilter = std::function<bool(const CDevice& nvr)>;

// The file's text for the main device list: "Count" = every device, "NVR<k>" for the k-th
// device when it is an NVR that the filter lets through. An NVR with a comma, CR or LF in a
// field is left out (its name goes to leftOut), since the reader would split it into other
// fields; one the filter refuses is left out without a word.
QByteArray BuildPlaybackInfo(const CDeviceManager& devices, QStringList* leftOut = nullptr,
    const PlaybackNvrFilter& handOver = {});
// Builds and writes the file; false with *error set when it could not be written. Traces
// left-out NVRs by name (never a password) and hands their names to leftOut.
bool WritePlaybackInfo(const QString& path, const CDeviceManager& devices, QString* error = nullptr,
    QStringList* leftOut = nullptr, const PlaybackNvrFilter& handOver = {});
// The operator's message naming the NVRs left out of the file (names in double quotes, one a
// line, their line breaks shown as spaces).
QString LeftOutNvrsMessage(const QStringList& names);

class PlaybackLauncher {
public:
    // Starts the program; true with *pid set (0 when unknown) when it was started.
    using Starter
        = std::function<bool(const QString& program, const QStringList& arguments, qint64* pid)>;
    static constexpr const char* kInstanceName = "QXM-Playback";
    static constexpr int64_t kRestartGuardMs = 1000;
    // How long a copy asked to end may take before it is killed.
    static constexpr int kEndGraceMs = 3000;

    enum class Outcome { Started, NoProgram, AlreadyRunning, StartFailed };

    // Whether a start would be refused now (no program, a copy runs or was started less than a
    // second ago): Started when it would not.
    static Outcome Check(const QString& program);
    // Starts program with exactly {listPath, languageCode} unless Check refuses. True when it
    // was started; *outcome tells why not.
    static bool Launch(const QString& program, const QString& listPath, const QString& code,
        Outcome* outcome = nullptr);
    // Tests: replace the start (an empty function restores QProcess::startDetached) and forget
    // the last start.
    static void SetStarter(Starter starter);
    static void ResetGuard();
    // Whether a QXM-Playback holds its instance name now.
    static bool IsRunning();

    // The copy this client started last and that still runs (0: none known).
    static qint64 StartedCopy();
    // Ends that copy: asked to close now (SIGTERM), killed when it still runs kEndGraceMs later
    // (a timer: nothing waits here). Only a process that is still that program on that list is
    // signalled, never one that took over its pid.
    static void EndStartedCopy();
    // Kills at once a copy that was asked to end and still runs (the client's exit).
    static void FinishEnding();
};

} // namespace vyra
