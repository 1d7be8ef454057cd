// The demo world's own cameras at the first start: they offer the streams the demo world gives
// them (Back Yard's second stream, the optimisation that chooses between two), and Device Info
// names each one's format and size, which the settings keep.
#include "mainframe/MainFrame.h"

#include "cameractl/CamInfoDlg.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TilePicture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <pugixml.hpp>

using namespace vyra;

namespace {

class DemoCameraStreamsTest : public test::ClientFrameFixture {
protected:
    DemoCameraStreamsTest()
        : ClientFrameFixture(QStringLiteral("demo-streams"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
        StartDemo(QSize(1400, 900));
    }
    // The program closed (the settings saved) and started again on the same data.
    void Restart()
    {
        Stop();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->KillTimer(0);
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->KillTimer(0);
        m_frame->resize(1400, 900);
        m_frame->show();
        QApplication::processEvents();
    }

    CSiteInfo* Camera(const QString& name) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetName() == name && d->GetType() == CDevice::TypeCamera)
                return static_cast<CSiteInfo*>(d.get());
        return nullptr;
    }
    CViewerInfo* TileAt(CLiveviewView* cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByUUID(cell->GetViewerID(), &tile) ? tile : nullptr;
    }
    // The operator drags the camera from the device tree into the cell; true once it shows
    // its own picture there.
    bool DropAndPlay(CLiveviewView* cell, CSiteInfo* camera)
    {
        if (!cell->DropDeviceKey(DragFormats::EncodeDeviceKey(camera->GetFullID())))
            return false;
        for (int pass = 0; pass < 250; ++pass) {
            Passes(1);
            if (test::TileShowsOwnPicture(TileAt(cell)))
                return true;
        }
        return false;
    }
    QMenu* RightClickMenu(CLiveviewView* cell)
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, QPoint(20, 20));
        return cell->LastMenu();
    }
    static QAction* Command(QMenu* menu, int id)
    {
        for (QAction* a : menu ? menu->findChildren<QAction*>() : QList<QAction*>())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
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
    QPointer<QMenu> menu = RightClickMenu(cell);
    QAction* stream1 = Command(menu, cellcmd::kStream1);
    ASSERT_TRUE(stream1 && stream1->isEnabled());
    stream1->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return yard->GetStreamIndex() == 0 && yard->IsConnected(); }, 10000));
    if (menu)
        menu->close();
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
    menu = RightClickMenu(cell);
    QAction* stream2 = Command(menu, cellcmd::kStream2);
    ASSERT_TRUE(stream2);
    EXPECT_TRUE(stream2->isEnabled()) << "Back Yard still has two streams";
    if (menu)
        menu->close();
}

// Back Yard stored on Stream 1 and down at the next start cannot be asked for Stream 2 then:
// once it answers again and its reconnection connects it, it is asked, and offers Stream 2.
TEST_F(DemoCameraStreamsTest, BackYardDownAtTheStartIsAskedForItsStreamsOnceItReconnects)
{
    CSiteInfo* yard = Camera(QStringLiteral("Back Yard"));
    ASSERT_TRUE(yard);
    CLiveviewView* cell = Cells().at(0);
    ASSERT_TRUE(DropAndPlay(cell, yard));
    QPointer<QMenu> menu = RightClickMenu(cell);
    QAction* stream1 = Command(menu, cellcmd::kStream1);
    ASSERT_TRUE(stream1 && stream1->isEnabled());
    stream1->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return yard->GetStreamIndex() == 0 && yard->IsConnected(); }, 10000));
    if (menu)
        menu->close();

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
    menu = RightClickMenu(cell);
    QAction* stream2 = Command(menu, cellcmd::kStream2);
    ASSERT_TRUE(stream2);
    EXPECT_TRUE(stream2->isEnabled()) << "Back Yard has two streams again";
    if (menu)
        menu->close();
}
