/*
 * Drives the basic settings page as an operator would, by changing its child controls and calling
 * apply, and checks where the values arrive: in the settings control, the registry store, the
 * string table and the registered dialogs. The fixture gives each test its own program folder and
 * registry store, so language packs and stored ids come from the test alone. The page takes its
 * values from the settings control and the globals when it is built, so a test sets those first
 * and constructs the page afterwards.
 */
#include "mainframe/BasicSettingDlg.h"

#include "mainframe/BasicSettingControl.h"
#include "mainframe/IIDialog.h"
#include "platform/core/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StoredFile.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "runtime/UiLanguage.h"
#include "settings/LoginDefaults.h"
#include "settings/Md5.h"
#include "tests/common/PermissionChecks.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace vyra;

namespace {

// Takes the place of an open dialog and counts how often it is told to load its strings again.
struct Recorder : IDialog {
    int reloads = 0;
    void ReloadString() override { ++reloads; }
};

class BasicSettingDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The closing slash is needed because file names are appended to the folder as they are.
        m_folder = test::MakeTempDir(QStringLiteral("program")) + QLatin1Char('/');
        m_savedFolder = g_strAppFolder;
        g_strAppFolder = m_folder;
        g_nLanguageID = 9;
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        // Points the current user's registry at an ini file in a new folder, so the tests neither
        // read nor change the real settings.
        qputenv("VYRA_REGISTRY_HKCU",
            (test::MakeTempDir(QStringLiteral("reg")) + QStringLiteral("/user.ini")).toUtf8());
        qputenv("VYRA_DOCUMENTS_DIR", QByteArrayLiteral("/home/op/Documents"));
        // Message boxes get their answer at once; waiting for an operator would hold up the test.
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        m_registry.Register(&m_recorder);
    }
    void TearDown() override
    {
        g_nLanguageID = 9;
        // The German texts may still be in the string table, which setting the language id alone
        // would not change.
        LoadUiLanguageDll(9);
        g_strAppFolder = m_savedFolder;
        MessageBox::SetAutoAnswer(0);
        qunsetenv("VYRA_REGISTRY_HKCU");
        qunsetenv("VYRA_DOCUMENTS_DIR");
        CBasicSettingDlg::SetFolderPicker({});
    }

    // The code completes the file name: "DEU" gives VyraClient_UIDEU.strings. Its one entry gives
    // string 129 a text by which a loaded pack can be recognised.
    void AddPack(const char* code)
    {
        QFile f(m_folder + QStringLiteral("VyraClient_UI%1.strings").arg(QLatin1String(code)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("129\tEinstellungen\n");
    }

    template <class T> static T* Child(QWidget& page, int id)
    {
        return page.findChild<T*>(QString::number(id));
    }

    // Asks the registry and not the page or g_nLanguageID, so a test sees what apply really
    // stored.
    static std::optional<QString> LangId()
    {
        return Registry::GetValue(Hive::CurrentUser, UserProductKey(), QStringLiteral("LangID"));
    }

    QString m_folder;
    QString m_savedFolder;
    CBasicSettingControl m_control;
    CIIDialog m_registry;
    Recorder m_recorder;
};

} // namespace

TEST_F(BasicSettingDlgTest, OffersEnglishAndEveryLanguageWithAPack)
{
    AddPack("DEU");
    AddPack("POR"); // Portuguese is offered under the loader's name of its pack
    g_nLanguageID = 2052; // has no pack here: English is selected
    CBasicSettingDlg page(m_control, &m_registry);
    // The position in this list is also the index in the combo box: 0 is English, 1 German and 2
    // Portuguese.
    EXPECT_EQ(page.OfferedLanguages(), (std::vector<int> { 9, 7, 2070 }));
    auto* combo = Child<QComboBox>(page, CBasicSettingDlg::IDC_LANGUAGE);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Deutsch"));
    // An id that is not offered falls back to index 0, the English entry.
    EXPECT_EQ(CBasicSettingDlg::IndexOfLanguage(4711), 0);
}

TEST_F(BasicSettingDlgTest, ChoosingALanguageLoadsItsPackTellsTheDialogsAndStoresTheId)
{
    AddPack("DEU");
    {
        CBasicSettingDlg page(m_control, &m_registry);
        page.apply(); // OK without a change still writes the id
        EXPECT_EQ(LangId(), QStringLiteral("9"));
        EXPECT_EQ(m_recorder.reloads, 0);
    }
    CBasicSettingDlg page(m_control, &m_registry);
    auto* combo = Child<QComboBox>(page, CBasicSettingDlg::IDC_LANGUAGE);
    combo->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to send it.
    emit combo->activated(1);
    page.apply();
    EXPECT_EQ(g_nLanguageID, 7);
    EXPECT_EQ(LangId(), QStringLiteral("7"));
    // One reload in all, although the test both made the choice and applied the page.
    EXPECT_EQ(m_recorder.reloads, 1);
    EXPECT_EQ(StringTable::Load(129), QStringLiteral("Einstellungen"));
    int language = 0;
    m_control.GetLanguage(language);
    EXPECT_EQ(language, 7);
}

// The operator's registry store cannot be read. OK stores the language in a new store only
// after the old bytes are kept beside it; a store whose bytes cannot even be copied (no read
// permission) is not replaced at all. The operator hears of it once.
TEST_F(BasicSettingDlgTest, OkOverAnUnreadableRegistryStoreKeepsItsBytesAndTellsOnce)
{
    const struct {
        const char* what;
        bool noReadPermission; // else far too large
    } cases[] = { { "far too large", false }, { "no read permission", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what StoredFile remembers, so that the second case starts as the first did and
        // has a report of its own.
        StoredFile::ResetForTests();
        MessageBox::ClearShownTexts();
        const QString store
            = test::MakeTempDir(QStringLiteral("reg")) + QStringLiteral("/user.ini");
        qputenv("VYRA_REGISTRY_HKCU", store.toUtf8());
        {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Software\\Kestrava\\KEST-Client]\nLangID=1033\nMapTileFolder=/srv/tiles\n"
                    "ExportFolder=/srv/export\nAutoPopWndDuration=30\n");
            // For the first case the file grows to 16,777,217 bytes, one more than 16 MiB. The
            // other case keeps it small, so that only the missing permission stands in the way.
            if (!c.noReadPermission)
                ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));
        }
        // Read now, because in the second case the test loses the right to read the file further
        // down.
        const QByteArray before = test::ReadFileBytes(store);
        {
            // Limits the permission checks to this block, so they have ended before the results
            // are read back. Root reads a file whatever its mode bits say, so where that right
            // cannot be given up the case would prove nothing and is skipped.
            std::optional<test::PermissionChecks> checks;
            if (c.noReadPermission) {
                checks.emplace();
                if (!checks->Active())
                    GTEST_SKIP() << "this thread cannot give up root's right to read every file";
                ASSERT_TRUE(test::PermissionChecks::TakeReadPermission(store));
            }
            // Two pages in a row meet the same bad store, yet only one report may come of it.
            for (int ok = 0; ok < 2; ++ok) {
                CBasicSettingDlg page(m_control, &m_registry);
                page.apply();
            }
            // Delivers events that are still queued, so that a report sent that way is counted
            // below.
            QCoreApplication::processEvents();
        }
        // Gives the owner the right to read back, without which the comparison of the bytes would
        // fail.
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        if (c.noReadPermission) {
            EXPECT_EQ(test::ReadFileBytes(store), before);
            EXPECT_FALSE(QFile::exists(store + StoredFile::kUnreadableSuffix));
        } else {
            EXPECT_EQ(test::ReadFileBytes(store + StoredFile::kUnreadableSuffix), before);
            EXPECT_EQ(LangId(), QStringLiteral("9"));
        }
        // Counts only the boxes that name this store in quotes, so another message does not
        // disturb the result.
        const QString name = QLatin1Char('"') + QFileInfo(store).fileName() + QLatin1Char('"');
        EXPECT_EQ(MessageBox::ShownTexts().filter(name).size(), 1)
            << MessageBox::ShownTexts().join(QLatin1Char('\n')).toStdString();
    }
    StoredFile::ResetForTests();
}

TEST_F(BasicSettingDlgTest, OneSnapshotFormatStaysChosenAndOkStoresThePage)
{
    // Answers the folder question without opening a dialog, which lets the click on the browse
    // button return at once.
    CBasicSettingDlg::SetFolderPicker(
        [](QWidget*, const QString&, const QString&) { return QStringLiteral("/srv/shots"); });
    CBasicSettingDlg page(m_control, &m_registry);
    // Nothing saved yet: the default folder under the documents folder.
    EXPECT_EQ(Child<QLineEdit>(page, CBasicSettingDlg::IDC_PATH)->text(),
        QStringLiteral("/home/op/Documents/Kestrava/KEST-Client/Snapshot"));
    auto* bmp = Child<QCheckBox>(page, CBasicSettingDlg::IDC_BMP);
    auto* jpg = Child<QCheckBox>(page, CBasicSettingDlg::IDC_JPG);
    bmp->setChecked(false); // the last one cleared: BMP again at once
    EXPECT_TRUE(bmp->isChecked());
    jpg->setChecked(true);
    // With JPG chosen, BMP can be cleared: the rule is that one format stays on, not that BMP
    // does.
    bmp->setChecked(false);
    EXPECT_FALSE(bmp->isChecked());
    Child<QPushButton>(page, CBasicSettingDlg::IDC_BROWSE)->click();
    page.apply();
    const BasicSettingValues& v = m_control.Values();
    EXPECT_EQ(std::tuple(v.bmpFormat, v.jpgFormat, v.pngFormat), std::tuple(0, 1, 0));
    EXPECT_EQ(v.snapshotPath, QStringLiteral("/srv/shots"));
}

TEST_F(BasicSettingDlgTest, PasswordAndConfirmationMustMatch)
{
    m_control.SetLoginInfo(QStringLiteral("op"), QStringLiteral("stored"));
    QString stored = QStringLiteral("stored");
    // The page shows the MD5 digest in hex, which has 32 characters, as many as the field accepts.
    ToMd5Hex(stored);
    // With both fields left alone they hold the digest, and the password must stay "stored" and
    // not become its own digest. If only the password is typed, the confirmation still holds the
    // digest and the two differ. Two empty texts match, so they clear the password.
    struct Case {
        const char* password; // nullptr: left as shown
        const char* confirm;
        bool accepted;
        const char* saved;
    } cases[] = {
        { nullptr, nullptr, true, "stored" },
        { "new", "new", true, "new" },
        { "new", "other", false, "stored" },
        { "new", nullptr, false, "stored" },
        { "", "", true, "" },
    };
    for (const Case& c : cases) {
        // Set anew in each round, because an accepted case changes the saved password and the
        // formats.
        m_control.SetLoginInfo(QStringLiteral("op"), QStringLiteral("stored"));
        m_control.SetFormats(1, 0, 0);
        MessageBox::ClearShownTexts();
        CBasicSettingDlg page(m_control, &m_registry);
        auto* password = Child<QLineEdit>(page, CBasicSettingDlg::IDC_PASSWORD);
        auto* confirm = Child<QLineEdit>(page, CBasicSettingDlg::IDC_CONFIRM);
        EXPECT_EQ(password->text(), stored); // the digest is shown, never the password
        EXPECT_EQ(password->maxLength(), 32);
        if (c.password)
            password->setText(QString::fromUtf8(c.password));
        if (c.confirm)
            confirm->setText(QString::fromUtf8(c.confirm));
        // PNG is ticked in each round and serves as the witness: it reaches the settings only if
        // the passwords were accepted.
        Child<QCheckBox>(page, CBasicSettingDlg::IDC_PNG)->setChecked(true);
        page.apply();
        QString account;
        QString saved;
        m_control.GetLoginInfo(account, saved);
        EXPECT_EQ(saved, QString::fromUtf8(c.saved)) << c.password << "/" << c.confirm;
        // A refused OK stores nothing at all.
        EXPECT_EQ(m_control.Values().pngFormat, c.accepted ? 1 : 0) << c.password;
        EXPECT_EQ(MessageBox::ShownTexts(),
            c.accepted ? QStringList()
                       : QStringList { QStringLiteral(
                           "The new password and the confirmation password do not match.") })
            << c.password;
    }
}

TEST_F(BasicSettingDlgTest, AnEmptyLoginShowsTheDefaultsButKeepsThemOutOfTheSettings)
{
    // No login was set in this test, so the account and password in the settings are empty when
    // the page is built.
    CBasicSettingDlg page(m_control, &m_registry);
    EXPECT_EQ(Child<QLineEdit>(page, CBasicSettingDlg::IDC_ACCOUNT)->text(), DefaultAccountName());
    EXPECT_TRUE(Child<QLineEdit>(page, CBasicSettingDlg::IDC_ACCOUNT)->isReadOnly());
    EXPECT_TRUE(Child<QWidget>(page, CBasicSettingDlg::IDC_ACCOUNT_GROUP)->isHidden());
    // The default account name is in the field at this point, and apply must not take it for
    // something the operator entered.
    page.apply();
    QString account;
    QString password;
    m_control.GetLoginInfo(account, password);
    EXPECT_TRUE(account.isEmpty());
    EXPECT_TRUE(password.isEmpty());
}
