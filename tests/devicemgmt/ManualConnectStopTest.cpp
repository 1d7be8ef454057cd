// Settings, Manual Connection in the real main window, with a stop of every shown stream (Delete
// All, as a tour step's stop) that begins while a channel's switch onto a connection of its own
// waits for the camera: once the camera answers, the channel is not played on its new
// connection, as no tile shows it any more.
#include "controls/StateTreeCtrl.h"
#include "devicemgmt/ManualConnectDlg.h"
#include "devices/SiteInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/PropertySheet.h"
#include "tests/mainframe/devicemsg/MassStopFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

using vyra::test::kFrontDoor;
using vyra::test::MassStopLockTest;

constexpr int64_t kAnswerMs = 60000; // simulator clock time the camera takes to answer
constexpr int kHangReportMs = 240000;

class ManualConnectionStop : public MassStopLockTest { };

PropertySheet* ShownSettingsSheet()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("SettingsSheet") && w->isVisible())
            return qobject_cast<PropertySheet*>(w);
    return nullptr;
}

QTreeWidgetItem* FindItem(QTreeWidgetItem* item, const QString& text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItem(item->child(i), text))
            return found;
    return nullptr;
}

} // namespace

TEST_F(ManualConnectionStop, DeleteAllDuringTheSwitchLeavesTheChannelUnplayed)
{
    m_hostileReconnect = false; // the channel's connections are followed by their ids
    StartInEightByEight();
    if (HasFatalFailure())
        return;
    SlowStops(false);
    CSiteInfo* lobby = Channel(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(lobby && lobby->IsPlaying() && !lobby->IsDirectMode());
    const QString key = lobby->GetFullID();
    // The camera behind the channel answers at the first camera's address in this world, late.
    lobby->SetIP(QStringLiteral("127.0.0.1"));
    lobby->SetPort(QStringLiteral("18081"), 0);
    lobby->SetUsername(QStringLiteral("admin"));
    lobby->SetPassword(QStringLiteral("admin"));
    vyrasim::SimControl::SetConnectDelay(kFrontDoor, kAnswerMs);

    // The operator's hand on the sheet, once it shows: Lobby PTZ ticked, OK.
    bool confirmed = false;
    bool okReturned = false;
    QTimer hand;
    hand.setInterval(5);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        PropertySheet* sheet = ShownSettingsSheet();
        if (!sheet || confirmed)
            return;
        CManualConnectDlg* page = nullptr;
        for (int i = 0; i < sheet->PageCount(); ++i)
            if ((page = dynamic_cast<CManualConnectDlg*>(sheet->Page(i)))) {
                sheet->SetActivePage(i);
                break;
            }
        confirmed = true;
        ASSERT_TRUE(page);
        QTreeWidgetItem* item
            = FindItem(page->Tree()->topLevelItem(0), QStringLiteral("Lobby PTZ"));
        ASSERT_TRUE(item);
        page->Tree()->SetItemStateIndex(item, CManualConnectDlg::StateTicked);
        sheet->OkButton()->click();
        okReturned = true;
    });
    // While the camera has not answered, Delete All; once its stops have ended, the answer.
    bool deleted = false;
    bool answered = false;
    uint64_t deletedAt = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!deleted && vyrasim::SimControl::WaitingConnects() > 0) {
            deleted = true;
            QTimer::singleShot(0, [&] {
                deletedAt = vyrasim::SimControl::NextCallSeq();
                EXPECT_TRUE(Ribbon()->Execute(cmd::kDeleteAllLiveviews));
                EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(key));
                answered = true;
                vyrasim::SimControl::AdvanceClock(kAnswerMs);
            });
        }
    });
    hand.start();
    watch.start();
    Ribbon()->Execute(cmd::kSettings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return okReturned && !ShownSettingsSheet(); }, kHangReportMs));
    hand.stop();
    watch.stop();
    vyrasim::SimControl::SetConnectDelay(kFrontDoor, 0);
    ASSERT_TRUE(deleted) << "the switch never waited for the camera";
    ASSERT_TRUE(answered);

    lobby = Channel(QStringLiteral("Lobby PTZ"));
    ASSERT_TRUE(lobby);
    EXPECT_TRUE(lobby->IsDirectMode());
    EXPECT_TRUE(lobby->IsConnected()) << "the switch made its connection";
    EXPECT_FALSE(m_doc->GetViewerManager().HasDevice(key));
    EXPECT_FALSE(lobby->IsPlaying()) << "a stream without a tile";
    const int own = lobby->GetConnectionID();
    for (const auto& c : vyrasim::SimControl::CallLog())
        if (c.seq >= deletedAt && c.id == own && c.id >= 0 && c.name == "Play")
            ADD_FAILURE() << "played after Delete All: " << c.Text();
}
