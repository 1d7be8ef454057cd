// The picture-map canvas over a real document: drops, the icon menu and its commands, the
// mouse, alarms on a hand-set clock, and the camera pop-ups.
#include "emap/EMapView.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapSections.h"
#include "emap/EMapSplitterView.h"
#include "emap/EmapCamViewDlg.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/DocEMapHost.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

using namespace vyra;

namespace {

// Sets up a document with one NVR, whose channels are "nvr/ch1" and "nvr/ch2", and five cameras of
// their own, "cam0" to "cam4". Map A is selected in a view of 1000 by 700. The host notes the
// calls the view makes, and tests read them back by their first word, such as "ADD" or "bind".
class EMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Boxes are answered with OK and their texts collected, so no test waits for a user.
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        m_dir = test::MakeTempDir(QStringLiteral("emap-canvas"));
        m_doc = std::make_unique<CVyraClientDoc>();
        m_host = std::make_unique<test::DocEMapHost>(m_doc.get());
        m_nvr = test::AddTwoChannelNvr(*m_doc, QStringLiteral("Hall NVR"));
        for (int i = 0; i < 5; ++i) {
            auto camera = std::make_shared<CSiteInfo>(nullptr);
            camera->SetID(QStringLiteral("cam%1").arg(i));
            camera->SetName(QStringLiteral("Gate %1").arg(i));
            camera->SetIP(QStringLiteral("10.0.1.%1").arg(i));
            m_doc->GetDeviceManager().AddDevice(camera);
        }
        m_mapA = AddMap(QStringLiteral("A"), 800, 1200);
        m_view = std::make_unique<CEMapView>(m_host.get());
        m_view->SetWallClock(&m_clock);
        // The size is set before the map is selected, so that the picture is laid out for the
        // window the tests count on.
        m_view->resize(1000, 700);
        ASSERT_TRUE(m_doc->SelectMap(m_mapA));
    }
    void TearDown() override
    {
        // The view goes first, and deletions it has put off are carried out while the document and
        // the host are still alive. The fixture's members are destroyed only after TearDown.
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_emapPopupLimit = 4;
        g_emapPopupDuration = 10;
        MessageBox::SetAutoAnswer(0);
    }
    // Saves a real picture, unlike a mere placeholder file, because the view's area and scale
    // depend on its width and height.
    QString AddMap(const QString& name, int w, int h)
    {
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        picture.save(path);
        QString id;
        m_doc->GetEMapManager().AddMap(name, path, id);
        return id;
    }
    CEMapInfo* Map(const QString& id)
    {
        CEMapInfo* map = nullptr;
        m_doc->GetEMapManager().FindMap(id, map);
        return map;
    }
    CSiteInfo* Camera(const QString& key)
    {
        CSiteInfo* camera = nullptr;
        m_doc->GetDeviceManager().FindChannel(key, camera);
        return camera;
    }
    // The view point of a picture point.
    QPoint At(int px, int py) const
    {
        const CEMapGeometry& g = m_view->Geometry();
        const QPoint zoomed(g.ToZoomedCoord(px), g.ToZoomedCoord(py));
        return zoomed - g.Origin() + g.Area().topLeft();
    }
    // Drawing also changes state: it is the draw that ends an alarm whose time is up, so tests
    // call this after moving the clock. The image itself is thrown away.
    void Paint()
    {
        QImage image(m_view->size(), QImage::Format_RGB32);
        QPainter p(&image);
        m_view->Render(p);
    }

    QString m_dir;
    // In milliseconds; it stands still until a test calls Advance.
    ManualWallClock m_clock { 1'700'000'000'000 };
    std::unique_ptr<CVyraClientDoc> m_doc;
    std::unique_ptr<test::DocEMapHost> m_host;
    std::shared_ptr<CNVSInfo> m_nvr;
    QString m_mapA;
    std::unique_ptr<CEMapView> m_view;
};

TEST_F(EMapViewTest, DropPlacesTheCameraAnnouncesItAndSaves)
{
    // The height of 700 is used in full and the width follows the picture: 700 * 800 / 1200 is
    // 466, which leaves (1000 - 466) / 2 = 267 on the left.
    EXPECT_EQ(m_view->Geometry().Area(), QRect(267, 0, 466, 700));
    // At scale 0.75 the picture is 600 by 900, so the centred area starts at (67, 100) in it. The
    // drop is (100, 100) inside the area, or (167, 200) zoomed, and divided by 0.75 that is (222,
    // 266) after truncation.
    ASSERT_TRUE(m_view->DropKey(QStringLiteral("nvr/ch1"), { 367, 100 }));
    double x = 0, y = 0;
    int rotate = -1, style = -1;
    ASSERT_TRUE(Map(m_mapA)->GetSitePosition(QStringLiteral("nvr/ch1"), x, y, rotate, style));
    EXPECT_EQ(QPointF(x, y), QPointF(222, 266));
    EXPECT_EQ(style, 1);
    ASSERT_EQ(m_view->GetItemCount(), 1);
    // The icon is placed from the stored whole position, not from the drop point: 222 * 0.75 =
    // 166.5 and 266 * 0.75 = 199.5, both cut.
    EXPECT_EQ(m_view->Items()[0].X, 166);
    EXPECT_EQ(m_view->Items()[0].Y, 199);
    EXPECT_EQ(m_host->Calls(QStringLiteral("ADD")),
        QStringList { QStringLiteral("ADD %1 nvr/ch1").arg(m_mapA) });
    EXPECT_EQ(m_host->Calls(QStringLiteral("onmap")), QStringList { "onmap nvr/ch1 1" });
    // One save for the whole drop, though it both adds the site and marks the camera as being on a
    // map.
    EXPECT_EQ(m_host->Calls(QStringLiteral("save")).size(), 1);
    QString id;
    EXPECT_TRUE(m_view->GetItemID(0, id));
    EXPECT_FALSE(m_view->GetItemID(1, id));
}

TEST_F(EMapViewTest, RefusedDropsAnnounceNothing)
{
    // cam0 stands on a child of another top-level map already.
    const QString other = AddMap(QStringLiteral("B"), 100, 100);
    QString childID;
    Map(other)->AddChildMap(QStringLiteral("B1"), Map(other)->GetFileName(), childID);
    CEMapInfo* child = Map(childID);
    child->AddSite(QStringLiteral("cam0"), 5, 5, 0, 1);
    child->SetSiteCamera(QStringLiteral("cam0"), QStringLiteral("10.0.1.0"), QString(), 0);
    // Selected again after the changes to B, so that the drops below go to A.
    ASSERT_TRUE(m_doc->SelectMap(m_mapA));
    struct Case {
        const char* key;
        QPoint at;
        bool message;
    };
    // The area starts at x = 267, so (10, 10) misses the picture, while (400, 300) is on it.
    // "ghost" names no device. Only the camera that is already placed gets a message; the others
    // are refused without a word.
    const Case cases[] = { { "nvr/ch1", { 10, 10 }, false }, // off the picture
        { "ghost", { 400, 300 }, false }, { "cam0", { 400, 300 }, true },
        { "", { 400, 300 }, false } };
    for (const Case& c : cases) {
        MessageBox::ClearShownTexts();
        EXPECT_FALSE(m_view->DropKey(QString::fromLatin1(c.key), c.at)) << c.key;
        // The address in the message is that of the placed camera. The list is compared whole, so
        // a second box would fail too.
        EXPECT_EQ(MessageBox::ShownTexts(),
            c.message ? QStringList { QStringLiteral("Site: 10.0.1.0  is already in the map") }
                      : QStringList())
            << c.key;
    }
    EXPECT_TRUE(m_host->Calls(QStringLiteral("ADD")).isEmpty());
    EXPECT_TRUE(m_host->Calls(QStringLiteral("onmap")).isEmpty());
    EXPECT_EQ(m_view->GetItemCount(), 0);
}

// An NVR's channel stands on a map at an address of the NVR's own network; a camera of its own
// with that same address is still placed. A second camera of its own at an address and port
// already placed is refused; one at that address on another port is another camera.
TEST_F(EMapViewTest, ACameraOfItsOwnIsNotTakenForAPlacedChannelOfTheSameAddress)
{
    ASSERT_TRUE(m_view->DropKey(QStringLiteral("nvr/ch1"), { 367, 100 }));
    for (const char* id : { "door", "door2", "door3" }) {
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetID(QString::fromLatin1(id));
        camera->SetIP(QStringLiteral("10.0.0.1")); // Channel 1's address inside its NVR
        // Index 4 is the terminator for "door" and the digit for the others, so "door" and "door2"
        // get port 80 and "door3" gets 8081.
        camera->SetPort(QString::fromLatin1(id[4] == '3' ? "8081" : "80"), 0);
        m_doc->GetDeviceManager().AddDevice(camera);
    }
    MessageBox::ClearShownTexts();
    EXPECT_TRUE(m_view->DropKey(QStringLiteral("door"), { 500, 300 }));
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join(' ').toStdString();
    // Same address and port as "door", which is on the map by now.
    EXPECT_FALSE(m_view->DropKey(QStringLiteral("door2"), { 600, 300 }));
    MessageBox::ClearShownTexts();
    EXPECT_TRUE(m_view->DropKey(QStringLiteral("door3"), { 600, 300 }));
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty())
        << MessageBox::ShownTexts().join(' ').toStdString();
    // Channel 1, "door" and "door3".
    EXPECT_EQ(m_view->GetItemCount(), 3);
}

TEST_F(EMapViewTest, IconMenuOffersStylesRotationAndDelete)
{
    for (int style : { 1, 3, 4, 6 }) {
        // Made without a parent, so the test owns the menu and the pointer deletes it.
        std::unique_ptr<QMenu> menu(m_view->MakeItemMenu(style, nullptr));
        const QList<QAction*> top = menu->actions();
        ASSERT_EQ(top.size(), 4);
        QMenu* styles = top[0]->menu();
        ASSERT_TRUE(styles);
        QStringList texts;
        QStringList checked;
        for (QAction* a : styles->actions()) {
            texts << a->text();
            if (a->isChecked())
                checked << a->text();
        }
        EXPECT_EQ(texts, QStringList({ "1", "2", "3", "4", "5", "6" }));
        // Box, Bullet, Dome, Cute, Speed Dome, Fisheye.
        const char* expected = style == 1 ? "1" : style == 3 ? "4" : style == 4 ? "5" : "6";
        EXPECT_EQ(checked, QStringList { QString::fromLatin1(expected) }) << style;
        // The command number of Delete, the same one that OnCommand takes in the mouse test.
        EXPECT_EQ(top[1]->data().toInt(), 32791);
        EXPECT_TRUE(top[2]->isSeparator());
        ASSERT_TRUE(top[3]->menu());
        EXPECT_EQ(top[3]->menu()->actions().size(), 8);
        // Styles 3 and 4 cannot be turned, so their rotation menu is there but disabled.
        EXPECT_EQ(top[3]->isEnabled(), style != 3 && style != 4) << style;
    }
}

TEST_F(EMapViewTest, MouseSelectsDragsAndCommandsChangeTheSite)
{
    // AddSiteAt takes a view point, while AddSite on the map takes a picture point and leaves the
    // view unaware of it until the reload below.
    ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("nvr/ch1"), 400, 300));
    Map(m_mapA)->AddSite(QStringLiteral("ghost"), 600, 1000, 0, 1); // names no camera
    m_doc->ReloadEMapViews();
    ASSERT_EQ(m_view->GetItemCount(), 2);
    double x0 = 0, y0 = 0;
    int r = 0, s = 0;
    Map(m_mapA)->GetSitePosition(QStringLiteral("nvr/ch1"), x0, y0, r, s);

    const QPoint icon = At(int(x0), int(y0));
    m_view->LeftDown(icon);
    // The modes seen in this test are 0 for none, 1 for panning and 2 for dragging an icon.
    EXPECT_EQ(m_view->MouseMode(), 2);
    EXPECT_EQ(m_view->SelectedSiteID(), QStringLiteral("nvr/ch1"));
    EXPECT_EQ(m_host->Calls(QStringLiteral("locate")), QStringList { "locate nvr/ch1 0" });
    m_view->MoveTo(icon + QPoint(30, 0));
    double x = 0, y = 0;
    // The stored position moves with the mouse, before the button is let go: 30 / 0.75 = 40.
    Map(m_mapA)->GetSitePosition(QStringLiteral("nvr/ch1"), x, y, r, s);
    EXPECT_NEAR(x, x0 + 40, 1); // 30 view pixels at scale 0.75, truncated
    m_view->LeftUp();
    EXPECT_EQ(m_view->MouseMode(), 0);
    // The selection outlasts the drag; the commands that follow act on the selected site.
    EXPECT_EQ(m_view->SelectedSiteID(), QStringLiteral("nvr/ch1"));

    m_view->OnCommand(32882); // Bullet
    m_view->OnCommand(32851); // Top-Right
    Map(m_mapA)->GetSitePosition(QStringLiteral("nvr/ch1"), x, y, r, s);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(r, 7);
    // The view keeps its own copy of the style, which must change along with the one in the map.
    EXPECT_EQ(m_view->GetItemStyle(QStringLiteral("nvr/ch1")), 5);

    // An icon of no camera is selected but neither dragged nor panned.
    m_view->LeftDown(At(600, 1000));
    EXPECT_EQ(m_view->SelectedSiteID(), QStringLiteral("ghost"));
    EXPECT_EQ(m_view->MouseMode(), 0);
    m_view->LeftDown(At(150, 200)); // empty picture
    EXPECT_EQ(m_view->MouseMode(), 1);
    // Pressing on an empty spot clears the selection, so a Delete after it has no target until
    // SelectItem is called.
    EXPECT_TRUE(m_view->SelectedSiteID().isEmpty());

    m_view->SelectItem(QStringLiteral("nvr/ch1"));
    m_view->OnCommand(32791);
    EXPECT_FALSE(Map(m_mapA)->HasSite(QStringLiteral("nvr/ch1")));
    EXPECT_EQ(m_host->Calls(QStringLiteral("DEL")),
        QStringList { QStringLiteral("DEL %1 nvr/ch1").arg(m_mapA) });
    // Taking the site off the map also tells the host that the camera is on no map, with a final 0
    // where the drop gave 1.
    EXPECT_EQ(m_host->Calls(QStringLiteral("onmap")).last(), QStringLiteral("onmap nvr/ch1 0"));
    m_view->SelectItem(QStringLiteral("ghost"));
    // A site whose camera is unknown can still be removed, here through the key instead of the
    // menu command.
    m_view->DeleteKey();
    EXPECT_EQ(m_view->GetItemCount(), 0);
    EXPECT_FALSE(Map(m_mapA)->HasSite(QStringLiteral("ghost")));
}

TEST_F(EMapViewTest, AlarmBlinksByTheSecondsAndEndsAtTenAndAHalfSeconds)
{
    // The pure rule: Alert/Alert2 by parity while it lasts, then by the automatic clear.
    CEMapItem item;
    item.Alarm = true;
    item.AlarmStart = 1'000'000;
    struct Step {
        int64_t after;
        EMapIconImage image;
        bool ended;
    };
    // Whole seconds decide the image: 10400 ms is 10 seconds, an even number, so Alert. At 10500
    // the alarm is over, and the caller is told to end it through endAlarm, since this function
    // only makes the choice.
    const Step steps[] = { { 0, EMapIconImage::Alert, false },
        { 1000, EMapIconImage::Alert2, false }, { 2000, EMapIconImage::Alert, false },
        { 10400, EMapIconImage::Alert, false }, { 10500, EMapIconImage::None, true } };
    for (const Step& step : steps) {
        const EMapIconChoice c
            = ChooseIconImage(item, false, true, false, false, item.AlarmStart + step.after);
        EXPECT_EQ(c.image, step.image) << step.after;
        EXPECT_EQ(c.endAlarm, step.ended) << step.after;
        EXPECT_EQ(c.setIconBlink, 0);
    }
    EXPECT_EQ(ChooseIconImage(item, false, true, false, true, item.AlarmStart).image,
        EMapIconImage::AlertSel);
    // With the item's own alarm over, the second argument decides. False keeps Alert on show until
    // someone acknowledges it; true returns to the normal image and asks for the camera's blink
    // mark to be set to 1.
    item.Alarm = false;
    EXPECT_EQ(ChooseIconImage(item, false, true, false, false, 0).image, EMapIconImage::Alert);
    const EMapIconChoice cleared = ChooseIconImage(item, true, true, false, false, 0);
    EXPECT_EQ(cleared.image, EMapIconImage::StyleNormal);
    EXPECT_EQ(cleared.setIconBlink, 1);
    EXPECT_EQ(ChooseIconImage(item, false, false, false, false, 0).image,
        EMapIconImage::StyleNormal); // no camera: shown normally

    // Through the canvas: recorded, marked on timer 1, ended by the first draw at 10.5 s.
    ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("nvr/ch1"), 400, 300));
    CSiteInfo* camera = Camera(QStringLiteral("nvr/ch1"));
    camera->SetEventMapMark(true);
    // Only queues the alarm; the icon changes when timer 1 works through the queue, which also
    // clears the camera's map mark.
    m_view->RecordAlarm(QStringLiteral("nvr/ch1"), 0);
    m_view->OnTimer(1);
    ASSERT_TRUE(m_view->Items()[0].Alarm);
    EXPECT_FALSE(camera->GetEventMapMark());
    m_clock.Advance(10400);
    Paint();
    EXPECT_TRUE(m_view->Items()[0].Alarm);
    EXPECT_FALSE(camera->GetIconBlink());
    // Together with the 10400 before it this makes exactly 10500, the first moment at which the
    // alarm ends.
    m_clock.Advance(100);
    Paint();
    EXPECT_FALSE(m_view->Items()[0].Alarm);
    // Acknowledged by a click.
    m_view->LeftDown(
        m_view->Geometry().IconRect(m_view->Items()[0].X, m_view->Items()[0].Y, 0, 0).topLeft());
    EXPECT_TRUE(camera->GetIconBlink());
}

TEST_F(EMapViewTest, OffScreenIconsLoseAlarmsAndPopupsWaitForTheirFlags)
{
    // AddSiteAt accepts points outside the visible area, so both sites are placed although only
    // the second is in view.
    ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("nvr/ch1"), At(50, 50).x(), At(50, 50).y()));
    ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("nvr/ch2"), At(400, 600).x(), At(400, 600).y()));
    for (const char* key : { "nvr/ch1", "nvr/ch2" }) {
        CSiteInfo* camera = Camera(QString::fromLatin1(key));
        // The map mark belongs to the icon alarm, the event mark and the flags to the pop-up. Flag
        // 1 is a motion event, and 2 further down is a camera DI event.
        camera->SetEventMapMark(true);
        camera->SetEventMark(true);
        camera->SetEventFlags(1, false);
    }
    // Zoomed in on the centre: ch1 at (50, 50) is outside the visible window.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_view->SetZoom(1.25));
    m_view->FitToWindow(1000, 700);
    m_view->RecordAlarm(QStringLiteral("nvr/ch1"), 0);
    m_view->RecordAlarm(QStringLiteral("nvr/ch2"), 1);

    // No pop-up kind on: requests are dropped, icon alarms still start.
    m_view->OnTimer(0);
    EXPECT_EQ(m_view->PendingAlarmPopups(), 0u);
    EXPECT_EQ(m_view->PopupCount(), 0);
    m_view->OnTimer(1);
    EXPECT_FALSE(m_view->Items()[0].Alarm);
    EXPECT_TRUE(m_view->Items()[1].Alarm);
    EXPECT_EQ(m_view->PendingEventMarks(), 0u);

    // With motion pop-ups on, only the visible camera opens, named "NVR/camera".
    m_host->autoPopEvent = true;
    // Recorded anew because the earlier requests are gone. The marks on the cameras were not set
    // again; those from above still serve.
    m_view->RecordAlarm(QStringLiteral("nvr/ch1"), 0);
    m_view->RecordAlarm(QStringLiteral("nvr/ch2"), 1);
    m_view->OnTimer(0);
    EXPECT_EQ(m_view->PopupKeys(), std::vector<QString> { QStringLiteral("nvr/ch2") });
    // An alarm pop-up has a title and ends in 0, while one opened by a double click is bound with
    // an empty title and a 1.
    EXPECT_EQ(m_host->Calls(QStringLiteral("bind")),
        QStringList { QStringLiteral("bind nvr/ch2 480x325 'Hall NVR/Channel 2' 0") });
    EXPECT_EQ(m_host->Calls(QStringLiteral("info")).last(), QStringLiteral("info nvr/ch2"));
    // A camera DI event while only motion pop-ups are on opens nothing and clears the bits.
    CSiteInfo* ch1 = Camera(QStringLiteral("nvr/ch1"));
    for (int i = 0; i < 4; ++i)
        m_view->SetZoom(0.75);
    m_view->FitToWindow(1000, 700); // refitted: everything is visible again
    ch1->SetEventMark(true);
    ch1->SetEventFlags(2, false);
    m_view->RecordAlarm(QStringLiteral("nvr/ch1"), 0);
    m_view->OnTimer(0);
    // The pop-up of ch2 from before is still the only one, though ch1 is now visible.
    EXPECT_EQ(m_view->PopupCount(), 1);
    EXPECT_EQ(ch1->GetEventFlags(), 0);
}

TEST_F(EMapViewTest, SplitterViewHoldsOneCanvasThatFillsIt)
{
    CEMapSplitterView splitter(m_host.get());
    splitter.resize(640, 480);
    splitter.show();
    splitter.OnInitialUpdate();
    // A second initial update must not create a second canvas or disturb the first.
    splitter.OnInitialUpdate();
    EXPECT_TRUE(splitter.Canvas()->HasPicture());
    EXPECT_EQ(splitter.Canvas()->size(), QSize(640, 480));
    EXPECT_EQ(splitter.Canvas()->Geometry().Area().height(), 480);
}

class EMapPopupTest : public EMapViewTest {
protected:
    void SetUp() override
    {
        EMapViewTest::SetUp();
        // A row at picture height 600, from x = 100 in steps of 120, all inside the visible area.
        // Icons are added in order, so the icon with index i is that of "cam" and i.
        for (int i = 0; i < 5; ++i) {
            const QPoint at = At(100 + 120 * i, 600);
            ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("cam%1").arg(i), at.x(), at.y()));
        }
    }
    QPoint Icon(int i) { return At(100 + 120 * i, 600); }
    // Closed pop-ups are deleted later through the event queue, which no event loop empties here.
    void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(EMapPopupTest, UntimedPopupsMakeRoomByClosingTheOldest)
{
    // The limit is 4, so the fifth double click closes cam0, the one opened first.
    for (int i = 0; i < 5; ++i)
        m_view->DoubleClick(Icon(i));
    Flush();
    const std::vector<QString> open = { QStringLiteral("cam1"), QStringLiteral("cam2"),
        QStringLiteral("cam3"), QStringLiteral("cam4") };
    EXPECT_EQ(m_view->PopupKeys(), open);
    EXPECT_EQ(m_host->Calls(QStringLiteral("unbind")), QStringList { "unbind cam0" });
    EXPECT_EQ(
        m_host->Calls(QStringLiteral("bind")).first(), QStringLiteral("bind cam0 480x325 '' 1"));
    m_view->DoubleClick(Icon(1)); // one per key
    EXPECT_EQ(m_view->PopupCount(), 4);
    // An untimed oldest never ages: a timed opening that needs room waits for it.
    m_clock.Advance(60000);
    // PopupCameraView opens a timed pop-up. Unlike a double click, it may close the oldest only if
    // that one is timed and old enough, so cam0 is not opened.
    m_view->PopupCameraView(QStringLiteral("cam0"));
    EXPECT_EQ(m_view->PopupKeys(), open);
    // Closed by its close box, the key can open again.
    m_view->Popup(QStringLiteral("cam1"))->close();
    Flush();
    EXPECT_EQ(m_view->PopupCount(), 3);
    m_view->DoubleClick(Icon(1));
    EXPECT_EQ(m_view->PopupCount(), 4);
}

TEST_F(EMapPopupTest, TimedPopupsProtectTheYoungAndCloseAfterTheirDuration)
{
    for (int i = 0; i < 4; ++i)
        m_view->PopupCameraView(QStringLiteral("cam%1").arg(i));
    ASSERT_EQ(m_view->PopupCount(), 4);
    // All four opened at 0. A timed pop-up is protected for its first 3 seconds: at 2900 ms cam4
    // finds no room, at 3000 it takes the place of cam0.
    m_clock.Advance(2900);
    m_view->PopupCameraView(QStringLiteral("cam4"));
    EXPECT_EQ(m_view->PopupCount(), 4);
    EXPECT_EQ(m_view->PopupKeys().front(), QStringLiteral("cam0"));
    m_clock.Advance(100);
    m_view->PopupCameraView(QStringLiteral("cam4"));
    Flush();
    EXPECT_EQ(m_view->PopupKeys().front(), QStringLiteral("cam1"));
    EXPECT_EQ(m_view->PopupKeys().back(), QStringLiteral("cam4"));

    // cam4 opened at 3.0 s: it closes on the first tick at or after 10.5 s of its age.
    CEmapCamViewDlg* last = m_view->Popup(QStringLiteral("cam4"));
    ASSERT_TRUE(last);
    m_clock.Advance(10400);
    // Called by hand, as no timer runs in the test. The duration is 10 seconds, and the pop-up
    // stays for half a second more.
    EXPECT_FALSE(last->Tick());
    m_clock.Advance(100);
    EXPECT_TRUE(last->Tick());
    Flush();
    EXPECT_FALSE(m_view->Popup(QStringLiteral("cam4")));
}

TEST_F(EMapPopupTest, RefusedRightsShowTheMessageOrStaySilentOnAlarms)
{
    m_host->refused.insert(QStringLiteral("cam2"));
    m_view->DoubleClick(Icon(2));
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList { QStringLiteral("You do not have authorization to access the device.") });
    m_view->PopupCameraView(QStringLiteral("cam2"));
    // Both openings asked for by name report the refusal; the first text is still in the list.
    EXPECT_EQ(MessageBox::ShownTexts().size(), 2);
    MessageBox::ClearShownTexts();
    // Everything else an alarm needs is in place, so the missing rights are the only reason for
    // the refusal.
    m_host->autoPopEvent = true;
    CSiteInfo* camera = Camera(QStringLiteral("cam2"));
    camera->SetEventMark(true);
    camera->SetEventFlags(1, false);
    EXPECT_FALSE(m_view->PopupOnAlarm(QStringLiteral("cam2"), 2));
    EXPECT_TRUE(MessageBox::ShownTexts().isEmpty());
    EXPECT_EQ(m_view->PopupCount(), 0);
    EXPECT_TRUE(camera->GetEventMark()); // untouched: the rights ended it first
}

// Once the frame binds no viewer (its exit is under way) a pop-up does not stay on screen empty,
// and the alarm turns the task pane to nothing.
TEST_F(EMapPopupTest, APopupTheFrameBindsNoViewerToClosesAtOnce)
{
    // Tried both ways, since double clicks and timed openings must each give up the pop-up they
    // had begun.
    m_host->bindRefused = true;
    m_view->DoubleClick(Icon(1));
    m_view->PopupCameraView(QStringLiteral("cam2"));
    Flush();
    EXPECT_EQ(m_view->PopupCount(), 0);
    EXPECT_FALSE(m_view->Popup(QStringLiteral("cam1")));
    m_host->bindRefused = false;
    // Fails if a closed pop-up stays registered under its key, because a key can have just one.
    m_view->DoubleClick(Icon(1)); // the key was let go
    EXPECT_EQ(m_view->PopupCount(), 1);
}

// An alarm is queued with the icon's index; before the timers pass, the operator deletes an
// icon with Delete and the indices shift. The pop-up and the icon alarm still go to the alarmed
// camera, and an alarm of the deleted camera goes to no other icon.
TEST_F(EMapPopupTest, QueuedAlarmsFollowTheirCameraWhenIconsAreDeleted)
{
    m_host->autoPopEvent = true;
    // Sets the marks for both the pop-up and the icon alarm, then queues the camera with the index
    // its icon has at that moment.
    const auto alarm = [&](const QString& key, int index) {
        CSiteInfo* camera = Camera(key);
        camera->SetEventMark(true);
        camera->SetEventFlags(1, false);
        camera->SetEventMapMark(true);
        m_view->RecordAlarm(key, index);
    };
    // Sends a real key press through Qt, handled before sendEvent returns, so the widget's own key
    // handling is tested and not just DeleteKey.
    const auto pressDelete = [&](const QString& key) {
        m_view->SelectItem(key);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &press);
    };
    const auto alarmed = [&] {
        std::vector<QString> ids;
        for (const CEMapItem& item : m_view->Items())
            if (item.Alarm)
                ids.push_back(item.ID);
        return ids;
    };

    // Once cam0 is gone, cam2 is icon 1 and the queued index 2 belongs to cam3. The key has to
    // decide, not the index.
    alarm(QStringLiteral("cam2"), 2);
    pressDelete(QStringLiteral("cam0"));
    ASSERT_EQ(m_view->GetItemCount(), 4);
    m_view->OnTimer(0);
    m_view->OnTimer(1);
    EXPECT_EQ(m_view->PopupKeys(), std::vector<QString> { QStringLiteral("cam2") });
    EXPECT_EQ(m_host->Calls(QStringLiteral("bind")),
        QStringList { QStringLiteral("bind cam2 480x325 'Gate 2' 0") });
    EXPECT_EQ(alarmed(), std::vector<QString> { QStringLiteral("cam2") });

    // cam3, now icon 2, alarmed and deleted: icon 2 is cam4's, which stays quiet.
    alarm(QStringLiteral("cam3"), 2);
    pressDelete(QStringLiteral("cam3"));
    m_view->OnTimer(0);
    m_view->OnTimer(1);
    // Still the pop-up of cam2; the request for the deleted camera has been used up without
    // opening anything.
    EXPECT_EQ(m_view->PopupCount(), 1);
    EXPECT_EQ(alarmed(), std::vector<QString> { QStringLiteral("cam2") });
    EXPECT_EQ(m_view->PendingAlarmPopups() + m_view->PendingEventMarks(), 0u);
}

// Review pictures: six styles, a turned icon and an info box; an alarmed and a selected icon.
TEST_F(EMapPopupTest, Screenshots)
{
    ASSERT_TRUE(m_view->AddSiteAt(QStringLiteral("nvr/ch1"), At(400, 300).x(), At(400, 300).y()));
    const QString keys[] = { QStringLiteral("cam0"), QStringLiteral("cam1"), QStringLiteral("cam2"),
        QStringLiteral("cam3"), QStringLiteral("cam4"), QStringLiteral("nvr/ch1") };
    // Styles 1 to 6 in the order of the keys, with the first icon turned.
    for (int i = 0; i < 6; ++i) {
        Map(m_mapA)->SetSiteStyle(keys[i], i + 1);
        Map(m_mapA)->SetSiteRotate(keys[i], i == 0 ? 2 : 0);
    }
    QImage plan(800, 1200, QImage::Format_RGB32);
    plan.fill(QColor(236, 240, 244));
    {
        // The braces end the painter before the image is saved, as a painter must be finished with
        // its image first.
        QPainter p(&plan);
        p.setPen(QPen(QColor(90, 100, 120), 6));
        p.drawRect(40, 40, 720, 1120);
        p.drawLine(40, 500, 760, 500);
        p.drawLine(400, 40, 400, 500);
        p.setPen(QPen(QColor(160, 170, 190), 2));
        for (int y = 540; y < 1160; y += 60)
            p.drawLine(60, y, 740, y);
    }
    // Overwrites the file that map A already uses, so the view has to be reloaded to show the new
    // plan and the changed styles.
    plan.save(Map(m_mapA)->GetFileName());
    m_doc->ReloadEMapViews();
    // Resting the mouse on the icon of nvr/ch1 brings up its info box for the first picture.
    m_view->MoveTo(At(400, 300));
    const QString shots = test::ShotsDir();
    EXPECT_TRUE(m_view->grab().save(shots + QStringLiteral("/emap-canvas-icons.png")));

    CSiteInfo* camera = Camera(QStringLiteral("cam2"));
    camera->SetEventMapMark(true);
    m_view->RecordAlarm(QStringLiteral("cam2"), 2);
    m_view->OnTimer(1);
    // Moves off the icons so that the box does not cover the second picture.
    m_view->MoveTo(At(10, 1190));
    m_view->SelectItem(QStringLiteral("cam4"));
    EXPECT_TRUE(m_view->grab().save(shots + QStringLiteral("/emap-canvas-alarm.png")));
}

} // namespace
