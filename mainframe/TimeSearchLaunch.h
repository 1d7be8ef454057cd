#pragma once
// Small helpers of the frame's time-search launch: the search brands of Brand.ini and the NVR
// web page's address. Any thread.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vyra {

// "Brand.ini" in the program folder, section "SearchBrand", keys "Brand1", "Brand2", … up to
// the first missing one. None: the application's brand ("NVR" gives "Kestrava").
QStringList LoadSearchBrands(const QString& programFolder, const QString& appBrand);

// The NVR's web page "http://<address>:<port>" when the address is a valid host and the port
// 1..65535 (the device pane passes both as text); an invalid URL otherwise.
QUrl NvrWebPageUrl(const QString& address, const QString& port);

// A web page the browser may open: http or https, a valid host, an optional port 1..65535, no
// user information; an invalid URL for anything else.
QUrl CheckedWebPageUrl(const QString& url);

} // namespace vyra
