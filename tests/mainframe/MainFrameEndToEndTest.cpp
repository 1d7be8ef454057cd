// The Settings sheet and the close of the real main window with its document, devices on the
// simulator.
#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientDoc.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/PlaybackProgram.h"
#include "platform/core/Trace.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/Globals.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/SettingsCipher.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <pugixml.hpp>

using namespace vyra;

namespace {

class MainFrameEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("e2e"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        qputenv("VYRA_REGISTRY_HKCU", (m_root + QStringLiteral("/user.ini")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        SetPlaybackProgramCheck([] { return false; });
        vyrasim::SimControl::Reset();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        SetTraceSink({});
        m_frame.reset();
        m_doc.reset();
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        MessageBox::SetAutoAnswer(0);
        SetPlaybackProgramCheck({});
        qunsetenv("VYRA_DOCUMENTS_DIR");
        qunsetenv("VYRA_REGISTRY_HKCU");
    }

    QString DataFile(const QString& name) const
    {
        return m_root + QStringLiteral("/Documents/Kestrava/KEST-Client/") + name;
    }

    void PlaceFixture(const QString& fixture, const QString& name)
    {
        QDir().mkpath(DataFile(QString()));
        ASSERT_TRUE(
            QFile::copy(test::DataDir() + QStringLiteral("/app/") + fixture, DataFile(name)));
    }

    // setting.xml as text, deciphered.
    QByteArray Setting() const
    {
        QByteArray plain;
        return DecryptSettingsFileBytes(DataFile(QStringLiteral("setting.xml")), plain)
            ? plain
            : QByteArray();
    }

    QString m_root;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
};

} // namespace

TEST_F(MainFrameEndToEndTest, SettingsReachTheFileAndCloseSavesBeforeTakingDevicesDown)
{
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
        (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
    PlaceFixture(QStringLiteral("setting_devices.xml"), QStringLiteral("setting.xml"));
    PlaceFixture(
        QStringLiteral("ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    m_frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(m_frame->Create());
    m_doc = std::make_unique<CVyraClientDoc>();
    ASSERT_TRUE(m_doc->OnNewDocument());
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));

    // Ribbon 129, Jpg checked, OK: the settings file holds it.
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<PropertySheet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        sheet->findChild<QCheckBox*>(QStringLiteral("1105"))->setChecked(true);
        sheet->OkButton()->click();
    });
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kSettings));
    pugi::xml_document doc;
    const QByteArray setting = Setting();
    ASSERT_TRUE(doc.load_buffer(setting.constData(), size_t(setting.size())));
    const pugi::xml_node format
        = doc.document_element().child("BasicSettings").child("SnapshotFormat");
    EXPECT_STREQ(format.attribute("Jpg").value(), "1");
    EXPECT_STREQ(format.attribute("Bmp").value(), "1");

    // Close with Yes: everything is written while the devices exist, then they go down.
    std::vector<QString> trace;
    SetTraceSink([&](const QString& line) { trace.push_back(line.trimmed()); });
    QFile::remove(DataFile(QStringLiteral("setting.xml")));
    MessageBox::SetAutoAnswer(IDYES);
    EXPECT_TRUE(m_frame->close());
    SetTraceSink({});
    EXPECT_EQ(vyrasim::SimControl::ConnectionCount(), 0);
    EXPECT_TRUE(QFile::exists(DataFile(QStringLiteral("LastProfileInfo.xml"))));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/layouts/VyraLayout_201410.layout")));
    EXPECT_EQ(QString::fromUtf8(Setting()).count(QStringLiteral("PluginName=")), 3);
    auto at = [&](const QString& line) {
        return std::find(trace.begin(), trace.end(), line) - trace.begin();
    };
    const auto timers = at(QStringLiteral("Shutdown: timers"));
    const auto devices = at(QStringLiteral("Shutdown: devices"));
    ASSERT_LT(devices, ptrdiff_t(trace.size()));
    EXPECT_LT(timers, at(QStringLiteral("Shutdown: docking layout")));
    EXPECT_LT(at(QStringLiteral("Shutdown: docking layout")), devices);
    EXPECT_TRUE(std::any_of(trace.begin() + devices, trace.end(), [](const QString& l) {
        return l.startsWith(
            QStringLiteral("CVyraClientDoc::OnCloseDocument()--Disconnect Device. spend: "));
    }));
}

TEST_F(MainFrameEndToEndTest, CloseStoresTheLiveviewTilesOnlyFromTheLiveviewTab)
{
    QTreeWidgetItem groupItem;
    struct Case {
        int tab;
        bool groupSelected;
        bool written;
    } cases[] = {
        { kRibbonTabLiveview, false, true },
        { kRibbonTabEmap, false, false },
        { kRibbonTabPlayback, false, false },
        { kRibbonTabVideoWall, false, false },
        { kRibbonTabLiveview, true, false },
    };
    MessageBox::SetAutoAnswer(IDYES);
    for (const Case& c : cases) {
        QFile::remove(DataFile(QStringLiteral("LastProfileInfo.xml")));
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->show();
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(c.tab));
        g_hSelectedGroupItem = c.groupSelected ? &groupItem : nullptr;
        EXPECT_TRUE(m_frame->close());
        g_hSelectedGroupItem = nullptr;
        EXPECT_EQ(QFile::exists(DataFile(QStringLiteral("LastProfileInfo.xml"))), c.written)
            << c.tab << " " << c.groupSelected;
        m_frame.reset();
        m_doc.reset();
    }
}
