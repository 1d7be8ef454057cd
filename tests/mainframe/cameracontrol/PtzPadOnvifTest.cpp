// The task pane's PTZ pad steering a real ONVIF camera in the real main window: an arrow held
// with the mouse for three seconds gives the camera one move (two at most) and one stop on
// release, however often the pad repeats its word meanwhile. The camera is our ONVIF responder
// on 127.0.0.1, whose log lists every request (tests/data/onvif).
#include "mainframe/MainFrame.h"

#include "cameractl/PTZCtrlDlg.h"
#include "cameractl/fkPicture.h"
#include "devicemgmt/AddNVRDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devices/SiteInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TaskPanel.h"
#include "tests/mainframe/OnvifFrameFixture.h"
#include "tests/sdk/OnvifPeers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace vyra;
using onviftest::OnvifPeers;

namespace {

// Ends only a wait whose event never comes (a machine busy with a parallel run).
constexpr int kWaitMs = 60000;

class PtzPadOnvifTest : public test::OnvifFrameFixture {
protected:
    PtzPadOnvifTest()
        : OnvifFrameFixture(QStringLiteral("ptz-onvif"))
    {
    }

    int Count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : m_peers.Calls())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(PtzPadOnvifTest, AnArrowHeldThreeSecondsMovesOnceAndStopsOnce)
{
    // Added through Add Camera with the ONVIF brand, then clicked in a cell: the task pane's
    // pad turns to it.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    tab->OnPanelCommand(32782); // the tree's "Add Camera"
    CAddNVRDlg* add = tab->AddDialog();
    add->findChild<QComboBox*>(QStringLiteral("1050"))->setCurrentText(QStringLiteral("ONVIF"));
    const QString values[] = { QStringLiteral("Dome"), QStringLiteral("127.0.0.1"),
        QString::number(m_peers.OnvifPort()), QStringLiteral("admin"), QStringLiteral("secret") };
    for (int i = 0; i < CAddNVRDlg::FieldCount; ++i)
        add->Edit(i)->setText(values[i]);
    add->accept();
    CSiteInfo* camera = nullptr;
    for (const auto& d : *m_doc->GetDeviceManager().Devices())
        if (d->GetName() == QLatin1String("Dome"))
            camera = static_cast<CSiteInfo*>(d.get());
    ASSERT_TRUE(camera && camera->GetConnectionID() >= 0);
    CLiveviewView* cell = Cells().at(0);
    cell->AssignDevice(camera->GetID(), true);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(30, 30));

    auto* pad = m_frame->findChild<CPTZCtrlDlg*>();
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->ConnectionID(), camera->GetConnectionID());
    auto* tasks = m_frame->findChild<TaskPanel*>();
    ASSERT_TRUE(tasks && tasks->GroupAt(0));
    tasks->GroupAt(0)->SetExpanded(true); // "PTZ Control"
    CfkPicture* right = pad->Picture(1044);
    ASSERT_TRUE(right && right->isEnabled());

    const int moves = Count(QStringLiteral("CALL ContinuousMove"));
    const int stops = Count(QStringLiteral("CALL Stop"));
    // Pressed, held for three seconds while the window runs (the pad's repeat timer with it),
    // released.
    const QPoint middle = right->rect().center();
    QTest::mousePress(right, Qt::LeftButton, {}, middle);
    QEventLoop hold;
    QTimer::singleShot(3000, &hold, &QEventLoop::quit);
    hold.exec();
    QTest::mouseRelease(right, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Count(QStringLiteral("CALL Stop")) > stops; }, kWaitMs))
        << "the release stops the camera";
    // Anything still on its way arrives before the stop: the log is whole now.
    const int moved = Count(QStringLiteral("CALL ContinuousMove")) - moves;
    EXPECT_GE(moved, 1);
    EXPECT_LE(moved, 2);
    EXPECT_EQ(Count(QStringLiteral("CALL Stop")) - stops, 1);
    EXPECT_TRUE(m_peers.WaitForCall(QStringLiteral("CALL ContinuousMove pan=1.000"), kWaitMs));
}
