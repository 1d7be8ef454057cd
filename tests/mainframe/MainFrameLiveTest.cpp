#include "mainframe/MainFrame.h"

#include "accounts/UACManager.h"
#include "app/VyraClientApp.h"
#include "app/VyraClientDoc.h"
#include "devices/DeviceClock.h"
#include "liveview/CustomLayout.h"
#include "liveview/LayoutCells.h"
#include "liveview/LivePump.h"
#include "liveview/LiveviewView.h"
#include "liveview/SplitterView.h"
#include "liveview/ViewerManager.h"
#include "platform/core/Clock.h"
#include "platform/ui/DockingPaneManager.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/TestEnv.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vyra;

namespace {

class MainFrameLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = test::MakeTempDir(QStringLiteral("live"));
        qputenv("VYRA_DOCUMENTS_DIR", (m_root + QStringLiteral("/Documents")).toUtf8());
        g_szBrand = QStringLiteral("Kestrava");
        g_szProduct = QStringLiteral("KEST-Client");
        DockingPaneManager::SetLayoutFolder(m_root + QStringLiteral("/layouts"));
        CVyraClientDoc::SetStartupSettleMs(0);
        vyrasim::SimControl::Reset();
        // Frames follow a clock the test moves; they are rendered when asked for.
        vyrasim::SimControl::UseManualClock(1765700000000);
        CDeviceClock::Set(&m_clock);
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        m_frame.reset();
        m_doc.reset();
        CDeviceClock::Set(nullptr);
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        vyrasim::SimControl::Reset();
        qunsetenv("VYRA_DOCUMENTS_DIR");
    }

    void Start()
    {
        DemoSeedResult seeded;
        QString error;
        ASSERT_TRUE(SeedDemoData(seeded, &error)) << error.toStdString();
        m_shown = seeded.shownChannels;
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->Create());
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->KillTimer(0); // the test runs the passes itself
        m_doc = std::make_unique<CVyraClientDoc>();
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_frame->KillTimer(0);
        m_frame->resize(1600, 1000);
        m_frame->show();
        QApplication::processEvents();
    }

    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) {
            vyrasim::SimControl::AdvanceClock(40);
            m_frame->LivePump()->Pass();
        }
        QApplication::processEvents();
    }

    // The cells of the current view in reading order.
    std::vector<CLiveviewView*> Cells() const
    {
        std::vector<CLiveviewView*> out;
        QWidget* view = m_frame->CurrentView();
        if (auto* single = qobject_cast<CLiveviewView*>(view))
            out.push_back(single);
        else if (auto* grid = qobject_cast<CSplitterView*>(view))
            for (CCellPane* c : grid->CellsInReadingOrder())
                out.push_back(qobject_cast<CLiveviewView*>(c));
        return out;
    }

    static bool HasPicture(const QImage& img)
    {
        int coloured = 0;
        for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 4)
            for (int x = 0; x < img.width(); x += 4) {
                const QColor c = img.pixelColor(x, y);
                coloured += (c.red() + c.green() + c.blue() > 60 && c != QColor(255, 0, 0)) ? 1 : 0;
            }
        return coloured > 100;
    }

    QString m_root;
    QStringList m_shown;
    vyra::ManualClock m_clock;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CVyraClientDoc> m_doc;
};

} // namespace

TEST_F(MainFrameLiveTest, FirstStartShowsFourChannelsInTwoByTwoWithPicturesAndNames)
{
    Start();
    // The stored layout comes back: 2 x 2, not the 8 x 8 of a start without a profile.
    EXPECT_EQ(m_frame->GetTabLayout(kTabLiveview), 2);
    Passes(3);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    CViewerManager& viewers = m_doc->GetViewerManager();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[size_t(i)]->GetCellIndex(), i);
        CViewerInfo* tile = nullptr;
        ASSERT_TRUE(viewers.FindByCellIndex(i, &tile));
        EXPECT_EQ(tile->GetDeviceID(), m_shown[i]);
        EXPECT_EQ(tile->Display().Name,
            QStringLiteral("%1/%2").arg(
                QLatin1String(kDemoSeedCells[i].nvr), QLatin1String(kDemoSeedCells[i].channel)));
        EXPECT_FALSE(tile->IsConnecting());
        const QImage shot = cells[size_t(i)]->grab().toImage();
        EXPECT_TRUE(HasPicture(shot));
    }
    EXPECT_EQ(m_frame->LivePump()->Stats().decodeErrors, 0);
    EXPECT_GT(m_frame->LivePump()->Stats().framesDecoded, 0);
    EXPECT_GT(m_frame->LivePump()->Stats().rowFrames, 0);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/liveview-main-window-2x2.png"));
}

TEST_F(MainFrameLiveTest, EachGridButtonRebuildsItsCellsAndKeepsTheTiles)
{
    Start();
    Passes(1);
    RibbonBar* ribbon = m_frame->GetRibbonBar();
    const std::pair<int, int> buttons[] = { { 130, 1 }, { 131, 2 }, { 132, 3 }, { 133, 4 },
        { 134, 5 }, { 135, 6 }, { 160, 7 }, { 161, 8 }, { 162, 9 }, { 131, 2 } };
    for (auto [id, n] : buttons) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(ribbon->Execute(id));
        QApplication::processEvents();
        const auto cells = Cells();
        ASSERT_EQ(int(cells.size()), n * n);
        for (int i = 0; i < n * n; ++i)
            EXPECT_EQ(cells[size_t(i)]->GetCellIndex(), i);
        EXPECT_EQ(m_doc->GetViewerManager().GetCount(), 4) << "tiles are kept";
        EXPECT_EQ(g_strLayoutKey, QString::number(n));
    }
    // Back in 2 x 2 the four channels play again and show pictures.
    Passes(3);
    for (CLiveviewView* cell : Cells())
        EXPECT_TRUE(HasPicture(cell->grab().toImage())) << cell->GetCellIndex();
}
