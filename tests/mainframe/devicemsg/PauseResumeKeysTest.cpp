// The pause and resume of one NVR's shown channels in the real main window, when another NVR
// numbers its channels the same way: the NVR is told only the channels its own tiles show.
#include "tests/common/AppWorldIds.h"
#include "tests/common/ClientFrameFixture.h"

#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "mainframe/CommandIds.h"
#include "mainframe/devicemsg/IDeviceWorkers.h"
#include "platform/core/NetState.h"
#include "platform/ui/DragFormats.h"
#include "platform/ui/RibbonBar.h"
#include "sdk/vyrasite/SimControl.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace vyra;
using namespace vyra::test::appworld;

namespace {

class PauseResumeKeysTest : public test::ClientFrameFixture {
protected:
    PauseResumeKeysTest()
        : ClientFrameFixture(QStringLiteral("pause-keys"))
    {
    }
    void TearDown() override
    {
        ClientFrameFixture::TearDown();
        SetInternetConnectedProbe({});
    }
};

} // namespace

TEST_F(PauseResumeKeysTest, ChannelKeyTellsTheNvrOnlyTheChannelsOfItsOwnTiles)
{
    // The maker's NVR numbers its channels "1" and "2" too, as the second family's NVR does.
    QByteArray world
        = test::ReadFileBytes(test::DataDir() + QStringLiteral("/app/devices_world.xml"));
    world.replace("id=\"" + kMollLobby.toLatin1() + '"', "id=\"1\"");
    world.replace("id=\"" + kMollStairs.toLatin1() + '"', "id=\"2\"");
    ASSERT_TRUE(vyrasim::SimControl::LoadWorldText(world.toStdString()));
    PlaceFixture(QStringLiteral("app/setting_devices.xml"), QStringLiteral("setting.xml"));
    PlaceFixture(
        QStringLiteral("app/ConnectionInfo_devices.xml"), QStringLiteral("ConnectionInfo.xml"));
    StartFrameAndDocument();
    m_frame->resize(1280, 800);
    m_frame->show();
    QApplication::processEvents();

    const QString mollLobby = kMoll + QStringLiteral("/1");
    const QString mollStairs = kMoll + QStringLiteral("/2");
    const QString kestGate = kKest + QStringLiteral("/1");
    // The NVR's own numbers of its channels (a reconnect inside a wait makes the channel
    // objects anew, with the same numbers).
    const auto number = [this](const QString& key) {
        CSiteInfo* channel = nullptr;
        return m_doc->GetDeviceManager().FindChannel(key, channel) && channel
            ? channel->GetChannelIndex()
            : -1;
    };
    const int stairs = number(mollStairs);
    ASSERT_GE(stairs, 0);
    ASSERT_GE(number(mollLobby), 0);
    ASSERT_NE(stairs, number(mollLobby));

    // The maker's NVR shows its stairs; its lobby's ID is shown only as the other NVR's gate.
    ASSERT_TRUE(m_frame->GetRibbonBar()->Execute(cmd::kLayout3x3));
    ASSERT_GE(Cells().size(), 2u);
    ASSERT_TRUE(Cells()[0]->DropDeviceKey(DragFormats::EncodeDeviceKey(kestGate)));
    ASSERT_TRUE(Cells()[1]->DropDeviceKey(DragFormats::EncodeDeviceKey(mollStairs)));
    ASSERT_EQ(Keys(), "0:" + kestGate.toStdString() + " 1:" + mollStairs.toStdString());

    SetInternetConnectedProbe([] { return true; });
    vyrasim::SimCallWatch told({ "SetReceiveChannels" });
    m_frame->Links().DeviceWorkers().PauseResumeDevices(mollStairs, true);
    const std::vector<vyrasim::SimCall> calls = told.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(calls[0].args.empty());
    EXPECT_EQ(calls[0].args[0], std::to_string(stairs));
}
