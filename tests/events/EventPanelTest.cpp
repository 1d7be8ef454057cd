// The event panel: the rules of its rows (type filter, zone shift and text, NVR time, row
// limit) and the timer pass and playback requests over a device list of its own.
#include "tests/events/EventTestSupport.h"

#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "controls/BasicListCtrl.h"
#include "devicemgmt/VyraClientControl.h"
#include "events/AlarmManageCamViewDlg.h"
#include "events/EventListView.h"
#include "events/EventPanelDlg.h"
#include "events/EventPanelRules.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/TestEnv.h"

#include <QMenu>
#include <QTest>
#include <QTime>

#include <climits>
#include <set>

using namespace vyra;
using eventtest::MakeCamera;
using eventtest::MakeNVR;

namespace {

// Builds the event that an NVR or a channel reports. TZID picks which bias counts: at 0 the bias
// stands alone, while 1 and 2 also bring in StandardBias or DaylightBias, which a test has to set
// itself after the call.
NVR_EVENT_INFO Event(int type, const QString& time, int bias, int tzid = 0)
{
    NVR_EVENT_INFO e;
    e.EVT_TYPE = type;
    e.TIME = time;
    e.Bias = bias;
    e.TZID = tzid;
    return e;
}

} // namespace

TEST(EventPanelRules, MaskOfMotionAndCameraDIShowsExactlyTheirTypes)
{
    // Collecting the shown types over the whole range, instead of asking for the expected ones,
    // makes the comparison fail on a type too many as well as on a missing one.
    std::set<int> shown;
    for (int type = 0; type <= 70; ++type)
        if (IsEventTypeShown(kEventMotion | kEventCameraDI, type))
            shown.insert(type);
    EXPECT_EQ(shown, (std::set<int> { 13, 16, 28, 29, 39, 40, 41 }));
    // Types 0, 33 and 64 are not in the set above, so this shows that kEventAll lets through more
    // than the motion and camera input types.
    for (int type : { 0, 13, 33, 64 })
        EXPECT_TRUE(IsEventTypeShown(kEventAll, type));
    EXPECT_TRUE(IsEventTypeShown(kEventNvrDI, 30));
    EXPECT_FALSE(IsEventTypeShown(kEventNvrDI, 38));
    EXPECT_TRUE(IsEventTypeShown(kEventSystem, 25));
}

TEST(EventPanelRules, TypeTextsFillTheMarkWithNothing)
{
    EXPECT_EQ(GetEventTypeText(15), QStringLiteral("[  ] Edge Recording"));
    EXPECT_EQ(GetEventTypeText(17), QStringLiteral("[  ] Disconnected"));
    EXPECT_EQ(GetEventTypeText(33), QStringLiteral("Digital Input Event"));
    // Type 99 gets the same text that type 13 gets in a row, so a number this high still yields a
    // readable text and not an empty one.
    EXPECT_EQ(GetEventTypeText(99), QStringLiteral("Motion Event"));
}

TEST(EventPanelRules, ZoneShiftTextAndShownTime)
{
    // The shift is the effective bias in minutes times 60, and the text shows it with the opposite
    // sign: -480 gives -28800 s and "+08:00". TZID 1 adds the standard bias (-480 + 60 = -420, so
    // -25200 s and "+07:00"), and TZID 2 adds the daylight bias (-480 - 60 = -540, so -32400 s and
    // "+09:00"). A zero bias reads "-00:00". TZID 5 gives no shift and an empty text, the same
    // answer as for offsets out of range.
    const struct {
        int bias, tzid, standard, daylight;
        int shift;
        const char* text;
    } cases[] = {
        { -480, 0, 0, 0, -28800, "+08:00" },
        { 300, 0, 0, 0, 18000, "-05:00" },
        { -330, 0, 0, 0, -19800, "+05:30" },
        { 0, 0, 0, 0, 0, "-00:00" },
        { -480, 1, 60, 0, -25200, "+07:00" },
        { -480, 2, 0, -60, -32400, "+09:00" },
        { -480, 5, 0, 0, 0, "" },
        // Offsets from the NVR's bytes that no time zone has: no shift, no text.
        { 99999999, 0, 0, 0, 0, "" },
        { INT_MAX, 1, INT_MAX, 0, 0, "" },
        { INT_MIN, 2, 0, INT_MIN, 0, "" },
        { 1500, 0, 0, 0, 0, "" },
    };
    for (const auto& c : cases) {
        // The time stays empty because the shift and the zone text come from the bias fields and
        // TZID alone.
        NVR_EVENT_INFO e = Event(13, QString(), c.bias, c.tzid);
        e.StandardBias = c.standard;
        e.DaylightBias = c.daylight;
        EXPECT_EQ(EventZoneShiftSeconds(e), c.shift) << c.bias << " " << c.tzid;
        EXPECT_EQ(EventZoneText(e), QString::fromLatin1(c.text)) << c.bias << " " << c.tzid;
    }
    // The shift is subtracted from the reported time, so a negative shift moves the clock forward:
    // 08:07:06 minus -28800 s is eight hours later, 16:07:06.
    EXPECT_EQ(ShownNvrTime(QStringLiteral("2014-03-05 08:07:06"), -28800),
        QStringLiteral("2014-03-05 16:07:06"));
    // Across a day and a year, whatever the separators.
    EXPECT_EQ(ShownNvrTime(QStringLiteral("2014/12/31T20:00:00"), -28800),
        QStringLiteral("2015-01-01 04:00:00"));
    // With a shift of 0, a refusal can only come from the text itself: a digit missing or replaced
    // by a letter, month 13, 30 February, hour 24, letters for the year, or nothing at all.
    for (const char* bad : { "2014-03-05 08:07:0", "2014-03-05 08:07:6x", "2014-13-05 08:07:06",
             "2014-02-30 08:07:06", "2014-03-05 24:00:00", "abcd-03-05 08:07:06", "" })
        EXPECT_FALSE(ShownNvrTime(QString::fromLatin1(bad), 0)) << bad;
}

TEST(EventPanelRules, RowLimitAndTypedLimit)
{
    // The answer leaves room for one row about to be added: at the limit one row has to go, and
    // above it count - limit + 1. With 1000 rows and a limit of 100 that is 901, which leaves 99
    // plus the new one.
    EXPECT_EQ(RowsToDeleteForLimit(99, 100), 0);
    EXPECT_EQ(RowsToDeleteForLimit(100, 100), 1);
    EXPECT_EQ(RowsToDeleteForLimit(101, 100), 2);
    EXPECT_EQ(RowsToDeleteForLimit(1000, 100), 901);
    // Typed limits are held between 100 and 65535. An empty text or one that is no number gives
    // the lower bound, the same as a number that is too small.
    for (auto [text, value] :
        std::initializer_list<std::pair<const char*, int>> { { "50", 100 }, { "99999", 65535 },
            { "65535", 65535 }, { "", 100 }, { "x", 100 }, { "100", 100 }, { "4000", 4000 } })
        EXPECT_EQ(ClampRowLimitText(QString::fromLatin1(text)), value) << text;
    // Both %1 marks take the name, while %s and %n stay as plain text. The description comes with
    // the event, so it must not be treated as a printf format.
    EXPECT_EQ(ReplaceNameMark(QStringLiteral("Motion on %1 %s %n %1"), QStringLiteral("Gate")),
        QStringLiteral("Motion on Gate %s %n Gate"));
}

// Gives the panel a device list, an account and an owner of its own. A test queues events with
// Alarm(), runs a pass by hand and reads the result from the cells, or from the playback requests
// that the context collects in `requests`.
class EventPanelTest : public eventtest::EngineFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it installs the event store and empties the queue and the alarm
        // lists, so nothing left by an earlier test reaches this panel.
        EngineFixture::SetUp();
        // With an answer set beforehand a message box does not wait for a user, and its text can
        // be read back through ShownTexts().
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
        nvr = MakeNVR(QStringLiteral("N1"), 2);
        nvr->SetName(QStringLiteral("Lobby NVR"));
        channel = nvr->FindChannelShared(QStringLiteral("N1c0"));
        channel->SetName(QStringLiteral("Gate"));
        AddDevice(nvr);
        camera = MakeCamera(QStringLiteral("C1"));
        camera->SetName(QStringLiteral("Yard"));
        AddDevice(camera);
        panel.SetOwner(&control);
        CEventPanelDlg::Context context;
        // hasDocument is read at the time of the call, so a test can take the document away after
        // the panel has been set up.
        context.devices = [this] { return hasDocument ? &manager : nullptr; };
        context.requestPlayback
            = [this](const InstantPlaybackRequest& r) { requests.push_back(r); };
        context.productName = [] { return QStringLiteral("KEST-Client"); };
        panel.SetContext(std::move(context));
    }
    void TearDown() override
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
        MessageBox::SetAutoAnswer(0);
        EngineFixture::TearDown();
    }
    // Puts a device into the state in which a pass makes a row: the event is stored, the alarm
    // flag is set and the key is queued. The flag lives in a different place for an NVR than for a
    // camera or channel, hence the branch. The casts are unchecked, so the device must be a
    // CNVSInfo if its type is TypeNVR and a CSiteInfo otherwise. The key has to name the same
    // device, "N1" for an NVR or "N1/N1c0" for its channel.
    void Alarm(CDevice& device, const NVR_EVENT_INFO& event, const QString& key)
    {
        device.SetLastEvent(event);
        if (device.GetType() == CDevice::TypeNVR)
            static_cast<CNVSInfo&>(device).SetNVREventFlag(true);
        else
            static_cast<CSiteInfo&>(device).SetAlarm(true);
        vyra::CsLock lock(g_alarmedSitesForPanelLock);
        g_alarmedSitesForPanel.push_back(key);
    }
    QString Cell(int row, int kind) { return panel.List()->GetCellText(row, kind); }
    static bool PanelListEmpty()
    {
        vyra::CsLock lock(g_alarmedSitesForPanelLock);
        return g_alarmedSitesForPanel.empty();
    }

    std::shared_ptr<CNVSInfo> nvr;
    std::shared_ptr<CSiteInfo> channel;
    std::shared_ptr<CSiteInfo> camera;
    CVyraClientControl control;
    // Declared after its owner `control`, so it is destroyed first, while the owner still exists.
    CEventPanelDlg panel;
    bool hasDocument = true;
    std::vector<InstantPlaybackRequest> requests;
    const QString channelKey = QStringLiteral("N1/N1c0");
};

TEST_F(EventPanelTest, RowsOfAnNvrAndAChannelShowTheSameShiftedTime)
{
    NVR_EVENT_INFO nvrEvent = Event(33, QStringLiteral("2014-03-05 08:07:06"), -480);
    // The NVR's own row keeps %1 as it came, while the channel's row below has its %1 replaced by
    // the camera name. %s and %n stay in both.
    nvrEvent.EVT_DESC = QStringLiteral("Input %1 %s%n");
    Alarm(*nvr, nvrEvent, QStringLiteral("N1"));
    NVR_EVENT_INFO camEvent = Event(13, QStringLiteral("2014-03-05 08:07:06"), -480);
    camEvent.EVT_DESC = QStringLiteral("Motion on %1%s%n");
    Alarm(*channel, camEvent, channelKey);

    EXPECT_EQ(panel.ProcessPendingEvents(), 2);
    EXPECT_TRUE(PanelListEmpty());
    ASSERT_EQ(panel.List()->RowCount(), 2);
    // Newest on top: the channel's row.
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellName), QStringLiteral("Lobby NVR/Gate"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellNvrTime), QStringLiteral("2014-03-05 16:07:06"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellDescription), QStringLiteral("Motion on Gate%s%n"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellType), QStringLiteral("Motion Event"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellNvrId), QStringLiteral("N1"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellCameraId), QStringLiteral("N1c0"));
    // The reported time and the shift are kept unmodified in cells of their own, next to the
    // shifted time that is shown. A playback request carries these two values, not the shown time.
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellTimeText), QStringLiteral("2014-03-05 08:07:06"));
    EXPECT_EQ(Cell(0, CEventPanelDlg::kCellShift), QStringLiteral("-28800"));
    EXPECT_EQ(Cell(1, CEventPanelDlg::kCellName), QStringLiteral("Lobby NVR"));
    EXPECT_EQ(Cell(1, CEventPanelDlg::kCellNvrTime), QStringLiteral("2014-03-05 16:07:06"));
    EXPECT_EQ(Cell(1, CEventPanelDlg::kCellDescription), QStringLiteral("Input %1 %s%n"));
    EXPECT_EQ(Cell(1, CEventPanelDlg::kCellType), QStringLiteral("Digital Input Event"));
    EXPECT_EQ(Cell(1, CEventPanelDlg::kCellCameraId), QString());
    panel.resize(900, 160);
    EXPECT_TRUE(panel.grab().save(test::ShotsDir() + QStringLiteral("/event-panel-rows.png")));
    // The flags were consumed: the same keys again add nothing.
    EXPECT_FALSE(nvr->GetNVREventFlag());
    EXPECT_FALSE(channel->GetAlarm());
    {
        vyra::CsLock lock(g_alarmedSitesForPanelLock);
        // The keys are queued directly and not through Alarm(), which would set the flags again.
        g_alarmedSitesForPanel = { QStringLiteral("N1"), channelKey };
    }
    EXPECT_EQ(panel.ProcessPendingEvents(), 0);
    EXPECT_TRUE(PanelListEmpty());
}

// Each case gives one reason for an entry to yield no row. The entry must still leave the list, or
// it would come back in the next pass.
TEST_F(EventPanelTest, EntriesThatGiveNoRowAreStillConsumed)
{
    const NVR_EVENT_INFO motion = Event(13, QStringLiteral("2014-03-05 08:07:06"), 0);
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        { "deleted device",
            [&] {
                // The lock ends with the lambda, so it is released before the pass runs.
                vyra::CsLock l(g_alarmedSitesForPanelLock);
                g_alarmedSitesForPanel.push_back(QStringLiteral("gone"));
            } },
        { "not ticked",
            [&] {
                Alarm(*channel, motion, channelKey);
                channel->SetAdvEventCheck(false);
            } },
        { "filtered type",
            [&] {
                // The motion event of type 13 does not belong to the camera input mask, so the
                // filter turns it away.
                control.SetSupportEventType(kEventCameraDI, false);
                Alarm(*channel, motion, channelKey);
            } },
        { "not allowed",
            [&] {
                // The list names what the account may not use, so putting the channel in it blocks
                // the row, and the empty list set before each case blocks nothing.
                g_AccountList.front()->SetDeviceList({ channelKey });
                Alarm(*channel, motion, channelKey);
            } },
        { "bad time",
            [&] {
                // The seconds are missing, so the time cannot be read and the event gives no row.
                Alarm(*channel, Event(13, QStringLiteral("2014-03-05 08:07"), 0), channelKey);
            } },
        { "logged out",
            [&] {
                // This case has to stay last: the check after the loop reads the alarm flag that
                // it leaves behind.
                g_bLoggedOut = 1;
                Alarm(*channel, motion, channelKey);
            } },
    };
    for (const auto& c : cases) {
        // Undoes what the earlier cases changed. Otherwise an old obstacle could keep the row away
        // and the case would pass without its own reason being tested.
        channel->SetAdvEventCheck(true);
        control.SetSupportEventType(kEventAll, false);
        g_AccountList.front()->SetDeviceList({});
        g_bLoggedOut = 0;
        c.arrange();
        EXPECT_EQ(panel.ProcessPendingEvents(), 0) << c.what;
        EXPECT_TRUE(PanelListEmpty()) << c.what;
        EXPECT_EQ(panel.List()->RowCount(), 0) << c.what;
    }
    // Logged out left the channel's flag as it was.
    EXPECT_TRUE(channel->GetAlarm());
}

TEST_F(EventPanelTest, RowLimitKeepsTheNewestRows)
{
    control.SetRowLimit(1000, false);
    const NVR_EVENT_INFO motion = Event(13, QStringLiteral("2014-03-05 08:07:06"), 0);
    // One pass per event, so the list grows row by row up to the limit.
    for (int i = 0; i < 1000; ++i) {
        Alarm(*channel, motion, channelKey);
        panel.ProcessPendingEvents();
    }
    ASSERT_EQ(panel.List()->RowCount(), 1000);
    // Lowering the limit: the next row leaves exactly the limit.
    control.SetRowLimit(100, false);
    // The list still holds 1000 rows here. This event makes the pass drop 901 of them and add one,
    // which leaves 100.
    Alarm(*channel, motion, channelKey);
    panel.ProcessPendingEvents();
    EXPECT_EQ(panel.List()->RowCount(), 100);
    // At exactly the limit one row goes for the one that comes, so the count stands still.
    Alarm(*channel, motion, channelKey);
    panel.ProcessPendingEvents();
    EXPECT_EQ(panel.List()->RowCount(), 100);
}

// One pass puts all its rows on top at once: newest on top, the old rows below them, and the
// list cut to the limit from the bottom, rows of the same pass included.
TEST_F(EventPanelTest, OnePassOfManyRowsKeepsTheNewestWithinTheLimit)
{
    auto big = MakeNVR(QStringLiteral("B"), 150);
    AddDevice(big);
    const NVR_EVENT_INFO motion = Event(13, QStringLiteral("2014-03-05 08:07:06"), 0);
    for (int i = 0; i < 150; ++i)
        big->GetChannelAt(i)->SetName(QStringLiteral("ch%1").arg(i));
    // The expected values follow from adding `pass` rows on top of `before` rows and cutting at
    // `limit`. 40 + 30 stays at 70, and 40 + 60 just fits. With a pass of 150 the top row is
    // ch149, so the hundredth row is ch50 and no old row is left. With 120 + 10, ten new rows
    // stand above 90 old ones.
    struct Case {
        int limit, before, pass;
        int rows; // after the pass
        QString bottom; // the bottom row's camera part
    } cases[] = {
        { 100, 40, 30, 70, QStringLiteral("old") },
        { 100, 40, 60, 100, QStringLiteral("old") },
        { 100, 40, 150, 100, QStringLiteral("ch50") },
        { 100, 120, 10, 100, QStringLiteral("old") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        panel.List()->DeleteAllRows();
        // The high limit lets the old rows pile up past the case's own limit, which the case with
        // 120 of them needs.
        control.SetRowLimit(1000, false);
        camera->SetName(QStringLiteral("old"));
        for (int i = 0; i < c.before; ++i) {
            Alarm(*camera, motion, QStringLiteral("C1"));
            panel.ProcessPendingEvents();
        }
        control.SetRowLimit(c.limit, false);
        for (int i = 0; i < c.pass; ++i)
            Alarm(*big->GetChannelAt(i), motion, QStringLiteral("B/Bc%1").arg(i));
        // The count is of the events turned into rows, not of the rows that survive: a pass of 150
        // returns 150 although the list keeps 100.
        EXPECT_EQ(panel.ProcessPendingEvents(), c.pass);
        ASSERT_EQ(panel.List()->RowCount(), c.rows);
        EXPECT_TRUE(
            Cell(0, CEventPanelDlg::kCellName).endsWith(QStringLiteral("/ch%1").arg(c.pass - 1)));
        // If the pass alone fills the list, there is no old row below it to look at.
        if (c.rows > c.pass) {
            EXPECT_EQ(Cell(c.pass, CEventPanelDlg::kCellName), QStringLiteral("old"));
        }
        // Compared by its ending, because a channel's name has its NVR's part in front while the
        // stand-alone camera's row is plain "old".
        EXPECT_TRUE(Cell(c.rows - 1, CEventPanelDlg::kCellName).endsWith(c.bottom));
    }
}

TEST_F(EventPanelTest, PlaybackRequestsCarryTheKeyAndTheRowsFields)
{
    Alarm(*camera, Event(13, QStringLiteral("2014-03-05 08:07:06"), 60), QStringLiteral("C1"));
    // Queued second, so the channel's row ends up on top as row 0 and the camera's as row 1.
    Alarm(*channel, Event(13, QStringLiteral("2014-03-05 08:07:06"), -480), channelKey);
    ASSERT_EQ(panel.ProcessPendingEvents(), 2);

    // Column 0 of the channel's row posts the 6-second request.
    panel.OnListClick(0, 0);
    // The click only posts its request, so the event loop has to run before there is anything to
    // check.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cameraKey, channelKey);
    // The time goes out as the NVR reported it, with the shift beside it, although the row shows
    // 16:07:06.
    EXPECT_EQ(requests[0].time, QStringLiteral("2014-03-05 08:07:06"));
    EXPECT_EQ(requests[0].shift, -28800);
    EXPECT_EQ(requests[0].seconds, 6);
    // Another column does nothing; the menu's durations map to 30, 60 and 300.
    panel.OnListClick(0, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.size(), 1u);
    QMenu* menu = panel.BuildRowMenu();
    ASSERT_TRUE(menu);
    for (auto [id, seconds] : { std::pair { 32901, 30 }, { 32904, 60 }, { 32903, 300 } }) {
        // The actions are found by object name, which is the command number written as text.
        menu->findChild<QAction*>(QString::number(id))->trigger();
        EXPECT_EQ(requests.back().seconds, seconds);
    }
    EXPECT_EQ(
        menu->findChild<QAction*>(QStringLiteral("32904"))->text(), QStringLiteral("1 minutes"));

    // The stand-alone camera's row: a click does nothing, a menu request tells the NVR is gone.
    const size_t before = requests.size();
    panel.OnListClick(1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.size(), before);
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    // RequestInstantPlayback() takes no row, so the camera's row is made the current one first.
    panel.List()->setCurrentItem(panel.List()->topLevelItem(1));
    EXPECT_FALSE(panel.RequestInstantPlayback(30));
    QCoreApplication::processEvents();
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList {
            QStringLiteral("The NVR you try to access has been deleted form KEST-Client!") });

    // Without the playback right nothing is offered.
    g_AccountList.front()->SetAuthorityByIndex(40, 0);
    g_AccountList.front()->SetGrade(4);
    if (!g_AccountList.front()->HasAuthority_Playback()) {
        EXPECT_EQ(panel.BuildRowMenu(), nullptr);
    }
    // Without a document every command is refused.
    hasDocument = false;
    EXPECT_FALSE(panel.OnCommand(32892));
}

// The menu stays open and a click's request comes a turn later, while the timer goes on
// trimming a full list: the request is for the row the operator acted on, or for nothing when
// that row was trimmed away (never for the row that moved into its place).
TEST_F(EventPanelTest, PlaybackFollowsThePickedRowAcrossATrim)
{
    // The limit equals the number of rows filled in below, so one more event is enough to push out
    // the bottom row.
    control.SetRowLimit(100, false);
    // Event i carries the time 08:00:00 plus i seconds, so the time in a request tells exactly
    // which event it was made for.
    const auto time = [](int i) {
        return QStringLiteral("2014-03-05 ") + QTime(8, 0).addSecs(i).toString(u"HH:mm:ss");
    };
    const QString ch1Key = QStringLiteral("N1/N1c1");
    const auto ch1 = nvr->FindChannelShared(QStringLiteral("N1c1"));
    ASSERT_TRUE(ch1);
    CBasicListCtrl* list = panel.List();
    panel.resize(900, 300);
    panel.show();
    const auto rightClick = [&](QTreeWidgetItem* item) {
        // The item has to be inside the viewport, since the menu position is taken from its
        // visible rectangle.
        list->scrollToItem(item);
        emit list->customContextMenuRequested(list->visualItemRect(item).center());
        EXPECT_TRUE(panel.LastMenu() && panel.LastMenu()->isVisible());
        // Only the choice is put off: the menu is already open when this function is returned, and
        // the action is triggered after the list has been trimmed. 30 is the number of seconds
        // that action 32901 asks for.
        return std::function<int()>([this] {
            if (QMenu* menu = panel.LastMenu())
                menu->findChild<QAction*>(QStringLiteral("32901"))->trigger();
            return 30;
        });
    };
    // For clicks the request is already posted, so running the event loop delivers it. Such a
    // request asks for 6 seconds.
    const auto later = [this] {
        QCoreApplication::processEvents();
        return 6;
    };
    const struct {
        const char* how;
        int row; // of the full list: 99 is the bottom row the next event pushes out
        // Runs in two halves: the call itself is the operator's action before the trim, and the
        // function it returns completes the action after the trim.
        std::function<std::function<int()>(QTreeWidgetItem*)> act; // returns the choice
        bool played;
    } cases[] = {
        { "menu, row trimmed", 99, rightClick, false },
        { "menu, row kept", 98, rightClick, true },
        { "click, row trimmed", 99,
            [&](QTreeWidgetItem* item) {
                emit list->itemClicked(item, 0);
                return std::function<int()>(later);
            },
            false },
        { "double click, row trimmed", 99,
            [&](QTreeWidgetItem* item) {
                emit list->itemDoubleClicked(item, 1);
                return std::function<int()>(later);
            },
            false },
        { "double click, row kept", 98,
            [&](QTreeWidgetItem* item) {
                emit list->itemDoubleClicked(item, 1);
                return std::function<int()>(later);
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        list->DeleteAllRows();
        requests.clear();
        // Oldest first: the bottom two rows are of the second channel, the rest of the first.
        for (int i = 0; i < 100; ++i) {
            // The two channels tell a right request from a shifted one. After the trim, event 1
            // has moved from row 98 to row 99 and row 98 shows event 2 of the first channel, so a
            // panel that remembered the row number would send the wrong camera key.
            Alarm(i < 2 ? *ch1 : *channel, Event(13, time(i), 0), i < 2 ? ch1Key : channelKey);
            ASSERT_EQ(panel.ProcessPendingEvents(), 1);
        }
        ASSERT_EQ(list->RowCount(), 100);
        // The newest event is at row 0, so row 98 shows event 1, reported at 08:00:01.
        const int picked = 99 - c.row; // the event the row shows
        const std::function<int()> choose = c.act(list->topLevelItem(c.row));
        Alarm(*channel, Event(13, time(100), 0), channelKey);
        // The trim happens here, between the operator's action and its completion.
        panel.OnTimer(0);
        ASSERT_EQ(list->RowCount(), 100);
        const int seconds = choose();
        if (!c.played) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].cameraKey, ch1Key);
        EXPECT_EQ(requests[0].time, time(picked));
        EXPECT_EQ(requests[0].seconds, seconds);
    }
    // A row that was trimmed away ends its request silently, unlike the stand-alone camera's row,
    // which brings up a message.
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
}

TEST_F(EventPanelTest, ListViewDropsUnalarmedKeysAndKeepsAThousandRows)
{
    CEventListView view;
    view.SetDevices([this] { return &manager; });
    {
        vyra::CsLock lock(g_alarmedSitesForPanelLock);
        // The first key names an existing channel without an alarm, the second names no device.
        // Neither gives a row, and both leave the list.
        g_alarmedSitesForPanel = { channelKey, QStringLiteral("gone") };
    }
    EXPECT_EQ(view.ProcessPendingEvents(), 0); // no alarm flag: dropped
    EXPECT_TRUE(PanelListEmpty());
    NVR_EVENT_INFO event = Event(17, QStringLiteral("2014-03-05 08:07:06"), -330);
    // One event more than the view keeps, so the last pass has to drop the oldest row.
    for (int i = 0; i < 1001; ++i) {
        Alarm(*channel, event, channelKey);
        EXPECT_EQ(view.ProcessPendingEvents(), 1);
    }
    ASSERT_EQ(view.topLevelItemCount(), 1000);
    QTreeWidgetItem* top = view.topLevelItem(0);
    EXPECT_EQ(top->text(1), QStringLiteral("Lobby NVR/Gate"));
    EXPECT_EQ(top->text(3), QStringLiteral("+05:30"));
    EXPECT_EQ(top->text(4), QStringLiteral("[  ] Disconnected"));
}

TEST_F(EventPanelTest, AlarmCameraViewNeedsAnNvrAndClosesAfterItsDuration)
{
    CAlarmManageCamViewDlg refused;
    // The stand-alone camera was created without an NVR, so there is nothing to connect through
    // and the view refuses it.
    EXPECT_FALSE(refused.OpenCamera(camera.get()));
    CNVSInfo* device = nullptr;
    EXPECT_FALSE(refused.GetPlaybackDevice(device));

    CAlarmManageCamViewDlg view;
    ASSERT_TRUE(view.OpenCamera(channel.get()));
    ASSERT_TRUE(view.GetPlaybackDevice(device));
    // The NVR in the device list has two channels, so the single channel shows that the view works
    // on a device of its own.
    EXPECT_EQ(device->GetChannelCount(), 1);
    EXPECT_TRUE(
        view.Key().endsWith(QStringLiteral("/N1c0")) || view.Key() == QStringLiteral("N1c0"));
    view.CreateVideoPane();
    view.OnFrameTimer(); // not connected: nothing fetched, the connecting screen drawn

    // The clock is replaced by this variable, so the test reaches the end of the view without
    // waiting. The value is the elapsed time in seconds.
    qint64 elapsed = 0;
    view.SetElapsedClock([&] { return elapsed; });
    view.StartCloseTimer(10);
    elapsed = 10;
    // The view closes once the elapsed time exceeds the duration: at 10 of 10 seconds it is still
    // open, at 11 it is closed.
    view.OnCloseTimer();
    EXPECT_FALSE(view.IsClosed());
    elapsed = 11;
    view.OnCloseTimer();
    EXPECT_TRUE(view.IsClosed());

    // Past the hour the time still counts on: 61 minutes are 3660 s (a minutes-and-seconds
    // reading wrapped hourly would give 60 s and keep a one-hour view open).
    CAlarmManageCamViewDlg hour;
    ASSERT_TRUE(hour.OpenCamera(channel.get()));
    hour.StartCloseTimer(3600);
    // No clock has been set yet, so hardly any time has passed since the start and the view stays
    // open.
    hour.OnCloseTimer();
    EXPECT_FALSE(hour.IsClosed());
    hour.SetElapsedClock([] { return qint64(61 * 60); });
    hour.OnCloseTimer();
    EXPECT_TRUE(hour.IsClosed());
}

// The one-second pass reads each alarmed channel (its alarm, event and names) while the NVR's
// reconnect rebuilds its channels on its own thread: every read is of a channel still held,
// never of one the rebuild freed under the pass.
TEST_F(EventPanelTest, ChannelsRebuiltByAReconnectMeanwhileAreReadWhole)
{
    const NVR_EVENT_INFO motion = Event(13, QStringLiteral("2014-03-05 08:07:06"), 0);
    const QStringList keys { channelKey, QStringLiteral("N1/N1c1") };
    // The rebuild thread calls this until `reconnect` is destroyed, so the captured `motion` has
    // to be declared before it and thus outlive it. The new channel is not in the NVR's list yet,
    // so its fields are set before a pass can find it there.
    eventtest::ChannelRebuilder reconnect(nvr, [&](CSiteInfo& fresh) {
        fresh.SetLastEvent(motion);
        fresh.SetAdvEventCheck(true);
        // Every rebuilt channel arrives alarmed, so the passes keep finding rows to make although
        // each row consumes a flag.
        fresh.SetAlarm(true);
    });
    // Without this wait the passes could be over before the thread has published its first list,
    // and the two would not overlap.
    reconnect.WaitForFirstRound();
    int added = 0;
    for (int pass = 0; pass < 300; ++pass) {
        {
            // Held just while the keys are queued and released before the pass.
            vyra::CsLock lock(g_alarmedSitesForPanelLock);
            for (const QString& key : keys)
                g_alarmedSitesForPanel.push_back(key);
        }
        added += panel.ProcessPendingEvents();
    }
    EXPECT_GT(reconnect.Rounds(), 0);
    // How many rows come out depends on how the two threads interleave, so no exact number can be
    // expected.
    EXPECT_GT(added, 0);
}
