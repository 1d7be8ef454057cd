// The demo world's own cameras at the first start: they offer the streams the demo world gives
// them (Back Yard's second stream, the optimisation that chooses between two), and Device Info
// names each one's format and size, which the settings keep.
#include "mainframe/MainFrame.h"

#include "cameractl/CamInfoDlg.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "mainframe/maps/MapsController.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/TilePicture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <sstream>

using namespace vyra;

namespace {

class DemoCameraStreamsTest : public test::DemoOperatorFixture {
protected:
    DemoCameraStreamsTest()
        : DemoOperatorFixture(QStringLiteral("demo-streams"))
    {
    }
    void SetUp() override
    {
        DemoOperatorFixture::SetUp();
        StartDemo(QSize(1400, 900));
    }
    // The program closed (the settings saved), its settings file edited as `edit` says, and
    // started again on the same data.
    void RestartWithSettings(const std::function<void(pugi::xml_node root)>& edit)
    {
        Stop();
        EditStoredSettings(edit);
        if (!HasFatalFailure())
            Restart();
    }
    // The program closed (the settings saved) and started again on the same data.
    void Restart()
    {
        Stop();
        ShowNewFrame(QSize(1400, 900));
    }

    QMenu* RightClickMenu(CLiveviewView* cell)
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
        return cell->LastMenu();
    }
    // The cameras placed on a picture map of the settings, as the operator placed them before
    // this start: the program closes, the map is stored, and it starts again.
    void RestartWithMapOf(const QStringList& keys)
    {
        Stop();
        StorePictureMap("yard-1", QStringLiteral("Yard"), keys, 300);
        if (!HasFatalFailure())
            Restart();
    }
    // Up to ten seconds of pictures until the cell that shows the camera named `name` shows
    // one `width` pixels wide: the width of the pictures it shows last (0 for none).
    int WidthShownBy(const QString& name, int width)
    {
        int shown = 0;
        for (int pass = 0; pass < 250 && shown != width; ++pass) {
            Passes(1);
            CLiveviewView* cell = CellOf(name);
            CViewerInfo* tile = cell ? TileAt(cell) : nullptr;
            shown = test::TileShowsOwnPicture(tile) ? tile->Display().SourceWidth : 0;
        }
        return shown;
    }
    CSiteInfo* Channel(const QString& key) const
    {
        CSiteInfo* camera = nullptr;
        return m_doc->GetDeviceManager().FindChannel(key, camera) ? camera : nullptr;
    }
    // The stream (0 first, 1 second) last applied to the camera's connection, as the engine
    // heard it: a direct camera's connect, an NVR channel's stream change; -1 none.
    static int LastApplied(const vyrasim::SimCallWatch& calls, const CSiteInfo* camera)
    {
        int stream = -1;
        for (const vyrasim::SimCall& c : calls.Calls()) {
            if (c.name == "Cr_Si" && c.args.size() > 5 && camera->IsDirectMode()
                && c.args[1] == camera->GetPort().toStdString())
                stream = c.args[5] == "2" ? 1 : 0;
            else if (c.name == "SetStreamChg" && c.args.size() > 1 && !camera->IsDirectMode()
                && c.id == camera->GetConnectionID()
                && c.args[0] == std::to_string(camera->GetChannelIndex()))
                stream = std::stoi(c.args[1]);
        }
        return stream;
    }
    // The engine's connects of the direct camera.
    static int Connects(const vyrasim::SimCallWatch& calls, const CSiteInfo* camera)
    {
        return calls.Count([&](const vyrasim::SimCall& c) {
            return c.name == "Cr_Si" && c.args.size() > 1
                && c.args[1] == camera->GetPort().toStdString();
        });
    }
    static QAction* Command(QMenu* menu, int id)
    {
        for (QAction* a : menu ? menu->findChildren<QAction*>() : QList<QAction*>())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }
    // The operator picks Stream 1 (0) or Stream 2 (1) in the cell's menu; true once the camera
    // plays it again.
    bool ChooseStream(CLiveviewView* cell, CSiteInfo* camera, int stream)
    {
        QPointer<QMenu> menu = RightClickMenu(cell);
        QAction* choice = Command(menu, stream == 0 ? cellcmd::kStream1 : cellcmd::kStream2);
        if (!choice || !choice->isEnabled())
            return false;
        choice->trigger();
        const bool taken = QTest::qWaitFor(
            [&] { return camera->GetStreamIndex() == stream && camera->IsConnected(); }, 10000);
        if (menu)
            menu->close();
        return taken;
    }
    // Whether the cell's menu offers Stream 2.
    bool OffersStream2(CLiveviewView* cell)
    {
        QPointer<QMenu> menu = RightClickMenu(cell);
        QAction* stream2 = Command(menu, cellcmd::kStream2);
        const bool offered = stream2 && stream2->isEnabled();
        if (menu)
            menu->close();
        return offered;
    }
    // The E-map tab in front, the map's picture shown, and each camera's pop-up opened by a
    // double click on its icon.
    CEMapView* OpenEveryPopup(size_t cameras)
    {
        if (!m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap))
            return nullptr;
        CEMapView* canvas = m_frame->Controllers().maps->EMapCanvas();
        if (!QTest::qWaitFor([&] { return canvas && canvas->HasPicture(); }, 5000)
            || canvas->Items().size() != cameras)
            return nullptr;
        for (const CEMapItem& item : std::vector<CEMapItem>(canvas->Items())) {
            QTest::mouseDClick(canvas, Qt::LeftButton, {},
                canvas->Geometry().IconRect(item.X, item.Y, 0, 0).topLeft());
            if (!canvas->Popup(item.ID))
                return nullptr;
        }
        return canvas;
    }
};

} // namespace

TEST_F(DemoCameraStreamsTest, BackYardOffersStream2AndItsOptimisationCanBeTickedAgain)
{
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));

    QPointer<QMenu> menu = RightClickMenu(cell);
    QAction* stream2 = Command(menu, cellcmd::kStream2);
    QAction* optimise = Command(menu, cellcmd::kOptimization);
    ASSERT_TRUE(stream2 && optimise);
    EXPECT_TRUE(stream2->isEnabled()) << "Back Yard has two streams";
    EXPECT_TRUE(optimise->isEnabled());
    stream2->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return yard->GetStreamIndex() == 1 && !yard->GetAutoSwitch(); }, 10000))
        << "Stream 2 taken, the optimisation off";
    if (menu)
        menu->close();

    menu = RightClickMenu(cell);
    optimise = Command(menu, cellcmd::kOptimization);
    ASSERT_TRUE(optimise);
    EXPECT_FALSE(optimise->isChecked());
    EXPECT_TRUE(optimise->isEnabled()) << "ticked again as it was unticked";
    optimise->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return yard->GetAutoSwitch(); }, 10000));
    if (menu)
        menu->close();
}

TEST_F(DemoCameraStreamsTest, DeviceInfoNamesTheFormatAndSizeOfEachDemoCamera)
{
    auto* info = m_frame->findChild<CCamInfoDlg*>();
    ASSERT_TRUE(info);
    const struct {
        const char* name;
        QString formats[2];
        QString sizes[2];
    } cameras[] = {
        { "Back Yard", { QStringLiteral("H264"), QStringLiteral("H264") },
            { QStringLiteral("1920x1080"), QStringLiteral("704x576") } },
        { "Loading Bay", { QStringLiteral("MPEG4") }, { QStringLiteral("800x450") } },
        { "Hall Fisheye", { QStringLiteral("JPEG") }, { QStringLiteral("960x960") } },
    };
    int cellIndex = 0;
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        CSiteInfo* camera = Camera(QString::fromLatin1(c.name));
        ASSERT_TRUE(camera);
        CLiveviewView* cell = Cells().at(size_t(cellIndex++));
        ASSERT_TRUE(cell->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())));
        Passes(3); // the live view settles on the stream it shows
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
        const int stream = camera->GetStreamIndex();
        ASSERT_TRUE(stream == 0 || !c.formats[stream].isEmpty());
        EXPECT_EQ(info->Label(1003)->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(info->Label(1015)->text(), c.formats[stream]);
        EXPECT_EQ(info->Label(1012)->text(), c.sizes[stream]);
    }

    // The settings the start writes keep each camera's stream as the seed stored it.
    ASSERT_TRUE(m_doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    pugi::xml_document stored;
    ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        const pugi::xml_node entry
            = stored.document_element().child("Devices").find_child_by_attribute(
                "Camera", "Name", c.name);
        ASSERT_TRUE(entry);
        const int stream = entry.attribute("streammode").as_int() == 1 ? 1 : 0;
        EXPECT_EQ(QString::fromUtf8(entry.attribute("VideoCodec").value()), c.formats[stream]);
        EXPECT_EQ(QStringLiteral("%1x%2").arg(entry.attribute("VideoWidth").value(),
                      entry.attribute("VideoHeight").value()),
            c.sizes[stream]);
    }
}

// The settings keep the details of the stream in use only. Back Yard switched to Stream 1 still
// names that stream's format and size in Device Info, and after the close and the next start it
// still offers Stream 2 with its own: the camera is asked for what the settings could not keep.
TEST_F(DemoCameraStreamsTest, BackYardKeepsBothStreamsThroughStream1AndARestart)
{
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    ASSERT_TRUE(ChooseStream(cell, yard, 0));
    Passes(3);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));
    auto* info = m_frame->findChild<CCamInfoDlg*>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Label(1003)->text(), QStringLiteral("Back Yard"));
    EXPECT_EQ(info->Label(1015)->text(), QStringLiteral("H264"));
    EXPECT_EQ(info->Label(1012)->text(), QStringLiteral("1920x1080"));

    Restart();
    yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    EXPECT_EQ(yard->GetLiveStreamIndex(), 0) << "stored on Stream 1";
    int width = 0, height = 0;
    yard->GetResolution(0, width, height);
    EXPECT_EQ(QStringLiteral("%1 %2x%3").arg(yard->GetVideoCodec(0)).arg(width).arg(height),
        QStringLiteral("H264 1920x1080"));
    yard->GetResolution(1, width, height);
    EXPECT_EQ(QStringLiteral("%1 %2x%3").arg(yard->GetVideoCodec(1)).arg(width).arg(height),
        QStringLiteral("H264 704x576"));
    cell = Cells().at(1);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    EXPECT_TRUE(OffersStream2(cell)) << "Back Yard still has two streams";
}

// Back Yard stored on Stream 1 and down at the next start cannot be asked for Stream 2 then:
// once it answers again and its reconnection connects it, it is asked, and offers Stream 2.
TEST_F(DemoCameraStreamsTest, BackYardDownAtTheStartIsAskedForItsStreamsOnceItReconnects)
{
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    ASSERT_TRUE(ChooseStream(cell, yard, 0));

    const std::string host = "127.0.0.1:18084"; // Back Yard's key in the demo world
    vyrasim::SimControl::DropLink(host);
    Restart();
    yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    EXPECT_FALSE(yard->IsConnected());
    EXPECT_TRUE(yard->GetVideoCodec(1).isEmpty()) << "not kept by the settings, not asked";

    vyrasim::SimControl::RestoreLink(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return yard->IsConnected(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !yard->GetVideoCodec(1).isEmpty(); }, 10000));
    int width = 0, height = 0;
    yard->GetResolution(1, width, height);
    EXPECT_EQ(QStringLiteral("%1 %2x%3").arg(yard->GetVideoCodec(1)).arg(width).arg(height),
        QStringLiteral("H264 704x576"));
    cell = Cells().at(1);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    EXPECT_TRUE(OffersStream2(cell)) << "Back Yard has two streams again";
}

// The map's pop-ups play the larger stream (Stream 1) of a direct camera and of an NVR channel,
// but Stream 2, which the operator chose for each in the live view, stays hers: back on Liveview
// the cells play Stream 2 again, and the settings keep it.
TEST_F(DemoCameraStreamsTest, TheMapPopupLeavesTheStreamChosenForTheLiveView)
{
    const QStringList names { QStringLiteral("Back Yard"), QStringLiteral("Lobby PTZ") };
    QStringList keys;
    for (const QString& name : names)
        keys << KeyOf(name);
    ASSERT_FALSE(keys.contains(QString()));
    RestartWithMapOf(keys);
    for (int i = 0; i < int(keys.size()); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        CSiteInfo* camera = Channel(keys[i]);
        ASSERT_TRUE(camera);
        CLiveviewView* cell = Cells().at(size_t(i));
        ASSERT_TRUE(DropAndPlay(cell, camera));
        ASSERT_TRUE(ChooseStream(cell, camera, 1));
        EXPECT_FALSE(camera->GetAutoSwitch());
    }

    vyrasim::SimCallWatch calls({ "Cr_Si", "SetStreamChg" });
    ASSERT_TRUE(OpenEveryPopup(size_t(keys.size()))) << "the double clicks open the pop-ups";
    const auto allOn = [&](int stream) {
        for (const QString& key : keys) {
            CSiteInfo* camera = Channel(key);
            if (!camera || !camera->IsConnected() || LastApplied(calls, camera) != stream)
                return false;
        }
        return true;
    };
    bool larger = false;
    for (int pass = 0; pass < 250 && !larger; ++pass) {
        Passes(1);
        larger = allOn(0);
    }
    ASSERT_TRUE(larger) << "the pop-ups play the larger stream";
    // Applied once: a direct camera connects again at each change.
    const size_t applied = calls.Calls().size();
    Passes(10);
    EXPECT_EQ(calls.Calls().size(), applied);
    for (const QString& key : keys)
        EXPECT_EQ(Channel(key)->GetLiveStreamIndex(), 1) << "the live choice is not the map's";

    vyrasim::SimCallWatch backCalls({ "Cr_Si" });
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
    bool back = false;
    for (int pass = 0; pass < 250 && !back; ++pass) {
        Passes(1);
        back = allOn(1) && test::TileShowsOwnPicture(TileAt(Cells().at(0)))
            && test::TileShowsOwnPicture(TileAt(Cells().at(1)));
    }
    EXPECT_TRUE(back) << "the cells play Stream 2 again";
    Passes(10);
    EXPECT_EQ(Connects(backCalls, Channel(keys[0])), 1) << "Back Yard connected again once";
    for (const QString& key : keys)
        EXPECT_EQ(Channel(key)->GetStreamIndex(), 1);

    ASSERT_TRUE(m_doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    pugi::xml_document stored;
    ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
    const pugi::xml_node devices = stored.document_element().child("Devices");
    const pugi::xml_node yard = devices.find_child_by_attribute("Camera", "Name", "Back Yard");
    ASSERT_TRUE(yard);
    EXPECT_STREQ(yard.attribute("streammode").value(), "1") << "Stream 2 stored";
    const pugi::xml_node nvr = devices.find_child_by_attribute("NVR", "Name", "VU-RAD Main");
    const pugi::xml_node lobby = nvr.find_child_by_attribute(
        "Site", "Index", std::to_string(Channel(keys[1])->GetChannelIndex()).c_str());
    ASSERT_TRUE(lobby);
    EXPECT_STREQ(lobby.attribute("StreamType").value(), "1") << "Stream 2 stored";
}

// A camera the map's pop-up played while no cell showed it plays the stream chosen for the live
// view once the operator drops it into a cell again, not the map's.
TEST_F(DemoCameraStreamsTest, ACameraOnlyThePopupPlayedComesBackOnTheChosenStream)
{
    const QString key = KeyOf(QStringLiteral("Back Yard"));
    ASSERT_FALSE(key.isEmpty());
    RestartWithMapOf({ key });
    CSiteInfo* yard = Channel(key);
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    ASSERT_TRUE(ChooseStream(cell, yard, 1));
    EXPECT_FALSE(yard->GetAutoSwitch());
    // Another camera takes the cell: no cell shows Back Yard now.
    CSiteInfo* door = Channel(KeyOf(QStringLiteral("Front Door")));
    ASSERT_TRUE(door);
    ASSERT_TRUE(DropAndPlay(cell, door));

    vyrasim::SimCallWatch calls({ "Cr_Si" });
    CEMapView* canvas = OpenEveryPopup(1);
    ASSERT_TRUE(canvas && canvas->Popup(key));
    bool larger = false;
    for (int pass = 0; pass < 250 && !larger; ++pass) {
        Passes(1);
        larger = LastApplied(calls, yard) == 0 && yard->IsConnected();
    }
    ASSERT_TRUE(larger) << "the pop-up plays the larger stream";
    canvas->Popup(key)->close(); // the operator closes the pop-up
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->Popup(key); }, 5000));

    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
    cell = Cells().at(1);
    ASSERT_TRUE(cell->DropDeviceKey(DragFormats::EncodeDeviceKey(key)));
    bool back = false;
    for (int pass = 0; pass < 250 && !back; ++pass) {
        Passes(1);
        back = LastApplied(calls, yard) == 1 && yard->IsConnected()
            && test::TileShowsOwnPicture(TileAt(cell));
    }
    EXPECT_TRUE(back) << "the cell plays Stream 2";
    EXPECT_EQ(yard->GetStreamIndex(), 1);
}

// Back on Liveview a direct camera whose stream did not change keeps its connection: it is not
// connected again (its cell would drop to "Connecting", a silent camera hold the window).
TEST_F(DemoCameraStreamsTest, BackOnLiveviewADirectCameraKeepsItsConnection)
{
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    ASSERT_TRUE(ChooseStream(cell, yard, 1));
    Passes(3);

    vyrasim::SimCallWatch calls({ "Cr_Si" });
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
    ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
    bool back = false;
    for (int pass = 0; pass < 250 && !back; ++pass) {
        Passes(1);
        back = test::TileShowsOwnPicture(TileAt(Cells().at(0)));
    }
    EXPECT_TRUE(back) << "the cell plays again";
    Passes(10);
    EXPECT_EQ(Connects(calls, yard), 0);
    EXPECT_EQ(yard->GetStreamIndex(), 1);
}

// The stream each cell's camera was left on is the one it plays at the next start: a channel of
// either NVR family on Stream 1 (its NVR starts it on Stream 2), a camera of its own on Stream 2.
TEST_F(DemoCameraStreamsTest, AtTheNextStartEachCellPlaysTheStreamItsCameraWasLeftOn)
{
    const struct {
        const char* name;
        int stream;
        int width; // of that stream's pictures
    } cases[] = {
        { "Lobby PTZ", 0, 1280 },
        { "Gate", 0, 1920 },
        { "Back Yard", 1, 704 },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        CSiteInfo* camera = Channel(KeyOf(QLatin1String(cases[i].name)));
        ASSERT_TRUE(camera);
        CLiveviewView* cell = Cells().at(i);
        ASSERT_TRUE(DropAndPlay(cell, camera));
        ASSERT_TRUE(ChooseStream(cell, camera, cases[i].stream));
        ASSERT_EQ(WidthShownBy(QLatin1String(cases[i].name), cases[i].width), cases[i].width);
    }

    Restart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSiteInfo* camera = Channel(KeyOf(QLatin1String(c.name)));
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->GetStreamIndex(), c.stream) << "what the menu and Device Info name";
        EXPECT_EQ(WidthShownBy(QLatin1String(c.name), c.width), c.width) << "what the cell plays";
    }
}

// Lobby PTZ left on Stream 1, and its NVR lost and found again: the channel made anew by the
// reconnection plays Stream 1, not the one the NVR starts it on.
TEST_F(DemoCameraStreamsTest, AfterItsNvrReconnectsTheCellPlaysTheStreamItsChannelWasLeftOn)
{
    const QString name = QStringLiteral("Lobby PTZ");
    const QString key = KeyOf(name);
    CSiteInfo* lobby = Channel(key);
    ASSERT_TRUE(lobby);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, lobby));
    ASSERT_TRUE(ChooseStream(cell, lobby, 0));
    ASSERT_EQ(WidthShownBy(name, 1280), 1280);

    auto* nvr = static_cast<CNVSInfo*>(lobby->GetParent());
    const int lostId = nvr->GetConnectionID();
    const std::string host = "127.0.0.1:1095"; // VU-RAD Main's key in the demo world
    vyrasim::SimControl::DropLink(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nvr->IsReconnectActive(); }, 30000)) << "lost";
    vyrasim::SimControl::RestoreLink(host);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return nvr->IsConnected() && nvr->GetConnectionID() != lostId
                && !nvr->IsReconnectActive() && nvr->IsReconnectIdle();
        },
        30000))
        << "reconnected";

    lobby = Channel(key);
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->GetStreamIndex(), 0);
    EXPECT_EQ(WidthShownBy(name, 1280), 1280) << "the cell plays Stream 1";
}

// A channel stored on Stream 2 whose camera offers one stream (Corridor on the maker's NVR,
// Warehouse on the second family's) plays and names that one, and the stored choice stays as it
// was stored.
TEST_F(DemoCameraStreamsTest, AChannelWithOneStreamPlaysItAndKeepsItsStoredChoice)
{
    const struct {
        const char* nvr;
        const char* name;
        int width;
    } cases[] = {
        { "VU-RAD Main", "Corridor", 704 },
        { "S-NVR East", "Warehouse", 1280 },
    };
    std::map<std::string, int> indexes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        CSiteInfo* camera = Channel(KeyOf(QLatin1String(cases[i].name)));
        ASSERT_TRUE(camera) << cases[i].name;
        ASSERT_FALSE(camera->HasSecondStream()) << cases[i].name;
        indexes[cases[i].name] = camera->GetChannelIndex();
        ASSERT_TRUE(DropAndPlay(Cells().at(i), camera));
    }
    const auto siteOf = [&](pugi::xml_node root, const auto& c) {
        const pugi::xml_node nvr
            = root.child("Devices").find_child_by_attribute("NVR", "Name", c.nvr);
        return nvr.find_child_by_attribute(
            "Site", "Index", std::to_string(indexes[c.name]).c_str());
    };
    RestartWithSettings([&](pugi::xml_node root) {
        for (const auto& c : cases) {
            pugi::xml_node site = siteOf(root, c);
            ASSERT_TRUE(site) << c.name;
            site.attribute("AutoSwitch").set_value("0");
            site.attribute("StreamType").set_value("1");
        }
    });
    if (HasFatalFailure())
        return;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSiteInfo* camera = Channel(KeyOf(QLatin1String(c.name)));
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->GetStreamIndex(), 0)
            << "its only stream, as the menu and Device Info say";
        EXPECT_EQ(WidthShownBy(QLatin1String(c.name), c.width), c.width);
        auto* nvr = static_cast<CNVSInfo*>(camera->GetParent());
        EXPECT_EQ(nvr->GetChannelSettings().at(indexes[c.name]).StreamType, 1);
    }
    ASSERT_TRUE(m_doc->SaveSettings());
    QByteArray plain;
    ASSERT_TRUE(DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain));
    pugi::xml_document stored;
    ASSERT_TRUE(stored.load_buffer(plain.constData(), size_t(plain.size())));
    for (const auto& c : cases)
        EXPECT_STREQ(siteOf(stored.document_element(), c).attribute("StreamType").value(), "1")
            << c.name << ": the stored choice is saved as it was";
}
