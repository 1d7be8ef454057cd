// Any record path: refused, or a file directly in the dated folder and a URL to the device's
// own host and port.
#include "playback/timesearch/ExportPaths.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString root = QStringLiteral("/tmp/export-root");
    const auto t
        = MakeExportTarget(root, QDate(2024, 1, 2), path, QStringLiteral("127.0.0.1"), 18000);
    if (!t)
        return 0;
    const QString folder = root + QStringLiteral("/20240102/");
    if (t->folder + QLatin1Char('/') != folder || !t->localFile.startsWith(folder)
        || t->localFile.mid(folder.size()).contains(QLatin1Char('/'))
        || t->localFile.size() == folder.size() || t->url.host != QStringLiteral("127.0.0.1")
        || t->url.port != 18000 || !t->url.target.startsWith('/')
        || !t->url.ToString().startsWith(QStringLiteral("http://127.0.0.1:18000/")))
        std::abort();
    return 0;
}
