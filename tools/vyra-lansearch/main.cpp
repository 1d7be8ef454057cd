// vyra-lansearch: one LAN search round with the product's searcher, from a shell.
//
//   vyra-lansearch [--adapter ADDR] [--seconds N] [--webport]
//
// Prints one line per device found: name|mac|ip|model|port (an address or port that may not
// be used is printed as received, followed by " (invalid)"). With --webport, one line per MAC
// after the round: webport|mac|http=E:P|https=E:P, or webport|mac|no answer.
// Exit 0 when a device was found, 1 when none, 2 on a socket error.
#include "devicemgmt/search/Search.h"
#include "devicemgmt/search/WebPortQuery.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Gathers a round's results, keeping the first answer for each MAC. The lock lets results arrive
// on a different thread from the one that calls Found.
class Collector : public ISearchResultListener {
public:
    void OnSearchResult(SEARCH_DEVICE_INFO info) override
    {
        std::lock_guard lock(m_lock);
        // A device that answers twice, even with another address the second time, is listed once
        // with its first data. Entries whose MAC is empty also count as equal to each other.
        for (const SEARCH_DEVICE_INFO& known : m_found)
            if (known.GetMAC() == info.GetMAC())
                return;
        m_found.push_back(info);
    }
    // Hands out a copy made under the lock, so the caller can walk it without holding the lock.
    std::vector<SEARCH_DEVICE_INFO> Found()
    {
        std::lock_guard lock(m_lock);
        return m_found;
    }

private:
    std::mutex m_lock;
    std::vector<SEARCH_DEVICE_INFO> m_found;
};

void Print(const QString& line)
{
    // Device lines are UTF-8 whatever the locale, while the search error in main goes out in the
    // local encoding.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SearchNet net;
    bool webPort = false;
    // An option that needs a value but stands last matches neither of its branches and ends in the
    // usage message with exit code 2.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--webport")) {
            webPort = true;
        } else if (a == QLatin1String("--seconds") && i + 1 < args.size()) {
            bool ok = false;
            const int seconds = args[++i].toInt(&ok);
            if (!ok || seconds < 1 || seconds > 600) {
                std::fputs("vyra-lansearch: --seconds takes 1 to 600\n", stderr);
                return 2;
            }
            // At most 600 * 1000 = 600000, well within an int.
            net.roundMs = seconds * 1000;
        } else if (a == QLatin1String("--adapter") && i + 1 < args.size()) {
            const QString address = args[++i];
            if (!lansearch::IsValidIPv4(address)) {
                std::fputs("vyra-lansearch: --adapter takes a dotted IPv4 address\n", stderr);
                return 2;
            }
            // The address is captured by value, because the function is called after this pass of
            // the loop, when the local is gone.
            net.adapters = [address] {
                for (LOCAL_ADAPTER_INFO& adapter : LocalAdapters())
                    if (adapter.address == address)
                        return std::vector<LOCAL_ADAPTER_INFO> { adapter };
                // An address that no listed adapter has is still used, through an entry filled in
                // by hand.
                LOCAL_ADAPTER_INFO adapter;
                adapter.dhcp = 0;
                adapter.address = address;
                return std::vector<LOCAL_ADAPTER_INFO> { adapter };
            };
        } else {
            std::fputs("usage: vyra-lansearch [--adapter ADDR] [--seconds N] [--webport]\n", stderr);
            return 2;
        }
    }
    // Declared before the search and so destroyed after it, since the search is given a pointer to
    // it.
    Collector collector;
    CQXMulticastSearch search(net);
    search.AddListener(&collector);
    if (!search.Start())
        return 2;
    while (!search.IsDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Checked before any output, so a round that ended in an error prints no devices, even if some
    // were found.
    if (!search.LastError().isEmpty()) {
        std::fprintf(stderr, "vyra-lansearch: %s\n", search.LastError().toLocal8Bit().constData());
        return 2;
    }
    const std::vector<SEARCH_DEVICE_INFO> found = collector.Found();
    for (const SEARCH_DEVICE_INFO& d : found) {
        // The suffix goes inside the field, so a line still has five fields when the address or
        // port is invalid.
        const QString ip = d.addressValid ? d.GetIP() : d.GetIP() + QStringLiteral(" (invalid)");
        const QString port = d.portValid ? QString::number(d.httpPort.port)
                                         : d.portText + QStringLiteral(" (invalid)");
        Print(QStringList { d.GetDeviceName(), d.GetMAC(), ip, d.GetModel(), port }.join(
            QLatin1Char('|')));
    }
    if (webPort) {
        // A copy, because the query writes its result and ports into d while the found list stays
        // as the round left it.
        for (SEARCH_DEVICE_INFO d : found) {
            QueryWebPort(d, net);
            if (d.result != SEARCH_DEVICE_INFO::ResultAnswered) {
                Print(QStringLiteral("webport|%1|no answer").arg(d.GetMAC()));
                continue;
            }
            // With enabled 1 and port 80 the first pair prints as http=1:80.
            Print(QStringLiteral("webport|%1|http=%2:%3|https=%4:%5")
                      .arg(d.GetMAC())
                      .arg(d.httpPort.enabled)
                      .arg(d.httpPort.port)
                      .arg(d.httpsPort.enabled)
                      .arg(d.httpsPort.port));
        }
    }
    // Depends on the round alone: a device that gave no web port answer does not change the exit
    // code.
    return found.empty() ? 1 : 0;
}
