#include "platform/ui/CommandHandlers.h"

#include <gtest/gtest.h>

using namespace vyra;

TEST(CommandHandlersTest, RangesHaveOneOwnerAndFindTheirIds)
{
    CommandHandlers h;
    std::vector<int> ran;
    std::vector<std::pair<int, int>> reported;
    CommandHandlers::SetSecondOwnerReaction(
        [&](int first, int last) { reported.emplace_back(first, last); });
    auto record = [&](int id, const QVariant&) { ran.push_back(id); };
    ASSERT_TRUE(h.RegisterRange(60001, 60064, record));
    ASSERT_TRUE(h.Register(129, record));
    struct Case {
        int first;
        int last;
        bool accepted;
    } cases[] = {
        { 129, 129, false }, // same id
        { 60064, 60100, false }, // touches the end of a range
        { 59000, 60001, false }, // touches its start
        { 60010, 60020, false }, // inside
        { 59000, 61000, false }, // around
        { 61000, 60000, false }, // reversed
        { 60065, 60100, true }, // right after
        { 130, 160, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(h.RegisterRange(c.first, c.last, record), c.accepted) << c.first << "-" << c.last;
    CommandHandlers::SetSecondOwnerReaction({});
    // Every refusal but the reversed range is a second owner, reported as it happens.
    const std::vector<std::pair<int, int>> seconds { { 129, 129 }, { 60064, 60100 },
        { 59000, 60001 }, { 60010, 60020 }, { 59000, 61000 } };
    EXPECT_EQ(reported, seconds);
    EXPECT_EQ(h.SecondOwners(), seconds);

    for (int id : { 60000, 60001, 60064, 60065, 128, 129, 161 })
        h.Execute(id);
    EXPECT_EQ(ran, (std::vector<int> { 60001, 60064, 60065, 129 }));

    h.Unregister(60030); // any id of a range removes the whole range
    EXPECT_FALSE(h.Has(60001));
    EXPECT_TRUE(h.RegisterRange(60001, 60002, record));
}

TEST(CommandHandlersTest, UpdateRunsOnlyWhereAnUpdateHandlerExists)
{
    CommandHandlers h;
    h.Register(313, {}, [](RibbonCommandUpdate& u) { u.Enable(false); });
    h.Register(314, [](int, const QVariant&) {});
    RibbonCommandUpdate withUpdate(313);
    RibbonCommandUpdate withoutUpdate(314);
    EXPECT_TRUE(h.Update(withUpdate));
    EXPECT_FALSE(h.Update(withoutUpdate));
    EXPECT_FALSE(h.Execute(313)); // an update handler alone handles no command
}

TEST(CommandHandlersTest, AHandlerMayRemoveItself)
{
    CommandHandlers h;
    int runs = 0;
    h.Register(7, [&](int id, const QVariant&) {
        ++runs;
        h.Unregister(id);
    });
    EXPECT_TRUE(h.Execute(7));
    EXPECT_FALSE(h.Execute(7));
    EXPECT_EQ(runs, 1);
}
