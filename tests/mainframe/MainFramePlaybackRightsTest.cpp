// The Playback right, the Export right and the device deny-list at the moment of use in the
// real main window on the demo devices: the time search's NVR entries, its dialog left open
// across a change of user (OK plays, Export copies), for each kind of user.
#include "mainframe/MainFrame.h"

#include "controls/AFCYearSelectWnd.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "liveview/CellMenu.h"
#include "liveview/Snapshot.h"
#include "mainframe/instantplayback/InstantPlaybackController.h"
#include "mainframe/live/CellsController.h"
#include "mainframe/live/ILiveCells.h"
#include "mainframe/placement/ISelection.h"
#include "mainframe/playbacktab/IPlaybackTab.h"
#include "platform/core/Waits.h"
#include "platform/ui/DragFormats.h"
#include "playback/HttpDownloadDlg.h"
#include "playback/InstantPlaybackPopups.h"
#include "playback/InstantPlaybackRequest.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace vyra;

namespace {

constexpr int kExport = 38;
constexpr int kPlaybackRight = 40;

// Counts the download dialogs shown.
struct DownloadWatcher : QObject {
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && dynamic_cast<CHttpDownloadDlg*>(o))
            ++shown;
        return false;
    }
};

class MainFramePlaybackRightsTest : public test::ClientFrameFixture {
public:
    MainFramePlaybackRightsTest()
        : ClientFrameFixture(QStringLiteral("playback-rights"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        StartDemo(QSize(1400, 900), false);
        m_east = NvrId(QStringLiteral("S-NVR East"));
        CTimeSearchDlg::SetExportFolderChooser([this](const QString&) { return ExportRoot(); });
        CellsController::SetSnapshotFolderOpener([](const QString&) {});
        CSnapshot::SetNowForTest([this] {
            return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)).addSecs(++m_snapshotSecond);
        });
    }
    void TearDown() override
    {
        CTimeSearchDlg::SetExportFolderChooser({});
        CellsController::SetSnapshotFolderOpener({});
        CSnapshot::SetNowForTest({});
        ClientFrameFixture::TearDown();
    }

    QString NvrId(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetType() == CDevice::TypeNVR && d->GetName() == name)
                return d->GetID();
        return {};
    }
    QString ExportRoot() const { return m_root + QStringLiteral("/exports"); }
    int ExportedFiles() const
    {
        int n = 0;
        for (const QString& dated : QDir(ExportRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            n += int(QDir(ExportRoot() + QLatin1Char('/') + dated).entryList(QDir::Files).size());
        return n;
    }
    // As the administrator: the time search of S-NVR East with yesterday 11:00 to 11:01 and the
    // first camera ticked.
    CTimeSearchDlg* PrepareSearch()
    {
        CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
        if (!dlg || !dlg->isVisible())
            return nullptr;
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        // Picked as a click on its day picks it, so the bar view's hours are of that day too
        // (a hover there then asks for a time of yesterday, not of today).
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        emit dlg->Picker()->DateChanged();
        if (dlg->NameView()->Rows().empty())
            return nullptr;
        dlg->NameView()->SetRowChecked(0, true);
        const int64_t wall = QDateTime(day, QTime(11, 0), Qt::UTC).toSecsSinceEpoch();
        dlg->SetPickers(wall, wall + 60);
        return dlg;
    }
    // The time search of the NVR named `nvr` on yesterday, picked as the calendar picks a day;
    // null when the search does not open.
    CTimeSearchDlg* SearchYesterday(const QString& nvr)
    {
        CTimeSearchDlg* dlg = OpenTimeSearch(nvr);
        if (!dlg || !dlg->isVisible())
            return nullptr;
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        dlg->Picker()->SetDate(day.year(), day.month(), day.day());
        dlg->OnCalendarSelChange();
        return dlg;
    }
    // The rows the time search lists for the camera named `name`.
    static int RowsNamed(CTimeSearchDlg* dlg, const QString& name)
    {
        int n = 0;
        for (const BAR_SEGMENT& row : dlg->NameView()->Rows())
            n += row.siteName == name ? 1 : 0;
        return n;
    }

    // The snapshots saved of the cell with that index.
    int SnapshotsOfCell(int cellIndex) const
    {
        return int(QDir(m_frame->Links().LiveCells().SnapshotFolder())
                       .entryList(QDir::Files)
                       .filter(QStringLiteral("_Cam%1_").arg(cellIndex))
                       .size());
    }
    // The device pane's tree lists an item of that text.
    bool TreeLists(const QString& text) const
    {
        CDeviceDlg* pane = m_frame->Links().DeviceTab().DeviceTab();
        return pane
            && !pane->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    }

    QString m_east;
    int m_snapshotSecond = 0;
};

enum class Who { Allowed, WithoutExport, WithoutPlayback, DeniedNvr, LoggedOut };

void Become(CMainFrame& frame, Who who, const QString& nvr)
{
    if (who == Who::LoggedOut) {
        ASSERT_TRUE(test::TryLogOut(frame));
        return;
    }
    const int without = who == Who::WithoutExport ? kExport
        : who == Who::WithoutPlayback             ? kPlaybackRight
                                                  : kAuthorityCount;
    test::PutPowerUser(QStringLiteral("op"), { without },
        who == Who::DeniedNvr ? QStringList { nvr } : QStringList {});
    ASSERT_TRUE(test::SwitchUserTo(frame, QStringLiteral("op")));
}

} // namespace

// The time search left open across a change of user: its OK plays and its Export copies only
// for a user who may play back (and export) from that NVR; for anyone else the dialog is gone and
// pressing its buttons all the same (the export was enabled for the previous user) does nothing.
TEST_F(MainFramePlaybackRightsTest, TimeSearchLeftOpenPlaysAndExportsOnlyForTheUserOfTheMoment)
{
    const struct {
        const char* path;
        std::function<void(CTimeSearchDlg*)> press;
        std::function<bool(MainFramePlaybackRightsTest&, int downloads)> happened;
        Who allowedFor[2];
    } doors[] = {
        { "Export button",
            [](CTimeSearchDlg* dlg) {
                MessageBox::SetAutoAnswer(IDNO); // not the tools
                dlg->findChild<QPushButton*>(QStringLiteral("3"))->click();
                MessageBox::SetAutoAnswer(IDOK);
            },
            [](MainFramePlaybackRightsTest& t, int downloads) {
                return downloads > 0 || t.ExportedFiles() > 0;
            },
            { Who::Allowed, Who::Allowed } },
        { "OK (play)", [](CTimeSearchDlg* dlg) { dlg->OnBnClickedOk(); },
            [](MainFramePlaybackRightsTest&, int) { return g_nPlayState.load() == 1; },
            { Who::Allowed, Who::WithoutExport } },
    };
    for (const auto& door : doors) {
        for (Who who : { Who::WithoutExport, Who::WithoutPlayback, Who::DeniedNvr, Who::LoggedOut,
                 Who::Allowed }) {
            SCOPED_TRACE(::testing::Message() << door.path << " / user " << int(who));
            ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
            g_nPlayState = 0;
            QDir(ExportRoot()).removeRecursively();
            CTimeSearchDlg* dlg = PrepareSearch();
            ASSERT_TRUE(dlg);
            Become(*m_frame, who, m_east);
            const bool allowed = who == door.allowedFor[0] || who == door.allowedFor[1];
            EXPECT_EQ(dlg->isVisible(),
                who != Who::WithoutPlayback && who != Who::DeniedNvr && who != Who::LoggedOut)
                << "the dialog stays only for a user who may play back from its NVR";
            DownloadWatcher watcher;
            qApp->installEventFilter(&watcher);
            door.press(dlg);
            qApp->removeEventFilter(&watcher);
            EXPECT_EQ(door.happened(*this, watcher.shown), allowed);
        }
    }
}

// The Playback tab's time search lists the NVRs the user may use, and an entry chosen for
// another NVR (the command with its ID) opens nothing.
TEST_F(MainFramePlaybackRightsTest, TimeSearchEntriesAreTheUsersNvrs)
{
    for (Who who : { Who::DeniedNvr, Who::WithoutPlayback, Who::Allowed }) {
        SCOPED_TRACE(int(who));
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Become(*m_frame, who, m_east);
        if (who != Who::WithoutPlayback) {
            // Listed only for a user who may use it.
            EXPECT_EQ(OpenTimeSearch(QStringLiteral("S-NVR East")) != nullptr, who == Who::Allowed);
            if (CTimeSearchDlg* open = m_frame->Links().PlaybackTab().TimeSearchDialog())
                open->OnBnClickedCancel();
        }
        m_frame->OnCommand(cmd::kFirstNvrTimeSearch, m_east);
        CTimeSearchDlg* dlg = m_frame->Links().PlaybackTab().TimeSearchDialog();
        EXPECT_EQ(dlg && dlg->isVisible(), who == Who::Allowed);
        if (dlg)
            dlg->OnBnClickedCancel();
    }
}

// The instant playback of a camera (32892, posted by the event panel) opens a pop-up only for a
// logged-in user with the Playback right who may use the camera.
TEST_F(MainFramePlaybackRightsTest, InstantPlaybackOpensOnlyForAUserWhoMayPlayBackTheCamera)
{
    ASSERT_GE(m_shown.size(), 2);
    const QString camera = m_shown[1];
    for (Who who : { Who::DeniedNvr, Who::WithoutPlayback, Who::LoggedOut, Who::Allowed }) {
        SCOPED_TRACE(int(who));
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Become(*m_frame, who, camera); // "DeniedNvr": the camera itself is denied
        InstantPlaybackRequest request;
        request.cameraKey = camera;
        request.time = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(
            QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        request.seconds = 30;
        EXPECT_TRUE(m_frame->OnCommand(cmd::kOpenInstantPlayback, QVariant::fromValue(request)));
        InstantPlaybackController& instant = *m_frame->Controllers().instantPlayback;
        CInstantPlaybackPopups* popups = instant.InstantPlaybackPopups();
        EXPECT_EQ(popups && popups->Count() > 0, who == Who::Allowed);
        instant.CloseAllInstantPlaybackPopups();
        ASSERT_TRUE(WaitPumping([&] { return !popups || popups->Count() == 0; }, 20000));
    }
}

// A channel the user may not use is not listed by the time search, and a row of it ticked for
// the previous user plays nothing for this one.
TEST_F(MainFramePlaybackRightsTest, TimeSearchListsAndPlaysNoChannelTheUserMayNotUse)
{
    CTimeSearchDlg* dlg = PrepareSearch();
    ASSERT_TRUE(dlg);
    ASSERT_GE(RowsNamed(dlg, QStringLiteral("Gate")), 1);
    const auto& rows = dlg->NameView()->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        dlg->NameView()->SetRowChecked(int(i), rows[i].siteName == QLatin1String("Gate"));

    test::PutPowerUser(QStringLiteral("op"), {}, { KeyOf(QStringLiteral("Gate")) });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    ASSERT_TRUE(dlg->isVisible()) << "the NVR is still the user's";
    EXPECT_EQ(RowsNamed(dlg, QStringLiteral("Gate")), 0);
    g_nPlayState = 0;
    dlg->OnBnClickedOk();
    EXPECT_EQ(g_nPlayState.load(), 0);

    // Searched afresh by this user: the other channels are there, Gate is not.
    dlg->OnBnClickedCancel();
    ASSERT_TRUE((dlg = PrepareSearch()));
    EXPECT_EQ(RowsNamed(dlg, QStringLiteral("Gate")), 0);
    EXPECT_GE(dlg->NameView()->Rows().size(), 1u);
}

// While its NVR lists no channels (unreachable at the start, or lost and not yet rebuilt) the
// time search asks the deny-list's entries under the NVR. Searched while the NVR listed them,
// then lost, with Gate denied under the open search: Gate's row gives no preview, no exported
// file and no cell, and the day listed again has no Gate row; the other cameras go on. Searched
// by a user denied Gate while the NVR lists none: nothing is listed (which site is Gate cannot
// be told), and the dialog says why.
TEST_F(MainFramePlaybackRightsTest, TimeSearchRefusesADeniedChannelWhileItsNvrListsNone)
{
    const QString gate = QStringLiteral("Gate");
    const QString gateKey = KeyOf(gate);
    const QString corridorKey = KeyOf(QStringLiteral("Corridor"));
    ASSERT_FALSE(gateKey.isEmpty() || corridorKey.isEmpty());
    auto rowOf = [&](CTimeSearchDlg* dlg) {
        const auto& rows = dlg->NameView()->Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].siteName == gate)
                return int(i);
        return -1;
    };
    auto listNothing = [&](const QString& nvr) {
        CDevice* device = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(nvr, device));
        auto* east = dynamic_cast<CNVSInfo*>(device);
        ASSERT_TRUE(east);
        east->ClearChannelList();
        ASSERT_EQ(east->GetChannelCount(), 0);
    };
    auto denyGate = [&] {
        for (const auto& account : g_AccountList)
            if (account->GetName() == QLatin1String("op"))
                account->SetDeviceList({ gateKey });
    };

    test::PutPowerUser(QStringLiteral("op"), {}, {});
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    CTimeSearchDlg* dlg = PrepareSearch();
    ASSERT_TRUE(dlg);
    const int gateRow = rowOf(dlg);
    ASSERT_GE(gateRow, 0);
    const auto& rows = dlg->NameView()->Rows();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_LE(rows.size(), size_t(CTimeSearchDlg::kMaxCameras));
    const QString other = rows[gateRow == 0 ? 1 : 0].siteName;
    for (size_t i = 0; i < rows.size(); ++i)
        dlg->NameView()->SetRowChecked(int(i), true);
    listNothing(m_east);

    // The middle of a normal span of Gate, scrolled into view.
    CBarList* bars = dlg->BarView();
    const BAR_SEGMENT* span = nullptr;
    for (const BAR_SEGMENT& s : bars->Spans())
        if (s.siteName == gate && s.type == 0 && s.endHour - s.startHour > 0.1f)
            span = &s;
    ASSERT_TRUE(span);
    const float hour = (span->startHour + span->endHour) / 2;
    bars->horizontalScrollBar()->setValue(
        int((hour - 1) * float(bars->GetHourWidth())) - bars->viewport()->width() / 2);
    const int y = CBarList::kHeaderHeight + gateRow * bars->GetRowHeight()
        + 4 * (bars->GetRowHeight() / 5);
    int x = 0;
    while (x < bars->viewport()->width() && bars->HourAtPoint(x, y) < hour)
        ++x;
    const QPoint pos(x, y);
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(bars->viewport()->mapToGlobal(pos)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bars->viewport(), &move);
    ASSERT_TRUE(bars->IsHoverOnSpan());
    ASSERT_EQ(bars->GetHoverSiteName(), gate);
    g_nPlayState = 0;
    dlg->UpdatePreview(pos);
    ASSERT_TRUE(dlg->Preview() && dlg->Preview()->isVisible()) << "allowed, Gate is previewed";
    dlg->Preview()->hide();

    denyGate();
    dlg->UpdatePreview(pos);
    EXPECT_FALSE(dlg->Preview()->isVisible());

    QDir(ExportRoot()).removeRecursively();
    MessageBox::SetAutoAnswer(IDNO); // not the tools
    dlg->findChild<QPushButton*>(QStringLiteral("3"))->click();
    MessageBox::SetAutoAnswer(IDOK);
    EXPECT_GT(ExportedFiles(), 0) << "the other cameras are exported";
    for (const QString& dated : QDir(ExportRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file :
            QDir(ExportRoot() + QLatin1Char('/') + dated).entryList(QDir::Files))
            EXPECT_FALSE(file.contains(gate)) << file.toStdString();

    dlg->OnBnClickedOk();
    EXPECT_EQ(g_nPlayState.load(), 1);
    EXPECT_EQ(CellOf(gate), nullptr) << Keys();
    EXPECT_NE(CellOf(other), nullptr) << Keys();

    dlg->ClearStoredDay();
    dlg->OnCalendarSelChange();
    EXPECT_EQ(rowOf(dlg), -1);
    EXPECT_GE(dlg->NameView()->Rows().size(), 1u);
    dlg->OnBnClickedCancel();

    // A search opened afresh while the NVR lists no channels. A second-family channel's ID is its
    // site number; the maker's channel IDs tell no site, so none is listed.
    const struct {
        const char* nvr;
        const char* denied;
        const QString& deniedKey;
        bool othersListed;
    } searches[] = { { "S-NVR East", "Gate", gateKey, true },
        { "VU-RAD Main", "Corridor", corridorKey, false } };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.nvr);
        const QString denied = QString::fromLatin1(search.denied);
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        test::PutPowerUser(QStringLiteral("op"), {}, { search.deniedKey });
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        listNothing(NvrId(QString::fromLatin1(search.nvr)));
        dlg = SearchYesterday(QString::fromLatin1(search.nvr));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(RowsNamed(dlg, denied), 0);
        EXPECT_EQ(dlg->NameView()->Rows().empty(), !search.othersListed);
        EXPECT_EQ(dlg->StatusLine()->text().isEmpty(), search.othersListed)
            << "an empty list is explained";
        dlg->OnBnClickedCancel();
    }
}

// A deny entry left under VU-RAD Main for a camera the NVR no longer has (its channel IDs tell
// no site) refuses nothing while the NVR lists its cameras: the others stay listed, with no
// message that the NVR lists none. Beside it, Corridor denied: only Corridor goes.
TEST_F(MainFramePlaybackRightsTest, TimeSearchKeepsTheCamerasWhenADeniedChannelIsGoneFromTheNvr)
{
    CDevice* device = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(NvrId(QStringLiteral("VU-RAD Main")), device));
    auto* main = dynamic_cast<CNVSInfo*>(device);
    ASSERT_TRUE(main && main->GetChannelCount() > 1);
    const QString stale = main->GetKey() + QStringLiteral("/0b1c2d3e-0000-4000-8000-00000000beef");
    const QString corridor = QStringLiteral("Corridor");
    const struct {
        const char* what;
        QStringList denied;
        int corridorRows;
    } cases[] = { { "a gone camera", { stale }, 1 },
        { "a gone camera and Corridor", { stale, KeyOf(corridor) }, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        test::PutPowerUser(QStringLiteral("op"), {}, c.denied);
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        CTimeSearchDlg* dlg = SearchYesterday(QStringLiteral("VU-RAD Main"));
        ASSERT_TRUE(dlg);
        EXPECT_EQ(RowsNamed(dlg, corridor), c.corridorRows);
        EXPECT_GE(dlg->NameView()->Rows().size(), 1u);
        EXPECT_TRUE(dlg->StatusLine()->text().isEmpty())
            << dlg->StatusLine()->text().toStdString();
        dlg->OnBnClickedCancel();
    }
}

// A plays back Gate and another camera of an NVR; B may play back from that NVR but may not use
// Gate. At the switch Gate's playback cell and its Playback tree item go while the other camera
// plays on; and a cell of Gate's playback met by a deny-list changed under it gives no snapshot.
TEST_F(MainFramePlaybackRightsTest, PlaybackOfAChannelTheNewUserMayNotUseGoesAtTheSwitch)
{
    const QString gate = QStringLiteral("Gate");
    const QString gateKey = KeyOf(gate);
    ASSERT_FALSE(gateKey.isEmpty());
    QString other;
    auto play = [&]() -> ::testing::AssertionResult {
        CTimeSearchDlg* dlg = PrepareSearch();
        if (!dlg)
            return ::testing::AssertionFailure() << "no search";
        const auto& rows = dlg->NameView()->Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool pick = rows[i].siteName == gate
                || (other.isEmpty() ? rows[i].siteName != gate : rows[i].siteName == other);
            if (pick && rows[i].siteName != gate)
                other = rows[i].siteName;
            dlg->NameView()->SetRowChecked(int(i), pick);
        }
        g_nPlayState = 0;
        dlg->OnBnClickedOk();
        if (g_nPlayState.load() != 1 || !CellOf(gate) || other.isEmpty() || !CellOf(other))
            return ::testing::AssertionFailure() << "not playing: " << Keys();
        return ::testing::AssertionSuccess();
    };

    // The user switch, with A's playback on screen.
    ASSERT_TRUE(play());
    EXPECT_TRUE(TreeLists(gate));
    test::PutPowerUser(QStringLiteral("op"), {}, { gateKey });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    EXPECT_EQ(CellOf(gate), nullptr) << Keys();
    EXPECT_FALSE(TreeLists(gate));
    CLiveviewView* kept = CellOf(other);
    ASSERT_TRUE(kept) << "the camera B may use plays on";
    EXPECT_TRUE(TreeLists(other));
    EXPECT_EQ(g_nPlayState.load(), 1);
    // The snapshot's waits may rebuild the grid: the cell is known by its index after them.
    const int keptIndex = kept->GetCellIndex();
    ASSERT_TRUE(kept->OnCellCommand(cellcmd::kSnapshotAll));
    EXPECT_EQ(SnapshotsOfCell(keptIndex), 1);

    // Gate denied while its playback cell is open: the snapshot hot key (the cell's command)
    // asks the deny-list about Gate, not about the playback copy.
    test::PutPowerUser(QStringLiteral("op"), {}, {});
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
    ASSERT_TRUE(play());
    CLiveviewView* gateCell = CellOf(gate);
    ASSERT_TRUE(gateCell && (kept = CellOf(other)));
    const int gateIndex = gateCell->GetCellIndex();
    const int otherIndex = kept->GetCellIndex();
    ASSERT_TRUE(gateCell->OnCellCommand(cellcmd::kSnapshotSingle));
    const int gateBefore = SnapshotsOfCell(gateIndex);
    ASSERT_GE(gateBefore, 1) << "allowed, Gate's playback is photographed";
    const int otherBefore = SnapshotsOfCell(otherIndex);
    for (const auto& account : g_AccountList)
        if (account->GetName() == QLatin1String("op"))
            account->SetDeviceList({ gateKey });
    ASSERT_TRUE((gateCell = CellOf(gate)) && gateCell->OnCellCommand(cellcmd::kSnapshotSingle));
    ASSERT_TRUE((gateCell = CellOf(gate)) && gateCell->OnCellCommand(cellcmd::kSnapshotAll));
    EXPECT_EQ(SnapshotsOfCell(gateIndex), gateBefore);
    EXPECT_EQ(SnapshotsOfCell(otherIndex), otherBefore + 1);
}

// op plays back Gate and another camera; then Gate is denied under it. Each cell door asks
// about Gate's playback channel as Gate: a press does not select its cell, a drop of it binds it
// hidden, and the time search's OK (Gate denied while it pauses) places it hidden.
TEST_F(MainFramePlaybackRightsTest, CellDoorsAskAboutAPlaybackChannelAsItsCamera)
{
    const QString gate = QStringLiteral("Gate");
    const QString gateKey = KeyOf(gate);
    ASSERT_FALSE(gateKey.isEmpty());
    auto denyGate = [&] {
        for (const auto& account : g_AccountList)
            if (account->GetName() == QLatin1String("op"))
                account->SetDeviceList({ gateKey });
    };
    CViewerManager& viewers = m_doc->GetViewerManager();
    auto tileOf = [&](CLiveviewView* cell) {
        CViewerInfo* tile = nullptr;
        return cell && viewers.FindByCellIndex(cell->GetCellIndex(), &tile) ? tile : nullptr;
    };
    // Checks Gate and another camera for the time search and presses its OK.
    auto play = [&](QString& other) -> ::testing::AssertionResult {
        CTimeSearchDlg* dlg = PrepareSearch();
        if (!dlg)
            return ::testing::AssertionFailure() << "no search";
        const auto& rows = dlg->NameView()->Rows();
        other.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool pick
                = rows[i].siteName == gate || (other.isEmpty() && rows[i].siteName != gate);
            if (pick && rows[i].siteName != gate)
                other = rows[i].siteName;
            dlg->NameView()->SetRowChecked(int(i), pick);
        }
        g_nPlayState = 0;
        dlg->OnBnClickedOk();
        if (g_nPlayState.load() != 1 || other.isEmpty() || !CellOf(other))
            return ::testing::AssertionFailure() << "not playing: " << Keys();
        return ::testing::AssertionSuccess();
    };
    const struct {
        const char* door;
        std::function<void(const QString& other)> run;
    } doors[] = {
        { "press",
            [&](const QString&) {
                // Looked up after each wait: a wait may rebuild the grid.
                ASSERT_TRUE(WaitPumping(
                    [&] {
                        CViewerInfo* tile = tileOf(CellOf(gate));
                        return tile && tile->IsStreamConnected();
                    },
                    20000))
                    << Keys();
                const QPointer<CLiveviewView> cell = CellOf(gate);
                const QString viewer = tileOf(cell)->GetViewerID();
                denyGate();
                QTest::mousePress(cell, Qt::LeftButton, {}, cell->rect().center());
                if (cell)
                    QTest::mouseRelease(cell, Qt::LeftButton, {}, cell->rect().center());
                ISelection& selection = m_frame->Links().Selection();
                EXPECT_NE(selection.SelectedViewerId(), viewer) << "its cell was selected";
                EXPECT_NE(selection.CurrentViewerId(), viewer);
            } },
        { "drop",
            [&](const QString& other) {
                CLiveviewView* cell = CellOf(gate);
                const QPointer<CLiveviewView> target = CellOf(other);
                ASSERT_TRUE(cell && target) << Keys();
                const QString channel = tileOf(cell)->GetDeviceID();
                const int index = target->GetCellIndex();
                denyGate();
                ASSERT_TRUE(target->DropDeviceKey(DragFormats::EncodeDeviceKey(channel)));
                CViewerInfo* dropped = nullptr;
                ASSERT_TRUE(viewers.FindByCellIndex(index, &dropped) && dropped
                    && dropped->GetDeviceID() == channel)
                    << Keys();
                EXPECT_FALSE(dropped->IsLiveAllowed());
            } },
        { "time search",
            [&](const QString& other) {
                ASSERT_TRUE(CellOf(gate));
                // Played again with Gate denied during the OK's pause.
                CTimeSearchDlg* dlg = PrepareSearch();
                ASSERT_TRUE(dlg);
                const auto& rows = dlg->NameView()->Rows();
                for (size_t i = 0; i < rows.size(); ++i)
                    dlg->NameView()->SetRowChecked(
                        int(i), rows[i].siteName == gate || rows[i].siteName == other);
                bool denied = false;
                const int hook = AddHostileWaitHook([&] {
                    if (!denied) {
                        denied = true;
                        denyGate();
                    }
                });
                const bool hostile = HostileWaits();
                SetHostileWaits(true);
                dlg->OnBnClickedOk();
                SetHostileWaits(hostile);
                RemoveHostileWaitHook(hook);
                ASSERT_TRUE(denied);
                CViewerInfo* placed = tileOf(CellOf(gate));
                ASSERT_TRUE(placed) << Keys();
                EXPECT_FALSE(placed->IsLiveAllowed());
            } },
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.door);
        test::PutPowerUser(QStringLiteral("op"), {}, {});
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));
        QString other;
        ASSERT_TRUE(play(other));
        door.run(other);
    }
}
