/*
 * Shows the geographic map page under a bar of two tile source buttons and links the page to the
 * host. The base class builds the engine view for PageFolder(); the constructor then adds the bar
 * and joins the bridge's signals to the host, and OnInitialUpdate starts the load. Each button
 * stores its choice in CMapTileSchemeHandler and then reloads the page.
 */
#include "emap/web/GoogleMapView.h"

#include "emap/GoogleMapViewFactory.h"
#include "emap/GoogleMapViewHost.h"
#include "emap/MapTileSource.h"
#include "emap/web/MapPageBridge.h"
#include "emap/web/MapTileSchemeHandler.h"
#include "emap/web/WebEngineMapPage.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyra {

namespace {

QString& PageFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString CGoogleMapView::PageFolder()
{
    QString folder = PageFolderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // PageUrl appends the file name directly, so the slash must be there: "/opt/app" becomes
    // "/opt/app/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Set the folder before a view is built: the base class receives it once, at construction, while
// PageUrl reads it afresh on each call.
void CGoogleMapView::SetPageFolder(const QString& folder)
{
    PageFolderOverride() = folder;
}

CGoogleMapView::CGoogleMapView(IGoogleMapViewHost* host, QWidget* parent)
    : CFixHtmlView(PageFolder(), parent)
    , m_host(host)
{
    setObjectName(QString::fromLatin1(kGoogleMapViewName));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    auto* tiles = new QPushButton(tr("Tile folder…"), this);
    tiles->setObjectName(QStringLiteral("TileFolderButton"));
    tiles->setEnabled(WebView() != nullptr);
    bar->addWidget(tiles);
    auto* server = new QPushButton(tr("Tile server…"), this);
    server->setObjectName(QStringLiteral("TileServerButton"));
    server->setEnabled(WebView() != nullptr);
    bar->addWidget(server);
    bar->addStretch(1);
    // The base class has already put the view or its notice into the layout, so index 0 places the
    // bar above it.
    Layout()->insertLayout(0, bar);
    connect(tiles, &QPushButton::clicked, this, &CGoogleMapView::ChooseTileFolder);
    connect(server, &QPushButton::clicked, this, &CGoogleMapView::ChooseTileServer);

    // The bridge is null when the engine did not start; the host then gets no page and no records.
    if (CMapPageBridge* bridge = Bridge()) {
        connect(
            bridge, &CMapPageBridge::pageReady, this, [this, bridge](const QStringList& functions) {
                if (m_host) {
                    // Each ready signal makes a new page object, holding the functions declared by
                    // that load.
                    m_host->OnGoogleMapPageLoaded(PageUrl().toString(),
                        std::make_shared<CWebEngineMapPage>(bridge, functions));
                }
            });
        connect(bridge, &CMapPageBridge::recordPacked, this, [this](const QByteArray& record) {
            if (m_host)
                m_host->OnMapPageRecord(record);
        });
    }
}

QUrl CGoogleMapView::PageUrl() const
{
    return QUrl::fromLocalFile(PageFolder() + QStringLiteral("getlatlng.html"));
}

void CGoogleMapView::OnInitialUpdate()
{
    NavigateUrl(PageUrl(), 0);
}

void CGoogleMapView::ChooseTileFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Map tile folder (z/x/y.png)"), CMapTileSchemeHandler::TileFolder());
    if (folder.isEmpty())
        return;
    CMapTileSchemeHandler::SetTileFolder(folder);
    Reload();
}

void CGoogleMapView::ChooseTileServer()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Map tile server"),
        tr("Tile address on this computer, e.g. http://127.0.0.1:8080/{z}/{x}/{y}.png\n"
           "(empty: none)"),
        QLineEdit::Normal, CMapTileSchemeHandler::TileUrlTemplate(), &ok)
                             .trimmed();
    // Cancel keeps the current template, while OK on an empty or blank text goes on and clears it.
    if (!ok)
        return;
    QString why;
    if (!text.isEmpty() && !IsLocalTileTemplate(text, &why)) {
        MessageBox::Show(this, tr("The tile address is not used: %1.").arg(why), MB_OK);
        return;
    }
    CMapTileSchemeHandler::SetTileUrlTemplate(text);
    Reload();
}

} // namespace vyra
