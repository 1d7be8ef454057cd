// Deleting a device in the real main window takes its own map sites and tiles only, also where
// IDs are short numbers: the second NVR family numbers its channels "1".."N", and a settings
// file edited by hand may give a device the ID "1" or "12".
#include "tests/common/ClientFrameFixture.h"

#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "emap/EMapInfo.h"
#include "emap/EMapManager.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/devicetab/IDeviceTab.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

using namespace vyra;

namespace delete_keys {

const QString kMollStored = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kEntranceStored = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000003");
const QString kKest = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000002");
const QString kMoll = QStringLiteral("1"); // edited by hand
const QString kEntrance = QStringLiteral("12"); // edited by hand, a camera of its own
const QString kGate = kKest + QStringLiteral("/1"); // the second family's channel 1

class DeviceTabDeleteKeysTest : public test::ClientFrameFixture {
protected:
    DeviceTabDeleteKeysTest()
        : ClientFrameFixture(QStringLiteral("devtab-delete-keys"))
    {
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(IDYES);
        ClientFrameFixture::TearDown();
    }

    // The app world with the Moll NVR renamed "1" (at `mollPort`) and the direct camera "12",
    // a stored plan holding the Gate channel and the camera.
    void Start(int mollPort)
    {
        PlaceAppWorld(PlanWithSites({ kGate, kEntrance }), QSize(1600, 1000), false);
        QFile file(DataPath(QStringLiteral("setting.xml")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        xml.replace(kMollStored, kMoll).replace(kEntranceStored, kEntrance);
        xml.replace(QStringLiteral("Port=\"1095\""), QStringLiteral("Port=\"%1\"").arg(mollPort));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
        file.close();
        MessageBox::SetAutoAnswer(IDOK);
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    CDeviceDlg* Tab() { return m_frame->Links().DeviceTab().DeviceTab(); }
    bool OnPlan(const QString& key) const
    {
        CEMapInfo* plan = nullptr;
        return m_doc->GetEMapManager().FindMap(QStringLiteral("plan-1"), plan) && plan
            && plan->HasSite(key);
    }
    CViewerInfo* TileOf(const QString& key) const
    {
        CViewerManager& viewers = m_doc->GetViewerManager();
        for (int i = 0; i < viewers.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (viewers.GetAt(i, &tile) && tile && tile->GetDeviceID() == key)
                return tile;
        }
        return nullptr;
    }
    // The NVR "1" deleted: the Gate channel (key "<NVR>/1") and the camera "12" keep their map
    // sites and their playing tiles.
    void DeleteNvrOne(bool reachable)
    {
        Start(reachable ? 1095 : test::ClosedLoopbackPort());
        CDeviceDlg* tab = Tab();
        ASSERT_TRUE(tab);
        ASSERT_TRUE(WaitPumping([&] { return tab->FindDeviceItem(kGate) != nullptr; }, 10000));
        if (reachable)
            ASSERT_TRUE(WaitPumping(
                [&] { return tab->FindDeviceItem(KeyOf(QStringLiteral("Lobby"))) != nullptr; },
                10000));
        ASSERT_TRUE(OnPlan(kGate) && OnPlan(kEntrance));
        // The operator shows Gate and the camera in the live view.
        for (const QString& key : { kGate, kEntrance }) {
            tab->Tree()->SelectItem(tab->FindDeviceItem(key));
            tab->OnTreeDoubleClick();
            ASSERT_TRUE(TileOf(key)) << key.toStdString();
        }

        // A tile the profile kept for a channel the NVR lists no more (or not yet).
        const QString gone = kMoll + QStringLiteral("/9");
        ASSERT_TRUE(m_doc->GetViewerManager().AddViewerFromProfile(
            7, gone, false, 0, true, true, false, QStringLiteral("CH9"), false));

        // The NVR "1" selected, the Delete key, OK.
        ASSERT_TRUE(tab->FindDeviceItem(kMoll));
        tab->Tree()->SelectItem(tab->FindDeviceItem(kMoll));
        QTest::keyClick(tab->Tree(), Qt::Key_Delete);
        QTest::qWait(0);
        ASSERT_FALSE(tab->FindDeviceItem(kMoll)) << "deleted";
        EXPECT_FALSE(TileOf(gone)) << "the tile of a channel it no longer lists goes with it";
        for (const QString& key : { kGate, kEntrance }) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_TRUE(OnPlan(key));
            CViewerInfo* tile = TileOf(key);
            ASSERT_TRUE(tile);
            EXPECT_TRUE(tile->IsLiveAllowed());
        }
    }
};

// Its channels listed: they go by their own keys, the map sites and the tiles' play by the ID.
TEST_F(DeviceTabDeleteKeysTest, DeletingAReachableNvrLeavesKeysThatHoldItsID)
{
    DeleteNvrOne(true);
}

// No channel listed: the tiles too go by the NVR's ID.
TEST_F(DeviceTabDeleteKeysTest, DeletingAnUnreachableNvrLeavesKeysThatHoldItsID)
{
    DeleteNvrOne(false);
}

} // namespace delete_keys
