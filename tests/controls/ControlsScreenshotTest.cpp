// Pictures of every control for review (build/test-shots/controls-<name>.png).
#include "controls/AFCYearSelectWnd.h"
#include "controls/BasicListCtrl.h"
#include "controls/BicListCtrl.h"
#include "controls/BitmapSlider.h"
#include "controls/CalendarBar.h"
#include "controls/CalendarEx.h"
#include "controls/ColorListCtrl.h"
#include "controls/EditList.h"
#include "controls/MacProgressCtrl.h"
#include "controls/MonthRecordCounts.h"
#include "controls/MutiTreeCtrl.h"
#include "controls/PTZButton.h"
#include "controls/ProgressBarDlg.h"
#include "controls/StateTreeCtrl.h"
#include "controls/TextProgressCtrl.h"
#include "controls/TreeCheckCascade.h"
#include "controls/xSkinButton.h"
#include "platform/core/Waits.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// A path that cannot be loaded gives a null QImage without an error, so a blank control in a
// picture points to the data directory.
QImage ShotFixture(const char* name)
{
    return QImage(vyra::test::DataDir() + QStringLiteral("/controls/") + QLatin1String(name));
}

// Shows the widget, pumps messages so that layout and posted events can catch up, and writes what
// grab() renders. A failed write marks the test as failed but does not stop it, so the remaining
// pictures are still made.
void Save(QWidget& w, const char* name)
{
    w.show();
    vyra::PumpMessages(30);
    const QString path
        = vyra::test::ShotsDir() + QStringLiteral("/controls-%1.png").arg(QLatin1String(name));
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
}

// The size is set in pixels, so text keeps its height whatever the screen's resolution setting is,
// and the pictures stay comparable.
QFont Arial()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(12);
    return f;
}

TEST(ControlsScreenshotTest, ProgressBarsAndBusyBox)
{
    CProgressBarDlg box;
    box.setFont(Arial());
    box.ShowBox();
    // Steps the marquee directly, so the bar has moved 40 steps before the picture without any
    // waiting.
    for (int i = 0; i < 40; ++i)
        box.Bar()->MarqueeStep();
    Save(box, "busybox");
    box.SetDone();
    // The box need not be hidden as soon as SetDone returns, so the test pumps messages until it
    // is gone, with a limit of 2000.
    vyra::WaitPumping([&] { return !box.isVisible(); }, 2000);

    QWidget panel;
    panel.setFont(Arial());
    auto* layout = new QVBoxLayout(&panel);
    // These widgets get no parent here; adding them to the panel's layout makes the panel their
    // owner.
    auto* normal = new CTextProgressCtrl;
    normal->setFixedSize(220, 22);
    normal->SetPos(46);
    auto* marquee = new CTextProgressCtrl;
    marquee->setFixedSize(220, 22);
    marquee->SetWindowText(QStringLiteral("Processing ..."));
    marquee->SetMarquee(true, 1000);
    marquee->SetPos(60);
    auto* row = new QHBoxLayout;
    auto* vertical = new CTextProgressCtrl;
    vertical->setFixedSize(24, 120);
    vertical->SetVertical(true);
    vertical->SetPos(65);
    // The vertical bar has no parent until addLayout puts this row into the panel's layout. The
    // stretch takes up the free width and keeps the bar at the left.
    row->addWidget(vertical);
    row->addStretch();
    layout->addWidget(normal);
    layout->addWidget(marquee);
    layout->addLayout(row);
    // Showing the panel first lets the layout place its children, so that each bar can be grabbed
    // alone before the whole panel is saved.
    panel.show();
    vyra::PumpMessages(20);
    normal->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/controls-textprogress-normal.png"));
    marquee->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/controls-textprogress-marquee.png"));
    vertical->grab().save(
        vyra::test::ShotsDir() + QStringLiteral("/controls-textprogress-vertical.png"));
    Save(panel, "textprogress");

    CMacProgressCtrl mac;
    mac.resize(220, 18);
    mac.SetColor(QColor(230, 20, 100));
    mac.SetPos(70);
    Save(mac, "macprogress");
}

TEST(ControlsScreenshotTest, ListsAndTrees)
{
    CBasicListCtrl list;
    list.setFont(Arial());
    list.resize(420, 140);
    list.SetCheckBoxes(true);
    list.setColumnCount(4);
    list.setHeaderLabels({ QStringLiteral(""), QStringLiteral("Name"), QStringLiteral("IP"),
        QStringLiteral("Password") });
    const char* rows[][3] = { { "1", "Front Door", "192.168.0.20" },
        { "0", "Loading Bay", "192.168.0.3" }, { "1", "Hall Fisheye", "10.0.0.1" } };
    for (const auto& r : rows) {
        // AddRow creates the row with its first cell and returns the row number; each AppendCell
        // then fills the next column, so the calls must follow the order of the headers.
        const int row = list.AddRow(kCellCheck, QString::fromLatin1(r[0]));
        list.AppendCell(row, 100, QString::fromLatin1(r[1]));
        list.AppendCell(row, kCellDotted, QString::fromLatin1(r[2]));
        list.AppendCell(row, kCellPassword, QStringLiteral("admin"));
    }
    list.OnHeaderItemClick(2);
    Save(list, "basiclist");

    CStateTreeCtrl state;
    state.setFont(Arial());
    state.resize(240, 260);
    QTreeWidgetItem* nvr = state.InsertStateItem(QStringLiteral("VU-RAD Main"), 1, 1, 4);
    for (const char* name : { "Lobby PTZ", "Corridor", "Atrium 360" })
        state.InsertStateItem(QString::fromLatin1(name), 6, 6, 1, nvr);
    state.expandAll();
    // Toggled after the three children are in, so it works on the full branch.
    CTreeCheckCascade::ToggleStateItem(nvr->child(0));
    Save(state, "statetree");

    CMutiTreeCtrl muti;
    muti.setFont(Arial());
    muti.resize(240, 200);
    auto* all = new QTreeWidgetItem(&muti, { QStringLiteral("Live view") });
    for (const char* name : { "Watch", "PTZ control", "Snapshot" })
        new QTreeWidgetItem(all, { QString::fromLatin1(name) });
    for (int i = 0; i < 3; ++i)
        CMutiTreeCtrl::SetStateIndex(all->child(i), 1);
    CMutiTreeCtrl::SetStateIndex(all, 1);
    muti.expandAll();
    muti.SetItemStateNotify(all->child(1), 3, true);
    Save(muti, "mutitree");

    CColorListCtrl legend;
    legend.setFont(Arial());
    legend.resize(240, 150);
    legend.show();
    legend.InitLegend();
    legend.SetChecked(0, true);
    legend.SetChecked(1, true);
    legend.setCurrentItem(legend.topLevelItem(1));
    Save(legend, "colorlegend");

    CBicListCtrl bic;
    bic.setFont(Arial());
    bic.resize(300, 140);
    bic.setColumnCount(3);
    bic.setHeaderLabels(
        { QStringLiteral("Button"), QStringLiteral("Action"), QStringLiteral("Parameter") });
    // Rows 0 and 1 have an action with a parameter and rows 2 and 3 have neither, so the picture
    // shows both kinds.
    for (int i = 0; i < 4; ++i)
        new QTreeWidgetItem(&bic,
            { QString(), i < 2 ? QStringLiteral("Display Mode") : QString(),
                i == 0       ? QStringLiteral("2X2")
                    : i == 1 ? QStringLiteral("3X3")
                             : QString() });
    bic.CreateCombos();
    Save(bic, "joysticklist");

    CEditList edit;
    edit.setFont(Arial());
    edit.resize(360, 120);
    edit.setColumnCount(4);
    edit.setHeaderLabels({ QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("IP"),
        QStringLiteral("Comment") });
    auto* item = new QTreeWidgetItem(&edit, { "1", "Gate", "192.168.2.31", "north side" });
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    edit.show();
    // Column 3 is the first that takes a text editor. The editor is left open so that it appears
    // in the picture over the comment cell.
    edit.EditCell(0, 3);
    Save(edit, "editlist");
}

TEST(ControlsScreenshotTest, SliderButtonsAndCalendars)
{
    QWidget sliderPanel;
    sliderPanel.resize(220, 24);
    auto* slider = new CBitmapSlider(&sliderPanel);
    // The channel picture is 200 by 12, so this offset centres the slider in the 220 by 24 panel.
    slider->move(10, 6);
    slider->SetChannelImages(ShotFixture("channel.png"), ShotFixture("channel-active.png"), false);
    slider->SetThumbImages(ShotFixture("thumb.png"), ShotFixture("thumb-active.png"), true);
    slider->SetPos(35);
    Save(sliderPanel, "bitmapslider");

    QWidget skins;
    skins.setFont(Arial());
    skins.resize(200, 36);
    CxSkinButton::Images images;
    images.normal = ShotFixture("skin-normal.png");
    images.down = ShotFixture("skin-down.png");
    images.mask = ShotFixture("skin-mask.png");
    for (int i = 0; i < 3; ++i) {
        auto* b = new CxSkinButton(&skins, CxSkinButton::RadioButton);
        b->SetSkinImages(images, 0, 0, 0);
        b->setText(QString::number(i + 1));
        // The mask makes each button 40 wide, so the buttons start at 10, 70 and 130 with gaps of
        // 20.
        b->move(10 + i * 60, 8);
        b->SetCheck(i == 1);
    }
    Save(skins, "skinbutton");

    CPTZButton ptz;
    ptz.setFont(Arial());
    ptz.setText(QStringLiteral("ZOOM IN"));
    ptz.resize(90, 30);
    Save(ptz, "ptzbutton");

    // The calendars draw the counts the time search fills in: normal-only, event-only and
    // mixed days, and days without recordings.
    MonthRecordCounts counts;

    AFCYearSelectWnd picker(nullptr, &counts);
    picker.setFont(Arial());
    picker.resize(270, 159);
    picker.SetDate(2026, 1, 15);
    // Filled after SetDate, because laying out a month's page clears the counts. Day 3 gets 3
    // normal and 1 event, day 5 only 5 normal, day 12 only 4 events, and days 4 and 8 nothing.
    for (int day = 2; day <= 15; ++day)
        counts.Set(day, day % 4 == 0 ? 0 : day, day % 3 == 0 ? day / 3 : 0);
    picker.update();
    Save(picker, "daypicker");

    CCalendarEx cal(nullptr, &counts);
    // A fixed today keeps the picture the same on whatever date the test runs.
    cal.SetToday(QDate(2026, 1, 15));
    cal.SetYearMonth(2026, 1);
    cal.SelectDay(12);
    Save(cal, "calendarex");

    CCalendarBar bar(nullptr, &counts);
    bar.setFont(Arial());
    bar.resize(280, 320);
    bar.Calendar()->setSelectedDate(QDate(2026, 1, 15));
    bar.Calendar()->setCurrentPage(2026, 1);
    Save(bar, "calendarbar");
}

} // namespace
