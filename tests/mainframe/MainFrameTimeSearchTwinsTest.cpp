// The time search in the real main window on an NVR whose first two channels carry one name
// (two channels of one encoder, or two cameras given one name), for a user denied only one of them.
#include "mainframe/MainFrame.h"

#include "controls/AFCYearSelectWnd.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/PlaybackState.h"
#include "platform/ui/MessageBox.h"
#include "playback/timesearch/BarList.h"
#include "playback/timesearch/PreviewDlg.h"
#include "playback/timesearch/TimeSearchDlg.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace vyra;

namespace {

class MainFrameTimeSearchTwinsTest : public test::ClientFrameFixture {
public:
    MainFrameTimeSearchTwinsTest()
        : ClientFrameFixture(QStringLiteral("timesearch-twins"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        // S-NVR East's channel 4 becomes a second "Warehouse" (channel 2), on line. (The twins
        // are not of a camera the demo seeder places in a cell: it wants each of those once.)
        std::string world = vyrasim::SimControl::DemoWorldText();
        const std::string roof = "name=\"Roof\" ip=\"192.168.2.34\" port=\"80\" "
                                 "mac=\"00:0F:7C:31:00:04\" connected=\"0\"";
        const size_t at = world.find(roof);
        ASSERT_NE(at, std::string::npos);
        world.replace(at, roof.size(),
            "name=\"Warehouse\" ip=\"192.168.2.34\" port=\"80\" mac=\"00:0F:7C:31:00:04\"");
        std::string error;
        ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world, &error)) << error;
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        StartDemo(QSize(1400, 900), false);
        CTimeSearchDlg::SetExportFolderChooser([this](const QString&) { return ExportRoot(); });
    }
    void TearDown() override
    {
        CTimeSearchDlg::SetExportFolderChooser({});
        ClientFrameFixture::TearDown();
        MessageBox::SetAutoAnswer(0);
        g_nPlayState = 0;
    }
    CNVSInfo* East() const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices())
            if (d->GetType() == CDevice::TypeNVR && d->GetName() == QLatin1String("S-NVR East"))
                return dynamic_cast<CNVSInfo*>(d.get());
        return nullptr;
    }
    QString ExportRoot() const { return m_root + QStringLiteral("/exports"); }
    int ExportedFiles() const
    {
        int n = 0;
        for (const QString& dated : QDir(ExportRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            n += int(QDir(ExportRoot() + QLatin1Char('/') + dated).entryList(QDir::Files).size());
        return n;
    }
};

} // namespace

// Denied only channel 2 of East, the user picks a day: channel 4, of the same name, is listed
// and is previewed, exported and played; channel 2 is not listed.
TEST_F(MainFrameTimeSearchTwinsTest, TheChannelTheUserMayUseIsNotRefusedForTheNameOfADeniedOne)
{
    CNVSInfo* east = East();
    ASSERT_TRUE(east);
    ASSERT_GE(east->GetChannelCount(), 4);
    test::PutPowerUser(QStringLiteral("op"), {}, { east->GetKey() + QStringLiteral("/2") });
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));

    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    emit dlg->Picker()->DateChanged();

    const auto& rows = dlg->NameView()->Rows();
    int second = -1;
    QStringList listed;
    for (size_t i = 0; i < rows.size(); ++i) {
        listed << rows[i].siteName + QString::number(rows[i].site);
        if (rows[i].site == 4)
            second = int(i);
    }
    ASSERT_GE(second, 0) << listed.join(' ').toStdString();
    EXPECT_EQ(rows[size_t(second)].siteName, QStringLiteral("Warehouse"));
    EXPECT_FALSE(listed.contains(QStringLiteral("Warehouse2"))) << listed.join(' ').toStdString();

    // Hovered over the middle of a normal span of its row: previewed.
    CBarList* bars = dlg->BarView();
    const BAR_SEGMENT* span = nullptr;
    for (const BAR_SEGMENT& s : bars->Spans())
        if (s.site == 4 && s.type == 0 && s.endHour - s.startHour > 0.1f)
            span = &s;
    ASSERT_TRUE(span);
    const float hour = (span->startHour + span->endHour) / 2;
    bars->horizontalScrollBar()->setValue(
        int((hour - 1) * float(bars->GetHourWidth())) - bars->viewport()->width() / 2);
    const int y = CBarList::kHeaderHeight + second * bars->GetRowHeight()
        + 4 * (bars->GetRowHeight() / 5);
    int x = 0;
    while (x < bars->viewport()->width() && bars->HourAtPoint(x, y) < hour)
        ++x;
    const QPoint pos(x, y);
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(bars->viewport()->mapToGlobal(pos)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bars->viewport(), &move);
    ASSERT_TRUE(bars->IsHoverOnSpan());
    ASSERT_EQ(bars->GetHoverSite(), 4);
    g_nPlayState = 0;
    dlg->UpdatePreview(pos);
    EXPECT_TRUE(dlg->Preview() && dlg->Preview()->isVisible());
    if (dlg->Preview())
        dlg->Preview()->hide();

    for (size_t i = 0; i < rows.size(); ++i)
        dlg->NameView()->SetRowChecked(int(i), int(i) == second);
    const int64_t wall = QDateTime(day, QTime(11, 0), Qt::UTC).toSecsSinceEpoch();
    dlg->SetPickers(wall, wall + 60);

    QDir(ExportRoot()).removeRecursively();
    MessageBox::SetAutoAnswer(IDNO); // not the tools
    dlg->findChild<QPushButton*>(QStringLiteral("3"))->click();
    MessageBox::SetAutoAnswer(IDOK);
    EXPECT_GT(ExportedFiles(), 0);

    dlg->OnBnClickedOk();
    EXPECT_EQ(g_nPlayState.load(), 1);
    EXPECT_NE(CellOf(QStringLiteral("Warehouse")), nullptr) << Keys();
}

// While a search plays, its playback copy of East is in the device list under East's name: after
// a switch of user on the Playback tab the Time Search menu still names each NVR once, and
// choosing East there opens East.
TEST_F(MainFrameTimeSearchTwinsTest, TheMenuRefilledForAnotherUserListsNoPlaybackCopy)
{
    CTimeSearchDlg* dlg = OpenTimeSearch(QStringLiteral("S-NVR East"));
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    dlg->Picker()->SetDate(day.year(), day.month(), day.day());
    emit dlg->Picker()->DateChanged();
    ASSERT_FALSE(dlg->NameView()->Rows().empty());
    dlg->NameView()->SetRowChecked(0, true);
    const int64_t wall = QDateTime(day, QTime(11, 0), Qt::UTC).toSecsSinceEpoch();
    dlg->SetPickers(wall, wall + 60);
    dlg->OnBnClickedOk();
    ASSERT_FALSE(dlg->GetPlaybackDeviceID().isEmpty());

    test::PutPowerUser(QStringLiteral("op"), {});
    ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("op")));

    auto* button = qobject_cast<QToolButton*>(m_frame->Ribbon()->FindControl(cmd::kTimeSearch));
    ASSERT_TRUE(button && button->menu());
    QStringList names;
    QString eastId;
    for (QAction* action : button->menu()->actions()) {
        names << action->text();
        if (action->text() == QLatin1String("S-NVR East"))
            eastId = action->data().toString();
    }
    EXPECT_EQ(names.count(QStringLiteral("S-NVR East")), 1) << names.join('|').toStdString();
    EXPECT_EQ(eastId, East()->GetID());
}
