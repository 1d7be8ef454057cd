// The panorama dialog open on a cell while the live view changes underneath it (another grid, a
// tab left): it goes on showing its preview and OK still reaches its tile, or, once its tile is
// gone, it closes and takes its preview along; no camera streams on for a preview alone.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/PanoSettingDlg.h"
#include "devices/DeviceManager.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/cameracontrol/CameraController.h"
#include "platform/core/Waits.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <functional>

using namespace vyra;

namespace {

class PanoramaViewChangeTest : public test::ClientFrameFixture {
protected:
    PanoramaViewChangeTest()
        : ClientFrameFixture(QStringLiteral("panoview"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }

    CPanoSettingDlg* Dialog() const
    {
        return qobject_cast<CPanoSettingDlg*>(
            m_frame->Controllers().cameraControl->PanoramaSettingsDialog());
    }
    CViewerInfo* Preview() const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(CViewerManager::kPreviewCellIndex, &tile)
            ? tile
            : nullptr;
    }
    // The pump draws the preview into the dialog's own frame.
    bool PreviewDrawn()
    {
        return WaitPumping(
            [&] {
                Passes(1);
                CViewerInfo* tile = Preview();
                return Dialog() && tile && tile->GetWindow() == Dialog()->Preview()
                    && tile->HasSurface();
            },
            10000);
    }
};

} // namespace

TEST_F(PanoramaViewChangeTest, TheDialogKeepsItsPreviewOrClosesWithItsTile)
{
    const struct {
        const char* what;
        std::function<void()> change;
        bool tileStays; // the cell's tile is still the one the dialog was opened for
    } cases[] = {
        { "a larger grid",
            [this] { ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout4x4)); },
            true },
        { "the E-map tab and back",
            [this] {
                ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabEmap));
                Passes(2);
                ASSERT_TRUE(m_frame->GetRibbonBar()->SelectTab(kRibbonTabLiveview));
            },
            false },
        { "its cell's This Camera off", [this] { Cells()[0]->OnCellCommand(cellcmd::kDisableThis); },
            false },
    };
    StartDemo(QSize(1280, 800));
    Passes(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout2x2));
        Passes(3);
        auto cells = Cells();
        ASSERT_FALSE(cells.empty());
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(m_doc->GetViewerManager().FindByCellIndex(0, &tile) && tile);
        const QString viewerId = tile->GetViewerID();
        const QString key = tile->GetDeviceID();
        ASSERT_TRUE(cells[0]->OnCellCommand(cellcmd::kPanomorph));
        const QPointer<CPanoSettingDlg> dialog = Dialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        ASSERT_TRUE(PreviewDrawn());

        c.change();
        if (HasFatalFailure())
            return;
        Passes(3);
        if (c.tileStays) {
            ASSERT_TRUE(dialog && dialog->isVisible()) << "the dialog stays open";
            EXPECT_TRUE(PreviewDrawn()) << "the preview is drawn again";
            // OK still reaches the tile it was opened for.
            dialog->findChild<QCheckBox*>(QStringLiteral("1202"))->click();
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
            ASSERT_TRUE(m_doc->GetViewerManager().FindByUUID(viewerId, &tile) && tile);
            EXPECT_TRUE(tile->Display().PanoEnabled);
            tile->Display().PanoEnabled = false;
        } else {
            EXPECT_TRUE(WaitPumping([&] { return !dialog || !dialog->isVisible(); }, 10000))
                << "the dialog closes once its tile is gone";
        }
        ASSERT_TRUE(!dialog || !dialog->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << "the closed dialog is deleted";
        EXPECT_EQ(Preview(), nullptr);
        // The camera plays only while a tile of the live view shows it.
        Passes(3);
        CSiteInfo* camera = nullptr;
        ASSERT_TRUE(m_doc->GetDeviceManager().FindChannel(key, camera) && camera) << key.toStdString();
        EXPECT_EQ(camera->IsPlaying(), m_doc->GetViewerManager().HasDevice(key));
    }
}
