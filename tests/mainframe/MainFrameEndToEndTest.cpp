// The Settings sheet and the close of the real main window with its document, devices on the
// simulator.
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"

#include "mainframe/FrameSelection.h"
#include "mainframe/wall/WallController.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "videowall/MatrixDeviceDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

using namespace vyra;

namespace {

// Each test starts the frame and document, closes the window and judges the shutdown by what it
// leaves behind: files in the data folder, the simulator's connection count and the order of the
// "Shutdown: " trace lines. The trace sink is set just before the close and taken off right after
// it, because its lambda writes into a local of the test.
class MainFrameEndToEndTest : public test::ClientFrameFixture {
protected:
    MainFrameEndToEndTest()
        : ClientFrameFixture(QStringLiteral("e2e"))
    {
    }

    // setting.xml as text, deciphered.
    QByteArray Setting() const
    {
        QByteArray plain;
        // A file that is missing or cannot be deciphered gives empty bytes, so callers see a
        // failed parse or a count of 0.
        return DecryptSettingsFileBytes(DataPath(QStringLiteral("setting.xml")), plain)
            ? plain
            : QByteArray();
    }
};

} // namespace

TEST_F(MainFrameEndToEndTest, SettingsReachTheFileAndCloseSavesBeforeTakingDevicesDown)
{
    // The simulated world and both settings files must be in place before the document starts.
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    PlaceFixture(QStringLiteral("app/setting_devices.xml"), QStringLiteral("setting.xml"));
    PlaceFixture(
        QStringLiteral("app/ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    StartFrameAndDocument();
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    // Ribbon 129, Jpg checked, OK: the settings file holds it.
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
        // This leaves only the lambda; the test body goes on.
        ASSERT_TRUE(sheet);
        sheet->findChild<QCheckBox*>(QStringLiteral("1105"))->setChecked(true);
        sheet->OkButton()->click();
    });
    // The sheet is modal, so this call returns only once it is closed. The click therefore has to
    // be queued beforehand, and it runs in the sheet's own event loop.
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    pugi::xml_document doc;
    const QByteArray setting = Setting();
    ASSERT_TRUE(doc.load_buffer(setting.constData(), size_t(setting.size())));
    const pugi::xml_node format
        = doc.document_element().child("BasicSettings").child("SnapshotFormat");
    // pugixml gives an empty value for a missing node or attribute, so a missing format fails here
    // as "" against "1".
    EXPECT_STREQ(format.attribute("Jpg").value(), "1");
    EXPECT_STREQ(format.attribute("Bmp").value(), "1");

    // Close with Yes: everything is written while the devices exist, then they go down.
    std::vector<QString> trace;
    // Lines are trimmed because the lookup below compares them whole.
    SetTraceSink([&](const QString& line) { trace.push_back(line.trimmed()); });
    // The OK above already wrote this file; with it removed, the count below can only come from
    // what the close writes.
    QFile::remove(DataPath(QStringLiteral("setting.xml")));
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    SetTraceSink({});
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_TRUE(QFile::exists(DataPath(QStringLiteral("LastProfileInfo.xml"))));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/layouts/VyraLayout_201410.layout")));
    EXPECT_EQ(QString::fromUtf8(Setting()).count(QStringLiteral("PluginName=")), 3);
    // Gives the position of the first equal line, or trace.size() when there is none: in a trace
    // of 20 lines, a step that never ran gives 20.
    auto at = [&](const QString& line) {
        return std::find(trace.begin(), trace.end(), line) - trace.begin();
    };
    const auto timers = at(QStringLiteral("Shutdown: timers"));
    const auto devices = at(QStringLiteral("Shutdown: devices"));
    // Without this check a missing devices step would sit at the end and pass every "less than"
    // below. With it, the chain timers, docking layout, devices also proves that the earlier two
    // were traced.
    ASSERT_LT(devices, ptrdiff_t(trace.size()));
    EXPECT_LT(timers, at(QStringLiteral("Shutdown: docking layout")));
    EXPECT_LT(at(QStringLiteral("Shutdown: docking layout")), devices);
    // Only the start of the line is compared, since a varying time follows it, and only lines from
    // the devices step onwards count.
    EXPECT_TRUE(std::any_of(trace.begin() + devices, trace.end(), [](const QString& l) {
        return l.startsWith(
            QStringLiteral("CVyraClientDoc::OnCloseDocument()--Disconnect Device. spend: "));
    }));
    const auto wall = at(QStringLiteral("Shutdown: video-wall servers"));
    ASSERT_LT(wall, ptrdiff_t(trace.size()));
    EXPECT_TRUE(std::any_of(trace.begin() + wall, trace.end(), [](const QString& l) {
        return l.startsWith(
            QStringLiteral("CVyraClientDoc::OnCloseDocument()--Disconnect Matrix Device. spend: "));
    }));
}

// The close writes the operator's own Liveview tiles: those shown, from the Liveview tab with no
// group shown, else those kept for Liveview's return (another tab, or a group in front); never a
// group's. Only the Video Wall tab opens the wall's pane: the shutdown destroys its dialog then,
// and skips a pane never opened (nothing is made to be taken down).
TEST_F(MainFrameEndToEndTest, CloseWritesTheOperatorsOwnLiveviewTiles)
{
    // Belongs to no tree; only its address is used, as a selected group that is not null.
    QTreeWidgetItem groupItem;
    struct Case {
        int tab;
        bool groupSelected;
        bool written;
    } cases[] = {
        { kRibbonTabLiveview, false, true },
        { kRibbonTabEmap, false, true },
        { kRibbonTabPlayback, false, true },
        { kRibbonTabVideoWall, false, true },
        { kRibbonTabLiveview, true, true },
    };
    MessageBox::SetAutoAnswer(IDYES);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tab << " " << c.groupSelected);
        // Keeps a file left by the previous row from satisfying this one.
        QFile::remove(DataPath(QStringLiteral("LastProfileInfo.xml")));
        StartFrameAndDocument();
        m_frame->show();
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(c.tab));
        const bool wallOpened = c.tab == kRibbonTabVideoWall;
        // A QPointer turns null when its dialog is destroyed, which lets the check after the close
        // see it without touching a dead object.
        const QPointer<CMatrixDeviceDlg> wallPane = m_frame->Controllers().wall->WallPane();
        ASSERT_EQ(!wallPane.isNull(), wallOpened);
        g_hSelectedGroupItem = c.groupSelected ? &groupItem : nullptr;
        QStringList steps;
        SetTraceSink([&](const QString& line) {
            if (line.startsWith(QStringLiteral("Shutdown: ")))
                steps << line.mid(10).trimmed();
        });
        EXPECT_TRUE(m_frame->close());
        SetTraceSink({});
        // The global must not keep the address of a local past the test, nor carry a group into
        // the next row.
        g_hSelectedGroupItem = nullptr;
        EXPECT_EQ(QFile::exists(DataPath(QStringLiteral("LastProfileInfo.xml"))), c.written);
        // The shutdown ran to its end.
        ASSERT_FALSE(steps.isEmpty());
        // last() needs a list with something in it, hence the assertion before it.
        EXPECT_EQ(steps.last(), QStringLiteral("split tree"));
        EXPECT_TRUE(wallPane.isNull());
        EXPECT_TRUE(m_frame->findChildren<CMatrixDeviceDlg*>().isEmpty());
        // For the Video Wall row the manager still knows the pane although its dialog is gone; for
        // the other rows the close must not have created one.
        EXPECT_EQ(m_frame->GetPaneManager()->HasPane(kPaneVideoWall), wallOpened);
        // Comes after the last look at m_frame, as the next row starts a frame of its own.
        Stop();
    }
}
