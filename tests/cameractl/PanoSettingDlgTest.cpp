// The panorama settings dialog over a viewer list: what it shows, what reaches the preview
// tile, and what OK or Cancel leave in the real tile.
#include "cameractl/PanoSettingDlg.h"

#include "liveview/ViewerManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace {

// Each test starts with one real tile in cell 3 and the dialog open on it. The dialog works on a
// second tile, the preview, in the same viewer list, so the tests compare the Display() settings
// of the two. No engine exists here.
class PanoSettingDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_viewers.AddViewer(3, &m_cell, QStringLiteral("nvr/ch"), 64, 48, &m_realId,
            true, 0, QStringLiteral("Atrium"), false));
        CViewerInfo* real = Real();
        // These settings must be in the tile before Open(), which hands them to the preview.
        // PanoCamPos and PanoDisplayMode are left at 0 on purpose; the first test relies on that.
        real->Display().PanoEnabled = true;
        real->Display().PanoSdkType = 1;
        real->Display().PanoLensType = 1;
        real->Display().DisplayTypes
            = { { QStringLiteral("PTZ"), { { 1, 2, 3 } } }, { QStringLiteral("QUAD"), {} } };
        m_dialog = std::make_unique<CPanoSettingDlg>();
        CPanoSettingDlg::Host host;
        host.viewers = &m_viewers;
        // A null engine is a valid answer, so the dialog has to work on settings alone. The
        // release callback ignores its argument and just counts calls.
        host.engineOf = [](CViewerInfo&) -> CPanorama* { return nullptr; };
        host.releaseEngine = [this](CPanorama*) { ++m_released; };
        m_dialog->SetViewer(host, 1, 3, m_realId);
        ASSERT_TRUE(m_dialog->Open());
    }

    // The tile is looked up on each call because tests remove and re-add tiles, which would leave
    // a kept pointer stale. Null means that no tile has the id.
    CViewerInfo* Real()
    {
        CViewerInfo* t = nullptr;
        return m_viewers.FindByUUID(m_realId, &t) ? t : nullptr;
    }
    // Null here means that the preview tile has left the list, which is how the tests see that the
    // dialog cleaned up.
    CViewerInfo* Preview()
    {
        CViewerInfo* t = nullptr;
        return m_viewers.FindByCellIndex(CPanoSettingDlg::kPreviewCell, &t) ? t : nullptr;
    }
    // The controls carry their numeric ids as object names, so an id is turned into text for the
    // lookup.
    QComboBox* List(int id) { return m_dialog->findChild<QComboBox*>(QString::number(id)); }
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to imitate one.
    void Choose(int id, int index)
    {
        List(id)->setCurrentIndex(index);
        emit List(id)->activated(index);
    }

    // Members are destroyed in reverse order, so the dialog goes before the viewer list that its
    // host points to.
    CViewerManager m_viewers;
    QWidget m_cell;
    QString m_realId;
    std::unique_ptr<CPanoSettingDlg> m_dialog;
    int m_released = 0;
};

TEST_F(PanoSettingDlgTest, UnsetPositionAndModeShowCeilingAndQuadAndOkWritesThem)
{
    ASSERT_TRUE(Preview());
    EXPECT_EQ(List(1206)->currentText(), QStringLiteral("Ceiling"));
    EXPECT_EQ(List(1210)->currentText(), QStringLiteral("Quad"));
    EXPECT_EQ(List(1050)->currentText(), QStringLiteral("Panomorph A0**V"));
    QStringList lenses;
    for (int i = 0; i < List(1050)->count(); ++i)
        lenses << List(1050)->itemText(i);
    EXPECT_EQ(lenses,
        QStringList({ QStringLiteral("Panomorph A0**V"), QStringLiteral("Panomorph A8TRT"),
            QStringLiteral("FishEye") }))
        << "the kit-1 lenses and kit 2's; kit 3 is offered nowhere";
    // The lists show a fallback for the unset value 0, but showing it must not write it. The
    // fallback reaches the real tile on OK, as position 1 and mode 2.
    EXPECT_EQ(Preview()->Display().PanoCamPos, 0) << "the preview keeps what it was given";
    EXPECT_EQ(Preview()->Display().PanoDisplayMode, 0);
    EXPECT_EQ(Preview()->Display().DisplayTypes, Real()->Display().DisplayTypes);

    // Re-selecting what is selected sends nothing to the preview.
    Preview()->Display().PanoSdkType = 77;
    // 77 is a marker that no lens in the list would produce: had either choice been applied to the
    // preview, the kit would have been overwritten. Index 1 is Quad and index 0 is Ceiling, both
    // already shown.
    Choose(1210, 1);
    Choose(1206, 0);
    EXPECT_EQ(Preview()->Display().PanoSdkType, 77);
    // The second lens: kit 1, lens type 2, at once in the preview.
    Choose(1050, 1);
    EXPECT_EQ(Preview()->Display().PanoSdkType, 1);
    EXPECT_EQ(Preview()->Display().PanoLensType, 2);

    m_dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(Real()->Display().PanoCamPos, 1);
    EXPECT_EQ(Real()->Display().PanoDisplayMode, 2);
    EXPECT_EQ(Real()->Display().PanoLensType, 2);
    // Choosing a lens does not count as moving a view, so the stored positions are not flagged as
    // changed.
    EXPECT_FALSE(Real()->Display().DisplayTypesChanged) << "nothing was aimed";
    EXPECT_FALSE(Preview()) << "the preview tile goes with the dialog";
    // The release callback runs exactly once, even though engineOf never supplied an engine.
    EXPECT_EQ(m_released, 1);
}

// A tile stored with a kit the list does not offer (an older file's kit 3), dewarping off:
// ticking Enable takes the kit of the lens the list shows, so OK never leaves a kit whose engine
// is never set up.
TEST_F(PanoSettingDlgTest, EnableTakesTheKitOfTheShownLens)
{
    // A new dialog is needed because the one from SetUp was opened with the old settings.
    m_dialog.reset();
    Real()->Display().PanoEnabled = false;
    Real()->Display().PanoSdkType = 3;
    Real()->Display().PanoLensType = 0;
    m_dialog = std::make_unique<CPanoSettingDlg>();
    CPanoSettingDlg::Host host;
    host.viewers = &m_viewers;
    host.engineOf = [](CViewerInfo&) -> CPanorama* { return nullptr; };
    host.releaseEngine = [this](CPanorama*) { ++m_released; };
    m_dialog->SetViewer(host, 1, 3, m_realId);
    ASSERT_TRUE(m_dialog->Open());
    // Kit 3 with lens type 0 matches no entry, so the list falls back to its first one, a kit-1
    // lens.
    ASSERT_EQ(List(1050)->currentIndex(), 0);
    // click() toggles the box and emits clicked as a user would; setChecked would not emit
    // clicked. The preview's kit goes from 3 to 1.
    m_dialog->findChild<QCheckBox*>(QStringLiteral("1202"))->click();
    EXPECT_EQ(Preview()->Display().PanoSdkType, 1);
    m_dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_TRUE(Real()->Display().PanoEnabled);
    EXPECT_EQ(Real()->Display().PanoSdkType, 1);
}

TEST_F(PanoSettingDlgTest, CancelAfterADragLeavesTheTile)
{
    // This is a copy, so it keeps the old values whatever happens to the tile later.
    const CViewerDisplaySettings before = Real()->Display();
    // Index 0 stands for mode 1 and index 1 for mode 2, so the mode is the index plus one.
    Choose(1210, 0);
    EXPECT_EQ(Preview()->Display().PanoDisplayMode, 1);
    m_dialog->PreviewPressed(QPoint(10, 10));
    // The steps are the distance from the pressed point: 40 - 10 = 30 for pan and 25 - 10 = 15 for
    // tilt.
    m_dialog->PreviewMoved(QPoint(40, 25));
    EXPECT_TRUE(Preview()->Display().MoveActive);
    EXPECT_EQ(Preview()->Display().PanStep, 30);
    EXPECT_EQ(Preview()->Display().TiltStep, 15);
    m_dialog->PreviewReleased();
    EXPECT_EQ(Preview()->Display().PanStep, 0);
    // Releasing clears the step but not the record that a view was moved, so Cancel really has
    // something to discard.
    EXPECT_TRUE(m_dialog->PositionsChanged());
    m_dialog->findChild<QPushButton*>(QStringLiteral("2"))->click();
    EXPECT_EQ(Real()->Display().PanoDisplayMode, before.PanoDisplayMode);
    EXPECT_EQ(Real()->Display().DisplayTypes, before.DisplayTypes);
    EXPECT_FALSE(Real()->Display().DisplayTypesChanged);
    EXPECT_FALSE(Preview());
}

TEST_F(PanoSettingDlgTest, AimingMarksThePositionsPendingOnOk)
{
    // The wheel delta is kept as a pending zoom in the preview, and that alone is enough for OK to
    // flag the real tile's positions.
    m_dialog->PreviewWheel(120);
    EXPECT_TRUE(Preview()->Display().ZoomPending);
    EXPECT_EQ(Preview()->Display().PendingZoom, 120);
    m_dialog->accept();
    EXPECT_TRUE(Real()->Display().DisplayTypesChanged);
}

// OK pressed after the view changed but before the dialog noticed it (between two of its
// checks, or a click queued behind the change): the settings are for the camera the dialog was
// opened for, so they reach no other camera and the dialog ends as Cancel does.
TEST_F(PanoSettingDlgTest, OkAfterTheTileLeftTheCameraWritesNothingAndCancels)
{
    // The changes are void functions because a gtest ASSERT returns from the function it stands
    // in.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        { "the tile swapped cameras with another cell",
            [this] {
                QString otherId;
                ASSERT_TRUE(m_viewers.AddViewer(4, &m_cell, QStringLiteral("nvr/other"), 64, 48,
                    &otherId, true, 0, QStringLiteral("Gate"), false));
                ASSERT_TRUE(m_viewers.SwapViewers(m_realId, otherId));
            } },
        { "the cell was given another camera",
            [this] {
                // Here the tile itself is replaced: cell 3 is filled again, but under a new id,
                // which overwrites m_realId.
                ASSERT_TRUE(m_viewers.RemoveViewer(m_realId));
                ASSERT_TRUE(m_viewers.AddViewer(3, &m_cell, QStringLiteral("nvr/other"), 64, 48,
                    &m_realId, true, 0, QStringLiteral("Gate"), false));
            } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The fixture is rebuilt by hand for each case. The dialog goes first since it works on
        // the viewer list, and the list is emptied so that SetUp can fill cell 3 again.
        m_dialog.reset();
        m_viewers.RemoveAll();
        SetUp();
        // Mode 1 and a pending zoom give OK something to write; without them the checks below
        // would pass whatever OK did.
        Choose(1210, 0);
        m_dialog->PreviewWheel(120);
        test.change();
        // The preview is still there, so the dialog has not closed itself yet and it is the OK
        // click that must notice the change.
        ASSERT_TRUE(Preview());
        m_dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(Preview()) << "the preview tile goes with the dialog";
        // All tiles are checked, not just the dialog's own, because the settings could have landed
        // in the camera that took its place.
        for (int i = 0; i < m_viewers.GetCount(); ++i) {
            CViewerInfo* t = nullptr;
            ASSERT_TRUE(m_viewers.GetAt(i, &t));
            SCOPED_TRACE(t->GetDeviceID().toStdString());
            EXPECT_NE(t->Display().PanoDisplayMode, 1) << "no tile took the dialog's mode";
            EXPECT_FALSE(t->Display().DisplayTypesChanged);
        }
    }
}

} // namespace
