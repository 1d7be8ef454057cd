#pragma once
// Root reads and writes every file whatever its mode, so a test of a file without read
// permission means nothing when the tests run as root. While this object lives, the calling
// thread (and the threads it starts) gives up the two capabilities that let root pass the mode
// checks (effective set only; they come back when it goes). Active() tells whether the mode
// bits now apply to this thread; a test skips its permission cases when they do not.

#include <QFile>
#include <QString>

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vyra::test {

class PermissionChecks {
public:
    PermissionChecks()
    {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        std::memcpy(m_saved, data, sizeof data);
        for (const int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            data[cap / 32].effective &= ~(1u << (cap % 32));
        m_dropped = ::syscall(SYS_capset, &header, data) == 0;
        m_active = m_dropped;
    }
    ~PermissionChecks()
    {
        if (!m_dropped)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        ::syscall(SYS_capset, &header, m_saved);
    }
    PermissionChecks(const PermissionChecks&) = delete;
    PermissionChecks& operator=(const PermissionChecks&) = delete;

    bool Active() const { return m_active; }

    // Takes read permission from the file at `path` (it stays writable by its owner). False
    // when the file can still be read by this thread afterwards.
    static bool TakeReadPermission(const QString& path)
    {
        QFile::setPermissions(path, QFile::WriteOwner);
        QFile probe(path);
        return !probe.open(QIODevice::ReadOnly);
    }

private:
    bool m_active = false;
    bool m_dropped = false;
    __user_cap_data_struct m_saved[2] {};
};

} // namespace vyra::test
