// vyra-wall against the fake wall server: what it prints and how it exits.
#include "tests/common/FakeWallServer.h"
#include "tests/common/ScriptedTcpServer.h"

#include <gtest/gtest.h>

#include <QProcess>

using vyra::test::FakeWallServer;

namespace {

// The code stays -1 until the run fills it in, which none of the expected exit codes equals.
struct ToolRun {
    int code = -1;
    QStringList lines;
};

// The checks are EXPECTs because a gtest ASSERT cannot be used in a function that returns a value.
ToolRun RunTheTool(const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess tool;
    tool.start(QStringLiteral(VYRA_WALL_EXE), args);
    EXPECT_TRUE(tool.waitForStarted());
    if (!input.isEmpty())
        tool.write(input);
    // Closing the channel gives the tool an end of input once the written bytes are through, so a
    // read of standard input cannot wait for more.
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(60000));
    ToolRun run;
    run.code = tool.exitCode();
    // Only standard output is kept. Dropping empty parts removes the one that follows the last
    // line feed, so the lists compare without a trailing entry.
    run.lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// The extra arguments go last, after the connection and login ones that every full command line
// shares.
QStringList Args(quint16 port, const QString& password, const QStringList& more = {})
{
    return QStringList { "--host", "127.0.0.1", "--port", QString::number(port), "--account",
        "admin", "--password", password }
    + more;
}

} // namespace

TEST(VyraWallTool, ReportsRepliesAndExitsByTheirOutcome)
{
    FakeWallServer::Options ready;
    // The expected line is built from this text's size in bytes, line ends and tab included, which
    // comes to "config 53 bytes".
    ready.config = "<VYRA_SERVER>\r\n\t<Media Source=\"1\"/>\r\n</VYRA_SERVER>\r\n";
    FakeWallServer readyServer(ready);
    ToolRun run = RunTheTool(Args(readyServer.Port(), "admin"));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.lines,
        (QStringList {
            QStringLiteral("config %1 bytes").arg(ready.config.size()), "state READY" }));

    FakeWallServer::Options mode;
    mode.okAfter = 2;
    FakeWallServer modeServer(mode);
    // The password argument is "-" here and the real one, "admin", goes in on standard input.
    run = RunTheTool(Args(modeServer.Port(), "-", { "--change-mode" }), "admin\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.lines, (QStringList { "state READY", "mode OK" }));
    EXPECT_TRUE(modeServer.Log().contains(QStringLiteral("mode request 2 -> OK")));
    // The sender stops once the OK is read; on a slow machine one more request (500 ms apart) may
    // already be on its way, never two.
    EXPECT_FALSE(modeServer.Log().contains(QStringLiteral("mode request 4")));

    FakeWallServer::Options never;
    // With readyAfter at 0 the fake does not become ready, so the run ends by its four-second wait
    // with BUSY and exit code 1.
    never.readyAfter = 0;
    FakeWallServer neverServer(never);
    run = RunTheTool(Args(neverServer.Port(), "admin", { "--wait", "4" }));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.lines, QStringList { "state BUSY" });

    run = RunTheTool(Args(readyServer.Port(), "wrong", { "--wait", "30" }));
    EXPECT_EQ(run.code, 0) << "the fake answers the state query even after a refused login";
    EXPECT_EQ(run.lines.first(), QStringLiteral("login-fail"));
    // The refused password must not turn up anywhere in the output.
    EXPECT_FALSE(run.lines.join(' ').contains(QStringLiteral("wrong")));
}

TEST(VyraWallTool, RefusedConnectionsAndBadArgumentsExitTwo)
{
    quint16 closed = 0;
    {
        // The inner scope destroys this server before its port is used, which leaves a port number
        // with no listener of the test behind it.
        vyra::test::ScriptedTcpServer gone;
        closed = gone.Port();
    }
    EXPECT_EQ(RunTheTool(Args(closed, "admin")).code, 2);
    EXPECT_EQ(RunTheTool({ "--host", "127.0.0.1" }).code, 2);
    EXPECT_EQ(RunTheTool(Args(closed, "admin", { "--wait", "x" })).code, 2);
    EXPECT_EQ(RunTheTool(Args(closed, "admin", { "--bogus" })).code, 2);
}

TEST(VyraWallTool, ControlCharactersOfAValuePrintEscaped)
{
    vyra::test::ScriptedTcpServer wall;
    wall.AddReply("QUERY_SERVER_STATE=?<End Send data>",
        { FakeWallServer::Frame("QUERY_SERVER_STATE=READY\r\n\x01") });
    // Login and query take 1.8 s of pauses before the answer can come.
    const ToolRun run = RunTheTool(Args(wall.Port(), "admin", { "--wait", "3" }));
    EXPECT_EQ(run.code, 1) << "READY with a line end is not READY";
    // The backslashes are doubled, so the tool has to print the escapes as plain characters. A raw
    // line feed would have been split into a second entry by RunTheTool.
    EXPECT_EQ(run.lines, QStringList { "state READY\\r\\n\\x01" });
}
