// The end of the event loop after the main window's close: a window of the program's own that is
// still shown without a parent (a busy box only hides itself, and ignores a close) keeps Qt from
// quitting on its own; the program ends the loop itself, once the waits running then are over.
#include "app/ExitWatchdog.h"

#include "controls/ProgressBarDlg.h"
#include "platform/core/Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

using namespace vyra;

TEST(ExitEventLoop, EndsAfterTheCloseThoughABoxWithoutParentIsStillShownAndNotInAWait)
{
    QMainWindow main;
    main.show();
    const CProgressBarDlg::Handle box = CProgressBarDlg::Start(nullptr);
    bool inWait = false;
    bool endedInWait = false;
    QObject context;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &context,
        [&] { endedInWait = endedInWait || inWait; });
    QTimer::singleShot(0, &context, [&] {
        main.close();
        EndEventLoopAfterTheClose();
        // A wait of the close's own goes on to its end.
        inWait = true;
        PumpMessages(100);
        inWait = false;
    });
    // Only should the loop never end: the test then fails instead of hanging.
    QTimer::singleShot(60000, &context, [] { QCoreApplication::exit(7); });
    const int code = QApplication::exec();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(endedInWait);
    // The box goes at its next tick.
    box.SetDone();
    PumpMessages(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
