// A server reply with Devices but no Monitors merges into the wall's device list: where two
// entries of one NVR hold channels alike in every setting and without IDs (an encoder's), the
// reply takes the place of its own channel's entry only.
#include "videowall/MatrixConfig.h"

#include "devices/Device.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include <gtest/gtest.h>

namespace {

const QString kMon = QStringLiteral("{A0000000-0000-4000-8000-00000000000A}");

// An entry of NVR "East" holding one channel without an ID at the channel number, on a cell.
QString ChannelEntry(int ch, int cell)
{
    return QStringLiteral("<NVS type=\"4\" dis=\"East\" ip=\"127.0.0.1\" Account=\"admin\" "
                          "Password=\"admin\" id=\"nvr\"><SITE dis=\"Encoder\" "
                          "mac=\"00:1B:FE:21:00:09\" id=\"\" ip=\"127.0.0.1\" port=\"80\" "
                          "ch=\"%1\" model=\"VS-E 4\" Account=\"admin\" Password=\"admin\">"
                          "<Position MonitorGUID=\"%2\" CellID=\"%3\" IsSeq=\"0\" SeqGUID=\"\"/>"
                          "</SITE></NVS>")
        .arg(ch)
        .arg(kMon)
        .arg(cell);
}

QString Reply(const QString& devices, bool withMonitors)
{
    const QString monitors = withMonitors
        ? QStringLiteral("<Monitors><Monitor Name=\"Wall A\" ID=\"1\" GUID=\"%1\" "
                         "IsSequence=\"0\"/></Monitors>")
              .arg(kMon)
        : QString();
    return QStringLiteral("<?xml version=\"1.0\"?><VYRA_SERVER>%1<Devices>%2</Devices>"
                          "</VYRA_SERVER>")
        .arg(monitors, devices);
}

// The channel numbers bound to the cell, or "-".
std::string ChannelsOnCell(const CMatrixConfig& config, int cell)
{
    QStringList found;
    for (const auto& entry : config.Devices())
        for (CSiteInfo* channel : WallCameras(entry.get()))
            for (const CMonitorCellInfo& b : channel->GetCellBindings())
                if (b.MonitorGUID == kMon && b.CellID == cell)
                    found << QString::number(channel->GetChannelIndex());
    found.sort();
    return found.isEmpty() ? "-" : found.join(QLatin1Char(',')).toStdString();
}

} // namespace

// Channels 0 (cell 0) and 1 (cell 1) of one encoder, each in its own entry; a later reply
// without Monitors describes one channel on cell 2.
TEST(WallReplyEntries, AlikeChannelsWithoutIdsAreToldApartByTheirNumber)
{
    const struct {
        const char* what;
        int later;
        size_t entries;
        const char *cell0, *cell1, *cell2;
    } cases[] = {
        { "channel 0 again", 0, 2, "-", "1", "0" },
        { "channel 1 again", 1, 2, "0", "-", "1" },
        { "a third channel: beside both", 2, 3, "0", "1", "2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMatrixConfig config;
        ASSERT_EQ(config.ParseReply(Reply(ChannelEntry(0, 0) + ChannelEntry(1, 1), true)), 0);
        ASSERT_EQ(config.Devices().size(), 2u);
        ASSERT_EQ(config.ParseReply(Reply(ChannelEntry(c.later, 2), false)), 0);
        EXPECT_EQ(config.Devices().size(), c.entries);
        EXPECT_EQ(ChannelsOnCell(config, 0), c.cell0);
        EXPECT_EQ(ChannelsOnCell(config, 1), c.cell1);
        EXPECT_EQ(ChannelsOnCell(config, 2), c.cell2);
    }
}
