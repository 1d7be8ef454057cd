#pragma once
// The file server of a second-family NVR's exports: from its first export list to the close of
// the connection, 127.0.0.1 on the NVR's own port serves each listed path with deterministic
// bytes and their Content-Length. Test hooks move the server to a free port, replace the export
// answer or make the server answer 401 or 404, or close after half the declared length.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyrasim {

enum class ExportFault { None, Unauthorized, NotFound, HalfBody };

// Serves these (path, size) pairs for the device key on 127.0.0.1:port, replacing what it
// served before. Any thread.
void ServeExportFiles(
    const std::string& key, int port, const std::vector<std::pair<std::string, int64_t>>& files);
// Ends the serving of the key's files: the server goes, or only its files when it is on a port
// of its own.
void StopExportFiles(const std::string& key);
// Tests: the key's export server listens from now on a free port of 127.0.0.1 and serves its
// export lists there instead of on the NVR's port, which another program may hold; it stays
// (without files between connections) until ResetExports. Returns the port, 0 when none.
int ServeExportsOnOwnPort(const std::string& key);
// The bytes a path is served with (for tests and the server).
std::string ExportFileBytes(const std::string& path, int64_t size);
void SetExportFault(const std::string& key, ExportFault fault);
// Replaces the engine's export answer for the key (empty: the engine's own again).
void SetExportAnswer(const std::string& key, const std::string& answer);
std::string ExportAnswer(const std::string& key);
// Requests the export server of the key has answered so far ("GET /path").
std::vector<std::string> ExportRequests(const std::string& key);
void ResetExports();

} // namespace vyrasim
