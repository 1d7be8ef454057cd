// Starts of the real main window and document, and the real login window, on every stored file
// damaged in one way: the start goes on without what the file held, the damaged bytes survive
// (in the file itself or kept aside as "<name>.unreadable"), and the operator was told of every
// file that could not be read or saved, naming the file and its folder.
#include "accounts/LoginCheck.h"
#include "accounts/LoginDlg.h"
#include "accounts/UACManager.h"
#include "platform/ui/StoredFile.h"
#include "platform/ui/StringTable.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/PermissionChecks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <optional>
#include <random>

namespace vyra::test {
namespace {

enum class Damage { Empty, Half, RandomBytes, FlippedByte, FolderInItsPlace, NoReadPermission };

const char* DamageName(Damage d)
{
    switch (d) {
    case Damage::Empty:
        return "Empty";
    case Damage::Half:
        return "Half";
    case Damage::RandomBytes:
        return "RandomBytes";
    case Damage::FlippedByte:
        return "FlippedByte";
    case Damage::FolderInItsPlace:
        return "FolderInItsPlace";
    case Damage::NoReadPermission:
        return "NoReadPermission";
    }
    return "?";
}

void PrintTo(Damage d, std::ostream* os)
{
    *os << DamageName(d);
}

struct StoredFileCase {
    const char* name;
    bool inLayoutFolder; // the docking layout lives in the layout store, not the data folder
    int flipAt; // a byte whose change the file's reader must notice; -1: the middle
};

// The enciphered XML files carry a digest: any byte tells. Layout.db's first byte is its
// header's; the docking layout's fourth closes its marker.
const StoredFileCase kFiles[] = {
    { "setting.xml", false, -1 },
    { "ConnectionInfo.xml", false, -1 },
    { "MatrixSetting.xml", false, -1 },
    { "LastProfileInfo.xml", false, -1 },
    { "Layout.db", false, 0 },
    { "VyraLayout_201410.layout", true, 3 },
};

QByteArray RandomBytes(int size)
{
    std::mt19937 generator(43);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator() & 0xff);
    return bytes;
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Damages the file at `path` whose good contents are `good`. Returns the bytes now at the path
// (none for a folder).
QByteArray DamageFile(const QString& path, const QByteArray& good, Damage damage, int flipAt)
{
    QFile::remove(path);
    QByteArray bytes;
    switch (damage) {
    case Damage::Empty:
        break;
    case Damage::Half:
        bytes = good.left(good.size() / 2);
        break;
    case Damage::RandomBytes:
        bytes = RandomBytes(4096);
        break;
    case Damage::FlippedByte:
    case Damage::NoReadPermission:
        bytes = good;
        if (damage == Damage::FlippedByte) {
            const int at = flipAt < 0 ? int(good.size() / 2) : flipAt;
            bytes[at] = char(bytes[at] ^ 0x01);
        }
        break;
    case Damage::FolderInItsPlace:
        EXPECT_TRUE(QDir().mkpath(path));
        Put(path + QStringLiteral("/inside"), "kept");
        return {};
    }
    Put(path, bytes);
    return bytes;
}

bool ToldOf(const QString& path)
{
    const QFileInfo info(path);
    for (const QString& text : MessageBox::ShownTexts()) {
        if (text.contains(QLatin1Char('"') + info.fileName() + QLatin1Char('"'))
            && text.contains(QDir::toNativeSeparators(info.absolutePath())))
            return true;
    }
    return false;
}

class DamagedFilesStartTest : public ClientFrameFixture,
                              public ::testing::WithParamInterface<Damage> {
protected:
    DamagedFilesStartTest()
        : ClientFrameFixture(QStringLiteral("damaged-start"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        StoredFile::ResetForTests();
        MessageBox::SetAutoAnswer(IDYES); // the exit question, and every message
        MessageBox::ClearShownTexts();
        qputenv("VYRA_COMMON_APPDATA_DIR", (m_root + QStringLiteral("/appdata")).toUtf8());
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        qunsetenv("VYRA_COMMON_APPDATA_DIR");
        MessageBox::ClearShownTexts();
        StoredFile::ResetForTests();
    }

    QString PathOf(const StoredFileCase& c) const
    {
        const QString name = QString::fromLatin1(c.name);
        return c.inLayoutFolder ? m_root + QStringLiteral("/layouts/") + name : DataPath(name);
    }
    // One run of the main window: started, shown on the live view, closed by the operator.
    void RunMainWindow()
    {
        StartFrameAndDocument();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        EXPECT_TRUE(m_frame->close());
        Stop();
    }
    // The real login window on the built-in account, answered like an operator would.
    void LogIn()
    {
        CLoginDlg dlg;
        dlg.findChild<QLineEdit*>(QString::number(CLoginDlg::IDC_USERNAME))
            ->setText(QStringLiteral("quorp"));
        dlg.findChild<QLineEdit*>(QString::number(CLoginDlg::IDC_PASSWORD))
            ->setText(QStringLiteral("quorp"));
        dlg.findChild<QPushButton*>(QString::number(CLoginDlg::IDC_LOGIN))->click();
    }
};

TEST_P(DamagedFilesStartTest, StartsKeepTheDamagedBytesAndTellWhatCouldNotBeSaved)
{
    const Damage damage = GetParam();
    // Good files, as a first run leaves them.
    RunMainWindow();
    std::map<QString, QByteArray> good;
    for (const StoredFileCase& c : kFiles) {
        good[c.name] = ReadFileBytes(PathOf(c));
        ASSERT_FALSE(good[c.name].isEmpty()) << c.name;
    }
    const QString accountFile = m_root + QStringLiteral("/appdata/Kestrava/AccountData.xml");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(accountFile).absolutePath()));
    ASSERT_TRUE(g_UACManager.SaveAccounts(accountFile));
    const QByteArray goodAccounts = ReadFileBytes(accountFile);
    MessageBox::ClearShownTexts();

    std::optional<PermissionChecks> checks;
    if (damage == Damage::NoReadPermission) {
        checks.emplace();
        if (!checks->Active())
            GTEST_SKIP() << "the test thread cannot give up root's right to read every file";
    }
    std::map<QString, QByteArray> damaged;
    for (const StoredFileCase& c : kFiles)
        damaged[c.name] = DamageFile(PathOf(c), good[c.name], damage, c.flipAt);
    const QByteArray damagedAccounts = DamageFile(accountFile, goodAccounts, damage, -1);
    if (damage == Damage::NoReadPermission) {
        for (const StoredFileCase& c : kFiles)
            ASSERT_TRUE(PermissionChecks::TakeReadPermission(PathOf(c))) << c.name;
        ASSERT_TRUE(PermissionChecks::TakeReadPermission(accountFile));
    }

    // Two starts, each a new run: what the first one saved must not make the second read the
    // files as valid and rewrite what they name.
    RunMainWindow();
    StoredFile::ResetForTests();
    RunMainWindow();
    LogIn();
    checks.reset();

    for (const StoredFileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(c);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray aside = ReadFileBytes(path + StoredFile::kUnreadableSuffix);
        // Every file that could not be read is told at start, whatever the damage (an empty
        // Layout.db is taken for none and made anew).
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(ToldOf(path), damage != Damage::Empty || name != QLatin1String("Layout.db"));
        // setting.xml could not be read and no device was added: neither it nor the files that
        // name its devices are rewritten from a run without devices.
        if (name == QLatin1String("setting.xml") || name == QLatin1String("ConnectionInfo.xml")
            || name == QLatin1String("LastProfileInfo.xml")) {
            if (damage == Damage::FolderInItsPlace)
                EXPECT_EQ(ReadFileBytes(path + QStringLiteral("/inside")), "kept");
            else
                EXPECT_EQ(ReadFileBytes(path), damaged[c.name]);
            EXPECT_TRUE(aside.isEmpty());
            continue;
        }
        switch (damage) {
        case Damage::FolderInItsPlace:
            EXPECT_EQ(ReadFileBytes(path + QStringLiteral("/inside")), "kept");
            break;
        case Damage::NoReadPermission:
            EXPECT_EQ(ReadFileBytes(path), damaged[c.name]);
            break;
        case Damage::Empty:
            // Nothing to keep; the next save wrote a good file.
            EXPECT_FALSE(ReadFileBytes(path).isEmpty());
            break;
        default:
            EXPECT_EQ(aside, damaged[c.name]);
            EXPECT_NE(ReadFileBytes(path), damaged[c.name]);
            break;
        }
    }

    // Nobody logs in on an account file that cannot be read, and the file stays as it is.
    const QString loginRefused
        = StringTable::Load(CLoginCheck::kDamagedFileMessageId).arg(accountFile);
    EXPECT_TRUE(MessageBox::ShownTexts().contains(loginRefused));
    QFile::setPermissions(accountFile, QFile::ReadOwner | QFile::WriteOwner);
    if (damage == Damage::FolderInItsPlace)
        EXPECT_EQ(ReadFileBytes(accountFile + QStringLiteral("/inside")), "kept");
    else
        EXPECT_EQ(ReadFileBytes(accountFile), damagedAccounts);
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedFilesStartTest,
    ::testing::Values(Damage::Empty, Damage::Half, Damage::RandomBytes, Damage::FlippedByte,
        Damage::FolderInItsPlace, Damage::NoReadPermission),
    [](const ::testing::TestParamInfo<Damage>& info) { return DamageName(info.param); });

// The first login of a new installation creates the account file; when its folder cannot be
// written the operator hears of it, and the login still goes on for this run.
TEST_F(DamagedFilesStartTest, AnAccountFileThatCannotBeWrittenIsTold)
{
    PermissionChecks checks;
    if (!checks.Active())
        GTEST_SKIP() << "the test thread cannot give up root's right to write every folder";
    const QString folder = m_root + QStringLiteral("/appdata/Kestrava");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    g_AccountList.clear();
    const QString accountFile = folder + QStringLiteral("/AccountData.xml");
    EXPECT_EQ(CLoginCheck(accountFile).Login(QStringLiteral("quorp"), QStringLiteral("quorp")),
        CLoginCheck::Result::Ok);
    EXPECT_TRUE(ToldOf(accountFile));
    EXPECT_FALSE(QFile::exists(accountFile));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace vyra::test
