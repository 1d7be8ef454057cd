// Tiles from a tile server are taken only from this computer.
#include "emap/MapTileSource.h"

#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

using namespace vyra;

// Table first, expansion second: a template is judged as text, then one accepted template is
// filled in and taken apart into target and port.
TEST(MapTileSourceTest, OnlyLoopbackTemplatesAreAccepted)
{
    const std::pair<const char*, bool> cases[] = {
        { "http://127.0.0.1:8080/{z}/{x}/{y}.png", true },
        { "https://127.10.0.5/tiles/{z}/{x}/{y}.png", true },
        { "http://[::1]:8080/{z}/{x}/{y}.png", true },
        { "http://LOCALHOST/{z}/{x}/{y}.png?style=day", true },
        { "http://tile.example.org/{z}/{x}/{y}.png", false },
        { "http://127.0.0.1.example.org/{z}/{x}/{y}.png", false },
        { "http://10.0.0.1/{z}/{x}/{y}.png", false },
        { "http://0x7f000001/{z}/{x}/{y}.png", false },
        { "http://user@127.0.0.1/{z}/{x}/{y}.png", false },
        { "http://127.0.0.1/{z}/{x}.png", false },
        { "file:///srv/tiles/{z}/{x}/{y}.png", false },
        { "http://{z}.{x}.{y}/tile.png", false },
        { "", false },
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(IsLocalTileTemplate(QString::fromLatin1(text)), ok) << text;
    const std::optional<HttpUrl> url
        = LocalTileUrl(QStringLiteral("http://127.0.0.1:8080/t/{z}/{x}/{y}.png"), 3, 4, 5);
    ASSERT_TRUE(url);
    // Zoom 3, column 4 and row 5 replace {z}, {x} and {y} in that order.
    EXPECT_EQ(url->target, QByteArray("/t/3/4/5.png"));
    EXPECT_EQ(url->port, 8080);
}

TEST(MapTileSourceTest, FetchKeepsOnlyAWholeOkAnswer)
{
    test::ScriptedTcpServer server;
    // The length is given because the text is binary: 8 signature bytes and 6 of "-tile-" make the
    // 14 announced in Content-Length.
    const QByteArray png("\x89PNG\r\n\x1a\n-tile-", 14);
    server.AddReply("GET /tiles/3/4/5.png",
        { "HTTP/1.1 200 OK\r\nContent-Length: 14\r\nContent-Type: image/png\r\n\r\n" + png }, true);
    // This body is complete too, so the status alone must make the result empty.
    server.AddReply("GET /tiles/3/4/6.png",
        { "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope" }, true);
    const QString tmpl
        = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(server.Port());
    EXPECT_EQ(FetchLocalTile(tmpl, 3, 4, 5), png);
    EXPECT_TRUE(FetchLocalTile(tmpl, 3, 4, 6).isEmpty());
}
