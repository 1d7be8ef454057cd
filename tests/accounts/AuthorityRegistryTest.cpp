/*
 * Checks the fixed table of 42 authority kinds and how a kind decides whether an account holds it.
 * The first tests go from an index to a class name, create a fresh kind from that name and compare
 * it with g_AuthorityIDs. The later ones set flags on local accounts and ask through HasAuthority
 * or the named checks, where the account's grade and the kind's own flag both count.
 */
#include "accounts/AuthorityRegistry.h"
#include "accounts/Account.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Kinds that Operators and Guests may be granted; every other kind is for grades 1 and 2.
bool OpenToAllGrades(int index)
{
    return index == 7 || index == 24 || index == 26 || index == 35;
}

TEST(AuthorityRegistry, FortyTwoDistinctKindsWithKeysAndIds)
{
    EXPECT_EQ(g_AuthorityRegistry.GetCount(), 42);
    // Valid indexes run from 0 to 41; one past the end and one below the start both give an empty
    // name.
    EXPECT_TRUE(g_AuthorityRegistry.GetClassName(42).isEmpty());
    EXPECT_TRUE(g_AuthorityRegistry.GetClassName(-1).isEmpty());
    // Sets drop duplicates, so a size of 42 after the loop proves that no two kinds share a name,
    // key or id.
    QSet<QString> names, keys, ids;
    for (int i = 0; i < 42; ++i) {
        const QString id = QString::fromLatin1(g_AuthorityIDs[i]);
        EXPECT_EQ(id.size(), 36) << i;
        names.insert(g_AuthorityRegistry.GetClassName(i));
        keys.insert(g_AuthorityRegistry.GetKey(id));
        ids.insert(id);
        auto kind = g_AuthorityRegistry.CreateByName(g_AuthorityRegistry.GetClassName(i));
        ASSERT_TRUE(kind) << i;
        EXPECT_EQ(kind->GetID(), id);
        EXPECT_EQ(kind->GetRuntimeClassName(), g_AuthorityRegistry.GetClassName(i));
        EXPECT_EQ(kind->GetAllowed(), 0);
    }
    EXPECT_EQ(names.size(), 42);
    EXPECT_EQ(keys.size(), 42);
    EXPECT_EQ(ids.size(), 42);
    // The loop shows only that the keys differ; this check and the next fix the exact text of two
    // of them.
    EXPECT_EQ(g_AuthorityRegistry.GetKey(QString::fromLatin1(g_AuthorityIDs[25])),
        "bSplitterSetting_NormalLayout");
    EXPECT_EQ(g_AuthorityRegistry.GetKey(QString::fromLatin1(g_AuthorityIDs[41])), "bMatrix");
    EXPECT_FALSE(g_AuthorityRegistry.CreateByName("CNoSuch_Authority"));
    auto base = g_AuthorityRegistry.CreateByName("CBaseAuthority");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetRuntimeClassName(), "CBaseAuthority");
}

TEST(AuthorityRegistry, ParentTree)
{
    // A parent of -1 stands for a top-level kind, whose parent id must be empty; { 20, 16 }
    // expects kind 20 to return g_AuthorityIDs[16].
    struct Case {
        int index;
        int parent;
    } cases[] = { { 0, -1 }, { 1, 0 }, { 5, 0 }, { 10, 9 }, { 14, 13 }, { 17, 15 }, { 19, 15 },
        { 20, 16 }, { 22, 16 }, { 25, 24 }, { 27, 24 }, { 29, 28 }, { 33, 28 }, { 34, -1 },
        { 41, -1 } };
    for (const auto& c : cases) {
        auto kind = g_AuthorityRegistry.CreateByName(g_AuthorityRegistry.GetClassName(c.index));
        const QString expected
            = c.parent < 0 ? QString() : QString::fromLatin1(g_AuthorityIDs[c.parent]);
        EXPECT_EQ(kind->GetParentID(), expected) << c.index;
    }
}

// Every grade against every kind with the flag set and cleared.
TEST(AuthorityRegistry, GradeByKindByFlag)
{
    for (int grade = 0; grade < kGradeCount; ++grade) {
        for (int flag = 0; flag <= 1; ++flag) {
            CAccount account(QStringLiteral("u"), QStringLiteral("p"), grade);
            for (int i = 0; i < 42; ++i)
                account.SetAuthorityByIndex(i, static_cast<uint8_t>(flag));
            for (int i = 0; i < 42; ++i) {
                // For an Operator with the flag set, kind 24 gives true and kind 25 false; an
                // Administrator gets true even with flag 0.
                bool expected = false;
                if (grade == kGradeAdministrator)
                    expected = true;
                else if (grade <= kGradeUser || OpenToAllGrades(i))
                    expected = flag == 1;
                EXPECT_EQ(account.HasAuthority(i), expected)
                    << "grade " << grade << " kind " << i << " flag " << flag;
            }
        }
    }
}

TEST(AuthorityRegistry, ChildIsDecidedByItsOwnFlag)
{
    // A Power User is used because its answer follows the flag; an Administrator would pass both
    // checks.
    CAccount power(QStringLiteral("p"), QStringLiteral("p"), kGradePowerUser);
    power.SetAuthorityByIndex(0, 0);
    power.SetAuthorityByIndex(1, 1);
    EXPECT_FALSE(power.HasAuthority_DeviceSetting());
    EXPECT_TRUE(power.HasAuthority_DeviceSetting_Add());
}

TEST(AuthorityRegistry, NamedChecksAskTheirKind)
{
    CAccount op(QStringLiteral("o"), QStringLiteral("o"), kGradeOperator);
    op.SetAuthorityByIndex(24, 1);
    // Both flags are set, so only the grade can make the two answers differ.
    op.SetAuthorityByIndex(25, 1);
    EXPECT_TRUE(op.HasAuthority_SplitterSetting()); // Display Mode, grades 1 to 4
    EXPECT_FALSE(op.HasAuthority_SplitterSetting_Normal()); // Normal Layout, grades 1 and 2
}

TEST(AuthorityRegistry, CloneKeepsKindAndFlagButBaseDropsFlag)
{
    auto kind = g_AuthorityRegistry.CreateByName("CSplitterSetting_FullScreen_Authority");
    // A new kind starts with flag 0, so it is set first; otherwise a clone that lost the flag
    // would go unnoticed.
    kind->SetAllowed(1);
    auto clone = kind->Clone();
    EXPECT_EQ(clone->GetAllowed(), 1);
    EXPECT_EQ(clone->GetID(), kind->GetID());
    EXPECT_EQ(clone->GetParentID(), kind->GetParentID());
    EXPECT_EQ(clone->GetCaptionId(), 151);
    EXPECT_EQ(clone->GetRuntimeClassName(), "CSplitterSetting_FullScreen_Authority");

    CBaseAuthority base;
    base.SetAllowed(1);
    EXPECT_EQ(base.Clone()->GetAllowed(), 0);
    CAccount admin(QStringLiteral("a"), QStringLiteral("a"), kGradeAdministrator);
    // Even with its flag at 1, the base kind admits the Administrator and refuses the User.
    EXPECT_TRUE(base.IsAllowed(&admin));
    CAccount user(QStringLiteral("u"), QStringLiteral("u"), kGradeUser);
    EXPECT_FALSE(base.IsAllowed(&user));
}

} // namespace
