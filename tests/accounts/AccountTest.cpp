/*
 * Tests a single account without files or the manager: its fresh state, grade, password digest,
 * refusal lists, copying and resetting. Permissions come from two independent sources. Flags, one
 * for each of 42 kinds, answer HasAuthority, while the lists name keys that are refused and answer
 * the device and NVR checks.
 */
#include "accounts/Account.h"
#include "accounts/AuthorityRegistry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(Account, DefaultIsGuestWithNothing)
{
    CAccount account;
    EXPECT_TRUE(account.GetName().isEmpty());
    // Without a password the account holds the digest of the empty text, not an empty string.
    EXPECT_EQ(account.GetPassword(), "d47674ac2c7e54972b55dccb0338e717");
    EXPECT_EQ(account.GetGrade(), kGradeGuest);
    // The identifier is 32 hexadecimal digits, with digits 13 to 16 in lower case and the rest in
    // upper case.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}$")
                    .match(account.GetID())
                    .hasMatch())
        << account.GetID().toStdString();
    EXPECT_NE(account.GetID(), CAccount().GetID());
    ASSERT_EQ(account.Authorities().size(), 42u);
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(account.Authorities()[i]->GetID(), QLatin1String(g_AuthorityIDs[i]));
        EXPECT_EQ(account.Authorities()[i]->GetAllowed(), 0);
        EXPECT_FALSE(account.HasAuthority(i));
    }
    // An index outside 0 to 41 is answered with no, not looked up.
    EXPECT_FALSE(account.HasAuthority(42));
    EXPECT_FALSE(account.HasAuthority(-1));
    // An account without a name has no permission at all, keys included.
    EXPECT_FALSE(account.IsDeviceAllowed(QStringLiteral("anything")));
    EXPECT_FALSE(account.IsNVRAllowed(QStringLiteral("anything")));
    account.SetName(QStringLiteral("named"));
    // Setting a name is enough: with empty lists nothing is refused.
    EXPECT_TRUE(account.IsDeviceAllowed(QStringLiteral("anything")));
    EXPECT_TRUE(account.IsNVRAllowed(QStringLiteral("anything")));
    account.SetRefuseEveryKey(true);
    CAccount copy;
    // The copy must carry the refusal along, or copying would open every key again.
    copy.CopyFrom(account);
    EXPECT_FALSE(copy.IsDeviceAllowed(QStringLiteral("anything")));
    EXPECT_FALSE(copy.IsNVRAllowed(QStringLiteral("anything")));
}

// Accounts made after others went (whose permission objects may be used again) start as the
// first one did: every kind once, in order, of the registry's class, each flag cleared, and no
// object shared with a living account.
TEST(Account, LaterAccountsStartFresh)
{
    auto expectFresh = [](const CAccount& account, int round) {
        ASSERT_EQ(account.Authorities().size(), 42u) << round;
        for (int i = 0; i < 42; ++i) {
            const CBaseAuthority& a = *account.Authorities()[size_t(i)];
            EXPECT_EQ(a.GetRuntimeClassName(), g_AuthorityRegistry.GetClassName(i)) << round;
            EXPECT_EQ(a.GetID(), QLatin1String(g_AuthorityIDs[i])) << round;
            EXPECT_EQ(a.GetAllowed(), 0) << round << " " << i;
        }
    };
    for (int round = 0; round < 8; ++round) {
        {
            // The inner block makes and destroys six accounts with every flag set before the new
            // ones are made. One has already dropped its objects, and on odd rounds one has been
            // reset, so these ways of giving them up are covered too.
            std::vector<std::unique_ptr<CAccount>> gone;
            for (int k = 0; k < 6; ++k) {
                gone.push_back(std::make_unique<CAccount>(QStringLiteral("a"), QString(), 0));
                gone.back()->ApplyGradeDefaults(0); // every flag set
            }
            gone.back()->DeleteAuthorities();
            if (round % 2)
                gone.front()->Reset();
        }
        CAccount first;
        CAccount second(QStringLiteral("b"), QStringLiteral("pw"), kGradeUser);
        expectFresh(first, round);
        expectFresh(second, round);
        for (size_t i = 0; i < 42; ++i)
            EXPECT_NE(first.Authorities()[i].get(), second.Authorities()[i].get());
        first.ApplyGradeDefaults(0);
        // A flag object shared by the two accounts would show the value just set on the first.
        EXPECT_EQ(second.Authorities()[0]->GetAllowed(), 0);
    }
}

TEST(Account, GradeIndexAndIdentifier)
{
    // Numbers outside 0 to 4 become 4, the Guest: 5 and 7 lie above, -1 below.
    struct Case {
        int set;
        int expected;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 7, 4 }, { -1, 4 } };
    for (const auto& c : cases) {
        CAccount account;
        account.SetGrade(c.set);
        EXPECT_EQ(account.GetGrade(), c.expected) << c.set;
        EXPECT_EQ(account.GetGradeString(), QLatin1String(g_GradeIDs[c.expected]));
    }
    CAccount account(QStringLiteral("a"), QStringLiteral("b"), kGradeUser);
    // Text that names no grade leaves the grade as it was.
    account.SetGradeString(QString::fromLatin1(g_GradeIDs[0]).toLower()); // case matters
    EXPECT_EQ(account.GetGrade(), kGradeUser);
    account.SetGradeString(QString::fromLatin1(g_GradeIDs[1]));
    EXPECT_EQ(account.GetGrade(), kGradePowerUser);
}

TEST(Account, PasswordDigestOfUtf8Bytes)
{
    // The digest is taken over UTF-8 bytes, so the 8 letters of "pässwörd" count as 10 bytes.
    // HashPassword replaces the text in place, and the constructor takes the plain password and
    // gives the same digest.
    struct Case {
        const char* plain;
        const char* digest;
    } cases[] = {
        { "", "d47674ac2c7e54972b55dccb0338e717" },
        { "quorp", "7e15a41ece513967212083f17d9b4b0c" },
        { "pässwörd", "12841e4ba5e37d2fbfc78458c6714ade" },
        { "密码", "a8105204604a0b11e916f3879aae3b0b" },
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.plain);
        HashPassword(text);
        EXPECT_EQ(text, QLatin1String(c.digest)) << c.plain;
        CAccount account(QStringLiteral("n"), QString::fromUtf8(c.plain), kGradeUser);
        EXPECT_EQ(account.GetPassword(), QLatin1String(c.digest));
        EXPECT_TRUE(account.CheckPassword(QString::fromUtf8(c.plain)));
    }
    CAccount account(QStringLiteral("n"), QStringLiteral("x"), kGradeUser);
    // Stored exactly as given, without hashing or checking the form.
    account.SetPasswordDigest(QStringLiteral("not a digest"));
    EXPECT_EQ(account.GetPassword(), "not a digest");
}

TEST(Account, DenyListsAreCaseSensitiveAndIgnoreGrade)
{
    // Even an Administrator, who passes all 42 permission checks below, is refused a listed key.
    // Keys must match whole: NVR1/CAM1 refuses neither nvr1/cam1 nor NVR1 alone.
    CAccount admin(QStringLiteral("a"), QStringLiteral("a"), kGradeAdministrator);
    admin.SetDeviceList({ QStringLiteral("NVR1/CAM1") });
    admin.SetNVRList({ QStringLiteral("NVR2") });
    admin.SetLayoutList({ QStringLiteral("G1/L1") });
    EXPECT_FALSE(admin.IsDeviceAllowed(QStringLiteral("NVR1/CAM1")));
    EXPECT_TRUE(admin.IsDeviceAllowed(QStringLiteral("nvr1/cam1")));
    EXPECT_TRUE(admin.IsDeviceAllowed(QStringLiteral("NVR1")));
    // The NVR check reads the Layout list only.
    EXPECT_TRUE(admin.IsNVRAllowed(QStringLiteral("NVR2")));
    EXPECT_FALSE(admin.IsNVRAllowed(QStringLiteral("G1/L1")));
    for (int i = 0; i < 42; ++i)
        EXPECT_TRUE(admin.HasAuthority(i));
}

TEST(Account, CopyFromIsDeepAndKeepsIdentity)
{
    CAccount source(QStringLiteral("Source"), QStringLiteral("pw"), kGradePowerUser);
    source.SetAuthorityByIndex(3, 1);
    source.SetDeviceList({ QStringLiteral("d1"), QStringLiteral("d2") });
    source.SetNVRList({ QStringLiteral("n1") });
    source.SetLayoutList({ QStringLiteral("l1") });
    source.SetGroupList({ QStringLiteral("g1") });

    CAccount copy;
    // Identity here includes the identifier, so a copy counts as the same account until Reset
    // gives it a new one.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetPassword(), source.GetPassword());
    EXPECT_EQ(copy.GetID(), source.GetID());
    EXPECT_EQ(copy.GetGrade(), kGradePowerUser);
    EXPECT_TRUE(copy.HasAuthority_DeviceSetting_Modify());
    EXPECT_FALSE(copy.HasAuthority_DeviceSetting_Delete());
    QStringList list;
    copy.GetDeviceList(list);
    EXPECT_EQ(list, QStringList({ "d1", "d2" }));
    copy.GetGroupList(list);
    EXPECT_EQ(list, QStringList({ "g1" }));
    // The copy's checks answer from the copied lists, whatever the source's lists become.
    source.SetDeviceList({});
    // The source, its list now empty, allows d2 while the copy still refuses it; shared lists
    // would make both agree.
    EXPECT_TRUE(source.IsDeviceAllowed(QStringLiteral("d2")));
    EXPECT_FALSE(copy.IsDeviceAllowed(QStringLiteral("d2")));
    // l1 is in the copied Layout list, which is what the NVR check reads.
    EXPECT_FALSE(copy.IsNVRAllowed(QStringLiteral("l1")));

    // Changing the copy leaves the source alone.
    copy.SetAuthorityByIndex(3, 0);
    EXPECT_TRUE(source.HasAuthority_DeviceSetting_Modify());

    // Reset keeps the lists but makes a fresh Guest.
    copy.Reset();
    EXPECT_EQ(copy.GetGrade(), kGradeGuest);
    EXPECT_NE(copy.GetID(), source.GetID());
    EXPECT_EQ(copy.Authorities().size(), 42u);
    copy.GetDeviceList(list);
    EXPECT_EQ(list.size(), 2);
}

TEST(Account, GradeDefaults)
{
    CAccount user(QStringLiteral("u"), QStringLiteral("u"), kGradeUser);
    user.ApplyGradeDefaults(kGradeUser);
    EXPECT_FALSE(user.HasAuthority_Playback());
    // The grade handed to ApplyGradeDefaults picks the flags and need not be the account's own:
    // this User gets Playback from the Administrator's set.
    user.ApplyGradeDefaults(kGradeAdministrator);
    EXPECT_TRUE(user.HasAuthority_Playback());
    EXPECT_EQ(user.GetAuthorityFlag(QString::fromLatin1(g_AuthorityIDs[40])), 1);
}

} // namespace
