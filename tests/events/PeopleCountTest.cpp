// People counting on a database made from tests/data/events/people.sql through libsqlite3:
// the load, the tree with its swatches, the colour update of exactly one row, and the devices
// the account may not use left out of the tree.
#include "events/IVADialog.h"
#include "events/PeopleCountDb.h"
#include "events/PeopleCountDevicePanel.h"
#include "events/PeopleCountDlg.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devices/NVSInfo.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"

#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace vyra;

namespace {

class PeopleCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("people.db"));
        MakeDb();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
    }
    void TearDown() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
    }
    // The database made afresh from the fixture.
    void MakeDb()
    {
        QFile::remove(path);
        QFile sql(test::DataDir() + QStringLiteral("/events/people.sql"));
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
        Exec(sql.readAll());
    }
    void Exec(const QByteArray& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    QStringList Colors()
    {
        QStringList out;
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
            "SELECT NVRID, SiteID, InColor, OutColor FROM camera ORDER BY NVRID, SiteID", -1, &st,
            nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("%1/%2 %3 %4")
                       .arg(QString::fromUtf8(
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 0))))
                       .arg(QString::fromUtf8(
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1))))
                       .arg(sqlite3_column_int(st, 2))
                       .arg(sqlite3_column_int(st, 3));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(PeopleCountTest, LoadReadsKnownDriversAndTheirCameras)
{
    CPeopleCountDb db;
    ASSERT_TRUE(db.Load(path));
    ASSERT_EQ(db.Nvrs().size(), 3u); // the unknown driver is skipped
    EXPECT_EQ(db.Nvrs()[0]->GetName(), QStringLiteral("Lobby NVR"));
    EXPECT_EQ(db.Nvrs()[0]->GetChannelCount(), 2);
    EXPECT_EQ(db.Nvrs()[1]->GetNVRFamily(), 4);
    EXPECT_EQ(db.InColor(QStringLiteral("site-2")), 65280);
    EXPECT_EQ(db.OutColor(QStringLiteral("site-9")), CPeopleCountDb::kDefaultOutColor);
    EXPECT_EQ(CPeopleCountDb::ToQColor(255), QColor(Qt::red));
    EXPECT_EQ(CPeopleCountDb::ToQColor(0xFF0000), QColor(Qt::blue));
    EXPECT_EQ(CPeopleCountDb::FromQColor(QColor(Qt::blue)), 0xFF0000);
}

TEST_F(PeopleCountTest, SaveColorChangesExactlyOneRow)
{
    const QStringList before = Colors();
    EXPECT_TRUE(CPeopleCountDb::SaveColor(path, QStringLiteral("nvr-1/site-1"), 2, 0x123456));
    QStringList expected = before;
    expected.replaceInStrings(
        QStringLiteral("nvr-1/site-1 255 16711680"), QStringLiteral("nvr-1/site-1 255 1193046"));
    EXPECT_EQ(Colors(), expected);
    // No such row, no NVR part, a quote in the key: nothing changes and the answer is false.
    for (const char* key : { "nvr-9/site-1", "site-1", "/site-1", "nvr-1/site-1' OR '1'='1" })
        EXPECT_FALSE(CPeopleCountDb::SaveColor(path, QString::fromLatin1(key), 1, 7)) << key;
    EXPECT_EQ(Colors(), expected);
    // A missing file is not made.
    EXPECT_FALSE(CPeopleCountDb::SaveColor(
        dir.filePath(QStringLiteral("none.db")), QStringLiteral("nvr-1/site-1"), 1, 7));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.db"))));
}

TEST_F(PeopleCountTest, PageTreeSwatchesAndAFailedLoadKeepsTheTree)
{
    CIVADialog dialog;
    CPeopleCountDlg* page = dialog.Page();
    page->SetDocumentQuery([] { return true; });
    page->SetDatabasePath([this] { return path; });
    ASSERT_TRUE(page->LoadPeopleDb());
    page->BuildDeviceTree();
    CPeopleCountDevicePanel* tree = page->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2); // the playback driver's NVR is not shown
    QTreeWidgetItem* entrance = root->child(0)->child(0);
    ASSERT_EQ(entrance->childCount(), 2);
    QTreeWidgetItem* in = entrance->child(0);
    QTreeWidgetItem* out = entrance->child(1);
    EXPECT_EQ(in->text(0), QStringLiteral("In"));
    EXPECT_EQ(in->icon(0).pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(out->icon(0).pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::blue));

    dialog.resize(640, 460);
    EXPECT_TRUE(dialog.grab().save(test::ShotsDir() + QStringLiteral("/people-counting.png")));
    // A colour chosen on the Out item is stored in its row.
    tree->SetColorChooser([] { return QColor(0x56, 0x34, 0x12); });
    EXPECT_TRUE(tree->OnDblClk(out));
    EXPECT_TRUE(Colors().contains(QStringLiteral("nvr-1/site-1 255 1193046")));
    tree->SetColorChooser([] { return QColor(); }); // Cancel
    EXPECT_FALSE(tree->OnDblClk(in));
    EXPECT_FALSE(tree->OnDblClk(root));

    // Without the "nvr" table the load fails and the tree stays as it was.
    Exec("DROP TABLE nvr;");
    EXPECT_FALSE(page->LoadPeopleDb());
    page->BuildDeviceTree();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);

    int cancelled = 0;
    dialog.SetOnCancel([&] { ++cancelled; });
    dialog.reject();
    EXPECT_EQ(cancelled, 1);
}

// The window is shown again while the colour dialog of a double-clicked swatch is open, and its
// tree is rebuilt: the colour goes to the same camera's swatch of the new tree, and a swatch
// that is gone meanwhile takes nothing.
TEST_F(PeopleCountTest, ColourChosenWhileTheTreeIsRebuiltFindsItsSwatchAgain)
{
    const QColor chosen(0x56, 0x34, 0x12);
    const auto swatchColour = [](QTreeWidgetItem* item) {
        return item->icon(0).pixmap(32, 32).toImage().pixelColor(16, 16);
    };
    const struct {
        const char* name;
        const char* during; // SQL run while the dialog is open, before the tree is rebuilt
        bool stored;
    } cases[] = {
        { "swatch still there", "", true },
        { "camera gone", "DELETE FROM camera WHERE NVRID = 'nvr-1' AND SiteID = 'site-1';", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDb();
        CIVADialog dialog;
        CPeopleCountDlg* page = dialog.Page();
        page->SetDocumentQuery([] { return true; });
        page->SetDatabasePath([this] { return path; });
        dialog.show(); // builds the tree
        CPeopleCountDevicePanel* tree = page->Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* out = tree->topLevelItem(0)->child(0)->child(0)->child(1);
        ASSERT_EQ(out->text(0), QStringLiteral("Out"));

        SetHostileWaits(true);
        const int hook = AddHostileWaitHook([&] {
            Exec(c.during);
            dialog.hide();
            dialog.show();
        });
        struct Restore {
            int hook;
            ~Restore()
            {
                RemoveHostileWaitHook(hook);
                SetHostileWaits(false);
            }
        } restore { hook };
        // The dialog's own loop is a wait.
        tree->SetColorChooser([chosen] {
            HostileWaitPoint();
            return chosen;
        });
        emit tree->itemDoubleClicked(out, 0);

        QTreeWidgetItem* entrance = tree->topLevelItem(0)->child(0)->child(0);
        if (c.stored) {
            EXPECT_TRUE(Colors().contains(QStringLiteral("nvr-1/site-1 255 1193046")));
            ASSERT_EQ(entrance->childCount(), 2);
            EXPECT_EQ(swatchColour(entrance->child(1)), chosen);
        } else {
            EXPECT_EQ(Colors(),
                (QStringList { QStringLiteral("nvr-1/site-2 65280 65535"),
                    QStringLiteral("nvr-2/site-1 255 16711680") }));
            EXPECT_EQ(entrance->text(0), QStringLiteral("Exit"));
            EXPECT_EQ(swatchColour(entrance->child(1)), CPeopleCountDb::ToQColor(65535));
        }
    }
}

// The window lists only what the account may use: a denied channel, or an NVR with all it holds,
// is left out; nobody logged in sees none. The database keeps every row.
TEST_F(PeopleCountTest, DevicesTheAccountMayNotUseAreNotListedAndTheirRowsStay)
{
    const QStringList rows = Colors();
    const struct {
        const char* name;
        bool loggedOut;
        QStringList denied;
        QString listed;
    } users[] = {
        { "admin", false, {}, "Lobby NVR(Entrance Exit) Depot NVR(Gate)" },
        { "denied a channel", false, { "nvr-1/site-1" }, "Lobby NVR(Exit) Depot NVR(Gate)" },
        { "denied an NVR", false, { "nvr-2", "nvr-2/site-1" }, "Lobby NVR(Entrance Exit)" },
        { "logged out", true, {}, "" },
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.name);
        auto account = std::make_unique<CAccount>(QStringLiteral("op"), QStringLiteral("pw"), 1);
        account->SetDeviceList(user.denied);
        std::erase_if(g_AccountList, [](const auto& a) { return a->GetName() == "op"; });
        g_AccountList.push_back(std::move(account));
        ASSERT_TRUE(g_UACManager.SetCurrentUser(
            QString::fromLatin1(user.name) == "admin" ? QStringLiteral("admin") : "op"));
        g_bLoggedOut = user.loggedOut ? 1 : 0;
        CIVADialog dialog;
        CPeopleCountDlg* page = dialog.Page();
        page->SetDocumentQuery([] { return true; });
        page->SetDatabasePath([this] { return path; });
        dialog.show(); // the window as the event pane's link opens it
        QTreeWidgetItem* root = page->Tree()->topLevelItem(0);
        ASSERT_TRUE(root);
        QStringList nvrs;
        for (int i = 0; i < root->childCount(); ++i) {
            QStringList cameras;
            for (int c = 0; c < root->child(i)->childCount(); ++c)
                cameras << root->child(i)->child(c)->text(0);
            nvrs << root->child(i)->text(0) + "(" + cameras.join(' ') + ")";
        }
        EXPECT_EQ(nvrs.join(QLatin1Char(' ')).toStdString(), user.listed.toStdString());
        EXPECT_EQ(Colors(), rows);
    }
}

// Site IDs repeat across NVRs: Depot NVR's Gate and Lobby NVR's Entrance are both "site-1".
// Each swatch shows its own row's colour, and a colour chosen on one stays with that camera.
TEST_F(PeopleCountTest, ChannelsSharingASiteIdAcrossNvrsKeepTheirOwnColours)
{
    Exec("UPDATE camera SET InColor = 65280, OutColor = 65535 WHERE NVRID = 'nvr-2';");
    CIVADialog dialog;
    CPeopleCountDlg* page = dialog.Page();
    page->SetDocumentQuery([] { return true; });
    page->SetDatabasePath([this] { return path; });
    dialog.show();
    CPeopleCountDevicePanel* tree = page->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const auto swatchColour = [](QTreeWidgetItem* item) {
        return item->icon(0).pixmap(32, 32).toImage().pixelColor(16, 16);
    };
    const auto camera = [&](int nvr) { return tree->topLevelItem(0)->child(nvr)->child(0); };
    ASSERT_EQ(camera(0)->text(0), QStringLiteral("Entrance"));
    ASSERT_EQ(camera(1)->text(0), QStringLiteral("Gate"));
    EXPECT_EQ(swatchColour(camera(0)->child(0)), QColor(Qt::red));
    EXPECT_EQ(swatchColour(camera(0)->child(1)), QColor(Qt::blue));
    EXPECT_EQ(swatchColour(camera(1)->child(0)), QColor(Qt::green));
    EXPECT_EQ(swatchColour(camera(1)->child(1)), QColor(Qt::yellow));

    // A colour chosen on Entrance's Out: its row changes, the shown tree of a new load too,
    // and Gate keeps its own.
    tree->SetColorChooser([] { return QColor(0x56, 0x34, 0x12); });
    EXPECT_TRUE(tree->OnDblClk(camera(0)->child(1)));
    EXPECT_EQ(Colors(),
        (QStringList { QStringLiteral("nvr-1/site-1 255 1193046"),
            QStringLiteral("nvr-1/site-2 65280 65535"),
            QStringLiteral("nvr-2/site-1 65280 65535") }));
    ASSERT_TRUE(page->LoadPeopleDb());
    page->BuildDeviceTree();
    EXPECT_EQ(swatchColour(camera(0)->child(1)), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(swatchColour(camera(1)->child(1)), QColor(Qt::yellow));
}

// The database cannot be written any more (a folder stands where the file was, which fails even
// for root): a colour chosen then is not shown as stored. The swatch keeps the colour the file
// holds (the one chosen before, which was stored) and the operator is told.
TEST_F(PeopleCountTest, AColourThatCannotBeStoredIsToldAndTheSwatchKeepsTheStoredOne)
{
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();
    struct Restore {
        ~Restore() { MessageBox::SetAutoAnswer(0); }
    } restore;
    const auto swatchColour = [](QTreeWidgetItem* item) {
        return item->icon(0).pixmap(32, 32).toImage().pixelColor(16, 16);
    };
    CIVADialog dialog;
    CPeopleCountDlg* page = dialog.Page();
    page->SetDocumentQuery([] { return true; });
    page->SetDatabasePath([this] { return path; });
    dialog.show(); // builds the tree
    CPeopleCountDevicePanel* tree = page->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* out = tree->topLevelItem(0)->child(0)->child(0)->child(1);
    ASSERT_EQ(out->text(0), QStringLiteral("Out"));

    const QColor stored(0x56, 0x34, 0x12);
    tree->SetColorChooser([stored] { return stored; });
    emit tree->itemDoubleClicked(out, 0);
    ASSERT_TRUE(Colors().contains(QStringLiteral("nvr-1/site-1 255 1193046")));
    ASSERT_EQ(swatchColour(out), stored);
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    tree->SetColorChooser([] { return QColor(Qt::green); });
    emit tree->itemDoubleClicked(out, 0);
    EXPECT_EQ(swatchColour(out), stored);
    EXPECT_EQ(tree->ItemInfo(out)->m_trailer[1], CPeopleCountDb::FromQColor(stored));
    const QStringList told = MessageBox::ShownTexts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(QStringLiteral("people.db"))) << told.front().toStdString();
}
