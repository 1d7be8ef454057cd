/*
 * Reads the search brands from an INI file and checks or builds web page URLs, answering
 * unacceptable input with an empty QUrl, for which isValid() is false.
 */
#include "mainframe/TimeSearchLaunch.h"

#include "platform/core/HttpUrl.h"
#include "platform/core/IniFile.h"

namespace vyra {

QStringList LoadSearchBrands(const QString& programFolder, const QString& appBrand)
{
    QStringList brands;
    const IniFile ini(programFolder + QStringLiteral("Brand.ini"));
    if (ini.Exists()) {
        for (int k = 1;; ++k) {
            const QString value = ini.GetString(
                QStringLiteral("SearchBrand"), QStringLiteral("Brand%1").arg(k), QString(), 260);
            // A blank value ends the list too: with Brand1 and Brand3 filled but Brand2 blank,
            // only Brand1 is returned.
            if (value.isEmpty())
                break;
            brands << value;
        }
    }
    if (brands.isEmpty())
        brands << (appBrand == QLatin1String("NVR") ? QStringLiteral("Kestrava") : appBrand);
    return brands;
}

QUrl CheckedWebPageUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // QUrl::port() gives -1 when the text names no port, so such a URL passes and just an explicit
    // port 0 is refused here.
    if (!parsed.isValid() || !parsed.userInfo().isEmpty()
        || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))
        || !IsValidHttpHost(parsed.host()) || parsed.port() == 0)
        return {};
    return parsed;
}

QUrl NvrWebPageUrl(const QString& address, const QString& port)
{
    const int number = ParseHttpPort(port);
    if (!IsValidHttpHost(address) || number == 0)
        return {};
    HttpUrl url;
    url.host = address;
    url.port = number;
    url.target = "/";
    return QUrl(url.ToString());
}

} // namespace vyra
