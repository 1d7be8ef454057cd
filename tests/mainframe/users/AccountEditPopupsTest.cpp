// An account edit in the real main window with the picture map's camera pop-ups open: the
// pop-up of a camera the signed-in account lost closes, the others stay.
#include "mainframe/MainFrame.h"

#include "emap/EMapView.h"
#include "emap/EmapCamViewDlg.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/maps/MapsController.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "settings/LoginDefaults.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace vyra;

namespace {

const QString kMoll = QStringLiteral("0d6b1c8e-5a43-4f0e-9d3a-2c1b00000001");
const QString kLobby = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000001");
const QString kStairs = kMoll + QStringLiteral("/4f0c6a52-1d2e-4b7a-9c11-0a0000000002");

class AccountEditPopupsTest : public test::ClientFrameFixture {
protected:
    AccountEditPopupsTest()
        : ClientFrameFixture(QStringLiteral("account-edit-popups"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        MessageBox::SetAutoAnswer(IDOK);
        SignInBuiltInAdministrator();
    }

    // The simulator's devices and a stored picture map with both NVR channels placed.
    void StartWithTwoCamerasOnAMap()
    {
        PlaceAppWorld(PlanWithSites({ kLobby, kStairs }));
        StartFrameAndDocument();
        m_frame->resize(1280, 800);
        m_frame->show();
    }
    // Both cameras' pop-ups open on the map, then Lobby unticked for the signed-in account in
    // the Account Manager, its file at `accountFile`: Lobby's pop-up closes, Stairs' stays.
    void DenyLobbyWithBothPopupsOpen(const QString& accountFile, bool written)
    {
        StartWithTwoCamerasOnAMap();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
        QPointer<CEMapView> canvas = m_frame->Controllers().maps->EMapCanvas();
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(WaitPumping([&] { return canvas && canvas->HasPicture(); }, 5000));
        ASSERT_EQ(canvas->GetItemCount(), 2);
        // A double-click on each icon opens its untimed pop-up.
        for (const CEMapItem& icon : std::vector<CEMapItem>(canvas->Items())) {
            const CEMapGeometry& g = canvas->Geometry();
            QTest::mouseDClick(canvas, Qt::LeftButton, {},
                QPoint(icon.X, icon.Y) - g.Origin() + g.Area().topLeft());
        }
        ASSERT_EQ(canvas->PopupCount(), 2);
        const QPointer<CEmapCamViewDlg> lost = canvas->Popup(kLobby);
        ASSERT_TRUE(lost);

        MessageBox::ClearShownTexts();
        ASSERT_TRUE(
            test::DenyInAccountManager(*m_frame, DefaultAccountName(), kLobby, accountFile));
        EXPECT_EQ(MessageBox::ShownTexts().size(), written ? 0 : 1) << "a failed write is told";
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->PopupKeys(), std::vector<QString> { kStairs });
        EXPECT_TRUE(!lost || !lost->isVisible());
        ASSERT_TRUE(canvas->Popup(kStairs));
        EXPECT_TRUE(canvas->Popup(kStairs)->isVisible());
    }
};

} // namespace

TEST_F(AccountEditPopupsTest, MapPopupOfACameraTheAccountLostCloses)
{
    DenyLobbyWithBothPopupsOpen(m_root + QStringLiteral("/AccountData.xml"), true);
}

// The account file cannot be written (a folder stands at its path: no write goes through,
// whoever runs the test). The failure is told, and the edit, which the manager holds from now
// on, is the one in force all the same.
TEST_F(AccountEditPopupsTest, MapPopupOfACameraTheAccountLostClosesWhenTheFileIsNotWritten)
{
    const QString file = m_root + QStringLiteral("/Unwritable/AccountData.xml");
    ASSERT_TRUE(QDir().mkpath(file));
    DenyLobbyWithBothPopupsOpen(file, false);
}
