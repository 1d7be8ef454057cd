// An NVR denied to a user as a whole (what the account dialog writes when the NVR is unticked
// while it lists no channels) denies each of its channels once it is back; a partial deny of
// that NVR leaves its other channels to the user.
// Before the fixture, whose helpers use the tree.
#include "devicemgmt/DevicePanel.h"
#include "tests/common/DemoOperatorFixture.h"
#include "tests/common/UserSwitch.h"

#include "devices/NVSInfo.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class DeniedNvrChannelsTest : public test::DemoOperatorFixture {
protected:
    DeniedNvrChannelsTest()
        : DemoOperatorFixture(QStringLiteral("denied-nvr-channels"))
    {
    }
    // The NVR that has a channel named `name`, that channel's key and another channel's.
    bool ChannelOf(const QString& name, QString& nvr, QString& key, QString& sibling) const
    {
        for (const auto& d : *m_doc->GetDeviceManager().Devices()) {
            if (d->GetType() != CDevice::TypeNVR)
                continue;
            key.clear();
            sibling.clear();
            for (const auto& c : *static_cast<CNVSInfo*>(d.get())->Channels())
                (c->GetName() == name ? key : sibling) = c->GetFullID();
            if (!key.isEmpty()) {
                nvr = d->GetID();
                return !sibling.isEmpty();
            }
        }
        return false;
    }
    // The tiles bound to the key (a denied one may keep its cell, bound hidden).
    int Tiles(const QString& key) const
    {
        return int(QString::fromStdString(Keys()).count(key));
    }
};

} // namespace

TEST_F(DeniedNvrChannelsTest, TheTreeAndADropOfAChannelFollowTheNvrsDeny)
{
    StartOperating(QSize(1400, 900));
    QString nvr, gate, other;
    ASSERT_TRUE(ChannelOf(QStringLiteral("Gate"), nvr, gate, other));

    const struct {
        const char* user;
        QStringList denied;
        bool gateRefused;
    } cases[] = {
        { "whole", { nvr }, true }, // the NVR wholly
        { "part", { other }, false }, // another channel of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        test::PutPowerUser(QString::fromLatin1(c.user), {}, c.denied);
        if (c.gateRefused) {
            // The account dialog lists an NVR denied as a whole on the NVR list as well.
            CsLock lock(g_csAccounts);
            for (const auto& a : g_AccountList)
                if (a->GetName() == QLatin1String(c.user))
                    a->SetNVRList({ nvr });
        }
        test::SwitchUser(*m_frame, QString::fromLatin1(c.user), QStringLiteral("pw"));
        m_frame->OnCommand(cmd::kDeleteAllLiveviews, {});
        Passes(2);
        const int before = Tiles(gate);
        if (c.gateRefused) {
            m_tab->Tree()->SelectItem(m_tab->FindDeviceItem(gate));
            m_tab->OnTreeDoubleClick();
            Passes(2);
            EXPECT_EQ(Tiles(gate), before) << "double-click: " << Keys();
        }
        ASSERT_FALSE(Cells().empty());
        CLiveviewView* cell = Cells().back();
        EXPECT_EQ(cell->DropDeviceKey(DragFormats::EncodeDeviceKey(gate)), !c.gateRefused);
        Passes(2);
        EXPECT_EQ(Tiles(gate) > before, !c.gateRefused) << "drop: " << Keys();
    }
}
