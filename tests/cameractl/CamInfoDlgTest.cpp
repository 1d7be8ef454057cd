// The "Device Info" page in the real main window's tool pane, at the left column's first width:
// long values are shown whole.
#include "cameractl/CamInfoDlg.h"

#include "cameractl/TasklPanelDlg.h"
#include "devices/NVSInfo.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/MainFrame.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "platform/ui/TaskPanel.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

using namespace vyra;

namespace {

class CamInfoDlgTest : public test::ClientFrameFixture {
protected:
    CamInfoDlgTest()
        : ClientFrameFixture(QStringLiteral("caminfo"))
    {
    }
};

} // namespace

TEST_F(CamInfoDlgTest, LongValuesAreShownWholeInTheLeftColumn)
{
    StartDemo(QSize(1300, 700));
    CTasklPanelDlg* pane = m_frame->Controllers().cameraControl->TaskPane();
    ASSERT_TRUE(pane);
    CNVSInfo* nvr = nullptr;
    for (const auto& device : *m_doc->GetDeviceManager().Devices())
        if (device->GetType() == CDevice::TypeNVR && device->GetName() == "S-NVR East")
            nvr = static_cast<CNVSInfo*>(device.get());
    ASSERT_TRUE(nvr);
    nvr->SetName(QStringLiteral("S-NVR East Wing Building 2"));
    pane->ShowNVRInfo(nvr);
    CCamInfoDlg* info = pane->InfoPage();
    info->SetValue(4, QStringLiteral("KEST-NVR 32 Channel Hybrid Recorder"));
    QApplication::processEvents();

    auto* panel = pane->findChild<TaskPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->horizontalScrollBar()->maximum(), 0) << "the page is wider than the pane";
    for (int id : { 1003, 1012 }) {
        QLabel* value = info->Label(id);
        SCOPED_TRACE(value->text().toStdString());
        ASSERT_TRUE(value->isVisible());
        // Every line of the text fits the label as laid out, and the label lies inside the
        // part of the pane the operator sees.
        const QRect room = value->contentsRect();
        const QRect needed = value->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, value->text());
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
        const QPoint right = value->mapTo(panel->viewport(), room.topRight());
        EXPECT_LT(right.x(), panel->viewport()->width());
    }
}
