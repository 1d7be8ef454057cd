#pragma once
// Replaces a file so that readers see either the old or the new content, never a mix: the
// data goes to a temporary file "<target>.tmp-XXXXXX" (mode 0600) in the same folder, is
// flushed to disk and renamed over the target. On failure the target is untouched and the
// temporary file is removed.
//
// A writer that dies half-way (killed, power cut) leaves its temporary file behind. The writer
// holds an exclusive flock on its temporary file until the rename, so a leftover whose lock can
// be taken belongs to nobody: it is removed at the next write of the same target and by
// RemoveStaleTemporaryFiles, which the program runs for its files at start. Nothing but
// "<target>.tmp-" followed by six letters or digits is ever touched, and the leftovers of a
// database built aside the same way: "<target>.tmp-" and 32 hex digits (its builder holds the
// same flock), with SQLite's "-journal" beside it.
//
// Thread-safe; any number of processes may write different targets of one folder at once.

#include <QByteArray>
#include <QString>

namespace vyra {

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Removes the temporary files of `targetPath` that no live writer holds. Returns how many
// were removed.
int RemoveStaleTemporaryFiles(const QString& targetPath);

// Tests only: called with the temporary file's path after its data is on disk and before the
// rename (a test can kill the writer there). nullptr switches it off.
using AtomicWriteTestHook = void (*)(const char* temporaryPath);
void SetAtomicWriteTestHook(AtomicWriteTestHook hook);

// Tests only: the calls that make a write durable and visible go through these when set, so
// that a test sees their order. nullptr: the system's own.
struct AtomicWriteCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
void SetAtomicWriteCalls(const AtomicWriteCalls* calls);

} // namespace vyra
