#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

namespace vyra {

// Serves map tiles "vyratile:tiles/<z>/<x>/<y>.png" from the operator's tile folder
// (<folder>/<z>/<x>/<y>.png), else from a tile server on this computer (MapTileSource.h),
// fetched off the user-interface thread. Numbers only: nothing in a request can name another
// file. With neither every tile fails and the page shows its plain background.
class CMapTileSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    static constexpr const char* kScheme = "vyratile";

    explicit CMapTileSchemeHandler(QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The folder the tiles come from; empty: none. Kept where the program says (the user
    // registry), in memory until then.
    static QString TileFolder();
    static void SetTileFolder(const QString& folder);
    static void SetTileFolderStore(
        std::function<QString()> read, std::function<void(const QString&)> write);
    // The tile server's address template; empty: none. Kept like the folder.
    static QString TileUrlTemplate();
    static void SetTileUrlTemplate(const QString& urlTemplate);
    static void SetTileUrlTemplateStore(
        std::function<QString()> read, std::function<void(const QString&)> write);
    // The tile a request names; false when the request is not a tile.
    static bool TileOf(const QUrl& url, int& z, int& x, int& y);
    // The file a tile request names, or empty when the request is not a tile.
    static QString TilePath(const QUrl& url, const QString& folder);
    // Registers the scheme with the engine; before the application object exists.
    static void RegisterScheme();
};

} // namespace vyra
