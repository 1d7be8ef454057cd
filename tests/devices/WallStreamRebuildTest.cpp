// The stream the video wall shows an NVR's channel on is the wall's choice: the channels that the
// NVR's next connect makes anew keep it, rather than the driver's default, until the wall's next
// configuration.
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"

#include "tests/devices/DeviceTestSupport.h"

#include "xml/XmlDocument.h"

#include <pugixml.hpp>

using devtest::SimFixture;

TEST_F(SimFixture, TheWallsStreamOfAChannelOutlivesTheChannelsRebuild)
{
    MakeFrame(CFrameState::TabVideoWall);
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    ASSERT_TRUE(nvr->Connect(-1));
    CNVSInfo::ChannelPtr lobby = nvr->GetChannelAt(0);
    ASSERT_TRUE(lobby && lobby->HasSecondStream());
    // The wall's choice, as its configuration gives it to the client's channel.
    const int chosen = 1 - lobby->GetWallStreamIndex();
    lobby->SetWallStreamIndex(chosen);
    ASSERT_TRUE(nvr->Disconnect(true));

    ASSERT_TRUE(nvr->Connect(-1));
    EXPECT_NE(nvr->GetChannelAt(0), lobby) << "made anew";
    EXPECT_EQ(nvr->GetChannelAt(0)->GetWallStreamIndex(), chosen);
    EXPECT_TRUE(nvr->Disconnect(true));
}

// A camera behind the NVR that offers one stream plays that one, on the wall and in the live
// view, after every connect: neither the wall's earlier choice nor a stored StreamType puts the
// missing second stream on it, while a camera with two streams keeps both choices and the
// one-stream camera's stored choice is still written back.
TEST_F(SimFixture, AOneStreamChannelPlaysItsOnlyStreamAfterEveryConnect)
{
    MakeFrame(CFrameState::TabVideoWall);
    auto nvr = CNVSInfo::CreateByPlugin(QStringLiteral("MollNVRLV"), nullptr);
    nvr->SetIP(QStringLiteral("127.0.0.1"));
    nvr->SetUsername(QStringLiteral("admin"));
    nvr->SetPassword(QStringLiteral("admin"));
    // The streams each channel has now: the demo NVR's Lobby PTZ offers two, the others one.
    const auto expectStreams = [&](const char* when, int twoStreamChoice) {
        SCOPED_TRACE(when);
        ASSERT_EQ(nvr->GetChannelCount(), 4);
        for (int i = 0; i < nvr->GetChannelCount(); ++i) {
            const CNVSInfo::ChannelPtr c = nvr->GetChannelAt(i);
            SCOPED_TRACE(c->GetName().toStdString());
            const int expected = c->HasSecondStream() ? twoStreamChoice : 0;
            EXPECT_EQ(c->HasSecondStream(), i == 0);
            EXPECT_EQ(c->GetWallStreamIndex(), expected);
            EXPECT_EQ(c->GetLiveStreamIndex(), expected);
            EXPECT_EQ(c->GetStreamIndex(), expected);
        }
    };

    ASSERT_TRUE(nvr->Connect(-1));
    expectStreams("the first connect, nothing stored", 1);

    // The wall's configuration chose the second stream for every channel, and setting.xml
    // stores StreamType 1 with the automatic choice off for each.
    QString settings = QStringLiteral("<NVR>");
    for (int i = 0; i < nvr->GetChannelCount(); ++i) {
        const CNVSInfo::ChannelPtr c = nvr->GetChannelAt(i);
        c->SetWallStreamIndex(1);
        settings
            += QStringLiteral("<Site Index=\"%1\" ID=\"%2\" AutoSwitch=\"0\" StreamType=\"1\"/>")
                   .arg(i)
                   .arg(c->GetID());
    }
    settings += QStringLiteral("</NVR>");
    vyra::CXmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(settings));
    ASSERT_TRUE(nvr->LoadSettingXml(doc.DocumentElement()));
    ASSERT_TRUE(nvr->Disconnect(true));
    ASSERT_TRUE(nvr->Connect(-1));
    expectStreams("the reconnect", 1);
    ASSERT_TRUE(nvr->Disconnect(true));
    ASSERT_TRUE(nvr->Connect(-1));
    expectStreams("the next reconnect", 1);

    vyra::CXmlDocument out;
    vyra::IEnXMLDOMElement e = out.AppendRootElement(QStringLiteral("NVR"));
    ASSERT_TRUE(nvr->SaveSettingXml(out, e));
    pugi::xml_document saved;
    const QByteArray text = out.SaveToBytes();
    ASSERT_TRUE(saved.load_buffer(text.constData(), size_t(text.size())));
    int sites = 0;
    for (pugi::xml_node site : saved.document_element().children("Site")) {
        ++sites;
        EXPECT_EQ(site.attribute("StreamType").as_int(-1), 1) << site.attribute("ID").value();
    }
    EXPECT_EQ(sites, 4);
    EXPECT_TRUE(nvr->Disconnect(true));
}
