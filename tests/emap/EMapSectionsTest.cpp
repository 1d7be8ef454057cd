/*
 * Writes the GoogleMaps and EMaps sections of a settings document from a map store and reads them
 * back into a fresh one. The tests compare the XML text as well as the store, since a file that is
 * read and saved again must not lose or change anything, including maps whose picture is missing.
 * The pop-up limit and duration are process-wide globals rather than part of the store, so the
 * fixture resets them around each test.
 */
#include "emap/EMapSections.h"

#include "emap/EMapManager.h"
#include "tests/common/TestEnv.h"
#include "tests/emap/FakeEMapReports.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QFile>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

using namespace vyra;

namespace {

// The process locale set to one with a decimal comma while a test runs.
class GermanLocale {
public:
    GermanLocale()
    {
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied before the locale changes.
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_old = old ? old : "C";
        // Fails where the system lacks this locale; the test checks Set() first, because under the
        // old locale it would prove nothing.
        m_set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool Set() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

class EMapSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = test::MakeTempDir(QStringLiteral("emap-sections"));
        g_emapPopupLimit = 4;
        g_emapPopupDuration = 10;
    }
    void TearDown() override
    {
        g_emapPopupLimit = 4;
        g_emapPopupDuration = 10;
    }
    // Creates a file that exists but is no real image. That is enough here: the reader keeps a map
    // whose file is there and sets aside one whose file is missing.
    QString Picture(const QString& name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("png");
        return path;
    }
    // Writes both sections of `store` under a root and returns the text.
    static QByteArray Write(const CEMapManager& store, const EMapPopupFlags& flags)
    {
        CXmlDocument doc;
        IEnXMLDOMElement root = doc.AppendRootElement(QStringLiteral("Vyra_Client_Setting"));
        IEnXMLDOMElement google = root.AppendChildElement(doc, QStringLiteral("GoogleMaps"));
        WriteGoogleMapsSection(doc, google, store);
        IEnXMLDOMElement emaps = root.AppendChildElement(doc, QStringLiteral("EMaps"));
        WriteEMapsSection(doc, emaps, store, flags);
        return doc.SaveToBytes();
    }
    // GoogleMaps is read before EMaps because LastActiveMapID, an attribute of EMaps, may name a
    // geographic map, which then has to be in the store already. The ASSERT ends only this helper,
    // not the test that called it.
    static void Read(const QByteArray& xml, CEMapManager& store, EMapPopupFlags& flags)
    {
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadXmlBytes(xml)) << xml.toStdString();
        const IEnXMLDOMElement root = doc.DocumentElement();
        if (IEnXMLDOMElement google = root.SelectSingleElement(QStringLiteral("GoogleMaps")))
            ReadGoogleMapsSection(google, store);
        if (IEnXMLDOMElement emaps = root.SelectSingleElement(QStringLiteral("EMaps")))
            ReadEMapsSection(emaps, store, flags);
    }

    QString m_dir;
};

TEST_F(EMapSectionsTest, NumbersKeepAFullStopUnderACommaLocale)
{
    // Has to be in force before anything is written or read; with a decimal comma, locale-bound
    // formatting would give "12,50000" and parsing "12.5" would stop at 12.
    GermanLocale german;
    ASSERT_TRUE(german.Set()) << "de_DE.UTF-8 is not installed";
    CEMapManager store;
    QString geoID, mapID;
    CGoogleMapInfo* geo = store.AddGoogleMap(QStringLiteral("Site map"), 16, 12.5, -3.25, geoID);
    geo->AddSite(QStringLiteral("nvr/ch"), 12.5, -3.25);
    geo->SetSiteCamera(
        QStringLiteral("nvr/ch"), QStringLiteral("10.1.1.1"), QStringLiteral("AA"), 3);
    CEMapInfo* map = store.AddMap(QStringLiteral("Floor"), Picture(QStringLiteral("f.png")), mapID);
    // Picture positions are written as whole numbers cut toward zero, so 10.9 becomes X="10" and
    // -3.7 becomes Y="-3" below.
    map->AddSite(QStringLiteral("cam"), 10.9, -3.7, 2, 5);
    map->SetSiteCamera(QStringLiteral("cam"), QStringLiteral("10.1.1.2"), QStringLiteral("BB"), 1);
    store.SetActiveMap(geoID);

    const QByteArray xml = Write(store, {});
    const QString text = QString::fromUtf8(xml);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Zoom=\"16\" Longitude=\"12.50000\" Latitude=\"-3.25000\"")))
        << xml.toStdString();
    // SiteName carries the name of the map, since the site was given none of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("<Site ID=\"nvr/ch\" Longitude=\"12.50000\" "
                                             "Latitude=\"-3.25000\" SiteName=\"Site map\" "
                                             "SiteIP=\"10.1.1.1\" MAC=\"AA\" CameraIndex=\"3\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Site ID=\"cam\" X=\"10\" Y=\"-3\" Rotate=\"2\" "
                                             "SiteIP=\"10.1.1.2\" MAC=\"BB\" IPCamStyle=\"5\" "
                                             "CameraIndex=\"1\"")));
    // Limit and duration come from the globals set in SetUp, the other settings from the default
    // flags.
    EXPECT_TRUE(text.contains(QStringLiteral("<EMaps AutoPopEventWnd=\"0\" AutoPopDIWnd=\"0\" "
                                             "AutoPopNVRDIWnd=\"0\" AutoPopWndLimit=\"4\" "
                                             "AutoPopWndDuration=\"10\" LastActiveMapID=\"")
        + geoID + QStringLiteral("\" AutoRelieveAlarm=\"0\"")));

    CEMapManager back;
    EMapPopupFlags flags;
    Read(xml, back, flags);
    CGoogleMapInfo* geoBack = nullptr;
    ASSERT_TRUE(back.FindGoogleMap(geoID, geoBack));
    EXPECT_EQ(geoBack->GetLongitude(), 12.5);
    EXPECT_EQ(geoBack->GetLatitude(), -3.25);
    EXPECT_EQ(geoBack->GetZoom(), 16);
    // The active map is a geographic one although its ID is stored in the EMaps section; type 1
    // tells the two kinds apart.
    EXPECT_EQ(back.GetActiveMapID(), geoID);
    EXPECT_EQ(back.GetActiveMapType(), 1);
    // Read then written again: identical.
    EXPECT_EQ(Write(back, flags), xml);
}

TEST_F(EMapSectionsTest, PopupAttributes)
{
    struct Case {
        const char* attributes;
        bool eventFlag; // starting from true
        int limit; // starting from 4
    };
    // A missing or empty attribute leaves the value alone. A flag is on for "1" and off for other
    // text, "2" and "x" included. A number is read after leading blanks and up to the first
    // character that does not belong to it, so " -7abc" gives -7.
    const Case cases[] = {
        { "AutoPopEventWnd=\"1\" AutoPopWndLimit=\"0\"", true, 0 },
        { "AutoPopEventWnd=\"2\"", false, 4 },
        { "AutoPopEventWnd=\"\" AutoPopWndLimit=\"\"", true, 4 },
        { "", true, 4 },
        { "AutoPopEventWnd=\"x\" AutoPopWndLimit=\" -7abc\"", false, -7 },
    };
    for (const Case& c : cases) {
        // The limit outlives the store, so a case that changes it would otherwise leak into the
        // next.
        g_emapPopupLimit = 4;
        CEMapManager store;
        EMapPopupFlags flags;
        flags.autoPopEventWnd = true;
        Read(QByteArray("<R><EMaps ") + c.attributes + "/></R>", store, flags);
        EXPECT_EQ(flags.autoPopEventWnd, c.eventFlag) << c.attributes;
        EXPECT_EQ(g_emapPopupLimit, c.limit) << c.attributes;
        EXPECT_EQ(store.GetMapCount(), 0);
    }
}

TEST_F(EMapSectionsTest, ReadingThePictureTree)
{
    // Two pictures exist and gone.png is never created, which makes "lost" and "top-lost" the maps
    // that cannot be loaded. "under" has a picture that exists, but goes with its parent.
    const QString floor = Picture(QStringLiteral("floor.png"));
    const QString sub = Picture(QStringLiteral("sub.png"));
    const QString gone = m_dir + QStringLiteral("/gone.png");
    const QByteArray xml = QStringLiteral(
        "<R><EMaps LastActiveMapID=\"m2\">"
        "<EMap ID=\"m1\" Name=\"Floor\" Filename=\"%1\">"
        "<EMap ID=\"m2\" Name=\"Sub\" Filename=\"%2\"><Site ID=\"s2\" X=\"12.5\" Y=\"inf\"/></EMap>"
        "<EMap ID=\"lost\" Name=\"Lost\" Filename=\"%3\"><EMap ID=\"under\" Name=\"U\" "
        "Filename=\"%2\"/><Site ID=\"lostcam\" X=\"1\"/></EMap>"
        "<Site ID=\"s1\" X=\" -7abc\" Y=\"3\" Rotate=\" -7abc\" IPCamStyle=\"2\"/>"
        "</EMap>"
        "<EMap ID=\"top-lost\" Name=\"Top\" Filename=\"%3\"/>"
        "</EMaps></R>")
                               .arg(floor, sub, gone)
                               .toUtf8();
    CEMapManager store;
    EMapPopupFlags flags;
    Read(xml, store, flags);
    ASSERT_EQ(store.GetMapCount(), 1);
    CEMapInfo* m1 = store.MapAt(0);
    EXPECT_EQ(m1->GetID(), QStringLiteral("m1"));
    ASSERT_EQ(m1->GetChildMapCount(), 1); // the lost map and its sub-map stay out
    CEMapInfo* found = nullptr;
    EXPECT_FALSE(store.FindMap(QStringLiteral("under"), found));
    EXPECT_EQ(store.GetActiveMapID(), QStringLiteral("m2"));
    double x, y;
    // The index starts at -1 to show that the call below sets it: a site without CameraIndex reads
    // as 0.
    int rotate, style, index = -1;
    ASSERT_TRUE(m1->GetSitePosition(QStringLiteral("s1"), x, y, rotate, style));
    EXPECT_EQ(x, -7);
    EXPECT_EQ(rotate, -7);
    EXPECT_EQ(style, 2);
    QString ip, mac;
    ASSERT_TRUE(m1->GetSiteCamera(QStringLiteral("s1"), ip, mac, index));
    EXPECT_EQ(index, 0);
    CEMapInfo* m2 = m1->ChildAt(0);
    ASSERT_TRUE(m2->GetSitePosition(QStringLiteral("s2"), x, y, rotate, style));
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 0); // not a finite number

    // The lost maps are written back as they were, with everything under them.
    const QString written = QString::fromUtf8(Write(store, flags));
    // Copied, not rebuilt: "lostcam" still has X as its only attribute, while a site written from
    // the store would get Y, Rotate and the others as well.
    EXPECT_TRUE(written.contains(QStringLiteral("<EMap ID=\"lost\" Name=\"Lost\" Filename=\"%1\">"
                                                "<EMap ID=\"under\" Name=\"U\" Filename=\"%2\"/>"
                                                "<Site ID=\"lostcam\" X=\"1\"/></EMap>")
                                     .arg(gone, sub)))
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("<EMap ID=\"top-lost\" Name=\"Top\"")));
    // "Delete All Maps" drops them with the rest.
    test::FakeEMapReports reports;
    store.SetReports(&reports);
    ASSERT_TRUE(store.DeleteAllMaps());
    EXPECT_FALSE(QString::fromUtf8(Write(store, flags)).contains(QStringLiteral("lost")));
}

TEST_F(EMapSectionsTest, WhatTheStoreCannotUseIsWrittenBackAsRead)
{
    CEMapManager store;
    EMapPopupFlags flags;
    Read("<R><EMaps LastActiveMapID=\"in-a-lost-map\" AutoRelieveAlarm=\"1\" "
         "LegacyTheme=\"dark\"/></R>",
        store, flags);
    // The stored ID names no map in the store, so the root is active. The ID is still remembered
    // for writing, so that a map which is unavailable for now stays the last active one.
    EXPECT_EQ(store.GetActiveMapID(), QStringLiteral("EMAP_ROOT"));
    QString text = QString::fromUtf8(Write(store, flags));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "LastActiveMapID=\"in-a-lost-map\" AutoRelieveAlarm=\"1\" LegacyTheme=\"dark\"")))
        << text.toStdString();
    // Once the operator chose a map, that one is stored.
    ASSERT_TRUE(store.SetActiveMap(QStringLiteral("EMAP_ROOT")));
    text = QString::fromUtf8(Write(store, flags));
    EXPECT_TRUE(text.contains(QStringLiteral("LastActiveMapID=\"EMAP_ROOT\"")));
}

TEST_F(EMapSectionsTest, PositionsTruncateInsideInt)
{
    EXPECT_EQ(TruncatePosition(10.9), 10);
    EXPECT_EQ(TruncatePosition(-3.7), -3);
    // Converting a double outside the range of int is undefined in C++, so such values are held at
    // the limits, and NaN, which has no order, becomes 0.
    EXPECT_EQ(TruncatePosition(1e300), INT_MAX);
    EXPECT_EQ(TruncatePosition(-1e300), INT_MIN);
    EXPECT_EQ(TruncatePosition(std::nan("")), 0);
}

} // namespace
