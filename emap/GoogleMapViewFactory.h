#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace vyra {

class IGoogleMapViewHost;

// The geographic map view (view kind 3) is built by the web engine's part of the program when
// the program links it; without it, or where the engine may not run, the view is a plain
// notice and the page host never gets a page (every script call: "Cannot GetScript").
using GoogleMapViewFactory = std::function<QWidget*(QWidget* parent, IGoogleMapViewHost* host)>;

void SetGoogleMapViewFactory(GoogleMapViewFactory factory);
bool HasGoogleMapViewFactory();
// The registered view, else the notice.
QWidget* CreateGoogleMapView(QWidget* parent, IGoogleMapViewHost* host);
// The notice view alone, with its text.
QWidget* CreateMapNoticeView(QWidget* parent, const QString& notice);
// A notice in place of the map (plain text, centred, readable on any background).
QLabel* CreateMapNoticeLabel(QWidget* parent, const QString& notice);

// objectName of the geographic view's top widget, so the frame and tests find it.
inline constexpr const char* kGoogleMapViewName = "GoogleMapView";

} // namespace vyra
