#pragma once

#include <QByteArray>
#include <QString>

namespace vyra::test {

// Folder of the checked-in fixtures (tests/data).
QString DataDir();

// The private temporary root made for this test process; HOME and the XDG variables point
// below it, so nothing a test writes reaches the real user's files.
QString TempRoot();

// A fresh, empty folder below TempRoot() for one test.
QString MakeTempDir(const QString& name);

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

// Replaces a file's content; false when it cannot be written whole.
bool WriteFileBytes(const QString& path, const QByteArray& data);

// A TCP port on 127.0.0.1 that nothing listens on (bound once, then released).
int ClosedLoopbackPort();

// Folder where tests save screenshots for review (build/test-shots).
QString ShotsDir();

} // namespace vyra::test
