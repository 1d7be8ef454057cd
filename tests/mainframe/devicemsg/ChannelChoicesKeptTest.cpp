// What the operator chooses for a channel of an NVR outside the channel's own settings (its
// tick in the event filter's device tree, its speaker volume) outlives the device pane's
// Reconnect, which makes the NVR's channels anew, and the close writes it to setting.xml.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/DecipheredFile.h"

#include "devicemgmt/AdvEventDevicePanel.h"
#include "devicemgmt/DevicePanel.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <QSlider>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace vyra;

namespace {

class ChannelChoicesKeptTest : public test::ClientFrameFixture {
protected:
    ChannelChoicesKeptTest()
        : ClientFrameFixture(QStringLiteral("channel-choices"))
    {
    }

    CEventSettingTabDlg* FilterPage() const
    {
        auto* pane = qobject_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
        return pane ? pane->Page() : nullptr;
    }
    QTreeWidgetItem* TreeItem(const QString& key) const
    {
        CAdvEventDevicePanel* tree = FilterPage()->Tree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (auto* info = CAdvEventDevicePanel::ItemInfo(*it); info && info->m_strKey == key)
                return *it;
        return nullptr;
    }
    QSlider* VolumeSlider() const
    {
        QWidget* control = m_frame->GetRibbonBar()->FindControl(cmd::kSpeakerVolume);
        auto* slider = qobject_cast<QSlider*>(control);
        return slider || !control ? slider : control->findChild<QSlider*>();
    }
    // The "Site" element of the channel in the saved setting.xml.
    static pugi::xml_node SavedSite(
        const pugi::xml_document& doc, const QString& nvrId, int channelIndex)
    {
        for (const pugi::xpath_node& nvr : doc.select_nodes("//NVR"))
            if (nvrId == QString::fromUtf8(nvr.node().attribute("ID").value()))
                for (pugi::xml_node site : nvr.node().children("Site"))
                    if (site.attribute("Index").as_int(-1) == channelIndex)
                        return site;
        return {};
    }
};

} // namespace

TEST_F(ChannelChoicesKeptTest, EventTickAndVolumeOfAChannelOutliveAReconnectAndTheSave)
{
    MessageBox::SetAutoAnswer(IDOK);
    StartDemo(QSize(1280, 800));
    ASSERT_FALSE(m_shown.isEmpty());
    const QString key = m_shown.first();
    const QString nvrId = key.section(QLatin1Char('/'), 0, 0);
    CDevice* found = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(nvrId, found) && found);
    ASSERT_EQ(found->GetType(), CDevice::TypeNVR);
    auto* nvr = static_cast<CNVSInfo*>(found);
    const QString nvrName = nvr->GetName();
    const CNVSInfo::ChannelPtr channel = nvr->FindChannelShared(key.section(QLatin1Char('/'), 1));
    ASSERT_TRUE(channel);
    const int index = channel->GetChannelIndex();
    ASSERT_TRUE(channel->GetAdvEventCheck());

    // Event filter: the channel's tick taken off, as the operator clicks its box.
    ASSERT_TRUE(FilterPage());
    FilterPage()->FillDeviceTree();
    QTreeWidgetItem* item = TreeItem(key);
    ASSERT_TRUE(item);
    FilterPage()->Tree()->NoteClickStart();
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(channel->GetAdvEventCheck());
    // Its tile clicked and the ribbon's speaker volume moved.
    CLiveviewView* cell = CellOf(channel->GetName());
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(40, 40));
    QSlider* slider = VolumeSlider();
    ASSERT_TRUE(slider);
    emit slider->sliderMoved(37);
    EXPECT_EQ(channel->GetVolume(), 37);

    // The device pane's Reconnect of the NVR: its channels are made anew.
    CDeviceDlg* tab = m_frame->Links().DeviceTab().DeviceTab();
    ASSERT_TRUE(tab);
    tab->BuildDeviceTree();
    const auto items = tab->Tree()->findItems(nvrName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    tab->Tree()->SelectItem(items.first());
    ASSERT_TRUE(m_frame->OnCommand(cmd::kReconnectDevice, {}));
    ASSERT_TRUE(WaitPumping([&] { return nvr->GetChannelAt(0) != nullptr; }, 30000));
    const CNVSInfo::ChannelPtr rebuilt = nvr->FindChannelShared(channel->GetID());
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, channel);
    EXPECT_FALSE(rebuilt->GetAdvEventCheck());
    EXPECT_EQ(rebuilt->GetVolume(), 37);

    // Closed as the operator closes it: the save writes both choices.
    MessageBox::SetAutoAnswer(IDYES);
    m_frame->close();
    MessageBox::SetAutoAnswer(IDOK);
    Stop();
    const QByteArray plain = test::DecipheredFile(DataPath(QStringLiteral("setting.xml")));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(plain.constData(), size_t(plain.size())));
    const pugi::xml_node site = SavedSite(doc, nvrId, index);
    ASSERT_TRUE(site);
    EXPECT_STREQ(site.attribute("AdvEventCheck").value(), "0");
    EXPECT_STREQ(site.attribute("Volume").value(), "37");
}
