// Linking the web part into a program makes the geographic view a web page: before main runs,
// the tile scheme is registered, shared GL contexts are asked for (the engine needs both before
// the application object exists) and the view factory is installed.
#include "emap/GoogleMapViewFactory.h"
#include "emap/web/GoogleMapView.h"
#include "emap/web/MapTileSchemeHandler.h"
#include "platform/core/Registry.h"
#include "runtime/Globals.h"

#include <QCoreApplication>

namespace vyra {

namespace {

struct GoogleMapViewRegistration {
    GoogleMapViewRegistration()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        CMapTileSchemeHandler::RegisterScheme();
        // The operator's tile folder and tile server live in the user registry.
        CMapTileSchemeHandler::SetTileFolderStore(
            [] {
                return Registry::GetValue(
                    Hive::CurrentUser, UserProductKey(), QStringLiteral("MapTileFolder"))
                    .value_or(QString());
            },
            [](const QString& folder) {
                Registry::SetValue(
                    Hive::CurrentUser, UserProductKey(), QStringLiteral("MapTileFolder"), folder);
            });
        CMapTileSchemeHandler::SetTileUrlTemplateStore(
            [] {
                return Registry::GetValue(
                    Hive::CurrentUser, UserProductKey(), QStringLiteral("MapTileUrl"))
                    .value_or(QString());
            },
            [](const QString& urlTemplate) {
                Registry::SetValue(
                    Hive::CurrentUser, UserProductKey(), QStringLiteral("MapTileUrl"), urlTemplate);
            });
        SetGoogleMapViewFactory([](QWidget* parent, IGoogleMapViewHost* host) -> QWidget* {
            CGoogleMapView::SetPageFolder(g_strAppFolder);
            auto* view = new CGoogleMapView(host, parent);
            view->OnInitialUpdate();
            return view;
        });
    }
};

const GoogleMapViewRegistration g_registration;

} // namespace

} // namespace vyra
