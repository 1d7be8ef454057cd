/*
 * Drives the splash dialog mostly by calling its timer handler by hand, so the dots and the
 * closing step can be checked tick by tick, and checks its text helpers and its choice of picture.
 * Brand and product come from globals, which are set before the dialog is built. Closing takes two
 * steps: CloseSplash requests it and the next progress tick carries it out.
 */
#include "app/WelcomeDlg.h"

#include "app/VyraClientApp.h"
#include "platform/core/Waits.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QPointer>

using namespace vyra;

TEST(WelcomeDlg, DotsCycleEveryHalfSecondAndCloseEndsWithThree)
{
    g_szProduct = QStringLiteral("KEST-Client");
    CWelcomeDlg dlg;
    EXPECT_EQ(dlg.ProgressText(), QStringLiteral("Loading Now"));
    QStringList seen;
    for (int tick = 0; tick < 25; ++tick) {
        dlg.OnTimer(CWelcomeDlg::TIMER_PROGRESS);
        // "Loading Now" has 11 characters, so mid(11) keeps just the dots. With the count back at
        // 0 on tick 21, tick 25 counts as 4 and still shows none.
        seen.append(dlg.ProgressText().mid(11));
    }
    // Ticks 1-4: none, 5-9: one, 10-14: two, 15-19: three, 20: none, 21 wraps the counter.
    const QStringList expected { "", "", "", "", ".", ".", ".", ".", ".", "..", "..", "..", "..",
        "..", "...", "...", "...", "...", "...", "", "", "", "", "", "" };
    EXPECT_EQ(seen, expected);

    dlg.show();
    dlg.CloseSplash();
    // The timer has to outlive CloseSplash, because the following tick shows the three dots, stops
    // the timer, hides the dialog and sets the result.
    EXPECT_TRUE(dlg.IsTimerSet(CWelcomeDlg::TIMER_PROGRESS));
    dlg.OnTimer(CWelcomeDlg::TIMER_PROGRESS);
    EXPECT_EQ(dlg.ProgressText(), QStringLiteral("Loading Now..."));
    EXPECT_FALSE(dlg.IsTimerSet(CWelcomeDlg::TIMER_PROGRESS));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(WelcomeDlg, NoticeAndVersionLines)
{
    const QString notice = QStringLiteral("Copyright 2014 %s. Made by %s.");
    // Both placeholders take the same brand, and the brand "NVR" is printed as SUPPLIER. A text
    // without placeholders comes back unchanged.
    EXPECT_EQ(CWelcomeDlg::FormatNotice(notice, QStringLiteral("NVR")),
        QStringLiteral("Copyright 2014 SUPPLIER. Made by SUPPLIER."));
    EXPECT_EQ(CWelcomeDlg::FormatNotice(notice, QStringLiteral("Acme")),
        QStringLiteral("Copyright 2014 Acme. Made by Acme."));
    EXPECT_EQ(CWelcomeDlg::FormatNotice(QStringLiteral("No company"), QStringLiteral("NVR")),
        QStringLiteral("No company"));
    EXPECT_EQ(CWelcomeDlg::FormatVersionLine(QStringLiteral("1.0.0.1"), QStringLiteral("B7")),
        QStringLiteral("ver. C1.0.0.1 B7"));
    EXPECT_EQ(CWelcomeDlg::FormatVersionLine(QStringLiteral("ver. C2.0"), QStringLiteral("B7")),
        QStringLiteral("ver. C2.0 B7"));

    g_szBrand = QStringLiteral("NVR");
    g_szProduct = QStringLiteral("KEST-Client");
    CWelcomeDlg dlg;
    EXPECT_TRUE(dlg.NoticeText().contains(QStringLiteral("SUPPLIER")));
    EXPECT_EQ(dlg.TitleText(), QStringLiteral("KEST-Client"));
    EXPECT_EQ(dlg.VersionText(), QStringLiteral("ver. C1.0.0.1 "));
    for (int id : { 1136, 1137, 1138, 1126 })
        EXPECT_NE(dlg.findChild<QWidget*>(QString::number(id)), nullptr) << id;
}

TEST(WelcomeDlg, BuiltInPictureWhenTheFileIsMissing)
{
    // The test runs where "../SkinChange/WelcomeBG.bmp" does not exist.
    ASSERT_FALSE(QFile::exists(CWelcomeDlg::BackgroundFile()));
    CWelcomeDlg dlg;
    EXPECT_EQ(dlg.BitmapSize(), QSize(600, 351));
    EXPECT_EQ(dlg.size(), QSize(600, 351));
}

TEST(WelcomeDlg, BackgroundFileWins)
{
    const QString dir = test::MakeTempDir(QStringLiteral("splash"));
    QDir().mkpath(dir + QStringLiteral("/SkinChange"));
    QDir().mkpath(dir + QStringLiteral("/bin"));
    QPixmap picture(320, 200);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir + QStringLiteral("/SkinChange/WelcomeBG.bmp"), "BMP"));
    const QString old = QDir::currentPath();
    // The background path is relative to the working directory, so the test must stand in bin,
    // beside SkinChange, before building the dialog. 320 x 200 cannot be mistaken for the built-in
    // 600 x 351.
    QDir::setCurrent(dir + QStringLiteral("/bin"));
    {
        CWelcomeDlg dlg;
        EXPECT_EQ(dlg.BitmapSize(), QSize(320, 200));
    }
    QDir::setCurrent(old);
}

TEST(WelcomeDlg, ShowsItselfAndSavesScreenshot)
{
    g_szBrand = QStringLiteral("Kestrava");
    g_szProduct = QStringLiteral("KEST-Client");
    // The dialog deletes itself, so it lives on the heap. The QPointer turns null at that moment,
    // which the final wait looks for.
    QPointer<CWelcomeDlg> dlg = new CWelcomeDlg();
    ShowWelcomeDialog(dlg);
    for (int i = 0; i < 12; ++i) // two dots
        dlg->OnTimer(CWelcomeDlg::TIMER_PROGRESS);
    PumpMessages(0);
    const QPixmap shot = dlg->grab();
    EXPECT_EQ(shot.size(), QSize(600, 351));
    EXPECT_TRUE(shot.save(test::ShotsDir() + QStringLiteral("/splash.png")));

    // It animates on its own timer while the UI thread pumps, and deletes itself once closed.
    dlg->CloseSplash();
    EXPECT_TRUE(WaitPumping([&] { return dlg.isNull(); }, -1));
}
