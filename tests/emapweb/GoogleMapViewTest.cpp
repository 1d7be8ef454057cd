// The geographic page in the web engine: offline, locked down, and answering as the program
// expects. Needs a display (run under xvfb-run) and the page files beside the test program.
#include "emap/web/GoogleMapView.h"
#include "emap/EMapRecord.h"
#include "emap/GoogleMapViewHost.h"
#include "emap/WebPage.h"
#include "emap/web/MapRequestInterceptor.h"
#include "emap/web/MapTileSchemeHandler.h"
#include "emap/web/MapWebPage.h"
#include "platform/core/Waits.h"
#include "tests/common/Contrast.h"
#include "tests/common/RecordingGoogleMapViewHost.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWebEngineView>

#include <cmath>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace vyra;

namespace {

// What the program's registration does before the application object exists.
const bool g_engineSetUp = [] {
    // Qt accepts the shared-context attribute and custom schemes only before the application is
    // constructed. As the initializer of a namespace-level constant, this runs ahead of main.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CMapTileSchemeHandler::RegisterScheme();
    return true;
}();

// Gives each test its own host recorder, script helper and temporary folder. Open has to come
// before Js, Call or a click, since those go through m_view or the page in m_host.last; the tile
// test calls PaintTiles before Open.
class GoogleMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("emapweb"));
        // The folder is static and would otherwise carry over from an earlier test. An empty one
        // means no tiles.
        CMapTileSchemeHandler::SetTileFolder(QString());
    }
    // Destroys the view while m_host, whose address it was given, still exists.
    void TearDown() override { m_view.reset(); }

    // Shows the view and waits in two stages: for the engine's load signal, then for the host to
    // record a loaded URL. A failed ASSERT leaves only this function, not the test that called it.
    void Open()
    {
        m_view = std::make_unique<CGoogleMapView>(&m_host);
        ASSERT_NE(m_view->WebView(), nullptr) << m_view->Notice().toStdString();
        m_view->resize(800, 600);
        m_view->show();
        // The page outlives this call and may finish loading again later: the slot holds its
        // own state and is disconnected before returning.
        struct Load {
            bool finished = false;
            bool ok = false;
        };
        auto load = std::make_shared<Load>();
        const QMetaObject::Connection c
            = QObject::connect(m_view->Page(), &QWebEnginePage::loadFinished, [load](bool b) {
                  load->finished = true;
                  load->ok = b;
              });
        // Starts the load, so the slot above has to be connected by now or an early signal would
        // be missed.
        m_view->OnInitialUpdate();
        WaitPumping([&] { return load->finished; }, 30000);
        QObject::disconnect(c);
        ASSERT_TRUE(load->finished && load->ok) << "page did not load";
        // A finished load does not yet mean the page can be used; the first entry in loadedUrls
        // shows that it has reported to the host.
        const bool ready = WaitPumping([this] { return !m_host.loadedUrls.isEmpty(); }, 30000);
        if (!ready) {
            // What the page got to, for the failure message.
            const QString state = Js(
                QStringLiteral(
                    "document.readyState + ' L:' + typeof L + ' qt:' + typeof qt + ' channel:' + "
                    "typeof QWebChannel + ' map:' + !!vyraMap"))
                                      .toString();
            FAIL() << "page not ready: " << m_view->Page()->url().toString().toStdString() << " "
                   << state.toStdString();
        }
    }

    // Runs a script in the page and waits for its value.
    QVariant Js(const QString& script)
    {
        // A late answer (after a time-out) must not write into a finished call.
        struct Answer {
            QVariant value;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        // runJavaScript returns at once and the answer arrives through the event loop, hence the
        // pumping wait below. The lambda shares ownership of the answer, so it stays valid
        // whenever the callback comes.
        m_view->Page()->runJavaScript(script, [answer](const QVariant& v) {
            answer->value = v;
            answer->done = true;
        });
        // EXPECT rather than ASSERT, because this function returns a value. After a time-out the
        // caller gets an invalid QVariant, which reads as false, 0 or an empty string.
        EXPECT_TRUE(WaitPumping([&] { return answer->done; }, 20000)) << script.toStdString();
        return answer->value;
    }
    // Asks the page again and again until the condition is true or the time is up. Each round is a
    // full Js call, with its own 20-second limit and its own pumping inside the outer wait.
    bool WaitJs(const QString& condition, int ms = 20000)
    {
        return WaitPumping([&] { return Js(condition).toBool(); }, ms);
    }
    void Call(const QString& name, const QStringList& args)
    {
        ASSERT_TRUE(Page().InvokeScript(name, args)) << name.toStdString();
    }
    void PaintTiles(int zoom)
    {
        const QString folder = m_root + QStringLiteral("/tiles");
        // A whole zoom level is 2^zoom tiles each way, so zoom 2 gives 4 by 4, or 16 files named
        // zoom/x/y.png.
        const int n = 1 << zoom;
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                const QString dir = QStringLiteral("%1/%2/%3").arg(folder).arg(zoom).arg(x);
                QDir().mkpath(dir);
                QImage tile(256, 256, QImage::Format_RGB32);
                // A chequerboard of two greens. Both have green above 160 and red below 160, which
                // is what the screenshot test counts; other colours here would need other limits
                // there.
                tile.fill((x + y) % 2 ? QColor(120, 170, 120) : QColor(150, 200, 150));
                tile.save(QStringLiteral("%1/%2.png").arg(dir).arg(y));
            }
        }
        CMapTileSchemeHandler::SetTileFolder(folder);
    }

    // The page loaded last, to run its scripts.
    CWebPage& Page()
    {
        // Set anew on each use, so that scripts go to the latest page after a reload. A null page
        // is refused by SetDocument, and the one held before stays.
        m_page.SetDocument(m_host.last);
        return m_page;
    }
    // The records the pages packed, decoded; a record that does not decode is left out.
    std::vector<EMapRecordAnswer> Records() const
    {
        // Built afresh from all raw records on each call. Sizes and positions therefore count
        // decodable records only, in the order they arrived.
        std::vector<EMapRecordAnswer> out;
        for (const QByteArray& record : m_host.records) {
            EMapRecordAnswer answer;
            if (DecodeEMapRecord(record, answer))
                out.push_back(answer);
        }
        return out;
    }

    QString m_root;
    // Stands in for the program: it keeps the loaded URLs, the packed records and the last page
    // object for the tests to read.
    test::RecordingGoogleMapViewHost m_host;
    CWebPage m_page;
    std::unique_ptr<CGoogleMapView> m_view;
};

TEST_F(GoogleMapViewTest, LoadsOfflineAndDeclaresItsFunctions)
{
    Open();
    ASSERT_TRUE(m_host.last);
    for (const char* f :
        { "SetMapPosition", "placeMarker1", "NewCameraInfo", "MoveTo", "QueryMapInfo" })
        EXPECT_TRUE(m_host.last->DeclaresFunction(QString::fromLatin1(f))) << f;
    // Every browser window has an alert function, but the page did not declare it, so it cannot be
    // called from the program.
    EXPECT_FALSE(Page().InvokeScript(QStringLiteral("alert"), { QStringLiteral("x") }));
    // Leaflet came from the files beside the program.
    EXPECT_TRUE(Js(QStringLiteral("typeof L === 'object' && !!vyraMap")).toBool());
    // No tile folder: no tile loaded, the plain background shows.
    EXPECT_EQ(
        Js(QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length")).toInt(), 0);
}

TEST_F(GoogleMapViewTest, CallsReturnTheFunctionsValueAndFailWhenItThrows)
{
    Open();
    // The order is zoom, longitude, latitude, while QueryMapInfo answers with longitude, latitude,
    // zoom.
    Call(QStringLiteral("SetMapPosition"),
        { QStringLiteral("12"), QStringLiteral("121.500000"), QStringLiteral("24.250000") });
    QVariant view;
    ASSERT_TRUE(Page().InvokeScript(QStringLiteral("QueryMapInfo"), {}, &view));
    EXPECT_EQ(view.toStringList(),
        (QStringList {
            QStringLiteral("121.500000"), QStringLiteral("24.250000"), QStringLiteral("12") }));
    // A function that returns nothing still succeeds and overwrites this marker with a null value.
    // The throwing call further down must leave its marker as it was, so the two cases can be told
    // apart.
    QVariant nothing = QStringLiteral("kept");
    EXPECT_TRUE(Page().InvokeScript(
        QStringLiteral("MoveTo"), { QStringLiteral("121.4"), QStringLiteral("24.2") }, &nothing));
    EXPECT_TRUE(nothing.isNull()) << "a function without a value";

    // The map breaks: the function that uses it raises an error, and the call says so.
    Js(QStringLiteral("vyraMap.setView = function () { throw new Error('broken'); }; 1"));
    QVariant result = QStringLiteral("kept");
    EXPECT_FALSE(Page().InvokeScript(
        QStringLiteral("MoveTo"), { QStringLiteral("1"), QStringLiteral("2") }, &result));
    EXPECT_EQ(result, QVariant(QStringLiteral("kept")));
    ASSERT_TRUE(m_host.last);
    // The same failure asked of the page object directly, without CWebPage between. The null
    // pointer means that no result is wanted.
    EXPECT_FALSE(m_host.last->CallFunction(QStringLiteral("SetMapPosition"),
        { QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2") }, nullptr));
    EXPECT_TRUE(Page().InvokeScript(QStringLiteral("QueryMapInfo"), {}))
        << "the other functions still answer";
}

TEST_F(GoogleMapViewTest, NavigationAwayAndFileFetchesFail)
{
    Open();
    // Noted before the attempts, to compare with afterwards.
    const QUrl url = m_view->Page()->url();
    // The fetch settles later, so its outcome is parked in a window property and polled. The
    // closing 1 gives the script a plain value to return instead of a promise.
    Js(QStringLiteral("window.__fetch = 'pending';"
                      "fetch('file:///etc/hostname').then(function(){ window.__fetch = 'read'; },"
                      " function(){ window.__fetch = 'failed'; }); 1"));
    EXPECT_TRUE(WaitJs(QStringLiteral("window.__fetch !== 'pending'")));
    EXPECT_EQ(Js(QStringLiteral("window.__fetch")).toString(), QStringLiteral("failed"));
    Js(QStringLiteral(
        "window.open('http://127.0.0.1:9/'); location.href = 'http://127.0.0.1:9/'; 1"));
    QTest::qWait(0);
    // A navigation that must not happen gives no signal to wait for, so the page simply gets a
    // fixed time in which it could have left.
    PumpMessages(300);
    EXPECT_EQ(m_view->Page()->url(), url);
    // The request rule is asked directly, so no network is needed: one address has a foreign host,
    // the other is a local file outside the page folder.
    EXPECT_FALSE(CMapRequestInterceptor::Allows(
        QUrl(QStringLiteral("https://tile.example/1/2/3.png")), CGoogleMapView::PageFolder()));
    EXPECT_FALSE(CMapRequestInterceptor::Allows(QUrl(QStringLiteral("file:///etc/hostname")),
        QDir(CGoogleMapView::PageFolder()).canonicalPath()));
    // A tile request names only numbers inside the folder.
    EXPECT_TRUE(CMapTileSchemeHandler::TilePath(
        QUrl(QStringLiteral("vyratile:tiles/../../x.png")), QStringLiteral("/t"))
                    .isEmpty());
    // In this URL "tiles" is the host, not part of the path. Only /3/4/5.png is added to the
    // folder.
    EXPECT_EQ(CMapTileSchemeHandler::TilePath(
                  QUrl(QStringLiteral("vyratile://tiles/3/4/5.png")), QStringLiteral("/t")),
        QStringLiteral("/t/3/4/5.png"));
}

TEST_F(GoogleMapViewTest, HostileNamesStayText)
{
    Open();
    // The quote would end a string literal if the call were put together as script text, and the
    // markup would create an element if the name were set as HTML. Each covers a way in that the
    // other does not.
    const QString quote = QStringLiteral("');alert(1);//");
    const QString markup = QStringLiteral("<img src=x onerror=alert(2)>");
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("a"), quote, QStringLiteral("121"), QStringLiteral("24.8") });
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("b"), markup, QStringLiteral("121.01"), QStringLiteral("24.88") });
    ASSERT_TRUE(
        WaitJs(QStringLiteral("document.querySelectorAll('.leaflet-tooltip').length === 2")));
    // A NodeList has no map function of its own, so the one from Array is borrowed. textContent
    // gives the characters as shown, which must equal the names passed in.
    const QStringList names = Js(
        QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.leaflet-tooltip'), "
                       "function (t) { return t.textContent; })"))
                                  .toStringList();
    EXPECT_TRUE(names.contains(quote));
    EXPECT_TRUE(names.contains(markup));
    // No img element exists, so the markup was never parsed as HTML.
    EXPECT_EQ(
        Js(QStringLiteral("document.querySelectorAll('.leaflet-tooltip img').length")).toInt(), 0);
    // An image's error handler runs only after its load has failed, so a dialog could come late.
    // The count is read after this pause.
    PumpMessages(200);
    EXPECT_EQ(static_cast<CMapWebPage*>(m_view->Page())->RefusedDialogs(), 0);
    // Markers placed by the program send nothing back; records come from what the user does in the
    // page.
    EXPECT_TRUE(m_host.records.isEmpty());
    // Replacing by ID: still two markers.
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("121"), QStringLiteral("24") });
    EXPECT_TRUE(
        WaitJs(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length === 2")));
}

TEST_F(GoogleMapViewTest, ClickPlacesDragMovesAndSaveAddsAMap)
{
    Open();
    Call(QStringLiteral("SetMapPosition"),
        { QStringLiteral("15"), QStringLiteral("121.000000"), QStringLiteral("24.800000") });
    // Puts the page in placing mode: the next click on the map sets this camera down under the key
    // nvr/ch1.
    Call(QStringLiteral("NewCameraInfo"), { QStringLiteral("nvr/ch1"), QStringLiteral("Lobby") });
    ASSERT_TRUE(
        WaitJs(QStringLiteral("document.getElementById('placing').style.display === 'block'")));

    const QPoint at(400, 350);
    // The map itself converts the pixel, before the click, so the test needs no projection formula
    // of its own.
    const QVariantList expected
        = Js(QStringLiteral("(function(){ var p = vyraMap.containerPointToLatLng([%1, %2]); return "
                            "[p.lng, p.lat]; })()")
                 .arg(at.x())
                 .arg(at.y()))
              .toList();
    ASSERT_EQ(expected.size(), 2);
    // Qt WebEngine takes mouse input in an inner widget, the focus proxy. Events sent to the view
    // itself would not reach the page.
    QWidget* input = m_view->WebView()->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitPumping([this] { return !Records().empty(); }, 10000));
    EMapRecordAnswer placed = Records().back();
    EXPECT_EQ(placed.kind, 1);
    EXPECT_EQ(placed.key, QStringLiteral("nvr/ch1"));
    // With 256-pixel tiles, one pixel at zoom 15 is 360 / (256 * 32768), about 0.000043 degrees of
    // longitude. The tolerance of 0.00001 therefore notices a click that is one pixel off.
    EXPECT_NEAR(placed.longitude, expected[0].toDouble(), 1e-5);
    EXPECT_NEAR(placed.latitude, expected[1].toDouble(), 1e-5);

    // The marker dragged: a move of the same key.
    Js(QStringLiteral("vyraMap.eachLayer(function (l) { if (l.getLatLng && l.dragging) {"
                      " l.setLatLng([24.81, 121.02]); l.fire('dragend'); } }); 1"));
    // The script moves the marker and fires dragend itself, so the page's handler runs without a
    // real mouse drag.
    ASSERT_TRUE(WaitPumping([this] { return Records().size() >= 2; }, 10000));
    EXPECT_EQ(Records().back().kind, 2);
    EXPECT_EQ(Records().back().key, QStringLiteral("nvr/ch1"));
    // Leaflet takes latitude first, so 24.81 is the latitude; the page's own functions take
    // longitude first.
    EXPECT_NEAR(Records().back().latitude, 24.81, 1e-5);

    // Saving the view adds a map and says so on the button.
    const QVariantList save
        = Js(QStringLiteral("(function(){ var r = document.querySelector('.vyra-save')"
                            ".getBoundingClientRect(); return [Math.round(r.x + r.width / 2),"
                            " Math.round(r.y + r.height / 2)]; })()"))
              .toList();
    // Without a save button the script throws and the list is empty, so this stops the test before
    // the indexing below.
    ASSERT_EQ(save.size(), 2);
    // The button's centre in page coordinates serves as a widget position, which is right while
    // the page is shown at zoom factor 1.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(save[0].toInt(), save[1].toInt()));
    ASSERT_TRUE(WaitPumping([this] { return Records().size() >= 3; }, 10000));
    EXPECT_EQ(Records().back().kind, 3);
    // Still the zoom set at the start; neither the click nor the moved marker changed it.
    EXPECT_EQ(Records().back().zoom, 15);
    EXPECT_TRUE(WaitJs(
        QStringLiteral("document.querySelector('.vyra-save').textContent === 'Saved as a map'")));

    Call(QStringLiteral("MoveTo"), { QStringLiteral("121.500000"), QStringLiteral("25.000000") });
    EXPECT_TRUE(WaitJs(QStringLiteral("Math.abs(vyraMap.getCenter().lat - 25.0) < 1e-6")));
}

TEST_F(GoogleMapViewTest, TilesFromTheFolderAndAScreenshot)
{
    PaintTiles(2);
    Open();
    // Zoom 2 is the one level painted above; another level would find no files.
    Call(QStringLiteral("SetMapPosition"),
        { QStringLiteral("2"), QStringLiteral("121.0"), QStringLiteral("24.8") });
    EXPECT_TRUE(
        WaitJs(QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length >= 4")));
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("n1"), QStringLiteral("Lobby"), QStringLiteral("100"),
            QStringLiteral("40") });
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("n2"), QStringLiteral("Gate 2"), QStringLiteral("140"),
            QStringLiteral("10") });
    Call(QStringLiteral("placeMarker1"),
        { QStringLiteral("n3"), QStringLiteral("<img src=x onerror=alert(1)>"),
            QStringLiteral("121"), QStringLiteral("-20") });
    // A broken image also counts as complete, so naturalWidth has to show that each icon was
    // really decoded.
    EXPECT_TRUE(WaitJs(QStringLiteral(
        "document.querySelectorAll('.leaflet-marker-icon').length === 3"
        " && Array.prototype.every.call(document.querySelectorAll('.leaflet-marker-icon'),"
        " function (i) { return i.complete && i.naturalWidth > 0; })")));
    // The elements are in the page before their pixels are on the screen, so painting gets time
    // before the grab.
    PumpMessages(500);
    const QImage shot = m_view->grab().toImage();
    // Not blank: tile colours and marker colours both present.
    int tilePixels = 0;
    // Every seventh pixel each way, below the top 40 rows. An 800 by 600 picture gives 115 by 80,
    // or 9200 samples, so more than 100 matches is only about one in a hundred.
    for (int y = 40; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            tilePixels
                += QColor(shot.pixel(x, y)).green() > 160 && QColor(shot.pixel(x, y)).red() < 160;
    EXPECT_GT(tilePixels, 100);
    // The variable picks another output folder; unset or empty, the usual one for test pictures is
    // used.
    const QByteArray dir = qgetenv("VYRA_SCREENSHOT_DIR");
    const QString out = dir.isEmpty() ? test::ShotsDir() : QString::fromUtf8(dir);
    QDir().mkpath(out);
    EXPECT_TRUE(shot.save(out + QStringLiteral("/emap-geomap-sites.png")));
}

TEST(FixHtmlViewTest, AsRootTheSandboxIsNeverTurnedOffByTheProgram)
{
    // Both variables belong to the whole process, so their values are kept here and put back at
    // the end for later tests.
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Neither setting may speak for or against the sandbox, so the verdict depends on the user the
    // test runs as. --disable-gpu is a flag that has nothing to do with it.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QString why;
    const bool allowed = CFixHtmlView::EngineAllowed(&why);
    // Both outcomes are checked, but a single run sees just one of them, depending on the
    // effective user.
    if (geteuid() == 0) {
        EXPECT_FALSE(allowed);
        EXPECT_FALSE(why.isEmpty());
        // The view then shows the notice and makes no engine at all. On the program's dark
        // client area the notice paints its own standard colours, so its text reads.
        QWidget area;
        QPalette dark = area.palette();
        dark.setColor(QPalette::Window, QColor(0x20, 0x24, 0x2a));
        area.setPalette(dark);
        // Made as a child of the dark area, so it would inherit those colours. Declared after
        // area, it is also destroyed first, and the parent never tries to delete this stack
        // object.
        CFixHtmlView view(CGoogleMapView::PageFolder(), &area);
        EXPECT_EQ(view.WebView(), nullptr);
        EXPECT_EQ(view.Notice(), why);
        auto* label = view.findChild<QLabel*>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), why);
        // Without this a label leaves its background to the parent, and the palette checked next
        // would not be what is painted.
        EXPECT_TRUE(label->autoFillBackground());
        EXPECT_NE(label->palette().color(label->backgroundRole()), QColor(0x20, 0x24, 0x2a));
        // 4.5 to 1 is the WCAG minimum contrast for text of normal size.
        EXPECT_GE(test::ContrastRatio(label->palette().color(label->foregroundRole()),
                      label->palette().color(label->backgroundRole())),
            4.5);
    } else {
        EXPECT_TRUE(allowed);
    }
    // A variable that was not set comes back as null and stays unset.
    if (!disable.isNull())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace
