#pragma once

#include "accounts/AuthorityRegistry.h"
#include "accounts/UACManager.h"

#include <gtest/gtest.h>

// The first account of that name in the list; null when none.
inline CAccount* StoredAccount(const QString& name)
{
    for (const auto& a : g_AccountList) {
        if (a->GetName() == name)
            return a.get();
    }
    return nullptr;
}

// Every test starts with no accounts, no current user and logged in.
class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAccounts(); }
    void TearDown() override { ResetAccounts(); }

    static void ResetAccounts()
    {
        g_AccountList.clear();
        g_strCurrentUserID.clear();
        g_bLoggedOut = 0;
    }

    // Appends an account straight to the list and returns it.
    static CAccount* Put(const QString& name, const QString& password, int grade)
    {
        g_AccountList.push_back(std::make_unique<CAccount>(name, password, grade));
        return g_AccountList.back().get();
    }
};
