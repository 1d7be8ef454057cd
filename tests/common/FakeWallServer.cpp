#include "tests/common/FakeWallServer.h"

#include "videowall/WallFrames.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <mutex>

namespace vyra::test {

struct FakeWallServer::Private {
    Options options;
    mutable std::mutex mutex;
    QStringList log;
    std::function<void(const QString&)> sink;
    struct Connection {
        CWallFrames frames;
        int queries = 0;
        int modes = 0;
    };
    std::map<int, Connection> connections;

    void Log(const QString& line)
    {
        std::function<void(const QString&)> s;
        {
            std::lock_guard lock(mutex);
            log << line;
            s = sink;
        }
        if (s)
            s(line);
    }

    static QString Attribute(const QString& doc, const QString& name)
    {
        const QRegularExpression re(name + QStringLiteral("=\"([^\"]*)\""));
        const QRegularExpressionMatch m = re.match(doc);
        if (!m.hasMatch())
            return QString();
        QString v = m.captured(1);
        v.replace(QLatin1String("&lt;"), QLatin1String("<"));
        v.replace(QLatin1String("&gt;"), QLatin1String(">"));
        v.replace(QLatin1String("&quot;"), QLatin1String("\""));
        v.replace(QLatin1String("&apos;"), QLatin1String("'"));
        v.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return v;
    }

    QList<QByteArray> Answer(Connection& c, const QByteArray& payload)
    {
        const QString text = QString::fromUtf8(payload);
        if (text.contains(QLatin1String("<Login"))) {
            const QString account = Attribute(text, QStringLiteral("Account"));
            const bool ok = account == options.account
                && Attribute(text, QStringLiteral("Password")) == options.password;
            Log(QStringLiteral("login %1 %2").arg(account, ok ? "ok" : "refused"));
            if (!ok)
                return { Frame("Login fail") };
            return options.config.isEmpty() ? QList<QByteArray>() : QList { Frame(options.config) };
        }
        if (text == QLatin1String("QUERY_SERVER_STATE=?")) {
            ++c.queries;
            const bool ready = options.readyAfter > 0 && c.queries >= options.readyAfter;
            const char* state = ready ? "READY" : "BUSY";
            Log(QStringLiteral("state query %1 -> %2").arg(c.queries).arg(state));
            return { Frame(QByteArray("QUERY_SERVER_STATE=") + state) };
        }
        if (text == QLatin1String("CHANGE_CONNECT_MODE=?")) {
            ++c.modes;
            const bool ok = c.modes >= options.okAfter;
            Log(QStringLiteral("mode request %1%2").arg(c.modes).arg(ok ? " -> OK" : ""));
            return ok ? QList { Frame("CHANGE_CONNECT_MODE=OK") } : QList<QByteArray>();
        }
        Log(QStringLiteral("document of %1 bytes").arg(payload.size()));
        return {};
    }
};

FakeWallServer::FakeWallServer(Options options)
    : d(std::make_unique<Private>())
    , m_server(options.port)
{
    d->options = std::move(options);
    m_server.SetHandler([this](int connection, const QByteArray& bytes) {
        QList<QByteArray> out;
        Private::Connection& c = d->connections[connection];
        QList<QByteArray> payloads;
        if (!c.frames.Feed(bytes, payloads))
            d->Log(QStringLiteral("message over the limit"));
        for (const QByteArray& payload : payloads)
            out += d->Answer(c, payload);
        return out;
    });
}

FakeWallServer::~FakeWallServer() = default;

void FakeWallServer::SetLog(std::function<void(const QString&)> log)
{
    std::lock_guard lock(d->mutex);
    d->sink = std::move(log);
}

QStringList FakeWallServer::Log() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

bool FakeWallServer::WaitForLog(const QString& text, int timeoutMs) const
{
    return m_server.WaitFor(
        [&] {
            const QStringList lines = Log();
            for (const QString& line : lines) {
                if (line.contains(text))
                    return true;
            }
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

QByteArray FakeWallServer::Frame(const QByteArray& payload)
{
    return CWallFrames::Frame(payload);
}

} // namespace vyra::test
