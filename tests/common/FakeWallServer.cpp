/*
 * Plays the wall's side of the connection for tests. Incoming bytes pass through the connection's
 * CWallFrames, which hands out whole payloads, and Answer turns a payload into the framed replies
 * to send back. A login, a state query and a mode request are recognised by their text; anything
 * else is treated as an XML document, kept for the test and, if the options ask for it, merged
 * into the configuration by Apply. The test follows along through the log, the kept documents and
 * the current configuration, which it reads as copies taken under the mutex.
 */
#include "tests/common/FakeWallServer.h"

#include "videowall/WallFrames.h"

#include <QRegularExpression>

#include <QStringList>
#include <pugixml.hpp>

#include <map>
#include <mutex>

namespace vyra::test {

struct FakeWallServer::Private {
    Options options;
    // Not recursive, and Log takes it: code holding it must not log, which is why the locked
    // blocks in Answer end before the next Log call.
    mutable std::mutex mutex;
    QStringList log;
    QStringList documents;
    std::function<void(const QString&)> sink;
    // Kept per connection, so a half-received message or a count of queries on one does not
    // disturb another.
    struct Connection {
        CWallFrames frames;
        int queries = 0;
        int modes = 0;
    };
    std::map<int, Connection> connections;

    void Log(const QString& line)
    {
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // call Log() or Config() without a deadlock. The line is already in the log by then.
        std::function<void(const QString&)> s;
        {
            std::lock_guard lock(mutex);
            log << line;
            s = sink;
        }
        if (s)
            s(line);
    }

    // Searches the raw text instead of parsing it: the first match counts, whichever element it is
    // in. A missing attribute and an empty one both give an empty string.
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
        // The ampersand comes last. In "&amp;lt;", which stands for the text "&lt;", undoing it
        // first would leave "&lt;" for the other replacements to turn into "<".
        v.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return v;
    }

    // Returns the frames to send, in order. An empty list means silence, which is also how an
    // accepted login is met when there is no configuration.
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
            // The configuration itself is the sign of success; no separate message confirms the
            // login.
            return options.config.isEmpty() ? QList<QByteArray>() : QList { Frame(options.config) };
        }
        if (text == QLatin1String("QUERY_SERVER_STATE=?")) {
            ++c.queries;
            // With readyAfter 3, queries 1 and 2 get BUSY and the third and later ones READY. Zero
            // or less stays BUSY for good.
            const bool ready = options.readyAfter > 0 && c.queries >= options.readyAfter;
            const char* state = ready ? "READY" : "BUSY";
            Log(QStringLiteral("state query %1 -> %2").arg(c.queries).arg(state));
            return { Frame(QByteArray("QUERY_SERVER_STATE=") + state) };
        }
        if (text == QLatin1String("CHANGE_CONNECT_MODE=?")) {
            ++c.modes;
            // With okAfter 2, the first request is logged but gets no reply and the second gets
            // OK; 0 or 1 accepts at once.
            const bool ok = c.modes >= options.okAfter;
            Log(QStringLiteral("mode request %1%2").arg(c.modes).arg(ok ? " -> OK" : ""));
            return ok ? QList { Frame("CHANGE_CONNECT_MODE=OK") } : QList<QByteArray>();
        }
        pugi::xml_document doc;
        QString name = QStringLiteral("?");
        // The log names a document by the first element inside its root. A payload that does not
        // parse is logged as "?" and still kept.
        if (doc.load_buffer(payload.constData(), size_t(payload.size()))) {
            pugi::xml_node first = doc.document_element().first_child();
            name = QString::fromUtf8(first.name());
        }
        {
            // Stored before it is logged, so a test that has waited for the log line finds the
            // text in Documents().
            std::lock_guard lock(mutex);
            documents << text;
        }
        Log(QStringLiteral("document %1").arg(name));
        if (!options.applyAndAnswer || options.config.isEmpty())
            return {};
        QByteArray config;
        {
            std::lock_guard lock(mutex);
            Apply(doc);
            // The reply is the whole configuration after the change, not just the part that
            // changed.
            config = options.config;
        }
        return { Frame(config) };
    }

    // Applies one document to the configuration. mutex held.
    void Apply(const pugi::xml_document& in)
    {
        pugi::xml_document cfg;
        // A configuration that does not parse is left as it is.
        if (!cfg.load_buffer(options.config.constData(), size_t(options.config.size())))
            return;
        pugi::xml_node root = cfg.document_element();
        pugi::xml_node top = in.document_element();
        // Gives an empty node for an unknown GUID. In pugixml, reading from or changing an empty
        // node does nothing, so the chains of calls below need no check at each step.
        const auto monitor = [&](const char* guid) {
            return root.child("Monitors").find_child_by_attribute("Monitor", "GUID", guid);
        };
        for (pugi::xml_node m : top.child("Monitors").children("Monitor")) {
            pugi::xml_node mine = monitor(m.attribute("GUID").value());
            // Monitors are changed but not created: one the configuration lacks is passed over.
            if (!mine)
                continue;
            // The cells are replaced as a whole, not merged, and go in front of the monitor's
            // other children.
            if (pugi::xml_node cells = m.child("Cells")) {
                mine.remove_child("Cells");
                mine.prepend_copy(cells);
            }
            // IsSequence is taken just from a Monitor element without children, so a document that
            // brings cells or sequences leaves the switch alone. Like the other set_value calls
            // here, it needs the attribute to exist in the configuration already.
            if (!m.first_child())
                mine.attribute("IsSequence").set_value(m.attribute("IsSequence").value());
            // A sequence layout: option 2 removes it, any other adds or replaces it.
            for (pugi::xml_node seq : m.child("Sequences").children("Sequence")) {
                pugi::xml_node list = mine.child("Sequences");
                if (!list)
                    list = mine.append_child("Sequences");
                const char* guid = seq.attribute("GUID").value();
                pugi::xml_node old = list.find_child_by_attribute("Sequence", "GUID", guid);
                if (seq.attribute("option").as_int() == 2) {
                    // Removing a layout the monitor does not have changes nothing, as old is then
                    // empty.
                    list.remove_child(old);
                    continue;
                }
                // A replacement goes in right after the old layout and so keeps its place in the
                // list; a new one goes to the end.
                pugi::xml_node copy = old ? list.insert_copy_after(seq, old) : list.append_copy(seq);
                // The option tells the wall what to do and is no part of the stored layout.
                copy.remove_attribute("option");
                // A layout sent without Cells keeps the cells it had, so changing just its
                // attributes does not empty it. The old layout must therefore be removed last.
                if (old && !copy.child("Cells"))
                    if (pugi::xml_node cells = old.child("Cells"))
                        copy.prepend_copy(cells);
                if (old)
                    list.remove_child(old);
            }
        }
        // Handles one camera and one position per document, as child() returns the first match.
        // Option 1 places the camera, 2 takes it out of a cell and 3 changes its stream mode.
        if (pugi::xml_node d = top.child("Devices")) {
            pugi::xml_node nvs = d.child("NVS");
            pugi::xml_node site = nvs.child("SITE");
            pugi::xml_node pos = site.child("Position");
            const int option = site.attribute("option").as_int();
            pugi::xml_node devices = root.child("Devices");
            // A client names a camera by its own device ID, which a wall set up elsewhere does
            // not share: the wall knows its camera by that ID or as the same camera (name,
            // address, MAC, login and model all equal).
            const auto sameCamera = [&](pugi::xml_node st) {
                const auto equal = [&](const char* name) {
                    return QLatin1String(st.attribute(name).value())
                        == QLatin1String(site.attribute(name).value());
                };
                return equal("id")
                    || (equal("dis") && equal("ip") && equal("mac") && equal("Account")
                        && equal("Password") && equal("model"));
            };
            // The first match is kept; the test for an empty mineSite makes the rest of the loop
            // pass without effect.
            pugi::xml_node mineSite;
            for (pugi::xml_node n : devices.children("NVS"))
                for (pugi::xml_node st : n.children("SITE"))
                    if (!mineSite && sameCamera(st))
                        mineSite = st;
            if (option == 1) {
                if (!mineSite) {
                    // A camera new to the wall brings its whole NVS element, position included. A
                    // known one gets just a further Position, so a camera shown in two cells is
                    // one SITE with two positions.
                    pugi::xml_node n = devices.append_copy(nvs);
                    n.child("SITE").remove_attribute("option");
                } else {
                    mineSite.append_copy(pos);
                }
            } else if (mineSite && option == 2) {
                // The next position is fetched before the current one may be removed, since a
                // removed node can no longer lead to it.
                for (pugi::xml_node p = mineSite.child("Position"); p;) {
                    pugi::xml_node next = p.next_sibling("Position");
                    // All four values must agree, so clearing cell 3 of the live layout leaves the
                    // same camera in cell 3 of a sequence. Missing attributes read as 0 or empty
                    // text and match each other. The SITE stays even without positions.
                    if (QLatin1String(p.attribute("MonitorGUID").value())
                            == QLatin1String(pos.attribute("MonitorGUID").value())
                        && p.attribute("CellID").as_int() == pos.attribute("CellID").as_int()
                        && p.attribute("IsSeq").as_int() == pos.attribute("IsSeq").as_int()
                        && QLatin1String(p.attribute("SeqGUID").value())
                            == QLatin1String(pos.attribute("SeqGUID").value()))
                        mineSite.remove_child(p);
                    p = next;
                }
            } else if (mineSite && option == 3) {
                // The mode belongs to the camera's SITE, so it holds for all of its positions.
                mineSite.attribute("streammode").set_value(site.attribute("streammode").value());
            }
        }
        if (pugi::xml_node r = top.child("RemoveAllLiveview")) {
            const QString guid = QString::fromUtf8(r.attribute("MonitorGUID").value());
            for (pugi::xml_node n : root.child("Devices").children("NVS"))
                for (pugi::xml_node st : n.children("SITE"))
                    for (pugi::xml_node p = st.child("Position"); p;) {
                        pugi::xml_node next = p.next_sibling("Position");
                        // IsSeq is not looked at, so the camera's positions in the monitor's
                        // sequences go as well.
                        if (QString::fromUtf8(p.attribute("MonitorGUID").value()) == guid)
                            st.remove_child(p);
                        p = next;
                    }
        }
        if (pugi::xml_node s = top.child("ShowMonitor"))
            if (pugi::xml_node mine = monitor(s.attribute("MonitorGUID").value()))
                mine.attribute("IsShow").set_value(s.attribute("bShow").value());
        if (pugi::xml_node c = top.child("ChangeMonitorName"))
            if (pugi::xml_node mine = monitor(c.attribute("MonitorGUID").value()))
                mine.attribute("Name").set_value(c.attribute("Name").value());
        // pugixml hands over the output in pieces, which are collected here in order.
        struct Writer : pugi::xml_writer {
            QByteArray out;
            void write(const void* data, size_t size) override
            {
                out.append(static_cast<const char*>(data), qsizetype(size));
            }
        } writer;
        // The whole text is printed anew, so spacing may differ from the configuration given in
        // the options even where no value changed. Tests should compare values, not bytes.
        cfg.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
        options.config = writer.out;
    }
};

FakeWallServer::FakeWallServer(Options options)
    : d(std::make_unique<Private>())
    , m_server(options.port)
{
    // Moved here in the body because the initialiser of m_server still reads the port from it.
    d->options = std::move(options);
    m_server.SetHandler([this](int connection, const QByteArray& bytes) {
        QList<QByteArray> out;
        // The first bytes of a connection create its entry, with both counts at zero.
        Private::Connection& c = d->connections[connection];
        QList<QByteArray> payloads;
        if (!c.frames.Feed(bytes, payloads))
            d->Log(QStringLiteral("message over the limit"));
        // One read may complete several messages or none; the replies go out together in the order
        // the messages came.
        for (const QByteArray& payload : payloads)
            out += d->Answer(c, payload);
        return out;
    });
}

// Defined here, where Private is complete, as the unique_ptr must be able to delete it.
FakeWallServer::~FakeWallServer() = default;

// Lines logged earlier are not passed to the new sink; Log() still returns them.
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

// Searches the whole log, so a line written before the call counts too. To wait for a repeated
// event, include its number, as in "state query 2".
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

QStringList FakeWallServer::Documents() const
{
    std::lock_guard lock(d->mutex);
    return d->documents;
}

// The text is matched as it was sent, with XML escapes such as "&amp;" still in place.
bool FakeWallServer::WaitForDocument(const QString& text, int timeoutMs) const
{
    return m_server.WaitFor(
        [&] {
            for (const QString& doc : Documents()) {
                if (doc.contains(text))
                    return true;
            }
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

// The configuration from the options until a document is applied, then the rewritten one.
QByteArray FakeWallServer::Config() const
{
    std::lock_guard lock(d->mutex);
    return d->options.config;
}

QByteArray FakeWallServer::Frame(const QByteArray& payload)
{
    return CWallFrames::Frame(payload);
}

} // namespace vyra::test
