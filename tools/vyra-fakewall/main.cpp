// vyra-fakewall: a video-wall server for trying the client, on 127.0.0.1 only.
//
//   vyra-fakewall --port N --config FILE --account A --password P [--ready never|N]
//                 [--ok-after N]
//
// After a good login it sends FILE as the configuration document; a wrong login gets
// "Login fail". "QUERY_SERVER_STATE=?" is answered READY from the N-th query on (1 by default;
// "never": BUSY always); "CHANGE_CONNECT_MODE=?" gets OK from the N-th one on (1 by default),
// no answer before. --port 0 picks a free port. Prints "listening on 127.0.0.1:PORT", then one
// line per event (never a password), until interrupted.

#include "tests/common/FakeWallServer.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr,
        "vyra-fakewall: %s\nusage: vyra-fakewall --port N --config FILE --account A --password P "
        "[--ready never|N] [--ok-after N]\n",
        problem);
    return 2;
}

bool ParseCount(const char* text, int& out)
{
    bool ok = false;
    out = QString::fromLocal8Bit(text).toInt(&ok);
    return ok && out >= 1 && out <= 1000000;
}

} // namespace

int main(int argc, char** argv)
{
    vyra::test::FakeWallServer::Options options;
    options.applyAndAnswer = true; // as a wall would: every change comes back as a configuration
    QString configPath;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (i + 1 >= argc)
            return Usage("every option takes a value");
        const char* value = argv[++i];
        if (std::strcmp(a, "--port") == 0) {
            bool ok = false;
            const int port = QString::fromLocal8Bit(value).toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return Usage("--port takes 0 to 65535");
            options.port = quint16(port);
            havePort = true;
        } else if (std::strcmp(a, "--config") == 0) {
            configPath = QString::fromLocal8Bit(value);
        } else if (std::strcmp(a, "--account") == 0) {
            options.account = QString::fromLocal8Bit(value);
        } else if (std::strcmp(a, "--password") == 0) {
            options.password = QString::fromLocal8Bit(value);
        } else if (std::strcmp(a, "--ready") == 0) {
            if (std::strcmp(value, "never") == 0)
                options.readyAfter = 0;
            else if (!ParseCount(value, options.readyAfter))
                return Usage("--ready takes never or a count from 1");
        } else if (std::strcmp(a, "--ok-after") == 0) {
            if (!ParseCount(value, options.okAfter))
                return Usage("--ok-after takes a count from 1");
        } else {
            return Usage("unknown option");
        }
    }
    if (!havePort || configPath.isEmpty())
        return Usage("--port and --config are required");
    QFile config(configPath);
    if (!config.open(QIODevice::ReadOnly))
        return Usage("cannot read the configuration file");
    options.config = config.readAll();

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // before the serving thread starts

    vyra::test::FakeWallServer server(options);
    if (!server.IsListening()) {
        std::fprintf(stderr, "vyra-fakewall: cannot listen on 127.0.0.1:%d\n", int(options.port));
        return 1;
    }
    server.SetLog([](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });
    std::printf("listening on 127.0.0.1:%d\n", int(server.Port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
