#pragma once
// Where an exported recording goes and where it comes from. The NVR names each file by a
// record path; that path is outside input, so it never chooses the folder or the host:
// the local file is <root>/<YYYYMMDD>/<last segment of the path> and the URL is the playback
// device's own host and port with the path percent-encoded as its target. Any thread.

#include "platform/core/HttpUrl.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

struct ExportTarget {
    QString folder; // <root>/<YYYYMMDD>
    QString localFile; // folder + "/" + segment
    vyra::HttpUrl url;
};

// nullopt (reason in why) for a path that does not start with "/", whose last segment is
// empty, ".", "..", longer than 255 bytes or holds "\", NUL or control characters, or for a
// host or port the URL cannot take.
std::optional<ExportTarget> MakeExportTarget(const QString& root, const QDate& today,
    const QString& recPath, const QString& host, int port, QString* why = nullptr);

// The folder the export's folder picker opens on: the operator's last choice, or the default
// root (made when it is not there yet) when there is none; a last choice that has gone gives
// way to the nearest folder above it that is still there. Empty when none is.
QString ExportPickerFolder(const QString& lastChoice, const QString& defaultRoot);

// The record path's last segment when it is usable as a file name (not empty, ".", "..",
// longer than 255 bytes, or holding "\", NUL or control characters); empty otherwise.
QString UsableExportFileName(const QString& recPath, QString* why = nullptr);

// Whether file (a clean path) lies directly in folder (a clean path), not below or beside it.
bool IsFileDirectlyIn(const QString& folder, const QString& file);

// The file of one recording of an export: `file` itself when no other recording of the same
// export has taken it (`taken`), else the first of "<name>_2.<ext>", "<name>_3.<ext>", ... in
// the same folder that none has. Two cameras of one name may get recordings of one name.
QString DistinctExportFile(const QString& file, const QSet<QString>& taken);

// The player/check tool pair the record paths name: "KEST", "ZR", "NVR" or empty.
QString FindExportToolKey(const std::vector<QString>& paths);
// The question for a tool key; empty for an empty key.
QString ExportToolQuestion(const QString& key);
// Whether the record path names the player or the check tool of the key's pair (its last
// segment is the tool's file name). A recording whose path merely holds the key (a camera
// named "KEST Gate") is no tool.
bool IsExportToolPath(const QString& path, const QString& key);
