// The E-map tab's ribbon commands in the real main window: "Delete Map" (156) deletes the map
// selected in the map pane's tree, and the camera pop-up options (401, 647, 648) run or stop
// the canvas's pop-up timer.
#include "tests/common/ClientFrameFixture.h"

#include "emap/EMapInfo.h"
#include "emap/EMapPanel.h"
#include "emap/EMapView.h"
#include "emap/EmapTreeDlg.h"
#include "platform/core/Waits.h"
#include "settings/SettingsCipher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeWidgetItem>

using namespace vyra;

namespace {

class MainFrameMapCommandsTest : public test::ClientFrameFixture {
protected:
    MainFrameMapCommandsTest()
        : ClientFrameFixture(QStringLiteral("emap-commands"))
    {
    }

    // Two stored picture maps, "Plan" (active) and "Annex", and the devices of the app world.
    void Start()
    {
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldFile(
            (test::DataDir() + QStringLiteral("/app/devices_world.xml")).toStdString()));
        QDir().mkpath(DataFolder() + QStringLiteral("/EMap"));
        const QString picture = DataFolder() + QStringLiteral("/EMap/Plan.png");
        QImage plan(800, 500, QImage::Format_RGB32);
        plan.fill(QColor(230, 236, 240));
        ASSERT_TRUE(plan.save(picture));
        QFile fixture(test::DataDir() + QStringLiteral("/app/setting_devices.xml"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(fixture.readAll());
        xml.replace(QStringLiteral("</Vyra_Client_Setting>"),
            QStringLiteral("<EMaps LastActiveMapID=\"plan-1\">"
                           "<EMap ID=\"plan-1\" Name=\"Plan\" Filename=\"%1\"/>"
                           "<EMap ID=\"annex-2\" Name=\"Annex\" Filename=\"%1\"/>"
                           "</EMaps></Vyra_Client_Setting>")
                .arg(picture));
        QFile setting(DataPath(QStringLiteral("setting.xml")));
        ASSERT_TRUE(setting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        setting.write(xml.toUtf8());
        setting.close();
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        QApplication::processEvents();
    }

    QTreeWidgetItem* MapItem(CEmapTreeDlg* tree, const QString& name) const
    {
        const auto found = tree->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.first() : nullptr;
    }
};

} // namespace

TEST_F(MainFrameMapCommandsTest, DeleteMapRemovesTheSelectedMapOfThePane)
{
    Start();
    CEMapManager& maps = m_doc->GetEMapManager();
    CEMapInfo* map = nullptr;
    // Before the map pane exists 156 has nothing to act on and makes no pane.
    EXPECT_TRUE(m_frame->OnCommand(cmd::kDeleteMap, {}));
    EXPECT_FALSE(m_frame->EmapTreeDlg());
    ASSERT_TRUE(maps.FindMap(QStringLiteral("annex-2"), map));

    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEmapTreeDlg* tree = m_frame->EmapTreeDlg();
    ASSERT_TRUE(tree);
    QTreeWidgetItem* annex = MapItem(tree, QStringLiteral("Annex"));
    ASSERT_TRUE(annex);
    tree->Tree()->setCurrentItem(annex);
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

TEST_F(MainFrameMapCommandsTest, PopupOptionsRunTheCanvasPopupTimerWhileAnyIsOn)
{
    Start();
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    ASSERT_TRUE(ribbon->SelectTab(kRibbonTabEmap));
    CEMapView* canvas = m_frame->EMapCanvas();
    ASSERT_TRUE(canvas);

    // Motion on, then off with nothing else on: the timer stops.
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    EXPECT_TRUE(canvas->IsTimerSet(0));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    EXPECT_FALSE(canvas->IsTimerSet(0));
    // Camera DI on keeps it running when motion goes off again.
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopDI));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopEvent));
    EXPECT_TRUE(canvas->IsTimerSet(0));
    ASSERT_TRUE(ribbon->Execute(cmd::kAutoPopDI));
    EXPECT_FALSE(canvas->IsTimerSet(0));
}
