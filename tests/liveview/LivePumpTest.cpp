/*
 * Drives the live view pump through whole passes against a simulated world of NVRs, and checks two
 * of its rules, row headers and time texts, by themselves. The fixture logs in to the NVRs, puts
 * each tested channel in a tile with a window of its own, and a pass then fetches, decodes and
 * draws. Time stands still until a test moves the clock, which decides whether a pass finds a new
 * image. Flush after a pass lets decodes still under way end and be drawn, so that counters and
 * surfaces can be compared. The simulator counts locks, which have to balance after faults too.
 */
#include "liveview/LivePump.h"

#include "cameractl/Panorama.h"
#include "cameractl/PanoramaManager.h"
#include "cameractl/TileDewarper.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewHost.h"
#include "liveview/ViewerManager.h"
#include "tests/common/RecordingLiveviewHost.h"
#include "tests/devices/DeviceTestSupport.h"

#include <QTimeZone>
#include <QTransform>
#include <QWidget>

#include <map>
#include <memory>

namespace {

const char* kWorld = R"XML(<VyraSimWorld>
  <NVR family="moll" host="127.0.0.1" port="1095" name="Moll" user="admin" password="admin">
    <Channel name="Corridor"><Stream width="640" height="360" codec="JPEG" fps="25"/></Channel>
    <Channel name="Lobby"><Stream width="320" height="240" codec="H264" fps="25"/></Channel>
  </NVR>
  <NVR family="kest" host="127.0.0.1" port="18000" name="Kest" user="admin" password="admin">
    <Channel name="Dock"><Stream width="400" height="300" codec="JPEG" fps="25"/></Channel>
    <Channel name="Gate"><Stream width="320" height="240" codec="H264" fps="25"/></Channel>
  </NVR>
  <NVR family="moll" host="127.0.0.2" port="1095" name="Spare" user="admin" password="admin">
    <Channel name="Yard"><Stream width="320" height="240" codec="JPEG" fps="25"/></Channel>
  </NVR>
  <Camera host="127.0.0.1" port="18081" plugin="8" name="Door" user="admin" password="admin">
    <Stream width="640" height="480" codec="JPEG" fps="25"/>
  </Camera>
</VyraSimWorld>)XML";

// Green and blue have to be low as well, or white would pass: (255, 255, 255) fails, while a text
// edge blended with black to (130, 0, 0) still counts.
bool IsRed(QRgb p)
{
    return qRed(p) > 120 && qGreen(p) < 80 && qBlue(p) < 80;
}

class LivePumpTest : public devtest::SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_TRUE(LoadWorld(kWorld));
        // The manual clock is set before the NVRs connect, so their images start from a known
        // time: 1765700000 seconds since 1970, given in milliseconds.
        vyrasim::SimControl::UseManualClock(1765700000000);
        MakeFrame();
        m_viewers.SetLiveAllowedQuery([](const QString&) { return true; });
        // The inner branch runs for the first host alone, so the devices are added in the order
        // Moll, Kest, Spare. Spare stays in the list without a tile, while m_moll and m_kest point
        // at the two NVRs on 127.0.0.1.
        for (const char* host : { "127.0.0.1", "127.0.0.2" }) {
            auto moll = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
            Login(*moll, host, QStringLiteral("1095"));
            ASSERT_TRUE(moll->Connect(-1));
            m_devices.AddDevice(moll);
            if (QLatin1String(host) == QLatin1String("127.0.0.1")) {
                m_moll = moll;
                auto kest = CNVSInfo::CreateByPlugin(QStringLiteral("KestNVRLV"), nullptr);
                Login(*kest, host, QStringLiteral("18000"));
                ASSERT_TRUE(kest->Connect(-1));
                m_devices.AddDevice(kest);
                m_kest = kest;
            }
        }
        m_pump = std::make_unique<CLivePump>(m_devices, m_viewers, &m_host);
        m_pump->SetPoolWorkers(2);
        // Reset last, so that locks taken while connecting do not enter the counts the tests
        // check.
        vyrasim::SimControl::ResetLockStats();
    }
    // The pump goes first because it works on the viewers and devices handed to it. The tiles go
    // before the devices whose channels they show. A test may have reset the pump already;
    // resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_pump.reset();
        m_viewers.RemoveAll();
        m_devices.DisconnectAll();
        SimFixture::TearDown();
    }
    static void Login(CNVSInfo& nvr, const char* host, const QString& port)
    {
        // The port tells the second family from the first, and the host tells Moll from Spare,
        // which share port 1095. The name matters to the tests: it is the part before the slash in
        // a tile's text, as in "Moll/Corridor".
        nvr.SetName(port == QLatin1String("18000")                  ? QStringLiteral("Kest")
                : QLatin1String(host) == QLatin1String("127.0.0.1") ? QStringLiteral("Moll")
                                                                    : QStringLiteral("Spare"));
        nvr.SetIP(QString::fromLatin1(host));
        nvr.SetPort(port, 0);
        nvr.SetUsername(QStringLiteral("admin"));
        nvr.SetPassword(QStringLiteral("admin"));
    }
    // A tile in its own 320 x 180 window for a channel of an NVR.
    CViewerInfo* Show(const std::shared_ptr<CNVSInfo>& nvr, int channel)
    {
        const QString key = (*nvr->Channels())[size_t(channel)]->GetFullID();
        return ShowKey(key);
    }
    // The cell number is the count of windows made so far, taken before the new one is added, so
    // the first tile gets cell 0. Removing viewers does not shrink m_windows, so a tile made later
    // in the same test gets a fresh cell and the older windows stay alive. The result is null when
    // the viewer is not found. The pointer is good until the viewer is removed.
    CViewerInfo* ShowKey(const QString& key)
    {
        auto w = std::make_unique<QWidget>();
        w->resize(320, 180);
        const int cell = int(m_windows.size());
        QString id;
        m_viewers.AddViewer(cell, w.get(), key, 320, 180, &id, true, 0, QString(), true);
        m_windows.push_back(std::move(w));
        CViewerInfo* tile = nullptr;
        m_viewers.FindByUUID(id, &tile);
        return tile;
    }
    // The counts run on from SetUp and are not reset between the cases of a test, so a lock left
    // open in one case also shows in the cases after it.
    static void ExpectBalancedLocks()
    {
        const vyrasim::LockStats s = vyrasim::SimControl::GetLockStats();
        EXPECT_EQ(s.outstanding, 0);
        EXPECT_EQ(s.locks, s.unlocks);
        EXPECT_EQ(s.badUnlocks, 0);
        EXPECT_EQ(s.badCookies, 0);
    }
    // Looks at one row, 90 of 180 in these tiles, and needs at least 11 coloured pixels there, so
    // a stray pixel does not pass for a picture.
    static bool HasPicture(CViewerInfo& t)
    {
        // The middle row has colours that neither black nor the red texts have.
        const QImage& s = t.Surface();
        int coloured = 0;
        for (int x = 0; x < s.width(); ++x) {
            const QRgb p = s.pixel(x, s.height() / 2);
            coloured += std::max(qGreen(p), qBlue(p)) > 60 ? 1 : 0;
        }
        return coloured > 10;
    }

    vyra::test::RecordingLiveviewHost m_host;
    CDeviceManager m_devices;
    CViewerManager m_viewers;
    std::shared_ptr<CNVSInfo> m_moll;
    std::shared_ptr<CNVSInfo> m_kest;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    // Declared last, so it is destroyed before the host, devices and viewers it was built with.
    std::unique_ptr<CLivePump> m_pump;
};

} // namespace

TEST_F(LivePumpTest, FourChannelsOfBothFamiliesShowPicturesWithNamesAndTimes)
{
    CViewerInfo* tiles[4] = { Show(m_moll, 0), Show(m_moll, 1), Show(m_kest, 0), Show(m_kest, 1) };
    m_pump->Pass();
    // Has to stay a reference: the later checks read the counters through it as further passes
    // raise them, while drawn below is a copy that holds the old value.
    const LivePumpStats& s = m_pump->Stats();
    EXPECT_EQ(s.framesDecoded, 1) << "the maker's JPEG channel";
    EXPECT_EQ(s.rowFrames, 3) << "H.264 rows and the second family's JPEG as rows";
    const char* names[4] = { "Moll/Corridor", "Moll/Lobby", "Kest/Dock", "Kest/Gate" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->Display().Name, QString::fromLatin1(names[i]));
        EXPECT_FALSE(tiles[i]->IsConnecting()) << names[i];
        EXPECT_TRUE(HasPicture(*tiles[i])) << names[i];
        // Ten characters of date, a space and eight of time, as in "2025/12/14 08:13:20", make 19.
        EXPECT_EQ(tiles[i]->Display().TimeText.size(), 19) << names[i];
    }
    EXPECT_EQ(tiles[0]->Display().SourceWidth, 640);
    EXPECT_EQ(tiles[2]->Display().SourceWidth, 400);
    ExpectBalancedLocks();

    // No new image: the maker's channels are skipped by their image id; the second family has
    // no image id and draws again. Later pictures are drawn once their decode has ended.
    const long long drawn = s.tilesDrawn;
    m_pump->Pass();
    m_pump->Flush();
    EXPECT_EQ(s.tilesDrawn - drawn, 2);
    // One frame further, all four channels have a new image, so the difference grows from 2 to 2 +
    // 4 = 6.
    vyrasim::SimControl::AdvanceClock(40);
    m_pump->Pass();
    m_pump->Flush();
    EXPECT_EQ(s.tilesDrawn - drawn, 6);
    ExpectBalancedLocks();

    // A guard holds the pass off.
    {
        // The block ends the guard's life; were it still alive further down, the pass that has to
        // close the decoder would be held off too.
        CPumpGuard guard;
        m_pump->Pass();
        EXPECT_EQ(s.skippedPasses, 1);
    }
    // A channel no tile shows gives up its decoder.
    EXPECT_EQ(m_pump->OpenDecoders(), 1);
    // The one open decoder is Corridor's, as the other three channels arrive as rows. It is
    // counted again after a pass has run without tiles.
    m_viewers.RemoveAll();
    m_pump->Pass();
    EXPECT_EQ(m_pump->OpenDecoders(), 0);
}

TEST_F(LivePumpTest, ChannelFaultsEndTheStepWithBalancedLocks)
{
    struct Case {
        const char* what;
        bool kest; // the second family's JPEG channel (rows), else the maker's JPEG channel
        vyrasim::ImageFault fault;
        bool drawn;
        int badHeaders;
        int decodeErrors;
    };
    // Starts from a fault that changes nothing and lets the given lambda set the fields that
    // matter. The parameter is auto because each lambda has a type of its own.
    auto fault = [](auto set) {
        vyrasim::ImageFault f;
        set(f);
        return f;
    };
    // Widths up to and including 5000 are accepted and 5001 is not; a height of 2 keeps those
    // images small. A refused lock raises neither counter: there is no header to judge and no data
    // to decode. In each case that is not drawn, the tile goes on connecting.
    const Case cases[] = {
        { "plain rows", true, {}, true, 0, 0 },
        { "32-bit header", true, fault([](auto& f) { f.bitCount = 32; }), false, 1, 0 },
        { "JPEG header on rows", true, fault([](auto& f) { f.compression = 4; }), false, 1, 0 },
        { "0 wide", true, fault([](auto& f) {
             f.width = 0;
             f.height = 0;
         }),
            false, 1, 0 },
        { "5000 wide", true, fault([](auto& f) {
             f.width = 5000;
             f.height = 2;
         }),
            true, 0, 0 },
        { "5001 wide", true, fault([](auto& f) {
             f.width = 5001;
             f.height = 2;
         }),
            false, 1, 0 },
        { "lock refused", true, fault([](auto& f) { f.refuseLock = true; }), false, 0, 0 },
        { "JPEG that does not decode", false, fault([](auto& f) { f.corruptJpeg = true; }), false,
            0, 1 },
        { "lock refused on JPEG", false, fault([](auto& f) { f.refuseLock = true; }), false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_viewers.RemoveAll();
        // A new pump starts its counters at 0, so the expected numbers are those of this case
        // alone. The tiles of the case before are removed first.
        m_pump = std::make_unique<CLivePump>(m_devices, m_viewers, &m_host);
        vyrasim::SimControl::SetImageFault(
            c.kest ? "127.0.0.1:18000" : "127.0.0.1:1095", 0, c.fault);
        // Moves on to an image made after the fault was set.
        vyrasim::SimControl::AdvanceClock(40);
        CViewerInfo* tile = Show(c.kest ? m_kest : m_moll, 0);
        // Fitted in ratio to 320 pixels, it would be 2 * 320 / 5000, about 0.13 pixel high, and
        // the middle row could miss it.
        tile->Display().Ratio = false; // a 5000 x 2 picture still fills the tile
        m_pump->Pass();
        EXPECT_EQ(HasPicture(*tile), c.drawn);
        EXPECT_EQ(tile->IsConnecting(), !c.drawn);
        EXPECT_EQ(m_pump->Stats().badRowHeaders, c.badHeaders);
        EXPECT_EQ(m_pump->Stats().decodeErrors, c.decodeErrors);
        ExpectBalancedLocks();
        // An empty fault puts the channel back in order, so that it does not reach beyond this
        // case.
        vyrasim::SimControl::SetImageFault(c.kest ? "127.0.0.1:18000" : "127.0.0.1:1095", 0, {});
    }
}

TEST_F(LivePumpTest, WaitingTilesAreDrawnOncePerPass)
{
    // A direct camera that is not connected, with three NVRs in the list.
    QString id;
    CDevice* camera
        = m_devices.CreateDevice(1, QStringLiteral("Mollavex"), QStringLiteral("Door"), id);
    ASSERT_TRUE(camera);
    // The downcast is unchecked: it relies on CreateDevice having made a camera here.
    CViewerInfo* tile = ShowKey(static_cast<CSiteInfo*>(camera)->GetFullID());
    m_pump->Pass();
    // The tile belongs to none of the three NVRs, so a pass that drew waiting tiles once per NVR
    // would count 3 here. Its name is plain "Door", with no NVR name before it.
    EXPECT_EQ(m_pump->Stats().connectingDrawn, 1);
    EXPECT_EQ(tile->Display().Name, QStringLiteral("Door"));
    EXPECT_TRUE(tile->IsConnecting());
    int red = 0;
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 180; ++y)
            red += IsRed(tile->Surface().pixel(x, y)) ? 1 : 0;
    EXPECT_GT(red, 20) << "the name and Connecting in red";
    ExpectBalancedLocks();
}

// A fisheye camera turned in its cell: the engine is handed the turned frame and its view is
// drawn as it comes, so the views stay upright and fill the cell. A tile whose engine gives no
// view yet, and a tile without dewarping, show the turned frame.
TEST_F(LivePumpTest, ATurnedFisheyeIsDewarpedFromTheTurnedFrame)
{
    CPanoramaManager engines;
    CTileDewarper dewarper(engines);
    std::map<QString, QImage> handed; // by viewer ID
    m_pump->SetDewarpHook([&](CViewerInfo& tile, const QImage& frame) {
        // A deep copy keeps the frame as it was during the call, whatever happens to the pump's
        // image afterwards.
        handed[tile.GetViewerID()] = frame.copy();
        return dewarper.Process(tile, frame);
    });
    // All show the 640 x 360 channel; kit 3 never gets ready, so its tile keeps the frame.
    CViewerInfo* upright = Show(m_moll, 0);
    CViewerInfo* turned = Show(m_moll, 0);
    CViewerInfo* idle = Show(m_moll, 0);
    CViewerInfo* plain = Show(m_moll, 0);
    // Texts are off so that the surfaces hold nothing but the picture and can be compared pixel by
    // pixel. The plain tile is turned as well, which makes it the reference for the idle one.
    for (CViewerInfo* t : { upright, turned, idle, plain }) {
        t->SetOSDNameEnabled(false);
        t->SetOSDTimeEnabled(false);
        CViewerDisplaySettings& d = t->Display();
        d.PanoEnabled = t != plain;
        d.PanoSdkType = t == idle ? 3 : 1;
        d.PanoCamPos = 1;
        d.PanoDisplayMode = 2;
        d.Rotation = t == upright ? 0 : 90;
    }
    m_pump->Pass();
    m_pump->Flush();
    ASSERT_EQ(handed.count(upright->GetViewerID()), 1u);
    ASSERT_EQ(handed.count(turned->GetViewerID()), 1u);
    const QImage frame = handed[upright->GetViewerID()];
    ASSERT_EQ(frame.size(), QSize(640, 360));
    const QImage turnedFrame = frame.transformed(QTransform().rotate(90));
    EXPECT_EQ(handed[turned->GetViewerID()], turnedFrame);

    // The views of both tiles are those of their frames dewarped for an upright cell.
    const QImage uprightView = dewarper.ProcessOnce(*upright, frame);
    // The upright tile's settings are used for the turned frame on purpose: its rotation is 0, so
    // the turn can come from the frame alone. If the pump turned the finished view once more, the
    // turned tile would differ from this.
    const QImage turnedView = dewarper.ProcessOnce(*upright, turnedFrame);
    ASSERT_EQ(turnedView.size(), QSize(320, 180));
    // If both views were alike, the checks below could not tell a turned frame from an upright
    // one.
    ASSERT_NE(uprightView, turnedView);
    // QImage compares formats as well as pixels, so the surface is brought to the format of the
    // views.
    auto shown
        = [](const CViewerInfo* t) { return t->Surface().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(shown(upright), uprightView);
    EXPECT_EQ(shown(turned), turnedView);
    EXPECT_EQ(turned->Display().SourceWidth, 320);
    EXPECT_EQ(turned->Display().SourceHeight, 180);

    EXPECT_EQ(handed[idle->GetViewerID()], turnedFrame);
    // A quarter turn swaps the sides: 640 x 360 becomes 360 x 640. The dewarped tile above reports
    // the size of its view instead, 320 x 180.
    EXPECT_EQ(idle->Display().SourceWidth, 360);
    EXPECT_EQ(idle->Display().SourceHeight, 640);
    EXPECT_EQ(shown(idle), shown(plain));
    EXPECT_TRUE(HasPicture(*plain));
    EXPECT_EQ(plain->Display().SourceWidth, 360);

    // The hook refers to locals of this test, while the pump lives on until TearDown, so it is
    // taken out before they go.
    m_pump->SetDewarpHook(nullptr);
    for (CViewerInfo* t : { upright, turned, idle })
        dewarper.Forget(*t);
}

TEST(LivePumpRules, RowHeaderChecks)
{
    struct Case {
        int bits, compression, w, h;
        uint32_t sizeImage;
        // A size of 0 counts as not stated; a stated one has to cover the rows, here 640 * 480 * 3
        // = 921600 bytes, and one byte less fails. A negative height, which marks top-down rows in
        // a BITMAPINFO, is refused.
        bool valid;
    } cases[] = {
        { 24, 0, 640, 480, 0, true },
        { 24, 0, 640, 480, 640 * 480 * 3, true },
        { 24, 0, 640, 480, 640 * 480 * 3 - 1, false },
        { 32, 0, 640, 480, 0, false },
        { 24, 4, 640, 480, 0, false },
        { 24, 0, 0, 480, 0, false },
        { 24, 0, 640, -480, 0, false },
        { 24, 0, 5000, 5000, 0, true },
        { 24, 0, 5001, 10, 0, false },
        { 24, 0, 10, 5001, 0, false },
    };
    for (const Case& c : cases) {
        BITMAPINFO bmi;
        bmi.bmiHeader.biBitCount = uint16_t(c.bits);
        bmi.bmiHeader.biCompression = uint32_t(c.compression);
        bmi.bmiHeader.biWidth = c.w;
        bmi.bmiHeader.biHeight = c.h;
        bmi.bmiHeader.biSizeImage = c.sizeImage;
        EXPECT_EQ(CLivePump::RowHeaderValid(bmi), c.valid) << c.bits << " " << c.w << "x" << c.h;
    }
}

TEST(LivePumpRules, FrameTimeTexts)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1765700000, QTimeZone::utc());
    // The second argument shifts the text by hours: 1 turns 08:13:20 into 09:13:20. A frame time
    // of 0 gives the text of now rather than a date in 1970.
    EXPECT_EQ(
        CLivePump::FrameTimeText(1765700000, 0, false, now), QStringLiteral("2025/12/14 08:13:20"));
    EXPECT_EQ(
        CLivePump::FrameTimeText(1765700000, 1, false, now), QStringLiteral("2025/12/14 09:13:20"));
    EXPECT_EQ(CLivePump::FrameTimeText(0, 0, false, now), QStringLiteral("2025/12/14 08:13:20"));
}

// The texts the drawer keeps for a tile go with the tile: tiles that come and go (tour steps,
// layout switches; each new tile has a new viewer ID) leave only the live ones cached.
TEST_F(LivePumpTest, TextsOfGoneTilesAreForgotten)
{
    for (int round = 0; round < 3; ++round) {
        CViewerInfo* kept = Show(m_moll, 0);
        CViewerInfo* gone = Show(m_kest, 1);
        ASSERT_TRUE(kept && gone);
        // Copied first, because the tile is gone once RemoveViewer returns. The counts below fall
        // without another pass, so the removal itself drops the texts.
        const QString goneId = gone->GetViewerID();
        m_pump->Pass();
        m_pump->Flush();
        EXPECT_EQ(m_pump->Drawer().CachedTileCount(), 2u) << round;
        ASSERT_TRUE(m_viewers.RemoveViewer(goneId));
        EXPECT_EQ(m_pump->Drawer().CachedTileCount(), 1u) << round;
        m_viewers.RemoveAll();
        EXPECT_EQ(m_pump->Drawer().CachedTileCount(), 0u) << round;
    }
    // A pump that is gone is not told of tiles going after it.
    Show(m_moll, 1);
    m_pump->Pass();
    // The reverse of the order in TearDown's usual case: the tile is still there when the pump
    // dies, and its removal must not reach the dead pump.
    m_pump.reset();
    m_viewers.RemoveAll();
}
