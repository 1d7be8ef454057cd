// A host name's look-up whose name server never answers: the wait ends on its limit or when its
// caller is ended, and the look-up left behind frees what it holds once it finishes.
#include "platform/core/NameLookup.h"

#include "tests/common/SilentNameServer.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vyra;
namespace dns = vyra::test::silent_dns;

addrinfo StreamHints()
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    return hints;
}

bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class NameLookupTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        dns::AnswerWith({});
        dns::ReleaseAll();
        // The look-ups left behind finish and free what they hold before the program ends.
        EXPECT_TRUE(WaitUntil([] { return dns::Waiting() == 0; }));
    }
};

TEST_F(NameLookupTest, AnsweredNamesAndNumbersAreFound)
{
    dns::AnswerWith("127.0.0.1");
    const struct {
        const char* host;
        const char* numeric;
    } cases[] = {
        { "127.0.0.1", "127.0.0.1" },
        { "::1", "::1" },
        { "camera.silent.test", "127.0.0.1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        AddrInfoList found;
        EXPECT_EQ(
            LookUpName(c.host, "80", StreamHints(), LookupWait {}, found), LookupResult::Found);
        ASSERT_TRUE(found);
        char text[64] = {};
        ASSERT_EQ(::getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                      NI_NUMERICHOST),
            0);
        EXPECT_STREQ(text, c.numeric);
    }
}

// The name server stays silent: the limit ends the wait, so does the caller's end (told
// through its descriptor or only by asking), and neither waits for the look-up.
TEST_F(NameLookupTest, ASilentNameServerHoldsNoWaitPastItsLimitOrItsEnd)
{
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ASSERT_GE(wake, 0);
    std::atomic<bool> ended { false };
    const struct {
        const char* what;
        int limitMs;
        bool useWake;
        bool endIt;
        LookupResult expected;
    } cases[] = {
        { "the limit", 100, false, false, LookupResult::TimedOut },
        { "ended, told by the descriptor", -1, true, true, LookupResult::Ended },
        { "ended, only asked", -1, false, true, LookupResult::Ended },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ended = false;
        const int held = dns::Held();
        std::thread ender([&] {
            if (!c.endIt)
                return;
            WaitUntil([&] { return dns::Held() > held; });
            ended = true;
            const uint64_t one = 1;
            if (c.useWake)
                (void)!::write(wake, &one, sizeof one);
        });
        LookupWait wait;
        wait.limitMs = c.limitMs;
        wait.wakeFd = c.useWake ? wake : -1;
        wait.ended = [&] { return ended.load(); };
        AddrInfoList found;
        EXPECT_EQ(LookUpName("gate.silent.test", "80", StreamHints(), wait, found), c.expected);
        EXPECT_FALSE(found);
        ender.join();
        EXPECT_GT(dns::Waiting(), 0) << "the look-up itself is still held";
        uint64_t drained = 0;
        (void)!::read(wake, &drained, sizeof drained);
    }
    ::close(wake);
}

} // namespace
