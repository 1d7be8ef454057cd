/*
 * Checks the Registry store, whose two hives are redirected to temporary files through environment
 * variables. The fixture sets the variables before each test and clears them afterwards, so a test
 * starts with empty hives. The tests write through SetValue and read through GetValue, which tells
 * an absent value from an empty one, or through Setting, which takes the machine's value or else
 * the given default.
 */
#include "platform/core/Registry.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vyra;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString dir = test::MakeTempDir(QStringLiteral("registry"));
        // The last argument 1 replaces a value already in the environment. setenv copies the
        // string, so the temporary byte array may go away afterwards.
        setenv("VYRA_REGISTRY_HKCU", (dir + QStringLiteral("/hkcu.ini")).toUtf8().constData(), 1);
        setenv("VYRA_REGISTRY_HKLM", (dir + QStringLiteral("/hklm.ini")).toUtf8().constData(), 1);
    }
    // The variables belong to the whole process, and later tests must not inherit paths from this
    // one.
    void TearDown() override
    {
        unsetenv("VYRA_REGISTRY_HKCU");
        unsetenv("VYRA_REGISTRY_HKLM");
    }
};

} // namespace

TEST_F(RegistryTest, HivesAreSeparateAndKeysCaseInsensitive)
{
    const QString key = QStringLiteral("Software\\Kestrava\\KEST-Client");
    EXPECT_FALSE(Registry::GetValue(Hive::CurrentUser, key, QStringLiteral("LangID")).has_value());
    ASSERT_TRUE(Registry::SetValue(
        Hive::CurrentUser, key, QStringLiteral("LangID"), QStringLiteral("1028")));
    // Both the key path and the value name are found in lower case.
    EXPECT_EQ(Registry::GetValue(Hive::CurrentUser,
                  QStringLiteral("software\\kestrava\\kest-client"), QStringLiteral("langid")),
        QStringLiteral("1028"));
    // The value was written to the user's hive and must not show up in the machine's.
    EXPECT_FALSE(Registry::GetValue(Hive::LocalMachine, key, QStringLiteral("LangID")).has_value());
    // Forward slashes name the same key.
    EXPECT_EQ(Registry::GetValue(Hive::CurrentUser, QStringLiteral("Software/Kestrava/KEST-Client"),
                  QStringLiteral("LangID")),
        QStringLiteral("1028"));
}

TEST_F(RegistryTest, EmptyValueIsPresent)
{
    ASSERT_TRUE(
        Registry::SetValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V"), QString()));
    // A null QString was stored. It must come back as a value that is present and empty, not as
    // nullopt.
    const auto v = Registry::GetValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V"));
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->isEmpty());
}

TEST_F(RegistryTest, ValuesComeBackExactly)
{
    // Plain private-profile reading would alter some of these: "  padded  " would lose its blanks
    // and the quoted ones their quotes. The store has to preserve them.
    const QString values[] = {
        QStringLiteral("  padded  "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("a;b=c,d"),
        QStringLiteral("/opt/Vyra Client"),
        QStringLiteral("東門"),
    };
    // Every round writes to the same name, so each value after the first also checks that the old
    // one is replaced completely.
    for (const QString& value : values) {
        ASSERT_TRUE(
            Registry::SetValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V"), value));
        EXPECT_EQ(
            Registry::GetValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V")), value);
    }
    // A line break is refused, not stored in altered form.
    EXPECT_FALSE(Registry::SetValue(
        Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("a\nb")));
    // After deletion the value is absent, which is different from being empty.
    EXPECT_TRUE(Registry::DeleteValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V")));
    EXPECT_FALSE(Registry::GetValue(Hive::CurrentUser, QStringLiteral("K"), QStringLiteral("V"))
                     .has_value());
}

TEST_F(RegistryTest, SettingFallsBackToBuiltInDefault)
{
    const QString key = QStringLiteral("Software\\Kestrava\\KEST-Client");
    EXPECT_EQ(Registry::Setting(key, QStringLiteral("DefaultPassword"), QStringLiteral("builtin")),
        QStringLiteral("builtin"));
    // The user's store never overrides a machine setting.
    Registry::SetValue(
        Hive::CurrentUser, key, QStringLiteral("DefaultPassword"), QStringLiteral("user"));
    EXPECT_EQ(Registry::Setting(key, QStringLiteral("DefaultPassword"), QStringLiteral("builtin")),
        QStringLiteral("builtin"));
    // Once the machine's hive has a value it wins over the built-in default, and the user's "user"
    // is still ignored.
    Registry::SetValue(
        Hive::LocalMachine, key, QStringLiteral("DefaultPassword"), QStringLiteral("site"));
    EXPECT_EQ(Registry::Setting(key, QStringLiteral("DefaultPassword"), QStringLiteral("builtin")),
        QStringLiteral("site"));
}
