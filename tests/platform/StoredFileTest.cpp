#include "platform/ui/StoredFile.h"

#include "platform/ui/MessageBox.h"
#include "tests/common/PermissionChecks.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vyra;

namespace {

class StoredFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoredFile::ResetForTests();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        m_dir = test::MakeTempDir(QStringLiteral("storedfile"));
        m_path = m_dir + QStringLiteral("/state.bin");
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(0);
        MessageBox::ClearShownTexts();
        StoredFile::ResetForTests();
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QStringList Messages() const { return MessageBox::ShownTexts(); }

    QString m_dir;
    QString m_path;
};

// Noted once, kept aside once: the second save of the run replaces the file without touching
// the copy. A copy of other bytes from an earlier run is kept and the new one goes beside it.
TEST_F(StoredFileTest, AnUnreadableFileIsKeptAsideOnceBeforeItIsReplaced)
{
    Put(m_path, "damaged-1");
    StoredFile::NoteUnreadable(m_path, QStringLiteral("test"));
    EXPECT_TRUE(StoredFile::WriteBytes(m_path, "new-1"));
    EXPECT_EQ(test::ReadFileBytes(m_path + QStringLiteral(".unreadable")), "damaged-1");
    EXPECT_TRUE(StoredFile::WriteBytes(m_path, "new-2"));
    EXPECT_EQ(test::ReadFileBytes(m_path + QStringLiteral(".unreadable")), "damaged-1");
    EXPECT_EQ(test::ReadFileBytes(m_path), "new-2");

    // Next run: damaged again, differently.
    StoredFile::ResetForTests();
    Put(m_path, "damaged-2");
    StoredFile::NoteUnreadable(m_path);
    EXPECT_TRUE(StoredFile::WriteBytes(m_path, "new-3"));
    EXPECT_EQ(test::ReadFileBytes(m_path + QStringLiteral(".unreadable")), "damaged-1");
    EXPECT_EQ(test::ReadFileBytes(m_path + QStringLiteral(".unreadable.2")), "damaged-2");
    EXPECT_TRUE(Messages().isEmpty());

    // Nothing at the path: nothing to note, nothing kept.
    const QString missing = m_dir + QStringLiteral("/missing.bin");
    StoredFile::NoteUnreadable(missing);
    EXPECT_FALSE(StoredFile::IsNotedUnreadable(missing));
}

// A write that cannot happen leaves what is there and is told once per file and run, naming
// the file and its folder; another file gets its own message.
TEST_F(StoredFileTest, AFailedWriteIsToldOncePerFileAndRun)
{
    ASSERT_TRUE(QDir().mkpath(m_path)); // a folder in the file's place
    Put(m_path + QStringLiteral("/inside"), "kept");
    QString error;
    EXPECT_FALSE(StoredFile::WriteBytes(m_path, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(StoredFile::WriteBytes(m_path, "y"));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("\"state.bin\"")));
    EXPECT_TRUE(Messages()[0].contains(QDir::toNativeSeparators(m_dir)));
    EXPECT_EQ(test::ReadFileBytes(m_path + QStringLiteral("/inside")), "kept");

    const QString other = m_dir + QStringLiteral("/no-such-folder/other.bin");
    EXPECT_FALSE(StoredFile::WriteBytes(other, "z"));
    EXPECT_EQ(Messages().size(), 2);
    // A caller that tells the operator itself gets only the result.
    const QString third = m_dir + QStringLiteral("/no-such-folder/third.bin");
    EXPECT_FALSE(StoredFile::WriteBytes(third, "z", nullptr, StoredFile::Tell::Caller));
    EXPECT_EQ(Messages().size(), 2);
    // The next run tells again.
    StoredFile::ResetForTests();
    EXPECT_FALSE(StoredFile::WriteBytes(m_path, "x"));
    EXPECT_EQ(Messages().size(), 3);
}

// A file that cannot even be read for its copy is never replaced: the write does not happen
// and the operator hears of it.
TEST_F(StoredFileTest, AnUnreadableFileWhoseCopyCannotBeMadeIsNotReplaced)
{
    test::PermissionChecks checks;
    if (!checks.Active())
        GTEST_SKIP() << "this thread cannot give up root's right to read every file";
    Put(m_path, "private");
    ASSERT_TRUE(test::PermissionChecks::TakeReadPermission(m_path));
    StoredFile::NoteUnreadable(m_path, QStringLiteral("no permission"));
    QString error;
    EXPECT_FALSE(StoredFile::WriteBytes(m_path, "new", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be kept aside"))) << error.toStdString();
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral(".unreadable")));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(test::ReadFileBytes(m_path), "private");
}

} // namespace
