// A concern's command table on the test window: rows register in order, each run and update
// member reaches the concern, and a row whose id has another owner is refused without
// losing the rows after it.
#include "mainframe/CommandTable.h"
#include "mainframe/CommandIds.h"
#include "tests/common/RecordingFrameServices.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

class ToggleConcern {
public:
    QStringList runs;
    bool enabled = true;

    void Run(int id, const QVariant& arg)
    {
        runs << QStringLiteral("%1 %2").arg(id).arg(arg.toInt());
    }
    void Update(RibbonCommandUpdate& update) { update.Enable(enabled); }
};

TEST(CommandTableTest, RowsRunTheirMembersAndKeepTheirRibbonState)
{
    test::RecordingFrameServices frame;
    // 313 has a ribbon control; 900-902 are a run-time range without one.
    static const CommandRow<ToggleConcern> rows[] = {
        { cmd::kDevicePanel, cmd::kDevicePanel, &ToggleConcern::Run, &ToggleConcern::Update },
        { 900, 902, &ToggleConcern::Run, nullptr },
    };
    ToggleConcern concern;
    ASSERT_TRUE(RegisterCommandRows<ToggleConcern>(frame, concern, rows));

    EXPECT_TRUE(frame.ExecuteCommand(901, 7));
    EXPECT_TRUE(frame.ExecuteCommand(cmd::kDevicePanel, 1));
    EXPECT_FALSE(frame.ExecuteCommand(903, 0));
    EXPECT_EQ(concern.runs, (QStringList { QStringLiteral("901 7"), QStringLiteral("313 1") }));

    RibbonBar* ribbon = frame.Ribbon();
    ASSERT_TRUE(ribbon->HasCommand(cmd::kDevicePanel));
    concern.enabled = false;
    ribbon->RunIdleUpdate();
    EXPECT_FALSE(ribbon->State(cmd::kDevicePanel).enabled);
    concern.enabled = true;
    ribbon->RunIdleUpdate();
    EXPECT_TRUE(ribbon->State(cmd::kDevicePanel).enabled);

    // A second owner of 901 is refused; the row after it still registers.
    std::vector<std::pair<int, int>> refused;
    CommandHandlers::SetSecondOwnerReaction([&](int first, int last) {
        refused.push_back({ first, last });
    });
    ToggleConcern other;
    static const CommandRow<ToggleConcern> clash[] = {
        { 901, 901, &ToggleConcern::Run, nullptr },
        { 950, 950, &ToggleConcern::Run, nullptr },
    };
    EXPECT_FALSE(RegisterCommandRows<ToggleConcern>(frame, other, clash));
    CommandHandlers::SetSecondOwnerReaction({});
    EXPECT_EQ(refused, (std::vector<std::pair<int, int>> { { 901, 901 } }));
    EXPECT_TRUE(frame.ExecuteCommand(901, 1));
    EXPECT_TRUE(frame.ExecuteCommand(950, 2));
    EXPECT_EQ(other.runs, QStringList { QStringLiteral("950 2") });
    EXPECT_EQ(concern.runs.last(), QStringLiteral("901 1"));
}

} // namespace
