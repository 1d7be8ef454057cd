/*
 * Runs one HTTP server per device key and answers its requests from a list of paths and sizes,
 * with file contents computed on demand. ServeExportFiles and ServeExportsOnOwnPort give a server
 * a handler that holds only the key; Answer looks the site up by that key on each request and
 * applies the fault set for it. One mutex guards the map of sites, and the handlers take it too. A
 * server must therefore be destroyed outside that lock, or joining its threads could wait for
 * ever.
 */
#include "sdk/vyrasite/SimExportServer.h"

#include "sdk/vyrasite/HttpResponder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace vyrasim {

namespace {

// StopExportFiles leaves the entry in the map, so fault and answer last until they are set again
// or ResetExports drops the site.
struct ExportSite {
    std::unique_ptr<vyra::HttpResponder> server;
    int port = 0;
    bool ownPort = false; // a test's free port: kept whatever port the NVR has
    std::map<std::string, int64_t> files;
    ExportFault fault = ExportFault::None;
    std::string answer;
};

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

// The caller must hold Lock() for as long as it uses the map or a reference into it.
std::map<std::string, ExportSite>& Sites()
{
    static std::map<std::string, ExportSite> sites;
    return sites;
}

// Runs on behalf of the server's handler. A key that is gone, as during ResetExports, gives
// nullopt instead of a reply.
std::optional<vyra::HttpScript> Answer(const std::string& key, const vyra::HttpLoggedRequest& r)
{
    std::lock_guard lock(Lock());
    const auto it = Sites().find(key);
    if (it == Sites().end())
        return std::nullopt;
    const ExportSite& site = it->second;
    // Tested before the path, so even an unlisted path gets 401.
    if (site.fault == ExportFault::Unauthorized)
        return vyra::HttpScript::Text("unauthorized", 401);
    const auto file = site.files.find(r.path.toStdString());
    if (site.fault == ExportFault::NotFound || file == site.files.end())
        return vyra::HttpScript::Text("not found", 404);
    const std::string bytes = ExportFileBytes(file->first, file->second);
    vyra::HttpScript s;
    s.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    if (site.fault == ExportFault::HalfBody) {
        // The length header is written by hand with the full size while the body is cut: a file of
        // 10 bytes declares 10 and sends 5.
        s.contentLength = false;
        s.headers.append(
            qMakePair(QByteArray("Content-Length"), QByteArray::number(qint64(bytes.size()))));
        s.body = QByteArray(bytes.data(), qsizetype(bytes.size() / 2));
    } else {
        s.body = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    return s;
}

} // namespace

// The size is held between 1 byte and 4 MiB, so a listed size of 0 is served as one byte and one
// of 10 MiB as 4 MiB.
std::string ExportFileBytes(const std::string& path, int64_t size)
{
    // A repeated header naming the file, then a counting pattern: the same bytes every time.
    const int64_t n = std::clamp<int64_t>(size, 1, 4 * 1024 * 1024);
    std::string bytes;
    bytes.reserve(size_t(n));
    const std::string head = "VYRA-EXPORT " + path + "\n";
    // An FNV-1a hash of the path starts the generator below, so the pattern depends on the path
    // and not on the size.
    uint32_t x = 2166136261u;
    for (char c : path)
        x = (x ^ uint8_t(c)) * 16777619u;
    while (int64_t(bytes.size()) < n) {
        // Bytes are added singly after a header, so a header shorter than 4096 bytes is followed
        // by the next one exactly at the next multiple of 4096.
        if (bytes.size() % 4096 == 0)
            bytes += head;
        x = x * 1103515245u + 12345u;
        bytes.push_back(char(x >> 24));
    }
    // The last header can overshoot the wanted size; a size of 5 leaves just "VYRA-".
    bytes.resize(size_t(n));
    return bytes;
}

void ServeExportFiles(
    const std::string& key, int port, const std::vector<std::pair<std::string, int64_t>>& files)
{
    std::unique_ptr<vyra::HttpResponder> old;
    {
        std::lock_guard lock(Lock());
        ExportSite& site = Sites()[key];
        site.files.clear();
        for (const auto& [path, size] : files)
            site.files[path] = size;
        // The new list is already in place, so a server on its own port or on the same port simply
        // goes on with it. This also avoids opening a second server on a port that the old one
        // still holds.
        if (site.ownPort || (site.server && site.port == port))
            return;
        // The old server is let go below: its handler may be waiting for this lock.
        old = std::move(site.server);
        site.server = std::make_unique<vyra::HttpResponder>(quint16(port));
        site.port = port;
        site.server->SetHandler([key](const vyra::HttpLoggedRequest& r) { return Answer(key, r); });
    }
    old.reset(); // joins its threads outside the lock the handler takes
}

void StopExportFiles(const std::string& key)
{
    std::unique_ptr<vyra::HttpResponder> server;
    {
        std::lock_guard lock(Lock());
        const auto it = Sites().find(key);
        if (it == Sites().end())
            return;
        if (!it->second.ownPort)
            server = std::move(it->second.server);
        it->second.files.clear();
    }
    server.reset(); // joins its threads outside the lock the handler takes
}

int ServeExportsOnOwnPort(const std::string& key)
{
    auto server = std::make_unique<vyra::HttpResponder>(quint16(0));
    // Port 0 asks the system for a free port. On failure the key's site is left untouched.
    if (!server->IsListening())
        return 0;
    const int port = server->Port();
    server->SetHandler([key](const vyra::HttpLoggedRequest& r) { return Answer(key, r); });
    {
        std::lock_guard lock(Lock());
        ExportSite& site = Sites()[key];
        // After the swap, the local variable owns the earlier server, if there was one.
        std::swap(site.server, server);
        site.port = port;
        site.ownPort = true;
    }
    server.reset(); // a server it had before: joined outside the lock its handler takes
    return port;
}

void SetExportFault(const std::string& key, ExportFault fault)
{
    std::lock_guard lock(Lock());
    // Creates the site if needed, so a fault can be set before the first file list arrives.
    Sites()[key].fault = fault;
}

void SetExportAnswer(const std::string& key, const std::string& answer)
{
    std::lock_guard lock(Lock());
    Sites()[key].answer = answer;
}

std::string ExportAnswer(const std::string& key)
{
    std::lock_guard lock(Lock());
    const auto it = Sites().find(key);
    return it == Sites().end() ? std::string() : it->second.answer;
}

std::vector<std::string> ExportRequests(const std::string& key)
{
    std::vector<std::string> out;
    vyra::HttpResponder* server = nullptr;
    {
        std::lock_guard lock(Lock());
        const auto it = Sites().find(key);
        if (it == Sites().end() || !it->second.server)
            return out;
        server = it->second.server.get();
    }
    // Not under the lock: the server's handler takes it. Tests stop servers from this thread.
    for (const vyra::HttpLoggedRequest& r : server->Requests())
        out.push_back((r.method + ' ' + r.target).toStdString());
    return out;
}

void ResetExports()
{
    // Declared outside the locked block so that the servers are destroyed after the lock is
    // released.
    std::map<std::string, ExportSite> old;
    {
        std::lock_guard lock(Lock());
        old.swap(Sites());
    }
}

} // namespace vyrasim
