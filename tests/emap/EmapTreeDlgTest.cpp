// The map tree pane over a real document: filling, the selection flow, the menus, adding and
// deleting maps, and the blinking of alarmed cameras on a hand-set clock.
#include "emap/EmapTreeDlg.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "emap/EMapInfo.h"
#include "emap/EMapPanel.h"
#include "events/AlarmEventList.h"
#include "platform/core/Waits.h"
#include "platform/core/WallClock.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/DocEMapHost.h"
#include "tests/common/TestEnv.h"
#include "tests/emap/FakeEMapReports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <utility>

using namespace vyra;

namespace {

class EmapTreeDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBox::SetAutoAnswer(IDOK);
        MessageBox::ClearShownTexts();
        m_dir = test::MakeTempDir(QStringLiteral("emap-tree"));
        m_doc = std::make_unique<CVyraClientDoc>();
        m_doc->GetEMapManager().SetReports(&m_reports);
        m_host = std::make_unique<test::DocEMapHost>(m_doc.get());
        m_host->emapFolder = m_dir + QStringLiteral("/EMap");
        QDir().mkpath(m_host->emapFolder);
        m_nvr = test::AddTwoChannelNvr(*m_doc);
        m_tree = std::make_unique<CEmapTreeDlg>(m_host.get());
        m_tree->SetWallClock(&m_clock);
        m_host->tree = m_tree.get();
    }
    void TearDown() override
    {
        m_tree.reset();
        MessageBox::SetAutoAnswer(0);
        ClearAlarmedSitesForTrees();
    }
    QString Picture(const QString& name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QImage(40, 30, QImage::Format_RGB32).save(path, "PNG");
        return path;
    }
    QString AddMap(const QString& name, const QString& parent = QString())
    {
        QString id;
        CEMapInfo* p = nullptr;
        if (!parent.isEmpty() && m_doc->GetEMapManager().FindMap(parent, p))
            p->AddChildMap(name, Picture(name + QStringLiteral(".png")), id);
        else
            m_doc->GetEMapManager().AddMap(name, Picture(name + QStringLiteral(".png")), id);
        return id;
    }
    CEMapInfo* Map(const QString& id)
    {
        CEMapInfo* map = nullptr;
        m_doc->GetEMapManager().FindMap(id, map);
        return map;
    }
    // "text/image" of every item in display order, children indented by "-".
    QStringList Dump() const
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth, QLatin1Char('-')) + item->text(0) + QLatin1Char('/')
                    + QString::number(CEMapPanel::Image(item));
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < m_tree->Tree()->topLevelItemCount(); ++i)
            walk(m_tree->Tree()->topLevelItem(i), 0);
        return out;
    }
    QTreeWidgetItem* Find(const QString& text) const
    {
        const auto found = m_tree->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    QString m_dir;
    ManualWallClock m_clock { 1'700'000'000'000 }; // an even second
    test::FakeEMapReports m_reports;
    std::unique_ptr<CVyraClientDoc> m_doc;
    std::unique_ptr<test::DocEMapHost> m_host;
    std::shared_ptr<CNVSInfo> m_nvr;
    std::unique_ptr<CEmapTreeDlg> m_tree;
};

TEST_F(EmapTreeDlgTest, FillsRootMapsSubMapsAndCameras)
{
    m_tree->FillTree();
    EXPECT_EQ(Dump(), QStringList { "E-map/2" });
    ASSERT_EQ(m_tree->MapItems().size(), 1u);

    // A(B(D) with a camera as B is A's last child), then E; an unknown camera keeps its SiteIP.
    const QString a = AddMap(QStringLiteral("A"));
    const QString b = AddMap(QStringLiteral("B"), a);
    const QString d = AddMap(QStringLiteral("D"), b);
    const QString e = AddMap(QStringLiteral("E"));
    Map(b)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    Map(e)->AddSite(QStringLiteral("nvr/ch2"), 1, 1, 0, 1);
    Map(e)->AddSite(QStringLiteral("gone"), 2, 2, 0, 1);
    Map(e)->SetSiteCamera(QStringLiteral("gone"), QStringLiteral("10.9.9.9"), QString(), 0);
    m_nvr->SetNVRFamily(4);
    m_tree->FillTree();
    EXPECT_EQ(Dump(),
        QStringList({ "E-map/2", "-A/3", "--B/3", "---D/3", "---Channel 1/6", "-E/3",
            "--Channel 2/6", "--10.9.9.9/5" }));
    EXPECT_EQ(m_tree->MapItems().size(), 5u);
    EXPECT_EQ(m_tree->CameraItems().size(), 2u);
    EXPECT_TRUE(m_tree->SiteItem(QStringLiteral("nvr/ch2")));
    EXPECT_FALSE(m_tree->SiteItem(QStringLiteral("gone")));
    EXPECT_TRUE(Find(QStringLiteral("E"))->isExpanded());
    EXPECT_EQ(
        CEMapPanel::Data(Find(QStringLiteral("Channel 2")))->ID, e + QStringLiteral("@nvr/ch2"));

    // Deleting B takes D and B's camera out of every list.
    m_tree->Tree()->SetTarget(Find(QStringLiteral("B")));
    m_tree->Tree()->OnCommand(32792);
    EXPECT_EQ(m_tree->MapItems().size(), 3u);
    EXPECT_EQ(m_tree->CameraItems().size(), 1u);
    EXPECT_FALSE(m_tree->SiteItem(QStringLiteral("nvr/ch1")));
    EXPECT_FALSE(Map(b));
    m_tree->SelectMapItem(d); // gone: nothing happens, no dangling item is touched
}

TEST_F(EmapTreeDlgTest, Screenshot)
{
    const QString site = AddMap(QStringLiteral("Head office"));
    const QString floor = AddMap(QStringLiteral("Floor 1"), site);
    AddMap(QStringLiteral("Floor 2"), site);
    const QString yard = AddMap(QStringLiteral("Yard"));
    Map(floor)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    Map(yard)->AddSite(QStringLiteral("nvr/ch2"), 1, 1, 0, 1);
    Map(yard)->AddSite(QStringLiteral("gone"), 2, 2, 0, 1);
    Map(yard)->SetSiteCamera(QStringLiteral("gone"), QStringLiteral("10.0.3.7"), QString(), 0);
    m_tree->FillTree();
    m_tree->resize(260, 420);
    m_tree->Tree()->SetImage(m_tree->SiteItem(QStringLiteral("nvr/ch2")), kImageAlarm);
    m_tree->SelectMapItem(floor);
    EXPECT_TRUE(m_tree->grab().save(test::ShotsDir() + QStringLiteral("/emap-tree-pane.png")));
}

TEST_F(EmapTreeDlgTest, SelectionMakesMapsCurrentAndMarksCameras)
{
    const QString a = AddMap(QStringLiteral("A"));
    const QString b = AddMap(QStringLiteral("B"));
    Map(a)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    Map(a)->AddSite(QStringLiteral("nvr/ch2"), 2, 2, 0, 1);
    Map(b)->AddSite(QStringLiteral("gone"), 2, 2, 0, 1);
    m_tree->FillTree();
    CEMapPanel* tree = m_tree->Tree();

    struct Step {
        const char* item;
        QStringList calls;
    };
    const Step steps[] = {
        { "Channel 1", { "select A", "mark A nvr/ch1", "info nvr/ch1", "reload" } },
        { "Channel 2", { "mark A nvr/ch2", "info nvr/ch2" } }, // same map: marked only
        { "B", { "select B", "mark B B", "reload" } },
        { "", { "mark B gone", "noinfo" } }, // the unknown camera of B (text empty)
        { "E-map", { "select EMAP_ROOT", "mark EMAP_ROOT EMAP_ROOT", "reload" } },
    };
    for (const Step& step : steps) {
        m_host->calls.clear();
        QTreeWidgetItem* item = Find(QString::fromLatin1(step.item));
        ASSERT_TRUE(item) << step.item;
        tree->setCurrentItem(item);
        QApplication::sendPostedEvents(); // the event set-up reloads after the selection
        QStringList expected;
        for (QString c : step.calls)
            expected << c.replace(QStringLiteral(" A"), QLatin1Char(' ') + a)
                            .replace(QStringLiteral(" B"), QLatin1Char(' ') + b);
        EXPECT_EQ(m_host->calls, expected) << step.item;
    }
    // Selecting a camera whose alarm picture shows restores its normal picture.
    QTreeWidgetItem* ch1 = Find(QStringLiteral("Channel 1"));
    tree->SetImage(ch1, kImageAlarm);
    tree->setCurrentItem(ch1);
    EXPECT_EQ(CEMapPanel::Image(ch1), kImageCamera);
}

TEST_F(EmapTreeDlgTest, MenusFollowTheItemPicture)
{
    const QString a = AddMap(QStringLiteral("A"));
    Map(a)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    m_tree->FillTree();
    auto commands = [this](const QString& text, int image = -1) {
        QTreeWidgetItem* item = Find(text);
        if (image >= 0)
            m_tree->Tree()->SetImage(item, image);
        std::unique_ptr<QMenu> menu(m_tree->Tree()->MakeMenu(item, nullptr));
        QList<int> ids;
        if (!menu)
            return ids;
        for (QAction* action : menu->actions())
            ids << action->data().toInt();
        return ids;
    };
    EXPECT_EQ(commands(QStringLiteral("E-map")), QList<int>({ 32789, 32900 }));
    EXPECT_EQ(commands(QStringLiteral("A")), QList<int>({ 32789, 32792 }));
    EXPECT_EQ(commands(QStringLiteral("Channel 1")), QList<int> { 32791 });
    EXPECT_EQ(commands(QStringLiteral("Channel 1"), kImageAlarm), QList<int> {});
}

TEST_F(EmapTreeDlgTest, AddMapCopiesThePictureOnceAndRefusesWhatItCannotKeep)
{
    m_tree->FillTree();
    CEMapPanel* tree = m_tree->Tree();
    const QString first = Picture(QStringLiteral("Floor.plan.jpg"));
    QDir().mkpath(m_dir + QStringLiteral("/other"));
    const QString second = m_dir + QStringLiteral("/other/Floor.plan.jpg");
    QFile::copy(first, second);
    QString chosen = first;
    tree->SetPictureChooser([&chosen] { return chosen; });

    tree->SetTarget(Find(QStringLiteral("E-map")));
    tree->OnCommand(32789);
    QApplication::sendPostedEvents(); // the event set-up reloads once the command is done
    QTreeWidgetItem* floor = Find(QStringLiteral("Floor"));
    ASSERT_TRUE(floor);
    EXPECT_EQ(CEMapPanel::Image(floor), kImageMap);
    EXPECT_EQ(tree->currentItem(), floor);
    ASSERT_EQ(m_doc->GetEMapManager().GetMapCount(), 1);
    EXPECT_EQ(m_doc->GetEMapManager().MapAt(0)->GetName(), QStringLiteral("Floor"));
    EXPECT_EQ(CEMapPanel::Data(floor)->ID, m_doc->GetEMapManager().MapAt(0)->GetID());
    EXPECT_EQ(m_tree->MapItems().size(), 2u);
    EXPECT_EQ(m_host->Calls(QStringLiteral("save")).size(), 1);
    // The new map is loaded once, and the event set-up follows it.
    EXPECT_EQ(m_host->Count(QStringLiteral("select ") + CEMapPanel::Data(floor)->ID), 1);
    EXPECT_EQ(m_host->Count(QStringLiteral("reload")), 1);

    // The same file name from another folder.
    chosen = second;
    tree->SetTarget(Find(QStringLiteral("E-map")));
    tree->OnCommand(32789);
    EXPECT_EQ(MessageBox::ShownTexts(),
        QStringList { QStringLiteral("Emap has already been added to this folder") });
    EXPECT_EQ(m_doc->GetEMapManager().GetMapCount(), 1);

    // A maps folder that cannot take the copy: a message, no item, no map.
    MessageBox::ClearShownTexts();
    m_host->emapFolder = m_dir + QStringLiteral("/missing/EMap");
    chosen = Picture(QStringLiteral("Yard.png"));
    tree->SetTarget(Find(QStringLiteral("Floor")));
    tree->OnCommand(32789);
    EXPECT_EQ(MessageBox::ShownTexts().size(), 1);
    EXPECT_FALSE(Find(QStringLiteral("Yard")));
    EXPECT_EQ(m_doc->GetEMapManager().MapAt(0)->GetChildMapCount(), 0);

    // Only maps take a new name, cut at 20 characters.
    tree->OnEndLabelEdit(floor, QStringLiteral("A very long floor name indeed"));
    EXPECT_EQ(m_doc->GetEMapManager().MapAt(0)->GetName(), QStringLiteral("A very long floor na"));
    tree->OnEndLabelEdit(Find(QStringLiteral("E-map")), QStringLiteral("Root"));
    EXPECT_TRUE(Find(QStringLiteral("E-map")));
}

// "Add Map" opens its file dialog in the operator's pictures folder; Cancel adds nothing.
TEST_F(EmapTreeDlgTest, AddMapLooksForThePictureInThePicturesFolder)
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || !QFileInfo(pictures).isDir())
        pictures = QDir::homePath();
    m_tree->FillTree();
    CEMapPanel* tree = m_tree->Tree();
    QString opened = QStringLiteral("(no dialog)");
    QTimer::singleShot(0, [&opened] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        opened = dlg->directory().absolutePath();
        dlg->reject();
    });
    tree->SetTarget(Find(QStringLiteral("E-map")));
    tree->OnCommand(32789);
    EXPECT_EQ(opened, QDir(pictures).absolutePath());
    EXPECT_NE(opened, QDir::currentPath());
    EXPECT_EQ(m_doc->GetEMapManager().GetMapCount(), 0);
}

TEST_F(EmapTreeDlgTest, AlarmedCameraBlinksForTenSeconds)
{
    const QString a = AddMap(QStringLiteral("A"));
    Map(a)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    m_tree->FillTree();
    QTreeWidgetItem* item = m_tree->SiteItem(QStringLiteral("nvr/ch1"));
    ASSERT_TRUE(item);
    CSiteInfo* camera = nullptr;
    m_doc->GetDeviceManager().FindChannel(QStringLiteral("nvr/ch1"), camera);
    auto alarm = [&] {
        camera->SetEventPending(true);
        CsLock lock(g_alarmedSitesForTreesLock);
        g_alarmedSitesForTrees.push_back(QStringLiteral("nvr/ch1"));
    };

    for (bool autoClear : { false, true }) {
        m_tree->SetAutoClear(autoClear);
        if ((m_clock.NowMs() / 1000) % 2)
            m_clock.Advance(1000); // start on an even second
        alarm();
        m_tree->OnTimer(1);
        ASSERT_EQ(m_tree->BlinkCount(), 1u);
        EXPECT_FALSE(camera->GetEventPending());
        QList<int> images;
        for (int s = 0; s <= 10; ++s) {
            if (s == 3)
                alarm(); // a second alarm ends with the first
            if (s == 3)
                m_tree->OnTimer(1);
            m_tree->BlinkAlarms();
            images << CEMapPanel::Image(item);
            m_clock.Advance(1000);
        }
        EXPECT_EQ(images, QList<int>({ 9, 4, 9, 4, 9, 4, 9, 4, 9, 4, autoClear ? 4 : 9 }))
            << autoClear;
        EXPECT_EQ(m_tree->BlinkCount(), 0u);
        EXPECT_EQ(camera->GetIconBlink(), autoClear);
        EXPECT_FALSE(CEMapPanel::Data(item)->alarm);
        m_tree->RefreshAllCameraIcons();
        EXPECT_EQ(CEMapPanel::Image(item), kImageUnavailable); // not connected
    }
    // Another tab in front: the key is consumed without effect.
    m_host->emapTab = false;
    alarm();
    m_tree->OnTimer(1);
    EXPECT_EQ(m_tree->BlinkCount(), 0u);
}

} // namespace

// The NVR's messages name the NVR; a channel on a connection of its own is named by its full
// key. Each item shows what its camera's connection is now: lost, back, or untouched.
TEST_F(EmapTreeDlgTest, CameraItemsFollowTheConnectionTheirDeviceTells)
{
    const QString a = AddMap(QStringLiteral("A"));
    Map(a)->AddSite(QStringLiteral("nvr/ch1"), 1, 1, 0, 1);
    Map(a)->AddSite(QStringLiteral("nvr/ch2"), 2, 2, 0, 1);
    m_tree->FillTree();
    QTreeWidgetItem* one = m_tree->SiteItem(QStringLiteral("nvr/ch1"));
    QTreeWidgetItem* two = m_tree->SiteItem(QStringLiteral("nvr/ch2"));
    ASSERT_TRUE(one && two);
    const auto ch1 = m_doc->GetDeviceManager().FindChannelShared(QStringLiteral("nvr/ch1"));
    const auto ch2 = m_doc->GetDeviceManager().FindChannelShared(QStringLiteral("nvr/ch2"));
    ASSERT_TRUE(ch1 && ch2);

    struct Step {
        const char* what;
        bool ch1Lost, ch2Lost;
        const char* told;
        int ch1Image, ch2Image;
    };
    const Step steps[] = {
        { "the NVR tells ch1 lost", true, false, "nvr", kImageUnavailable, kImageCamera },
        { "the NVR tells ch1 back", false, false, "nvr", kImageCamera, kImageCamera },
        { "ch2 on its own connection lost", false, true, "nvr/ch2", kImageCamera,
            kImageUnavailable },
        { "ch2 back", false, false, "nvr/ch2", kImageCamera, kImageCamera },
        { "an unknown key changes nothing", true, true, "other/ch9", kImageCamera, kImageCamera },
    };
    for (const Step& step : steps) {
        ch1->SetConnectionLost(step.ch1Lost);
        ch2->SetConnectionLost(step.ch2Lost);
        m_tree->UpdateCameraIcons(QString::fromLatin1(step.told));
        EXPECT_EQ(CEMapPanel::Image(one), step.ch1Image) << step.what;
        EXPECT_EQ(CEMapPanel::Image(two), step.ch2Image) << step.what;
    }
    // An alarm mark not yet cleared stays through another camera's change, not through the
    // loss of its own camera.
    ch1->SetConnectionLost(false);
    m_tree->Tree()->SetImage(one, kImageAlarm);
    m_tree->UpdateCameraIcons(QStringLiteral("nvr"));
    EXPECT_EQ(CEMapPanel::Image(one), kImageAlarm);
    ch1->SetConnectionLost(true);
    m_tree->UpdateCameraIcons(QStringLiteral("nvr"));
    EXPECT_EQ(CEMapPanel::Image(one), kImageUnavailable);
}

TEST_F(EmapTreeDlgTest, MapCommandsFindTheirItemsAgainAfterTheirWaits)
{
    const QString a = AddMap(QStringLiteral("A"));
    const QString b = AddMap(QStringLiteral("B"), a);
    m_tree->FillTree();
    CEMapPanel* tree = m_tree->Tree();

    // "Add Map" on A; while the file dialog is open the pane's Refresh rebuilds the tree.
    const QString yard = Picture(QStringLiteral("Yard.png"));
    tree->SetPictureChooser([&] {
        m_tree->OnCommand(32897);
        return yard;
    });
    tree->SetTarget(Find(QStringLiteral("A")));
    tree->OnCommand(32789);
    ASSERT_TRUE(Find(QStringLiteral("Yard")));
    EXPECT_EQ(Find(QStringLiteral("Yard"))->parent(), Find(QStringLiteral("A")));
    EXPECT_EQ(Map(a)->GetChildMapCount(), 2);

    // "Delete Map" on B; the tree is rebuilt while the box asks.
    SetHostileWaits(true);
    const int hook = AddHostileWaitHook([&] { m_tree->OnCommand(32897); });
    tree->SetTarget(Find(QStringLiteral("B")));
    tree->OnCommand(32792);
    EXPECT_FALSE(Find(QStringLiteral("B")));
    EXPECT_FALSE(Map(b));
    EXPECT_TRUE(Find(QStringLiteral("Yard")));
    EXPECT_EQ(Map(a)->GetChildMapCount(), 1);
    // "Delete All Maps" asks as well.
    tree->SetTarget(Find(QStringLiteral("E-map")));
    tree->OnCommand(32900);
    RemoveHostileWaitHook(hook);
    SetHostileWaits(false);
    EXPECT_EQ(m_doc->GetEMapManager().GetMapCount(), 0);
    EXPECT_EQ(Dump(), QStringList { "E-map/2" });
}

TEST_F(EmapTreeDlgTest, RefreshRunsEventsWhileAWorkerHoldsTheDeviceLock)
{
    AddMap(QStringLiteral("A"));
    m_tree->FillTree();
    // The reconnect thread holds the device lock across a disconnect whose callback thread
    // sends to the UI thread; meanwhile the operator refreshes the tree.
    std::atomic<bool> held { false };
    bool sendRan = false;
    std::thread worker([&] {
        CsLock lock(::g_csDevices);
        held = true;
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ran = done->get_future();
        QMetaObject::invokeMethod(
            qApp, [done] { done->set_value(); }, Qt::QueuedConnection);
        // Bounded only so that a blocked UI thread shows as a failure, not a hang.
        sendRan = ran.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_TRUE(m_tree->OnCommand(32897));
    WaitForThread(worker);
    EXPECT_TRUE(sendRan);
    EXPECT_TRUE(Find(QStringLiteral("A")));
}

TEST_F(EmapTreeDlgTest, NoDocumentBoxIsShownWithTheDeviceLockFree)
{
    const QString noDocument = QStringLiteral(
        "A problem occurred. Try to open a new file. If that doesn't work, please close the "
        "application and run it again");
    AddMap(QStringLiteral("A"));
    m_tree->FillTree();
    m_host->m_doc = nullptr;
    MessageBox::SetAutoAnswer(0);
    // Acts once on the first box it sees, then closes it.
    std::function<void(QMessageBox*)> onBox;
    QString said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !onBox)
            return;
        said = box->text();
        std::exchange(onBox, {})(box);
    });
    watch.start(20);

    // A device reconnected while there is no document: while the box waits for the operator,
    // the NVR reconnect thread takes the device lock.
    std::thread worker;
    bool taken = false;
    onBox = [&](QMessageBox* box) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> took = done->get_future();
        worker = std::thread([done] {
            CsLock lock(::g_csDevices);
            done->set_value();
        });
        // Bounded only so that a held lock shows as a failure, not a hang.
        taken = took.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        box->reject();
    };
    EXPECT_TRUE(m_tree->OnCommand(32897));
    WaitForThread(worker);
    EXPECT_TRUE(taken);
    EXPECT_EQ(said, noDocument);
    EXPECT_TRUE(Find(QStringLiteral("A"))); // the tree is kept as it was

    // The pane goes while its box is up: the refresh says so, and its caller leaves it alone.
    CEmapTreeDlg* pane = m_tree.get();
    m_host->tree = nullptr;
    said.clear();
    onBox = [&](QMessageBox*) { m_tree.reset(); };
    EXPECT_FALSE(pane->RefreshTree());
    watch.stop();
    EXPECT_EQ(said, noDocument);
    m_host->m_doc = m_doc.get();
}
