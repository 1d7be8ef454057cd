#pragma once

#include "emap/web/FixHtmlView.h"

namespace vyra {

class IGoogleMapViewHost;

// The geographic map view (view kind 3): the page "getlatlng.html" beside the program, with
// "Tile folder…" and "Tile server…" buttons above it. Each time the page has loaded and declared
// its functions the view hands it to the host; the page's answers go to the host as packed records.
// UI thread.
class CGoogleMapView : public CFixHtmlView {
    Q_OBJECT
public:
    CGoogleMapView(IGoogleMapViewHost* host, QWidget* parent = nullptr);

    // Loads the page beside the program.
    void OnInitialUpdate();
    // The folder the page is loaded from: the one set (the program's folder), else the folder
    // of the running executable.
    static QString PageFolder();
    static void SetPageFolder(const QString& folder);
    QUrl PageUrl() const;

private:
    void ChooseTileFolder();
    // Asks for a tile server address on this computer; an empty answer removes it.
    void ChooseTileServer();

    IGoogleMapViewHost* m_host;
};

} // namespace vyra
