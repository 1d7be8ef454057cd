#pragma once

// The one rule of every file the program stores (settings files, the live-view profile, the
// layout database, the docking layout, the account file):
//
// - A file that is there but cannot be read (damaged, cut short, not ours, no permission, a
//   folder in its place) is noted with a trace line. Before the next write replaces it, its
//   bytes are copied once to "<name>.unreadable" beside it (or "<name>.unreadable.2", … when an
//   earlier copy of other bytes is there), so a save is never what destroys it. When that copy
//   cannot be made the write does not happen and the file stays as it is.
// - A write that cannot happen leaves the old file as it was and is told to the operator once
//   per file and run: a message box (through the MessageBox service, so tests auto-answer it)
//   naming the file and its folder. Later failures of the same file are traced only. A run
//   without a screen (the offscreen platform) writes it to standard error, and shows the box
//   only when it is auto-answered.
//
// Any thread; the message box is shown by the user-interface thread (MessageBox::Show).

#include <QByteArray>
#include <QString>

#include <functional>

namespace vyra {

class StoredFile {
public:
    static const QString kUnreadableSuffix; // ".unreadable"

    // A write: false with *error set when it failed (the old file then stays as it was).
    using Writer = std::function<bool(QString* error)>;
    enum class Tell {
        Operator, // a failure is told to the operator once per file and run
        Caller, // the caller tells the operator itself; the failure is only traced
    };

    // The file at `path` exists but could not be read (`why`, for the trace). Nothing happens
    // when nothing is at the path.
    static void NoteUnreadable(const QString& path, const QString& why = QString());
    static bool IsNotedUnreadable(const QString& path);

    // Before a write: a file noted unreadable is copied aside (see above). True when the write
    // may go ahead; false with *error when the copy could not be made.
    static bool KeepAsideIfUnreadable(const QString& path, QString* error = nullptr);

    // A write of `path` failed with `error`: traced, and told to the operator the first time.
    static void ReportWriteFailure(const QString& path, const QString& error);

    // Keep-aside, the write itself, and the report of a failure, in that order.
    static bool Write(const QString& path, const Writer& write, QString* error = nullptr,
        Tell tell = Tell::Operator);
    // The same for whole contents, replaced atomically (AtomicFile).
    static bool WriteBytes(const QString& path, const QByteArray& data, QString* error = nullptr,
        Tell tell = Tell::Operator);

    // The text of the operator's message for a failed write.
    static QString WriteFailureMessage(const QString& path, const QString& error);

    // A file that could not be read at start whose loss changes what the run may write (the
    // device list): told to the operator once per file and run, like a failed write, with
    // `consequence` saying what the run does about it. Nothing happens unless the file was
    // noted unreadable.
    static void ReportReadFailure(const QString& path, const QString& consequence);
    // The same, told from the event loop of the user-interface thread (a start still running,
    // a reader on another thread); the file may be kept aside meanwhile. Any thread.
    static void ReportReadFailureLater(const QString& path, const QString& consequence);

    // Tests: forgets what this run has noted and told.
    static void ResetForTests();
};

} // namespace vyra
