#pragma once
// Replaces a file so that readers see either the old or the new content, never a mix: the
// data goes to a temporary file (mode 0600) in the same folder, is flushed to disk and renamed
// over the target. On failure the target is untouched and the temporary file is removed.
// Thread-safe.

#include <QByteArray>
#include <QString>

namespace vyra {

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace vyra
