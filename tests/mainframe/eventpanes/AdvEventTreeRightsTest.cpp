// The event filter's device tree after Switch User, in the real main window on the demo world:
// each item shows its device's own event-check flag, a channel the account may not use is grey
// and unticked, and a tick on its NVR leaves that channel's flag as it was.
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/UserSwitch.h"

#include "devicemgmt/AdvEventDevicePanel.h"
#include "events/EventSettingTabDlg.h"
#include "events/EventTaskPanelAdvDlg.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItemIterator>

using namespace vyra;

namespace {

class AdvEventTreeRightsTest : public test::ClientFrameFixture {
protected:
    AdvEventTreeRightsTest()
        : ClientFrameFixture(QStringLiteral("adv-event-rights"))
    {
    }

    CEventSettingTabDlg* Page() const
    {
        auto* pane = qobject_cast<CEventTaskPanelAdvDlg*>(m_frame->GetPaneDialog(kPaneAdvEvent));
        return pane ? pane->Page() : nullptr;
    }
    QTreeWidgetItem* Item(const QString& key) const
    {
        for (QTreeWidgetItemIterator it(Page()->Tree()); *it; ++it)
            if (auto* info = CAdvEventDevicePanel::ItemInfo(*it); info && info->m_strKey == key)
                return *it;
        return nullptr;
    }
    // A click on the item's box.
    void Tick(const QString& key, bool on)
    {
        QTreeWidgetItem* item = Item(key);
        ASSERT_TRUE(item) << key.toStdString();
        Page()->Tree()->NoteClickStart();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    bool Ticked(const QString& key) const { return CAdvEventDevicePanel::IsTicked(Item(key)); }
    bool Grey(const QString& key) const
    {
        return Item(key)->foreground(0).color() == QColor(204, 204, 204);
    }
};

} // namespace

TEST_F(AdvEventTreeRightsTest, TreeShowsStoredFlagsAndAnNvrTickSparesDeniedChannels)
{
    MessageBox::SetAutoAnswer(IDOK);
    StartDemo(QSize(1200, 800));
    ASSERT_FALSE(m_shown.isEmpty());
    const QString nvrId = m_shown.first().section(QLatin1Char('/'), 0, 0);
    CDevice* found = nullptr;
    ASSERT_TRUE(m_doc->GetDeviceManager().FindDevice(nvrId, found) && found);
    auto* nvr = static_cast<CNVSInfo*>(found);
    ASSERT_GE(nvr->GetChannelCount(), 2);
    // D: the channel B may not use; A: one B may use, its tick taken off by the administrator.
    const QString denied = nvrId + QLatin1Char('/') + nvr->GetChannelAt(0)->GetID();
    const QString allowed = nvrId + QLatin1Char('/') + nvr->GetChannelAt(1)->GetID();
    const auto flag = [&](const QString& key) {
        return nvr->FindChannelShared(key.section(QLatin1Char('/'), 1))->GetAdvEventCheck();
    };
    test::AddPowerUser(QStringLiteral("b"), { {}, { denied } });
    ASSERT_TRUE(Page());

    const struct {
        const char* user;
        bool deniedShown; // ticked and black
        bool deniedFlagAfterNvrOff;
    } rows[] = { { "admin", true, false }, { "b", false, true } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.user);
        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QStringLiteral("admin")));
        Page()->FillDeviceTree();
        Tick(nvrId, true);
        Tick(allowed, false);
        ASSERT_TRUE(flag(denied));
        ASSERT_FALSE(flag(allowed));

        ASSERT_TRUE(test::SwitchUserTo(*m_frame, QLatin1String(row.user)));
        // As the change of user left it, and made anew for the new user (a device count change
        // or a device command rebuilds it).
        for (const char* moment : { "after the switch", "rebuilt" }) {
            SCOPED_TRACE(moment);
            if (moment[0] == 'r')
                Page()->FillDeviceTree();
            EXPECT_FALSE(Ticked(allowed)) << "its flag is clear";
            EXPECT_FALSE(Grey(allowed));
            EXPECT_EQ(Ticked(denied), row.deniedShown);
            EXPECT_EQ(Grey(denied), !row.deniedShown);
        }

        // The NVR's box (clear: one of its channels is) on, off and on again.
        EXPECT_FALSE(Ticked(nvrId));
        Tick(nvrId, true);
        EXPECT_TRUE(flag(allowed));
        Tick(nvrId, false);
        EXPECT_FALSE(flag(allowed));
        EXPECT_EQ(flag(denied), row.deniedFlagAfterNvrOff);
        Tick(nvrId, true);
        EXPECT_TRUE(flag(allowed));
        EXPECT_TRUE(flag(denied));
        EXPECT_TRUE(Ticked(allowed));
        EXPECT_EQ(Ticked(denied), row.deniedShown);
    }
}
