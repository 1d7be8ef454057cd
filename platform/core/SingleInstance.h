#pragma once
// Marks one running instance per name: an exclusive flock on a file of that name in the user's
// runtime folder ($XDG_RUNTIME_DIR/vyra-client, else /tmp/vyra-client-<uid>). The system
// releases the lock when the process ends, also after a crash, which frees the name for the
// next start. The name may hold any characters; they are encoded for the file name.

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
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    static QString LockFilePath(const QString& name);

private:
    int m_fd = -1;
};

} // namespace vyra
