// A cell dragged in the real main window on a real display (the drag's own event loop runs
// only there): a new grid chosen while the button is held deletes the dragged cell inside the
// drag. Runs under Xvfb as its own test entry; elsewhere it is skipped.
#include "mainframe/MainFrame.h"

#include "liveview/LiveviewView.h"
#include "tests/common/ClientFrameFixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace vyra;

namespace {

class MainFrameCellDragTest : public test::ClientFrameFixture {
protected:
    MainFrameCellDragTest()
        : ClientFrameFixture(QStringLiteral("celldrag"))
    {
    }
};

} // namespace

TEST_F(MainFrameCellDragTest, GridChosenWhileACellIsDragged)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the drag runs its own loop only on a display";
    UseManualClocks();
    StartDemo(QSize(1024, 700));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    Passes(3);
    auto cells = Cells();
    ASSERT_GE(cells.size(), 2u);
    QPointer<CLiveviewView> dragged = cells[0];
    QPointer<QWidget> oldGrid = m_frame->CurrentView();
    bool chosen = false;
    // Inside the drag: a layout key makes the grid anew (the old grid is deleted there), then
    // the operator lets the drag go with Escape.
    QTimer::singleShot(300, m_frame.get(), [&] {
        chosen = m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3);
        QTimer::singleShot(300, m_frame.get(), [&] {
            QTest::keyClick(m_frame.get(), Qt::Key_Escape);
            if (QWidget* w = QApplication::focusWidget())
                QTest::keyClick(w, Qt::Key_Escape);
        });
    });
    QTest::mousePress(dragged, Qt::LeftButton, {}, QPoint(30, 30));
    // The move with the button held starts the drag; its loop runs until the Escape above.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60),
        QPointF(dragged->mapToGlobal(QPoint(60, 60))), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(dragged, &move);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !oldGrid; }, 3000));
    EXPECT_FALSE(dragged);
    EXPECT_GE(Cells().size(), 9u);
}
