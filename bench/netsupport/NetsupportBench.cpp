// The server-push parser over a recorded-like stream in 10240-byte reads, beside one memchr
// pass over the same bytes (the floor of any scan); and a page-loader request beside a bare
// HttpClient::Perform of the same page (the cost of the loader's thread).
#include "netsupport/KTZHTTPPageLoader.h"
#include "netsupport/ServerPushParser.h"
#include "platform/core/HttpClient.h"
#include "sdk/vyrasite/HttpResponder.h"

#include "bench/common/CpuTime.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using benchcommon::CpuSecondsPerRun;
using benchcommon::ThreadCpuSeconds;

// About 64 MB of messages: connection texts, event blocks and command responses.
const std::string& Stream()
{
    static const std::string stream = [] {
        std::string s;
        const std::string body(900, 'r');
        int i = 0;
        while (s.size() < (64u << 20)) {
            switch (i++ % 3) {
            case 0:
                s += "X-Seq: " + std::to_string(i) + "\r\n\r\n<CONN id=" + std::to_string(i)
                    + " state=1>\r\n\r\n";
                break;
            case 1:
                s += "Event: motion\r\nCamera: 3\r\n\r\n--myboundary\r\n\r\n";
                break;
            default:
                s += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            }
        }
        return s;
    }();
    return stream;
}

size_t MemchrPass(const std::string& s)
{
    size_t lines = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) {
        ++lines;
        ++p;
    }
    return lines;
}

// 64 MB through the parser in reads of kReadSize. With copies, what it gives is handled as the
// client handles it: an owner text copied to end in a zero, a response's header and body copied
// into the client's (reused) fields. The figure is printed beside the floor, measured in the
// same run.
void RunParser(benchmark::State& state, bool copies)
{
    const std::string& s = Stream();
    std::string ownerText, header;
    std::vector<char> body;
    std::vector<CKTZ::ServerPushItem> out;
    double cpu = 0;
    for (auto _ : state) {
        const double begin = ThreadCpuSeconds();
        CKTZ::ServerPushParser parser;
        size_t items = 0;
        for (size_t at = 0; at < s.size(); at += CKTZ::ServerPushParser::kReadSize) {
            const size_t n = std::min<size_t>(CKTZ::ServerPushParser::kReadSize, s.size() - at);
            parser.Append(s.data() + at, int(n));
            out.clear();
            parser.Parse(out);
            items += out.size();
            if (!copies)
                continue;
            for (const CKTZ::ServerPushItem& item : out) {
                if (item.kind == CKTZ::ServerPushItem::Kind::OwnerText) {
                    ownerText.assign(item.text);
                    benchmark::DoNotOptimize(ownerText.c_str());
                } else {
                    item.CopyBody(body);
                    header.assign(item.header);
                }
            }
        }
        benchmark::DoNotOptimize(items);
        cpu += ThreadCpuSeconds() - begin;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    // CPU seconds of one memchr pass, so that the figure is printed beside its floor.
    const double floor = CpuSecondsPerRun([&] { benchmark::DoNotOptimize(MemchrPass(s)); }, 20);
    state.counters["floor_cpu_ms"] = floor * 1e3;
    state.counters["x_floor"] = cpu / double(state.iterations()) / floor;
}

void BM_ServerPushParser(benchmark::State& state)
{
    RunParser(state, false);
}
BENCHMARK(BM_ServerPushParser)->Unit(benchmark::kMillisecond);

void BM_ServerPushParserWithClientCopies(benchmark::State& state)
{
    RunParser(state, true);
}
BENCHMARK(BM_ServerPushParserWithClientCopies)->Unit(benchmark::kMillisecond);

void BM_MemchrFloor(benchmark::State& state)
{
    const std::string& s = Stream();
    for (auto _ : state)
        benchmark::DoNotOptimize(MemchrPass(s));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);

vyra::HttpResponder& Server()
{
    static vyra::HttpResponder server;
    static const bool routed = [] {
        server.SetRoute("/page", vyra::HttpScript::Text(QByteArray(4096, 'p')));
        return true;
    }();
    (void)routed;
    return server;
}

void BM_PageLoader(benchmark::State& state)
{
    CKTZ::KTZ_PAGE_REQUEST r;
    r.method = "GET";
    r.host = "127.0.0.1";
    r.port = Server().Port();
    r.path = "/page";
    for (auto _ : state) {
        CKTZ::CKTZHTTPPageLoader loader;
        loader.Load(r);
        if (loader.GetBody().size() != 4096) {
            state.SkipWithError("the loader did not fetch the page");
            break;
        }
    }
}
// CPU of the whole process (the loader's thread and the responder's included) for both requests,
// so that the two figures count the same work.
BENCHMARK(BM_PageLoader)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BarePerform(benchmark::State& state)
{
    vyra::HttpRequest r;
    r.url.host = QStringLiteral("127.0.0.1");
    r.url.port = Server().Port();
    r.url.target = "/page";
    for (auto _ : state) {
        if (vyra::HttpClient::Perform(r).body.size() != 4096) {
            state.SkipWithError("the request did not fetch the page");
            break;
        }
    }
}
BENCHMARK(BM_BarePerform)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
