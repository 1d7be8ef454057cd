/*
 * Turns address text into checked parts and joins such parts back into a URL. ParseHttpUrl cuts
 * the text into scheme, host, port and target, and gives back a value once each part has passed
 * its check. ResolveHttpLocation goes through both directions, so a redirect's address meets the
 * same rules as a typed one. The functions keep no state between calls and report a refusal as
 * nullopt, false or port 0.
 */
#include "platform/core/HttpUrl.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace vyra {

namespace {

// Compares code points because QChar::isLetterOrNumber would also accept letters and digits
// outside ASCII.
bool IsAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool IsIpv6Literal(const QString& text)
{
    if (text.isEmpty() || !text.contains(QLatin1Char(':')))
        return false;
    // This check has to come before inet_pton, which reads a C string: a NUL inside the text would
    // hide whatever follows it.
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (!(IsAsciiAlnum(c) || u == ':' || u == '.'))
            return false; // no zone ids, no percent signs
    }
    in6_addr address {};
    return inet_pton(AF_INET6, text.toLatin1().constData(), &address) == 1;
}

} // namespace

QString HttpHostForUrl(const QString& host)
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

std::optional<QByteArray> NormaliseHttpTarget(const QByteArray& raw)
{
    QByteArray target = raw.isEmpty() ? QByteArray("/") : raw;
    if (!target.startsWith('/'))
        return std::nullopt;
    QByteArray out;
    out.reserve(target.size());
    static const char hex[] = "0123456789ABCDEF";
    // '%' passes through unchanged, so an encoded target is not encoded twice and ToString can
    // normalise a parsed target again without altering it.
    for (char ch : target) {
        // The shift and the index into hex need an unsigned value, as char may be signed. UTF-8
        // "é" is the bytes C3 A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c == ' ' || c > 0x7E || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

QString HttpUrl::ToString() const
{
    QString text
        = (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + HttpHostForUrl(host);
    if (port)
        text += QLatin1Char(':') + QString::number(port);
    const auto normal = NormaliseHttpTarget(target);
    return text + QString::fromLatin1(normal ? *normal : QByteArray("/"));
}

QString HttpUrl::ToTraceString() const
{
    QString text = ToString();
    const int query = text.indexOf(QLatin1Char('?'), text.indexOf(QLatin1String("//")) + 2);
    return query < 0 ? text : text.left(query);
}

bool IsValidHttpHost(const QString& host)
{
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return IsIpv6Literal(host.mid(1, host.size() - 2));
    if (host.contains(QLatin1Char(':')))
        return IsIpv6Literal(host);
    if (host.isEmpty() || host.size() > 253 || host.startsWith(QLatin1Char('.')))
        return false;
    int labelLength = 0;
    // Each dot closes a label, so "a..b" fails at the second dot, where the length is 0. A single
    // dot at the end is accepted. IPv4 literals pass here as labels made of digits.
    for (QChar c : host) {
        const ushort u = c.unicode();
        if (u == '.') {
            if (labelLength == 0)
                return false; // empty label
            labelLength = 0;
            continue;
        }
        if (!(IsAsciiAlnum(c) || u == '-' || u == '_'))
            return false;
        if (++labelLength > 63)
            return false;
    }
    return true;
}

int ParseHttpPort(const QString& text)
{
    // At most five digits keep value at 99999 or less, so the int cannot overflow. Leading zeros
    // count: "00080" gives 80, "000080" is refused.
    if (text.isEmpty() || text.size() > 5)
        return 0;
    int value = 0;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    return value >= 1 && value <= 65535 ? value : 0;
}

std::optional<HttpUrl> ParseHttpUrl(const QString& text, QString* why)
{
    auto fail = [why](const char* reason) -> std::optional<HttpUrl> {
        if (why)
            *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    const int schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return fail("no scheme");
    HttpUrl url;
    const QString scheme = text.left(schemeEnd).toLower();
    if (scheme == QLatin1String("https"))
        url.secure = true;
    else if (scheme != QLatin1String("http"))
        return fail("scheme is neither http nor https");
    const int authorityStart = schemeEnd + 3;
    int authorityEnd = text.size();
    for (int i = authorityStart; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
            authorityEnd = i;
            break;
        }
    }
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    if (authority.contains(QLatin1Char('@')))
        return fail("user information in the address");
    QString host = authority;
    QString portText;
    bool hasPort = false;
    if (authority.startsWith(QLatin1Char('['))) {
        const int close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail("unclosed IPv6 address");
        host = authority.mid(1, close - 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return fail("text after the IPv6 address");
            hasPort = true;
            portText = rest.mid(1);
        }
        if (!IsIpv6Literal(host))
            return fail("invalid IPv6 address");
    } else {
        // Splitting at the first colon means IPv6 needs brackets here: a bare "::1" leaves an
        // empty host and fails.
        const int colon = authority.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = authority.left(colon);
            portText = authority.mid(colon + 1);
            hasPort = true;
        }
        if (!IsValidHttpHost(host) || host.contains(QLatin1Char(':')))
            return fail("invalid host");
    }
    if (hasPort) {
        url.port = ParseHttpPort(portText);
        if (url.port == 0)
            return fail("port is not a number in 1..65535");
    }
    url.host = host;
    QString rest = text.mid(authorityEnd);
    // Must precede NormaliseHttpTarget, which would turn '#' into "%23" and make the fragment part
    // of the path.
    if (rest.contains(QLatin1Char('#')))
        return fail("fragment in the address");
    if (rest.startsWith(QLatin1Char('?')))
        rest.prepend(QLatin1Char('/'));
    const auto target = NormaliseHttpTarget(rest.toUtf8());
    if (!target)
        return fail("invalid path");
    url.target = *target;
    return url;
}

std::optional<HttpUrl> ResolveHttpLocation(const HttpUrl& from, const QByteArray& location)
{
    const QUrl next = QUrl(from.ToString()).resolved(QUrl::fromEncoded(location.trimmed()));
    if (!next.isValid())
        return std::nullopt;
    // The fragment is removed first because ParseHttpUrl refuses one. The result may name another
    // host or scheme than from.
    return ParseHttpUrl(next.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded));
}

} // namespace vyra
