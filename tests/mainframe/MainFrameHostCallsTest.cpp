// What the cells and the device tab ask of the real main window reaches it: one owner per
// command, the on-screen text boxes, the speaker volume of the clicked tile and of the camera
// settings page, group-layout drops and closes, the device tree's icons and a modified NVR.
#include "mainframe/MainFrame.h"

#include "app/VyraClientDoc.h"
#include "cameractl/CamSettingDlg.h"
#include "cameractl/TasklPanelDlg.h"
#include "devicemgmt/DeviceDlg.h"
#include "devicemgmt/DevicePanel.h"
#include "devicemgmt/DeviceTreeIcons.h"
#include "devicemgmt/ModifyNVRDlg.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/CellMenu.h"
#include "liveview/LastProfile.h"
#include "liveview/LayoutContent.h"
#include "liveview/LiveviewView.h"
#include "liveview/SeqManager.h"
#include "liveview/ViewerInfo.h"
#include "liveview/ViewerManager.h"
#include "platform/ui/CommandHandlers.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QTest>

using namespace vyra;

namespace {

constexpr int kOsdBoxes[]
    = { cmd::kShowChannelName, cmd::kShowChannelTime, cmd::kShowRecordingStatus };

class MainFrameHostCallsTest : public test::ClientFrameFixture {
protected:
    MainFrameHostCallsTest()
        : ClientFrameFixture(QStringLiteral("hostcalls"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        UseManualClocks();
    }
    void TearDown() override
    {
        MessageBox::SetAutoAnswer(0);
        ClientFrameFixture::TearDown();
    }
    void Start()
    {
        StartDemo(QSize(1280, 800));
        Passes(3);
    }
    RibbonBar* Ribbon() const { return m_frame->GetRibbonBar(); }
    CDeviceDlg* Tab() const { return m_frame->Links().DeviceTab().DeviceTab(); }
    CViewerInfo* TileAt(int cell) const
    {
        CViewerInfo* tile = nullptr;
        return m_doc->GetViewerManager().FindByCellIndex(cell, &tile) ? tile : nullptr;
    }
    QString KeyAt(int cell) const
    {
        CViewerInfo* tile = TileAt(cell);
        return tile ? tile->GetDeviceID() : QString();
    }
    // "enabled checked" of boxes 341 to 343, e.g. "11 10 11".
    QString OsdBoxes() const
    {
        QStringList out;
        for (int id : kOsdBoxes)
            out << QStringLiteral("%1%2")
                       .arg(Ribbon()->State(id).enabled ? 1 : 0)
                       .arg(Ribbon()->State(id).checked ? 1 : 0);
        return out.join(QLatin1Char(' '));
    }
    // The name flags of the tiles of cells 0 to 3, e.g. "1011".
    QString NameFlags() const
    {
        QString out;
        for (int cell = 0; cell < 4; ++cell) {
            CViewerInfo* tile = TileAt(cell);
            out += !tile                   ? QLatin1Char('-')
                : tile->IsOSDNameEnabled() ? QLatin1Char('1')
                                           : QLatin1Char('0');
        }
        return out;
    }
    void ClickBox(int id)
    {
        auto* box = qobject_cast<QCheckBox*>(Ribbon()->FindControl(id));
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton);
    }
    // The tiles of the profile file as the next start reads them: cell -> key.
    std::map<int, QString> ProfileTiles() const
    {
        CViewerManager read;
        LastLayoutInfo layout;
        std::map<int, QString> out;
        if (!ReadLastProfileFile(DataPath(QStringLiteral("LastProfileInfo.xml")), read, layout))
            return out;
        for (int i = 0; i < read.GetCount(); ++i) {
            CViewerInfo* tile = nullptr;
            if (read.GetAt(i, &tile) && tile)
                out[tile->GetCellIndex()] = tile->GetDeviceID();
        }
        return out;
    }
    // A channel of the demo NVRs that no tile shows.
    CSiteInfo* HiddenChannel() const
    {
        const auto devices = m_doc->GetDeviceManager().Devices();
        for (const auto& d : *devices) {
            if (d->GetType() != CDevice::TypeNVR)
                continue;
            const auto channels = static_cast<CNVSInfo*>(d.get())->Channels();
            for (const auto& c : *channels)
                if (!m_shown.contains(c->GetFullID()))
                    return c.get();
        }
        return nullptr;
    }
    int IconOf(const QString& key) const
    {
        QTreeWidgetItem* item = Tab()->FindDeviceItem(key);
        return item ? CDevicePanel::ItemIcon(item) : -1;
    }
};

} // namespace

TEST_F(MainFrameHostCallsTest, EveryCommandHasOneOwnerAndASecondOwnerIsReported)
{
    Start();
    // The tabs make their panes, and the panes register their commands.
    for (int tab :
        { kRibbonTabEmap, kRibbonTabPlayback, kRibbonTabVideoWall, kRibbonTabLiveview }) {
        Ribbon()->SelectTab(tab);
        QApplication::processEvents();
    }
    EXPECT_TRUE(m_frame->Commands().SecondOwners().empty())
        << "first refused: " << m_frame->Commands().SecondOwners().front().first;

    std::vector<std::pair<int, int>> reported;
    CommandHandlers::SetSecondOwnerReaction(
        [&](int first, int last) { reported.emplace_back(first, last); });
    EXPECT_FALSE(m_frame->RegisterCommand(cmd::kDeleteMap, [](int, const QVariant&) {}));
    CommandHandlers::SetSecondOwnerReaction({});
    EXPECT_EQ(
        reported, (std::vector<std::pair<int, int>> { { cmd::kDeleteMap, cmd::kDeleteMap } }));
    EXPECT_EQ(m_frame->Commands().SecondOwners().size(), 1u);
}

TEST_F(MainFrameHostCallsTest, OsdBoxesFollowTheClickedTileAndSwitchEveryTileBothWays)
{
    Start();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_TRUE(TileAt(1));
    TileAt(1)->SetOSDTimeEnabled(false);

    // A click shows the tile's flags in the enabled boxes.
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(OsdBoxes(), QStringLiteral("11 10 11"));
    QTest::mouseClick(cells[0], Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(OsdBoxes(), QStringLiteral("11 11 11"));

    // Unticking takes the text off every tile, and the profile keeps it.
    ClickBox(cmd::kShowChannelName);
    EXPECT_EQ(OsdBoxes(), QStringLiteral("10 11 11"));
    EXPECT_EQ(NameFlags(), QStringLiteral("0000"));
    ClickBox(cmd::kShowChannelTime);
    EXPECT_EQ(OsdBoxes(), QStringLiteral("10 10 11"));
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_FALSE(TileAt(cell)->IsOSDTimeEnabled()) << cell;
    {
        CViewerManager read;
        LastLayoutInfo layout;
        ASSERT_TRUE(
            ReadLastProfileFile(DataPath(QStringLiteral("LastProfileInfo.xml")), read, layout));
        for (int cell = 0; cell < 4; ++cell) {
            CViewerInfo* saved = nullptr;
            ASSERT_TRUE(read.FindByCellIndex(cell, &saved)) << cell;
            EXPECT_FALSE(saved->IsOSDNameEnabled()) << cell;
        }
    }
    Passes(3);
    m_frame->grab().save(test::ShotsDir() + QStringLiteral("/liveview-osd-toggled.png"));

    // Ticked again: every tile shows it again, whichever tile was clicked.
    QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(OsdBoxes(), QStringLiteral("10 10 11"));
    ClickBox(cmd::kShowChannelName);
    EXPECT_EQ(NameFlags(), QStringLiteral("1111"));
    // 541 carries the box's state to every tile too.
    TileAt(3)->SetOSDNameEnabled(false);
    ASSERT_TRUE(Ribbon()->Execute(cmd::kApplyAllOsdName));
    EXPECT_EQ(NameFlags(), QStringLiteral("1111"));
}

TEST_F(MainFrameHostCallsTest, SpeakerVolumeOfTheClickedTileReachesTheEngineAndComesBack)
{
    Start();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
    const QString key = KeyAt(2);
    QWidget* control = Ribbon()->FindControl(cmd::kSpeakerVolume);
    ASSERT_TRUE(control);
    auto* slider = qobject_cast<QSlider*>(control);
    if (!slider)
        slider = control->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    // The caption takes the percentage without moving the slider or the controls after it (on
    // a window wide enough to show the group's controls in the ribbon).
    m_frame->resize(2400, 800);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisible(); }));
    const QPoint sliderAt = slider->mapTo(Ribbon(), QPoint());
    QWidget* after = Ribbon()->FindControl(cmd::kApplyAllOsdName);
    ASSERT_TRUE(after);
    const QPoint afterAt = after->mapTo(Ribbon(), QPoint());
    vyrasim::SimControl::ClearCallLog();
    emit slider->sliderMoved(60);
    // The ribbon fits its groups again once the events of the change are done.
    QTest::qWait(100);
    EXPECT_EQ(Ribbon()->State(cmd::kSpeakerVolume).caption, QStringLiteral("Speaker Volume (60%)"));
    EXPECT_EQ(slider->mapTo(Ribbon(), QPoint()), sliderAt);
    EXPECT_EQ(after->mapTo(Ribbon(), QPoint()), afterAt);
    bool sent = false;
    for (const std::string& call : vyrasim::SimControl::CallLogText())
        sent = sent
            || (call.rfind("SetChAudioVolume(", 0) == 0 && call.find(",60)") != std::string::npos);
    EXPECT_TRUE(sent) << "the engine is told the volume";
    EXPECT_EQ(TileAt(2)->GetSpeakerVolume(), 60);
    EXPECT_EQ(TileAt(1)->GetSpeakerVolume(), 0) << "other tiles keep theirs";

    // Closed and started again: the tile and its camera have the volume.
    Stop();
    StartFrameAndDocument();
    CViewerInfo* tile = TileAt(2);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->GetDeviceID(), key);
    EXPECT_EQ(tile->GetSpeakerVolume(), 60);
    CDevice* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, camera));
    EXPECT_EQ(static_cast<CSiteInfo*>(camera)->GetVolume(), 60);
    // Clicked, the tile shows its volume on the slider again; another tile shows its own.
    cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(Ribbon()->State(cmd::kSpeakerVolume).position, 60);
    EXPECT_EQ(Ribbon()->State(cmd::kSpeakerVolume).caption, QStringLiteral("Speaker Volume (60%)"));
    QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(Ribbon()->State(cmd::kSpeakerVolume).position, 0);
}

// A key or a click on the track moves the slider without a drag: the clicked tile's camera
// takes the volume all the same, and the tile shows it when clicked again.
TEST_F(MainFrameHostCallsTest, SpeakerVolumeSetByKeyOrTrackClickReachesTheTile)
{
    Start();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
    QWidget* control = Ribbon()->FindControl(cmd::kSpeakerVolume);
    auto* slider = qobject_cast<QSlider*>(control);
    if (!slider && control)
        slider = control->findChild<QSlider*>();
    ASSERT_TRUE(slider);
    m_frame->resize(2400, 800);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisible(); }));
    CDevice* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(KeyAt(2), camera));
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "page up", [&] { QTest::keyClick(slider, Qt::Key_PageUp); } },
        { "track click",
            [&] {
                QTest::mouseClick(
                    slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
            } },
        { "arrow key", [&] { QTest::keyClick(slider, Qt::Key_Left); } },
    };
    for (const Case& c : cases) {
        const int before = slider->value();
        c.act();
        const int now = slider->value();
        ASSERT_NE(now, before) << c.what;
        EXPECT_EQ(Ribbon()->State(cmd::kSpeakerVolume).caption,
            QStringLiteral("Speaker Volume (%1%)").arg(now))
            << c.what;
        EXPECT_EQ(TileAt(2)->GetSpeakerVolume(), now) << c.what;
        EXPECT_EQ(static_cast<CSiteInfo*>(camera)->GetVolume(), now) << c.what;
        // Another tile and back: the slider shows the tile's volume, not the old one.
        QTest::mouseClick(cells[1], Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_EQ(slider->value(), now) << c.what;
    }
}

// The start restores the last live view and marks its channels as shown in the device tree.
TEST_F(MainFrameHostCallsTest, StartMarksTheProfilesChannelsShownInTheTree)
{
    Start();
    ASSERT_FALSE(m_shown.isEmpty());
    for (const QString& key : m_shown) {
        const int icon = IconOf(key);
        EXPECT_TRUE(icon == devtree::kIconCameraShown || icon == devtree::kIconKestShown)
            << key.toStdString() << " has icon " << icon;
    }
    CSiteInfo* hidden = HiddenChannel();
    ASSERT_TRUE(hidden);
    const int icon = IconOf(hidden->GetFullID());
    EXPECT_TRUE(icon == devtree::kIconCamera || icon == devtree::kIconKestChannel) << icon;
}

// The task pane's camera settings page: its volume slider sets the camera and its tile as the
// ribbon slider does, and switches the camera's audio by the same threshold.
TEST_F(MainFrameHostCallsTest, CameraSettingsVolumeReachesTheTileAndTheEngine)
{
    Start();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    QTest::mouseClick(cells[2], Qt::LeftButton, {}, QPoint(40, 40));
    const QString key = KeyAt(2);
    auto* pane = qobject_cast<CTasklPanelDlg*>(m_frame->GetPaneDialog(kPaneTool));
    ASSERT_TRUE(pane && pane->SettingsPage());
    QSlider* slider = pane->SettingsPage()->Volume();
    ASSERT_TRUE(slider);
    CDevice* camera = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(key, camera));

    vyrasim::SimControl::ClearCallLog();
    slider->setValue(70);
    emit slider->sliderReleased();
    bool sent = false;
    for (const std::string& call : vyrasim::SimControl::CallLogText())
        sent = sent
            || (call.rfind("SetChAudioVolume(", 0) == 0 && call.find(",70)") != std::string::npos);
    EXPECT_TRUE(sent) << "the engine is told the volume";
    EXPECT_EQ(TileAt(2)->GetSpeakerVolume(), 70);
    EXPECT_EQ(static_cast<CSiteInfo*>(camera)->GetVolume(), 70);
    EXPECT_EQ(TileAt(1)->GetSpeakerVolume(), 0) << "other tiles keep theirs";

    // At 3 the audio goes off and the engine's volume is not touched.
    vyrasim::SimControl::ClearCallLog();
    slider->setValue(3);
    emit slider->sliderReleased();
    for (const std::string& call : vyrasim::SimControl::CallLogText())
        EXPECT_NE(call.rfind("SetChAudioVolume(", 0), 0u) << call;
    EXPECT_EQ(TileAt(2)->GetSpeakerVolume(), 3);
}

TEST_F(MainFrameHostCallsTest, DropAndCloseChangeTheTreeIcons)
{
    Start();
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    CSiteInfo* hidden = HiddenChannel();
    ASSERT_TRUE(hidden);
    const QString newKey = hidden->GetFullID();
    const QString oldKey = KeyAt(3);
    const int newHidden = IconOf(newKey);
    const int oldShown = IconOf(oldKey);
    ASSERT_GE(newHidden, 0);
    ASSERT_GE(oldShown, 0);

    // The drop replaces the tile: the new camera looks shown, the old one no longer.
    ASSERT_TRUE(cells[3]->DropDeviceKey(DragFormats::EncodeDeviceKey(newKey)));
    EXPECT_EQ(KeyAt(3), newKey);
    const int newShown = IconOf(newKey);
    EXPECT_NE(newShown, newHidden);
    EXPECT_NE(IconOf(oldKey), oldShown);
    // Closed: back to not shown.
    ASSERT_TRUE(cells[3]->OnCellCommand(cellcmd::kDisableThis));
    EXPECT_EQ(KeyAt(3), QString());
    EXPECT_EQ(IconOf(newKey), newHidden);
}

TEST_F(MainFrameHostCallsTest, GroupLayoutKeepsADroppedAndLosesAClosedCamera)
{
    MessageBox::SetAutoAnswer(IDYES);
    Start();
    // A group with one 2 x 2 layout showing two cameras, made as the operator makes it.
    ASSERT_TRUE(Tab() && Tab()->FindGroupRootItem());
    Tab()->Tree()->SelectItem(Tab()->FindGroupRootItem());
    m_frame->OnCommand(cmd::kAddSequenceGroup, {});
    ASSERT_EQ(Tab()->FindGroupRootItem()->childCount(), 1);
    Tab()->Tree()->SelectItem(Tab()->FindGroupRootItem()->child(0));
    m_frame->OnCommand(cmd::kAddSequenceLayout, {});
    QTreeWidgetItem* layoutItem = Tab()->FindGroupRootItem()->child(0)->child(0);
    ASSERT_TRUE(layoutItem);
    Tab()->Tree()->SelectItem(layoutItem);
    ASSERT_TRUE(Ribbon()->Execute(cmd::kLayout2x2));
    for (int i = 0; i < 2; ++i) {
        Tab()->Tree()->SelectItem(Tab()->FindDeviceItem(m_shown[i]));
        Tab()->OnTreeDoubleClick();
    }
    Tab()->Tree()->SelectItem(layoutItem);
    ASSERT_EQ(KeyAt(0), m_shown[0]);
    ASSERT_EQ(KeyAt(1), m_shown[1]);

    // A third camera dropped into cell 2, the camera of cell 0 closed.
    auto cells = Cells();
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_TRUE(cells[2]->DropDeviceKey(DragFormats::EncodeDeviceKey(m_shown[2])));
    ASSERT_TRUE(cells[0]->OnCellCommand(cellcmd::kDisableThis));

    // Another selection and back: both changes are the layout's.
    Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
    Tab()->Tree()->SelectItem(layoutItem);
    EXPECT_EQ(KeyAt(0), QString());
    EXPECT_EQ(KeyAt(1), m_shown[1]);
    EXPECT_EQ(KeyAt(2), m_shown[2]);

    // And after closing, the next start shows the layout so.
    Tab()->Tree()->SelectItem(Tab()->Tree()->topLevelItem(0));
    Stop();
    StartFrameAndDocument();
    m_frame->resize(1280, 800);
    m_frame->show();
    QApplication::processEvents();
    ASSERT_TRUE(Tab());
    ASSERT_TRUE(Tab()->FindGroupRootItem());
    ASSERT_EQ(Tab()->FindGroupRootItem()->childCount(), 1);
    ASSERT_EQ(Tab()->FindGroupRootItem()->child(0)->childCount(), 1);
    Tab()->Tree()->SelectItem(Tab()->FindGroupRootItem()->child(0)->child(0));
    EXPECT_EQ(KeyAt(0), QString());
    EXPECT_EQ(KeyAt(1), m_shown[1]);
    EXPECT_EQ(KeyAt(2), m_shown[2]);
}

TEST_F(MainFrameHostCallsTest, ModifiedNvrLosesItsTilesAndTheProfileIsSaved)
{
    MessageBox::SetAutoAnswer(IDOK);
    Start();
    // The NVR that shows the most channels.
    std::map<QString, int> perNvr;
    for (const QString& key : m_shown)
        ++perNvr[key.section(QLatin1Char('/'), 0, 0)];
    auto most = std::max_element(perNvr.begin(), perNvr.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_GE(most->second, 2);
    const QString nvr = most->first;

    Tab()->Tree()->SelectItem(Tab()->FindDeviceItem(nvr));
    ASSERT_TRUE(Ribbon()->Execute(cmd::kModifyDevice));
    CModifyNVRDlg* modify = Tab()->ModifyDialog();
    ASSERT_TRUE(modify && modify->isVisible());
    modify->accept();
    QTest::qWait(0);

    int left = 0;
    for (int cell = 0; cell < 4; ++cell)
        left += KeyAt(cell).startsWith(nvr + QLatin1Char('/')) ? 1 : 0;
    EXPECT_EQ(left, 0) << "its tiles are gone";
    const auto saved = ProfileTiles();
    EXPECT_EQ(int(saved.size()), 4 - most->second);
    for (const auto& [cell, key] : saved)
        EXPECT_FALSE(key.startsWith(nvr + QLatin1Char('/'))) << cell;
}

TEST_F(MainFrameHostCallsTest, NextStartSkipsTilesOfDevicesThatAreGone)
{
    Start();
    const QString nvr = m_shown[0].section(QLatin1Char('/'), 0, 0);
    CViewerManager& viewers = m_doc->GetViewerManager();
    viewers.AddViewerFromProfile(
        5, QStringLiteral("no-such-nvr/ch1"), true, 0, true, false, true, QString(), true);
    viewers.AddViewerFromProfile(
        6, QStringLiteral("no-such-camera"), true, 0, true, false, true, QString(), true);
    // A channel its NVR does not list now (offline NVRs list none) stays with the NVR.
    viewers.AddViewerFromProfile(
        7, nvr + QStringLiteral("/unlisted"), true, 0, true, false, true, QString(), true);
    m_frame->SaveLastProfile(false);
    ASSERT_EQ(ProfileTiles().size(), 7u);

    Stop();
    StartFrameAndDocument();
    std::map<int, QString> shown;
    for (int i = 0; i < m_doc->GetViewerManager().GetCount(); ++i) {
        CViewerInfo* tile = nullptr;
        if (m_doc->GetViewerManager().GetAt(i, &tile) && tile)
            shown[tile->GetCellIndex()] = tile->GetDeviceID();
    }
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.count(5) + shown.count(6), 0u);
    EXPECT_EQ(shown[7], nvr + QStringLiteral("/unlisted"));
}
