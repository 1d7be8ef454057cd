// The E-map tab's ribbon commands in the real main window: "Delete Map" (156) deletes the map
// selected in the map pane's tree once confirmed, the camera pop-up options (401, 647, 648)
// decide whether the canvas's pop-up timer opens pop-ups, "Automatic clear alarm" (643)
// outlives a restart, and a close confirmed in the waits of the map pane's commands and clicks
// ends the program cleanly.
#include "mainframe/eventpanes/IEvents.h"
#include "tests/common/ClientFrameFixture.h"

#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "emap/GoogleMapViewFactory.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "settings/SettingsCipher.h"
#include "tests/common/Contrast.h"
#include "tests/common/DecipheredFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <utility>

using namespace vyra;

namespace {

class MainFrameMapCommandsTest : public test::ClientFrameFixture {
protected:
    MainFrameMapCommandsTest()
        : ClientFrameFixture(QStringLiteral("emap-commands"))
    {
    }

    // Two stored picture maps, "Plan" (active) and "Annex", and the devices of the app world;
    // or the maps given ("%1" stands for a picture's folder).
    void Start(const QString& maps = {})
    {
        const QString twoMaps
            = QStringLiteral("<EMaps LastActiveMapID=\"plan-1\">"
                             "<EMap ID=\"plan-1\" Name=\"Plan\" Filename=\"%1/Plan.png\"/>"
                             "<EMap ID=\"annex-2\" Name=\"Annex\" Filename=\"%1/Plan.png\"/>"
                             "</EMaps>");
        PlaceAppWorld((maps.isEmpty() ? twoMaps : maps).arg(DataFolder() + QStringLiteral("/EMap")),
            QSize(800, 500), false);
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        QApplication::processEvents();
        MessageBox::ClearShownTexts();
    }

    QTreeWidgetItem* MapItem(CEmapTreeDlg* tree, const QString& name) const
    {
        const auto found = tree->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // The operator closes the main window, and confirms, inside the next wait of the UI thread
    // once `ready` holds (once).
    void CloseInAWait(std::function<bool()> ready = {})
    {
        m_closedInWait = false;
        m_wasHostile = HostileWaits();
        SetHostileWaits(true);
        m_closeHook = AddHostileWaitHook([this, ready] {
            if (m_closedInWait || !m_frame || (ready && !ready()))
                return;
            m_closedInWait = true;
            MessageBox::SetAutoAnswer(IDYES);
            EXPECT_TRUE(m_frame->close());
        });
    }
    void StopClosingInWaits()
    {
        if (!m_closeHook)
            return;
        RemoveHostileWaitHook(std::exchange(m_closeHook, 0));
        SetHostileWaits(m_wasHostile);
    }
    void TearDown() override
    {
        StopClosingInWaits();
        ClientFrameFixture::TearDown();
    }

    bool m_closedInWait = false;
    bool m_wasHostile = false;
    int m_closeHook = 0;
};

} // namespace

TEST_F(MainFrameMapCommandsTest, DeleteMapRemovesTheSelectedMapOfThePane)
{
    Start();
    CEMapManager& maps = m_doc->GetEMapManager();
    CEMapInfo* map = nullptr;
    // Before the map pane exists 156 has nothing to act on and makes no pane.
    EXPECT_TRUE(m_frame->OnCommand(cmd::kDeleteMap, {}));
    EXPECT_FALSE(m_frame->Controllers().maps->EmapTreeDlg());
    ASSERT_TRUE(maps.FindMap(QStringLiteral("annex-2"), map));

    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    QTreeWidgetItem* annex = MapItem(tree, QStringLiteral("Annex"));
    ASSERT_TRUE(annex);
    tree->Tree()->setCurrentItem(annex);
    // The question first: Cancel keeps the map, OK deletes it.
    MessageBox::SetAutoAnswer(IDCANCEL);
    ASSERT_TRUE(ribbon->Execute(cmd::kDeleteMap));
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList { "Are you sure you want to delete the map \"Annex\" with its sub-maps and "
                      "their cameras?" });
    EXPECT_TRUE(maps.FindMap(QStringLiteral("annex-2"), map));
    EXPECT_TRUE(MapItem(tree, QStringLiteral("Annex")));
    MessageBox::SetAutoAnswer(IDOK);
    ASSERT_TRUE(ribbon->Execute(cmd::kDeleteMap));

    EXPECT_FALSE(maps.FindMap(QStringLiteral("annex-2"), map));
    EXPECT_TRUE(maps.FindMap(QStringLiteral("plan-1"), map));
    EXPECT_FALSE(MapItem(tree, QStringLiteral("Annex")));
    EXPECT_TRUE(MapItem(tree, QStringLiteral("Plan")));
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    EXPECT_FALSE(plain.contains("annex-2")) << "the deletion is saved";
    EXPECT_TRUE(plain.contains("plan-1"));
}

// The canvas's pop-up timer keeps running with every pop-up option off and throws away the
// requests of alarms meanwhile: an option switched on later opens no pop-up for an old alarm,
// only for the next one.
// Maps stored with one ID, or none (a hand-made or merged file): deleting the one chosen in the
// pane leaves the others, their sub-maps and their pictures; the first holder keeps its ID.
TEST_F(MainFrameMapCommandsTest, DeletingOneOfMapsSharingAnIdLeavesTheOthers)
{
    QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
    const QStringList names { "Annex", "Cellar", "Yard", "Dock" };
    for (const QString& name : names) {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(DataFolder() + QStringLiteral("/EMap/%1.png").arg(name)));
    }
    Start(QStringLiteral("<EMaps LastActiveMapID=\"m\">"
                         "<EMap ID=\"m\" Name=\"Plan\" Filename=\"%1/Plan.png\">"
                         "<EMap ID=\"m\" Name=\"Cellar\" Filename=\"%1/Cellar.png\"/></EMap>"
                         "<EMap ID=\"m\" Name=\"Annex\" Filename=\"%1/Annex.png\"/>"
                         "<EMap Name=\"Yard\" Filename=\"%1/Yard.png\"/>"
                         "<EMap ID=\"\" Name=\"Dock\" Filename=\"%1/Dock.png\"/>"
                         "</EMaps>"));
    CEMapManager& maps = m_doc->GetEMapManager();
    CEMapInfo* plan = nullptr;
    ASSERT_TRUE(maps.FindMap(QStringLiteral("m"), plan));
    EXPECT_EQ(plan->GetName(), QStringLiteral("Plan"));
    EXPECT_EQ(maps.GetActiveMapID(), QStringLiteral("m"));

    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    MessageBox::SetAutoAnswer(IDOK);
    for (const char* gone : { "Annex", "Dock" }) {
        QTreeWidgetItem* item = MapItem(tree, QLatin1String(gone));
        ASSERT_TRUE(item) << gone;
        tree->Tree()->setCurrentItem(item);
        ASSERT_TRUE(ribbon->Execute(cmd::kDeleteMap));
        EXPECT_FALSE(MapItem(tree, QLatin1String(gone))) << gone;
    }
    for (const char* kept : { "Plan", "Cellar", "Yard" })
        EXPECT_TRUE(MapItem(tree, QLatin1String(kept))) << kept;
    EXPECT_EQ(maps.GetMapCount(), 2);
    ASSERT_EQ(plan->GetChildMapCount(), 1);
    for (const char* kept : { "Plan", "Cellar", "Yard" }) {
        EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/EMap/%1.png").arg(kept))) << kept;
    }
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    for (const char* kept : { "\"Plan\"", "\"Cellar\"", "\"Yard\"" })
        EXPECT_TRUE(plain.contains(kept)) << kept;
}

TEST_F(MainFrameMapCommandsTest, PopupRequestsWhileEveryOptionIsOffAreThrownAway)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(WaitPumping([&] { return canvas->isVisible() && canvas->HasPicture(); }, 5000));
    const QString entrance = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
    ASSERT_TRUE(canvas->DropKey(entrance, canvas->Geometry().Area().center()));
    ASSERT_EQ(canvas->GetItemCount(), 1);
    CSiteInfo* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(entrance, camera) && camera);
    const auto alarm = [&] {
        camera->SetEventMark(true);
        camera->SetEventFlags(1, false);
        canvas->RecordAlarm(entrance, 0);
    };

    // Motion on, then every option off again (camera DI on and off on the way).
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopDI));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopDI));
    EXPECT_TRUE(canvas->IsTimerSet(0));
    alarm();
    EXPECT_TRUE(WaitPumping([&] { return canvas->PendingAlarmPopups() == 0; }, 10000))
        << "the request is thrown away";
    EXPECT_EQ(canvas->PopupCount(), 0);

    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    EXPECT_TRUE(canvas->IsTimerSet(0));
    alarm();
    EXPECT_TRUE(WaitPumping([&] { return canvas->PopupCount() == 1; }, 10000));
    EXPECT_EQ(canvas->PendingAlarmPopups(), 0u);
}

// Deleting the map the canvas shows puts the parent on screen at once (here the root), and
// "Delete All Maps" asks first as well.
TEST_F(MainFrameMapCommandsTest, DeletingTheShownMapRepaintsTheCanvasAtOnce)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(canvas && tree);
    ASSERT_TRUE(WaitPumping([&] { return canvas->isVisible() && canvas->HasPicture(); }, 5000));
    // What the screen holds at the canvas's middle (the window's backing store), not a fresh
    // rendering of the canvas.
    const auto shown = [&] {
        const QPoint at = canvas->mapTo(m_frame.get(), canvas->rect().center());
        return m_frame->screen()
            ->grabWindow(m_frame->winId(), at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    };
    const QColor planColour(230, 236, 240);
    QTreeWidgetItem* plan = MapItem(tree, QStringLiteral("Plan"));
    ASSERT_TRUE(plan);
    tree->Tree()->setCurrentItem(plan);
    ASSERT_TRUE(WaitPumping([&] { return shown() == planColour; }, 5000));

    MessageBox::SetAutoAnswer(IDOK);
    ASSERT_TRUE(ribbon->Execute(cmd::kDeleteMap));
    EXPECT_EQ(m_doc->GetEMapManager().GetActiveMapID(), QStringLiteral("EMAP_ROOT"));
    EXPECT_TRUE(WaitPumping([&] { return shown() != planColour; }, 5000))
        << "the deleted map is still on screen";
    ASSERT_TRUE(tree->Tree()->currentItem());
    EXPECT_EQ(tree->Tree()->currentItem(), tree->Tree()->topLevelItem(0))
        << "the tree marks the root the canvas shows";

    // The root's "Delete All Maps": Cancel keeps the last map.
    tree->SelectRoot();
    tree->Tree()->SetTarget(tree->Tree()->topLevelItem(0));
    MessageBox::SetAutoAnswer(IDCANCEL);
    MessageBox::ClearShownTexts();
    tree->Tree()->OnCommand(32900);
    EXPECT_EQ(
        MessageBox::ShownTexts(), QStringList { "Are you sure you want to delete all maps?" });
    CEMapInfo* map = nullptr;
    EXPECT_TRUE(m_doc->GetEMapManager().FindMap(QStringLiteral("annex-2"), map));
    MessageBox::SetAutoAnswer(IDOK);
    tree->Tree()->SetTarget(tree->Tree()->topLevelItem(0));
    tree->Tree()->OnCommand(32900);
    EXPECT_FALSE(m_doc->GetEMapManager().FindMap(QStringLiteral("annex-2"), map));
}

// A map picked in the tree while "Delete All Maps" settles (its refresh waits) is deleted with
// the others: the canvas and the tree end on the root, not on the deleted map.
TEST_F(MainFrameMapCommandsTest, MapPickedWhileAllMapsAreDeletedLeavesNothingOfItShown)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(canvas && tree);
    tree->SelectRoot();
    const QString question = QStringLiteral("Are you sure you want to delete all maps?");
    bool picked = false;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        if (picked || !MessageBox::ShownTexts().contains(question))
            return;
        QTreeWidgetItem* plan = MapItem(tree, QStringLiteral("Plan"));
        if (!plan)
            return;
        picked = true;
        tree->Tree()->setCurrentItem(plan);
    });
    picker.start(1);
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();
    tree->Tree()->SetTarget(tree->Tree()->topLevelItem(0));
    tree->Tree()->OnCommand(32900);
    picker.stop();
    ASSERT_TRUE(picked);
    CEMapInfo* map = nullptr;
    EXPECT_FALSE(m_doc->GetEMapManager().FindMap(QStringLiteral("plan-1"), map));
    EXPECT_EQ(m_doc->GetEMapManager().GetActiveMapID(), QStringLiteral("EMAP_ROOT"));
    const QImage drawn = canvas->grab().toImage();
    EXPECT_NE(drawn.pixelColor(drawn.rect().center()), QColor(230, 236, 240))
        << "the deleted map's picture is still on the canvas";
    ASSERT_TRUE(tree->Tree()->currentItem());
    EXPECT_EQ(tree->Tree()->currentItem(), tree->Tree()->topLevelItem(0));
}

// A close confirmed while "Delete All Maps" settles (its refresh waits) ends the program with the
// maps as they were: stored, their pictures on disk, and the map pane it took never used again.
TEST_F(MainFrameMapCommandsTest, CloseConfirmedWhileAllMapsAreDeletedKeepsThemWhole)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    const QString question = QStringLiteral("Are you sure you want to delete all maps?");
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closed || !MessageBox::ShownTexts().contains(question))
            return;
        closed = true;
        MessageBox::SetAutoAnswer(IDYES);
        EXPECT_TRUE(m_frame->close());
    });
    closer.start(1);
    MessageBox::SetAutoAnswer(IDOK);
    MessageBox::ClearShownTexts();
    tree->SelectRoot();
    tree->Tree()->SetTarget(tree->Tree()->topLevelItem(0));
    tree->Tree()->OnCommand(32900); // the pane is gone after this: not touched again
    closer.stop();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(m_frame->IsClosing());
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/EMap/Plan.png")));
    const QString stored
        = QString::fromUtf8(vyra::test::DecipheredFile(DataPath(QStringLiteral("setting.xml"))));
    EXPECT_TRUE(stored.contains(QStringLiteral("annex-2")));
    EXPECT_TRUE(stored.contains(QStringLiteral("plan-1")));
}

// "Automatic clear alarm" comes back after a restart: the flag, the ribbon's box, the canvas
// and the tree; the box then switches it off again.
TEST_F(MainFrameMapCommandsTest, AutomaticClearAlarmIsKeptAcrossARestart)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoRelieveAlarm));
    ASSERT_TRUE(m_frame->Links().Events().GetAutoRelieveAlarm());
    Stop();

    StartFrameAndDocument();
    m_frame->resize(1280, 800);
    m_frame->show();
    EXPECT_TRUE(m_frame->Links().Events().GetAutoRelieveAlarm());
    ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(canvas && tree);
    EXPECT_TRUE(ribbon->State(cmd::kAutoRelieveAlarm).checked);
    EXPECT_TRUE(canvas->AutoClearAlarm());
    EXPECT_TRUE(tree->AutoClear());

    ASSERT_TRUE(ribbon->Execute(cmd::kAutoRelieveAlarm));
    EXPECT_FALSE(m_frame->Links().Events().GetAutoRelieveAlarm());
    EXPECT_FALSE(ribbon->State(cmd::kAutoRelieveAlarm).checked);
    EXPECT_FALSE(canvas->AutoClearAlarm());
    EXPECT_FALSE(tree->AutoClear());
}

// The geographic view's notice (no map engine here) reads on the dark client area: it paints
// its own background, and its text stands out from it.
TEST_F(MainFrameMapCommandsTest, GeographicNoticeIsReadableOnTheClientArea)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    m_doc->ShowMapView();
    QApplication::processEvents();
    auto* notice = m_frame->findChild<QLabel*>(QString::fromLatin1(kGoogleMapViewName));
    ASSERT_TRUE(notice);
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->autoFillBackground());
    const double contrast = test::ContrastRatio(notice->palette().color(notice->foregroundRole()),
        notice->palette().color(notice->backgroundRole()));
    EXPECT_GE(contrast, 4.5) << "text and background are too alike to read";
    // What is on screen: the middle of the notice is its own background, not the dark area.
    const QImage shot = notice->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), notice->palette().color(notice->backgroundRole()));
    EXPECT_TRUE(m_frame->grab().save(test::ShotsDir() + QStringLiteral("/emap-geomap-notice.png")));
}

// "Add Map": a close confirmed while the new map settles (the event set-up reloads, a wait) ends
// the program with the new map stored, and the pane the close took is not touched again.
TEST_F(MainFrameMapCommandsTest, CloseConfirmedWhileANewMapSettlesKeepsTheMap)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    const QPointer<CEmapTreeDlg> pane(tree);
    const QString picture = DataFolder() + QStringLiteral("/Yard.png");
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(picture));
    tree->Tree()->SetPictureChooser([picture] { return picture; });
    tree->Tree()->SetTarget(MapItem(tree, QStringLiteral("Plan")));
    CloseInAWait();
    tree->Tree()->OnCommand(32789);
    ASSERT_TRUE(WaitPumping([&] { return m_closedInWait; }, 10000));
    StopClosingInWaits();
    ASSERT_TRUE(m_frame->IsClosing());
    EXPECT_FALSE(pane);
    const QString stored
        = QString::fromUtf8(vyra::test::DecipheredFile(DataPath(QStringLiteral("setting.xml"))));
    EXPECT_TRUE(stored.contains(QStringLiteral("Name=\"Yard\""))) << stored.toStdString();
}

// A click on a map of the tree makes that map current and reloads the event set-up, a wait: a
// close confirmed in it ends the program without the tree being used after the close took it.
TEST_F(MainFrameMapCommandsTest, CloseConfirmedWhileAClickChangesTheMapEndsCleanly)
{
    Start();
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->Controllers().maps->EmapTreeDlg();
    ASSERT_TRUE(tree);
    ASSERT_EQ(m_doc->GetEMapManager().GetActiveMapID(), QStringLiteral("plan-1"));
    QTreeWidgetItem* annex = MapItem(tree, QStringLiteral("Annex"));
    ASSERT_TRUE(annex);
    tree->Tree()->scrollToItem(annex);
    const QPoint at = tree->Tree()->visualItemRect(annex).center();
    CloseInAWait();
    QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitPumping([&] { return m_closedInWait; }, 10000));
    StopClosingInWaits();
    EXPECT_TRUE(m_frame->IsClosing());
    EXPECT_FALSE(m_frame->Controllers().maps->EmapTreeDlg());
    const QString stored
        = QString::fromUtf8(vyra::test::DecipheredFile(DataPath(QStringLiteral("setting.xml"))));
    EXPECT_TRUE(stored.contains(QStringLiteral("LastActiveMapID=\"annex-2\"")));
}

// A close confirmed while the E-map tab comes (the map loads and the event set-up reloads: waits)
// makes no map pane once the close has taken the panes.
TEST_F(MainFrameMapCommandsTest, CloseConfirmedWhileTheEmapTabComesMakesNoPaneAfterIt)
{
    Start();
    CloseInAWait([this] { return m_frame->Controllers().maps->EMapCanvas() != nullptr; });
    m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap);
    ASSERT_TRUE(WaitPumping([&] { return m_closedInWait; }, 10000));
    StopClosingInWaits();
    ASSERT_TRUE(m_frame->IsClosing());
    EXPECT_FALSE(m_frame->Controllers().maps->EmapTreeDlg());
}
