// Shared main of every test program: a private HOME and XDG tree, then the QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Created before Qt reads any of these variables.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vyra-test-XXXXXX"));
    const QByteArray base = root.path().toUtf8();
    const char* dirs[][2] = {
        { "HOME", "/home" },
        { "XDG_CONFIG_HOME", "/home/.config" },
        { "XDG_DATA_HOME", "/home/.local/share" },
        { "XDG_CACHE_HOME", "/home/.cache" },
        { "XDG_RUNTIME_DIR", "/run" },
    };
    for (const auto& d : dirs) {
        const QByteArray path = base + d[1];
        QDir().mkpath(QString::fromUtf8(path));
        setenv(d[0], path.constData(), 1);
    }
    QFile::setPermissions(QString::fromUtf8(base + "/run"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("VYRA_TEST_ROOT", base.constData(), 1);
    // The demo world's recurring events stay off unless a test asks for them.
    if (!getenv("VYRA_SIM_REPEAT_EVENTS"))
        setenv("VYRA_SIM_REPEAT_EVENTS", "0", 1);
    // A device outside the simulated world is refused at once, never looked for on the network.
    if (!getenv("VYRA_SIM_REACH"))
        setenv("VYRA_SIM_REACH", "0", 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
