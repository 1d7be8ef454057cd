#pragma once
// Marks one running instance per name: an exclusive flock on a file of that name in the user's
// runtime folder ($XDG_RUNTIME_DIR/vyra-client, else /tmp/vyra-client-<uid>), or in a folder
// the caller names (the data folder a program guards). The system releases the lock when the
// process ends, also after a crash, which frees the name for the next start. The name may hold
// any characters; they are encoded for the file name.

#include <QString>

namespace vyra {

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object now holds the name; false when another holder (any process, or
    // another object of this one) has it or the lock file cannot be made.
    bool Acquire(const QString& name);
    // The same in the given folder (which must exist): the lock file is hidden there.
    bool AcquireIn(const QString& folder, const QString& name);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    static QString LockFilePath(const QString& name);
    static QString LockFilePathIn(const QString& folder, const QString& name);

private:
    bool AcquireFile(const QString& path);

    int m_fd = -1;
};

} // namespace vyra
