#pragma once
// The addresses HttpClient accepts: parsed and checked here, built from validated parts only.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vyra {

// A parsed, validated http/https address. Only ParseHttpUrl and callers that fill the fields
// from their own validated values make one; HttpClient checks it again before use.
struct HttpUrl {
    bool secure = false; // https
    QString host; // DNS name, IPv4 literal or IPv6 literal (without brackets)
    int port = 0; // 1..65535; 0 means the scheme's default (80 or 443)
    QByteArray target = "/"; // path and query, starting with "/"

    int EffectivePort() const { return port ? port : (secure ? 443 : 80); }
    // "http://host:port/target" with IPv6 hosts in brackets. Holds no credentials.
    QString ToString() const;
    // The same without the query, for trace lines (a query may carry secrets).
    QString ToTraceString() const;
};

// A host name (letters, digits, '-', '_' and dots, at most 253 characters), an IPv4 literal or
// an IPv6 literal (with or without brackets). Nothing else: no '@', ':' (outside IPv6), '/',
// spaces, control characters or percent signs.
bool IsValidHttpHost(const QString& host);

// A port text: decimal digits only, value 1..65535. Returns 0 for anything else.
int ParseHttpPort(const QString& text);

// Strict parse of "scheme://host[:port][/target]": scheme http or https (any letter case), no
// user information, no fragment; the port, when present, per ParseHttpPort. Bytes of the
// target outside printable ASCII (and spaces) are percent-encoded; control characters reject
// the URL. Returns nullopt, with a reason in *why when given, for anything else.
std::optional<HttpUrl> ParseHttpUrl(const QString& text, QString* why = nullptr);

// The address a redirect's Location value names, read relative to the address that answered
// (a fragment is dropped). nullopt for anything ParseHttpUrl refuses.
std::optional<HttpUrl> ResolveHttpLocation(const HttpUrl& from, const QByteArray& location);

// The host as it stands in a URL: IPv6 literals in brackets.
QString HttpHostForUrl(const QString& host);

// A target the client can send as it is: starts with "/", no control characters, and bytes
// that are not printable ASCII (and spaces, '#') are percent-encoded. An empty target is "/".
// nullopt for a target that does not start with "/" or holds control characters.
std::optional<QByteArray> NormaliseHttpTarget(const QByteArray& raw);

} // namespace vyra
