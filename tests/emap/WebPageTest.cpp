/*
 * Checks how CWebPage passes script calls on to the page object it holds, with a fake page that
 * notes each call as text. A document has to be set before a call can succeed. A call fails when
 * no live page is held, when the page did not declare the function, or when the function throws;
 * only the first leaves an error text. SetDocument has two failures of its own, which differ in
 * whether the former page is kept.
 */
#include "emap/WebPage.h"

#include "tests/emap/FakeMapPage.h"

#include <gtest/gtest.h>

using namespace vyra;

namespace {

TEST(WebPageTest, CallsGoToTheHeldPageInOrder)
{
    CWebPage host;
    auto page = std::make_shared<test::FakeMapPage>();
    ASSERT_TRUE(host.SetDocument(page));
    EXPECT_TRUE(host.HasDocument());
    EXPECT_TRUE(host.InvokeScript(
        QStringLiteral("MoveTo"), { QStringLiteral("1.5"), QStringLiteral("2.5") }));
    EXPECT_TRUE(host.InvokeScript(QStringLiteral("QueryMapInfo"), {}));
    EXPECT_EQ(page->calls,
        QStringList({ QStringLiteral("MoveTo(1.5|2.5)"), QStringLiteral("QueryMapInfo()") }));

    // A function the page did not declare: false, the error text stays.
    EXPECT_FALSE(host.InvokeScript(QStringLiteral("alert"), { QStringLiteral("x") }));
    // Still two entries: the refused name never reached the page.
    EXPECT_EQ(page->calls.size(), 2);
    EXPECT_TRUE(host.GetLastError().isEmpty());

    // No page object: the held page stays.
    EXPECT_FALSE(host.SetDocument(nullptr));
    EXPECT_EQ(host.GetLastError(), QStringLiteral("JSCall Error:\nNULL pointer"));
    EXPECT_TRUE(host.HasDocument());
    EXPECT_TRUE(
        host.InvokeScript(QStringLiteral("MoveTo"), { QStringLiteral("3"), QStringLiteral("4") }));

    // A document that is not the map page: nothing held afterwards.
    auto other = std::make_shared<test::FakeMapPage>();
    other->html = false;
    EXPECT_FALSE(host.SetDocument(other));
    EXPECT_EQ(host.GetLastError(),
        QStringLiteral("JSCall Error:\nFailed to get HTML document COM object"));
    EXPECT_FALSE(host.HasDocument());
}

TEST(WebPageTest, ResultOfTheCallAndAnErrorInThePage)
{
    CWebPage host;
    auto page = std::make_shared<test::FakeMapPage>();
    host.SetDocument(page);
    page->answer = QStringList { QStringLiteral("121.0"), QStringLiteral("24.8") };
    QVariant result;
    EXPECT_TRUE(host.InvokeScript(QStringLiteral("QueryMapInfo"), {}, &result));
    EXPECT_EQ(result, page->answer);
    page->throws = true;
    // A marker value: a call that throws must leave the caller's variable alone. As no error text
    // is set either, the return value is the only sign of failure.
    result = QStringLiteral("kept");
    EXPECT_FALSE(host.InvokeScript(QStringLiteral("MoveTo"), { QStringLiteral("1") }, &result));
    EXPECT_EQ(result, QVariant(QStringLiteral("kept")));
    EXPECT_TRUE(host.GetLastError().isEmpty());
}

TEST(WebPageTest, WithoutAPageEveryCallFails)
{
    CWebPage host;
    EXPECT_FALSE(host.InvokeScript(QStringLiteral("MoveTo"), { QStringLiteral("1") }));
    EXPECT_EQ(host.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
    // A page whose view went away.
    auto page = std::make_shared<test::FakeMapPage>();
    host.SetDocument(page);
    // The host still holds the page here, so its state has to be looked at on each call.
    page->alive = false;
    EXPECT_FALSE(host.CallJScript(QStringLiteral("QueryMapInfo")));
    EXPECT_EQ(host.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
}

} // namespace
