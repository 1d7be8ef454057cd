/*
 * Checks the About box through its labels, and through two static calls that build the version
 * line and open a link. What the box shows depends on the global brand and the loaded language
 * pack, so the tests set these before they construct the dialog. Links go to an injected opener
 * that records them, so no browser starts.
 */
#include "mainframe/AboutDlg.h"

#include "mainframe/IIDialog.h"
#include "platform/ui/StringTable.h"
#include "runtime/Globals.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace vyra;

namespace {

class AboutDlgTest : public ::testing::Test {
protected:
    // Brand, language pack and opener outlive a dialog and would reach the next test. The
    // recording opener also refers to a local vector of its test, so it must not stay installed.
    void TearDown() override
    {
        g_szBrand = QStringLiteral("Vyra");
        StringTable::SetLanguagePack(QString());
        CAboutDlg::SetUrlOpener({});
    }
    // The controls carry their numeric id as object name, so the search needs it as text.
    static QLabel* Label(QWidget& dlg, int id)
    {
        return dlg.findChild<QLabel*>(QString::number(id));
    }
};

} // namespace

TEST_F(AboutDlgTest, VersionCarriesItsPrefixOnce)
{
    // A bare number gets the prefix, and a text that already has it is left alone. The second
    // argument follows after one space, which is why an empty one leaves a space at the end.
    EXPECT_EQ(CAboutDlg::VersionText(QStringLiteral("1.0.0.1"), QString()),
        QStringLiteral("ver. C1.0.0.1 "));
    EXPECT_EQ(CAboutDlg::VersionText(QStringLiteral("ver. C2.1"), QStringLiteral("beta")),
        QStringLiteral("ver. C2.1 beta"));
}

TEST_F(AboutDlgTest, LinkRowsAndRightsHolderFollowTheBrand)
{
    // The notice repeats the brand, except for "NVR", which gives "SUPPLIER".
    struct Case {
        const char* brand;
        bool links;
        const char* rights;
    } cases[] = {
        { "Kestrava", true, "Copyright (C) Kestrava. All rights reserved." },
        { "MOLLAVEX Europe", true, "Copyright (C) MOLLAVEX Europe. All rights reserved." },
        { "duzadezodiruz", true, "Copyright (C) duzadezodiruz. All rights reserved." },
        { "NVR", false, "Copyright (C) SUPPLIER. All rights reserved." },
        { "Acme", false, "Copyright (C) Acme. All rights reserved." },
    };
    CIIDialog registry;
    for (const Case& c : cases) {
        g_szBrand = QString::fromUtf8(c.brand);
        CAboutDlg about(&registry);
        // The dialog enters itself in the registry when built and leaves it when the round ends,
        // so only the present one is listed.
        EXPECT_EQ(registry.Dialogs(), (std::vector<IDialog*> { &about }));
        EXPECT_EQ(Label(about, CAboutDlg::IDC_RIGHTS)->text(), QString::fromUtf8(c.rights));
        // isHidden asks for the label's own state; isVisible would be false throughout, since the
        // dialog is never shown.
        for (int id : { CAboutDlg::IDC_PRODUCT_LABEL, CAboutDlg::IDC_PRODUCT_LINK,
                 CAboutDlg::IDC_SUPPORT_LABEL, CAboutDlg::IDC_SUPPORT_LINK })
            EXPECT_EQ(!Label(about, id)->isHidden(), c.links) << c.brand << " " << id;
        if (c.links) {
            EXPECT_EQ(Label(about, CAboutDlg::IDC_PRODUCT_LABEL)->text(),
                QStringLiteral("Product Information:"));
            EXPECT_TRUE(Label(about, CAboutDlg::IDC_SUPPORT_LINK)
                            ->text()
                            .startsWith(QStringLiteral("https://")));
        } else {
            // Without the link rows the notice and OK move up and right.
            EXPECT_EQ(Label(about, CAboutDlg::IDC_RIGHTS)->geometry(), QRect(25, 100, 350, 20));
            EXPECT_EQ(about.findChild<QPushButton*>(QStringLiteral("1"))->geometry(),
                QRect(350, 270, 90, 30));
        }
    }
    EXPECT_TRUE(registry.Dialogs().empty());
}

TEST_F(AboutDlgTest, AnEmptyLabelTextHidesOnlyItsRow)
{
    const QString pack = test::MakeTempDir(QStringLiteral("pack")) + QStringLiteral("/p.strings");
    QFile f(pack);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Gives string 280 an empty text, which is the label of the product row. The link of that row
    // must go with it.
    f.write("280\t\n");
    // Closed before loading, so that the buffered line is in the file.
    f.close();
    ASSERT_TRUE(StringTable::SetLanguagePack(pack));
    // A brand with link rows, so a hidden row can only come from the pack.
    g_szBrand = QStringLiteral("Kestrava");
    CAboutDlg about(nullptr);
    EXPECT_TRUE(Label(about, CAboutDlg::IDC_PRODUCT_LABEL)->isHidden());
    EXPECT_TRUE(Label(about, CAboutDlg::IDC_PRODUCT_LINK)->isHidden());
    EXPECT_FALSE(Label(about, CAboutDlg::IDC_SUPPORT_LABEL)->isHidden());
    EXPECT_FALSE(Label(about, CAboutDlg::IDC_SUPPORT_LINK)->isHidden());
}

TEST_F(AboutDlgTest, OnlyWebAddressesAreOpened)
{
    std::vector<QUrl> opened;
    CAboutDlg::SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    struct Case {
        const char* text;
        bool opens;
    } cases[] = {
        { "https://www.vyra-client.example/support", true },
        { "HTTP://vyra-client.example", true },
        { "file:///etc/passwd", false },
        // Other schemes with a host: only the scheme check refuses these.
        { "ftp://host/x", false },
        { "file://host/etc/passwd", false },
        { "smb://host/share", false },
        { "javascript:alert(1)", false },
        { "/usr/bin/xterm", false },
        { "notepad.exe", false },
        { "https://", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAboutDlg::OpenLink(QString::fromUtf8(c.text)), c.opens) << c.text;
    // Two accepted texts, two calls: a refused one never reaches the opener.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].host(), QStringLiteral("www.vyra-client.example"));
}
