// The event pane's NVR-wide tick made while the NVR lists no channels (unreachable at start, or
// dropped): it reaches the NVR's stored entries, so the reconnect gives it to the channels and
// the save writes it; a channel the account may not use keeps its flag.
#include "accounts/Account.h"
#include "accounts/UACManager.h"
#include "devicemgmt/AdvEventDevicePanel.h"
#include "devicemgmt/VyraClientControl.h"
#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "events/EventConfig.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"

#include "tests/devices/DeviceTestSupport.h"

#include "xml/XmlDocument.h"

#include <pugixml.hpp>

#include <QTreeWidgetItemIterator>

#include <sstream>

using namespace vyra;

namespace {

std::shared_ptr<CNVSInfo> SimMollNVR()
{
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetID(QStringLiteral("moll"));
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetPort(QStringLiteral("1095"), 0);
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    return nvr;
}

QByteArray SavedEntry(const CNVSInfo& nvr)
{
    vyra::CXmlDocument doc;
    nvr.SaveSettingXml(doc, doc.AppendRootElement(QStringLiteral("NVR")));
    return doc.SaveToBytes();
}

// The NVR as the next start reads it from setting.xml; without a connect it lists no channels.
std::shared_ptr<CNVSInfo> Restarted(const QByteArray& entry)
{
    vyra::CXmlDocument doc;
    EXPECT_TRUE(doc.LoadXmlBytes(entry));
    auto nvr = SimMollNVR();
    EXPECT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
    return nvr;
}

class StoredEventTickTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        g_AccountList.clear();
        g_AccountList.push_back(
            std::make_unique<CAccount>(QStringLiteral("admin"), QStringLiteral("pw"), 0));
        g_UACManager.SetCurrentUser(QStringLiteral("admin"));
        g_bLoggedOut = 0;
        g_eventConfig = &store;
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
        pane.SetOwner(&control);
        pane.SetDevices([this] { return &manager; });
    }
    void TearDown() override
    {
        manager.UpdateDeviceCopy(QString(), nullptr, 3);
        g_eventConfig = nullptr;
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        SimFixture::TearDown();
    }
    // The operator's click on the NVR's box in the pane's device tree.
    void TickNvrInThePane(const std::shared_ptr<CNVSInfo>& nvr, bool on)
    {
        manager.AddDevice(nvr);
        manager.UpdateDeviceCopy(nvr->GetID(), nvr.get(), 1);
        CEventSettingTabDlg* page = pane.Page();
        page->FillDeviceTree();
        CAdvEventDevicePanel* tree = page->Tree();
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (auto* info = CAdvEventDevicePanel::ItemInfo(*it);
                info && info->m_strKey == nvr->GetID())
                item = *it;
        ASSERT_TRUE(item);
        EXPECT_EQ(item->childCount(), 0) << "the NVR lists no channels";
        tree->NoteClickStart();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    CDeviceManager manager;
    CEventConfig store;
    CVyraClientControl control;
    CEventTaskPanelAdvDlg pane;
};

} // namespace

TEST_F(StoredEventTickTest, NvrWideTickWhileTheNvrListsNoChannelsReachesThemAtTheReconnect)
{
    // A run with the NVR reachable: its entries are written with the channels' IDs; the last
    // entry is one an older file wrote (no ID).
    QStringList ids;
    QByteArray entry;
    {
        auto seen = SimMollNVR();
        ASSERT_TRUE(seen->Connect(-1));
        ASSERT_EQ(seen->GetChannelCount(), 4);
        for (int i = 0; i < 4; ++i)
            ids << seen->GetChannelAt(i)->GetID();
        entry = SavedEntry(*seen);
        ASSERT_TRUE(seen->Disconnect(true));
    }
    pugi::xml_document file;
    ASSERT_TRUE(file.load_buffer(entry.constData(), size_t(entry.size())));
    pugi::xml_node last = file.document_element().find_child_by_attribute("Site", "Index", "3");
    ASSERT_TRUE(last);
    last.remove_attribute("ID");
    std::ostringstream text;
    file.save(text);

    const struct {
        const char* what;
        QStringList refused; // by channel index
        bool flags[4];
    } cases[] = {
        { "every channel allowed", {}, { false, false, false, false } },
        // Channel 1 refused keeps its flag; the entry with no ID cannot be told from it.
        { "channel 1 refused", { QStringLiteral("1") }, { false, true, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList refused;
        for (const QString& index : c.refused)
            refused << QStringLiteral("moll/") + ids[index.toInt()];
        g_AccountList.front()->SetDeviceList(refused);
        auto nvr = Restarted(QByteArray::fromStdString(text.str()));
        TickNvrInThePane(nvr, false);
        EXPECT_FALSE(nvr->GetAdvEventCheck());

        // Saved and read again by the next start, then the NVR comes back.
        auto next = Restarted(SavedEntry(*nvr));
        ASSERT_TRUE(next->Connect(-1));
        const auto channels = next->Channels();
        ASSERT_EQ(channels->size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((*channels)[i]->GetAdvEventCheck(), c.flags[i]) << i;
        EXPECT_TRUE(next->Disconnect(true));
        // This run's reconnect too.
        ASSERT_TRUE(nvr->Connect(-1));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((*nvr->Channels())[i]->GetAdvEventCheck(), c.flags[i]) << i;
        EXPECT_TRUE(nvr->Disconnect(true));
        pane.Page()->Tree()->ClearTree();
        manager.RemoveDevice(nvr->GetID());
    }
}
