/*
 * Checks who may change, add or delete which account, how names are looked up, and what holds when
 * nobody is logged in. Most tests fill the global account list through the fixture, choose the
 * current user, call the manager and read the result back into a local copy. The list and the
 * current user ID are shared global state, so each test depends on the setup before it. The last
 * test works without the fixture and questions the manager from a second thread while the list is
 * reloaded, using the account lock for its own direct access to the list.
 */
#include "tests/accounts/AccountsTestSupport.h"

#include <atomic>
#include <thread>

namespace {

// Administrator and Power User each occur twice, so the rule for equal rank can be tried on
// another account as well as on the user's own.
class UACManagerTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        Put("admin", "a", kGradeAdministrator);
        Put("admin2", "a", kGradeAdministrator);
        Put("power", "p", kGradePowerUser);
        Put("power2", "p", kGradePowerUser);
        Put("user", "u", kGradeUser);
        Put("op", "o", kGradeOperator);
        Put("guest", "g", kGradeGuest);
        // The rank rule is asked of accounts that hold the right to manage accounts.
        for (const auto& account : g_AccountList)
            account->SetAuthorityByIndex(kAccountManage, 1);
        // Added after the loop on purpose: an account put in before it would receive the right to
        // manage accounts.
        Put("keeper", "k", kGradePowerUser); // without it
    }
    static constexpr int kAccountManage = 6;
};

struct RankCase {
    const char* current; // nullptr: nobody logged in
    const char* target;
    bool allowed;
};

// An Administrator may change accounts of any grade here, including its own and its equals. The
// others need a target of strictly lower rank: "power" may change "user" but neither "power2" nor
// itself. Rank alone is not enough, as "keeper" shows.
const RankCase kRankCases[] = {
    { "admin", "admin", true }, { "admin", "admin2", true }, { "admin", "guest", true },
    { "power", "power2", false }, { "power", "power", false }, { "power", "user", true },
    { "power", "admin", false }, { "user", "op", true }, { "user", "power", false },
    { "guest", "guest", false }, { nullptr, "guest", false },
    { "keeper", "guest", false }, // a Power User without the right
};

TEST_F(UACManagerTest, DeleteAndUpdateFollowRank)
{
    for (const auto& c : kRankCases) {
        // An allowed row deletes its target, so the accounts are set up anew for each row. The row
        // without a current user skips SetCurrentUser and runs with what SetUp leaves.
        SetUp();
        if (c.current) {
            ASSERT_TRUE(g_UACManager.SetCurrentUser(c.current));
        }
        // FindAccount fills a copy. The edit below reaches the stored account only if
        // UpdateAccount accepts it.
        CAccount changed;
        ASSERT_TRUE(g_UACManager.FindAccount(c.target, changed));
        changed.SetDeviceList({ "hidden" });
        EXPECT_EQ(g_UACManager.UpdateAccount(c.target, changed), c.allowed) << c.target;
        CAccount stored;
        g_UACManager.FindAccount(c.target, stored);
        // The Device list holds refused keys, so an accepted update makes "hidden" refused. For
        // "power" on "user", IsDeviceAllowed gives false, which negated equals the expected true.
        EXPECT_EQ(!stored.IsDeviceAllowed("hidden"), c.allowed);

        // Deleting comes last because an allowed delete removes the target that the update needs.
        // For "admin" on "admin" it also removes the current user.
        EXPECT_EQ(g_UACManager.DeleteAccount(c.target), c.allowed) << c.target;
        EXPECT_EQ(g_UACManager.AccountExists(c.target), !c.allowed);
    }
}

TEST_F(UACManagerTest, ChangePasswordFollowsRankAndRefusesTheEmptyPassword)
{
    for (const auto& c : kRankCases) {
        SetUp();
        if (c.current) {
            ASSERT_TRUE(g_UACManager.SetCurrentUser(c.current));
        }
        SCOPED_TRACE(std::string(c.current ? c.current : "nobody") + " on " + c.target);
        // Refused in the allowed rows too, where rank cannot be the reason.
        EXPECT_FALSE(g_UACManager.ChangePassword(c.target, QString()));
        EXPECT_EQ(g_UACManager.ChangePassword(c.target, "n3w"), c.allowed);
        CAccount stored;
        ASSERT_TRUE(g_UACManager.FindAccount(c.target, stored));
        // Looks at the stored password and not just at the return value: a refused change must
        // leave the new password invalid.
        EXPECT_EQ(stored.CheckPassword("n3w"), c.allowed);
    }
    EXPECT_FALSE(g_UACManager.ChangePassword("nobody-of-that-name", "n3w"));
}

TEST_F(UACManagerTest, UpdateCannotRaiseAboveOwnRank)
{
    ASSERT_TRUE(g_UACManager.SetCurrentUser("power"));
    CAccount promoted;
    ASSERT_TRUE(g_UACManager.FindAccount("user", promoted));
    // The grade inside the update counts, not only that of the stored account. "power" may change
    // "user", but may not lift it to its own rank; lowering it to Operator is accepted.
    promoted.SetGrade(kGradePowerUser);
    EXPECT_FALSE(g_UACManager.UpdateAccount("user", promoted));
    promoted.SetGrade(kGradeOperator);
    EXPECT_TRUE(g_UACManager.UpdateAccount("user", promoted));
}

TEST_F(UACManagerTest, AddFollowsRankAndRefusesExistingNames)
{
    ASSERT_TRUE(g_UACManager.SetCurrentUser("power"));
    const size_t count = g_AccountList.size();
    EXPECT_FALSE(g_UACManager.AddAccount(CAccount("new", "x", kGradePowerUser)));
    // The grade would be allowed here, so the name already in use is what causes the refusal.
    EXPECT_FALSE(g_UACManager.AddAccount(CAccount("user", "x", kGradeGuest))); // exists
    EXPECT_EQ(g_AccountList.size(), count);
    CAccount added("new", "x", kGradeUser);
    EXPECT_TRUE(g_UACManager.AddAccount(added));
    ASSERT_EQ(g_AccountList.size(), count + 1);
    EXPECT_EQ(g_AccountList.back()->GetName(), "new");
    // The stored account keeps the ID of the object passed in, so the caller can go on using that
    // ID.
    EXPECT_EQ(g_AccountList.back()->GetID(), added.GetID());

    // With the ID empty nobody is logged in, and even the lowest grade can no longer be added by
    // the checked call.
    g_strCurrentUserID.clear();
    EXPECT_FALSE(g_UACManager.AddAccount(CAccount("other", "x", kGradeGuest)));
    // The program's own accounts (first Administrator, logout guest) skip the rank rule.
    EXPECT_TRUE(g_UACManager.AddAccountUnchecked(CAccount("other", "x", kGradeGuest)));
    EXPECT_TRUE(g_UACManager.DeleteAccountUnchecked("other"));
    EXPECT_FALSE(g_UACManager.AccountExists("other"));
}

TEST_F(UACManagerTest, NoCurrentUserAfterDelete)
{
    ASSERT_TRUE(g_UACManager.SetCurrentUser("user"));
    EXPECT_EQ(g_UACManager.GetCurrentUserName(), "user");
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeUser);
    ASSERT_TRUE(g_UACManager.SetCurrentUser("admin"));
    // An Administrator may delete its own account. Afterwards there is no current user: the name
    // is empty and the grade falls back to Guest.
    ASSERT_TRUE(g_UACManager.DeleteAccount("admin"));
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
    EXPECT_EQ(g_UACManager.GetCurrentUserGrade(), kGradeGuest);
    CAccount current;
    EXPECT_FALSE(g_UACManager.GetCurrentAccount(current));
    // A name that is not stored is refused and leaves nobody logged in.
    EXPECT_FALSE(g_UACManager.SetCurrentUser("nobody"));
    EXPECT_TRUE(g_UACManager.GetCurrentUserName().isEmpty());
}

// The checking pattern with nobody logged in must not pick up an account with the empty name.
TEST_F(UACManagerTest, EmptyNameFindsNothing)
{
    // With nobody logged in the current name is empty. If a lookup matched this account, that
    // state would gain the rights of an Administrator.
    CAccount* unnamed = Put("", "", kGradeAdministrator);
    unnamed->SetLayoutList({ "G/L" });
    EXPECT_FALSE(g_UACManager.AccountExists(""));
    EXPECT_FALSE(g_UACManager.SetCurrentUser(""));

    CAccount probe;
    EXPECT_FALSE(g_UACManager.FindAccount(g_UACManager.GetCurrentUserName(), probe));
    for (int i = 0; i < 42; ++i)
        EXPECT_FALSE(probe.HasAuthority(i));
    // Nobody logged in: the unnamed temporary account refuses every key as well.
    EXPECT_FALSE(probe.IsNVRAllowed("G/L"));
    EXPECT_FALSE(probe.IsDeviceAllowed("any"));
}

TEST_F(UACManagerTest, NamesAreCaseSensitiveAndFirstNamesakeWins)
{
    // Put after the accounts of SetUp, so the "user" below is the second of that name, while
    // "User" is a different name.
    Put("User", "U", kGradePowerUser);
    Put("user", "second", kGradeOperator);
    CAccount found;
    ASSERT_TRUE(g_UACManager.FindAccount("User", found));
    EXPECT_EQ(found.GetGrade(), kGradePowerUser);
    ASSERT_TRUE(g_UACManager.FindAccount("user", found));
    EXPECT_EQ(found.GetGrade(), kGradeUser); // the first "user" of the list
    EXPECT_FALSE(g_UACManager.AccountExists("USER"));
}

TEST_F(UACManagerTest, GetAccountsGivesIndependentCopies)
{
    AccountList copies;
    ASSERT_TRUE(g_UACManager.GetAccounts(copies));
    ASSERT_EQ(copies.size(), g_AccountList.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        // Different objects with equal IDs: a copy still identifies the same account, but changing
        // it leaves the list alone.
        EXPECT_NE(copies[i].get(), g_AccountList[i].get());
        EXPECT_EQ(copies[i]->GetID(), g_AccountList[i]->GetID());
    }
    copies[0]->SetName("renamed");
    EXPECT_EQ(g_AccountList[0]->GetName(), "admin");
    // Index 2 is "power" because SetUp adds it third; a change of order there has to be followed
    // here.
    EXPECT_EQ(g_UACManager.GetIDByName("power"), g_AccountList[2]->GetID());
    g_UACManager.ClearAccounts(copies);
    EXPECT_TRUE(copies.empty());
}

} // namespace

// Rights questions asked on another thread while the UI thread reloads the account file and
// switches the user: every answer is one of the list's, never a half-rebuilt account.
TEST(UACManagerThreads, QuestionsWhileTheListIsReloaded)
{
    // The list is set up as the program does it, under the account lock, before the asker
    // starts.
    {
        vyra::CsLock lock(g_csAccounts);
        g_AccountList.clear();
        g_AccountList.push_back(std::make_unique<CAccount>("admin", "a", kGradeAdministrator));
        g_AccountList.push_back(std::make_unique<CAccount>("op", "o", kGradeOperator));
    }
    const QString text = QString::fromUtf8(g_UACManager.WriteAccountsXml());
    // Loading once before the thread starts shows that the written text can be read back. The loop
    // below then reloads this same text.
    ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
    g_UACManager.SetCurrentUser("op");

    std::atomic<bool> stop { false };
    std::atomic<int> answers { 0 };
    std::atomic<int> wrong { 0 };
    std::thread asker([&] {
        while (!stop.load()) {
            CAccount account;
            // A lookup may fail while the list is being reloaded. That is not counted as wrong,
            // but an account that is found must be complete.
            if (g_UACManager.FindAccount("op", account)) {
                ++answers;
                if (account.GetGrade() != kGradeOperator || account.GetName() != "op")
                    ++wrong;
            }
            // Guest is accepted because there may be no current user between a reload and the next
            // SetCurrentUser. Administrator would mean that the wrong account was taken.
            const int grade = g_UACManager.GetCurrentUserGrade();
            if (grade != kGradeOperator && grade != kGradeGuest)
                ++wrong;
            AccountList copies;
            g_UACManager.GetAccounts(copies);
            // The list holds two accounts, so a copy has none or both; a single one would be a
            // half-loaded list.
            if (!copies.empty() && copies.size() != 2)
                ++wrong;
        }
    });
    // Runs at least 300 reloads and goes on until the asker has 50 answers, with 100000 as the
    // limit. With 20 answers after 300 rounds it continues; with 50 after 120 it still completes
    // the 300.
    for (int i = 0; i < 300 || (answers.load() < 50 && i < 100000); ++i) {
        ASSERT_EQ(g_UACManager.LoadAccountsFromXml(text), kAccountsOk);
        g_UACManager.SetCurrentUser("op");
    }
    // The asker uses local variables of this test, so it must be told to stop and be joined before
    // they go away.
    stop = true;
    asker.join();
    EXPECT_EQ(wrong.load(), 0);
    // Without enough answers, zero wrong ones would prove nothing.
    EXPECT_GE(answers.load(), 50);
    // There is no fixture to clean up here, so the global list and the current user are emptied by
    // hand, under the lock.
    vyra::CsLock lock(g_csAccounts);
    g_AccountList.clear();
    g_strCurrentUserID.clear();
}
