#include "liveview/LayoutContent.h"

#include "devices/DeviceManager.h"
#include "devices/FrameState.h"
#include "devices/KestNVRLV.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "platform/ui/MainWindow.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

// A live NVR with channels and a live camera, as the device manager holds them.
struct LiveDevices {
    std::shared_ptr<CKestNVRLV> nvr = std::make_shared<CKestNVRLV>(nullptr);
    std::shared_ptr<CSiteInfo> camera = std::make_shared<CSiteInfo>(nullptr);
    CSiteInfo* ch1 = nullptr;
    CSiteInfo* ch2 = nullptr;

    LiveDevices()
    {
        nvr->SetID(QStringLiteral("NVR-1"));
        nvr->SetName(QStringLiteral("Lobby NVR"));
        nvr->SetIP(QStringLiteral("127.0.0.1"));
        nvr->SetPort(QStringLiteral("8000"), 0);
        nvr->SetNVRFamily(2);
        QString id;
        ch1 = nvr->AddChannel(QStringLiteral("Door"), id);
        ch1->SetIP(QStringLiteral("10.0.0.1"));
        ch2 = nvr->AddChannel(QStringLiteral("Hall"), id);
        ch2->SetIP(QStringLiteral("10.0.0.2"));
        camera->SetID(QStringLiteral("CAM-1"));
        camera->SetName(QStringLiteral("Gate"));
        camera->SetIP(QStringLiteral("127.0.0.2"));
    }
};

std::vector<int> Cells(const CDevice* entry)
{
    std::vector<int> out;
    for (const CMonitorCellInfo& b : CLayoutContent::Bindings(entry))
        out.push_back(b.CellID);
    return out;
}

} // namespace

TEST(LayoutContent, ChannelsAndCamerasGetCopiesWithBindings)
{
    LiveDevices live;
    CLayoutContent content;
    content.AddCellDevice("L", live.ch1->GetFullID(), live.ch1, 0);
    content.AddCellDevice("L", live.ch1->GetFullID(), live.ch1, 0); // same cell: no second
    content.AddCellDevice("L", live.ch1->GetFullID(), live.ch1, 3); // second cell, same copy
    content.AddCellDevice("L", live.ch2->GetFullID(), live.ch2, 1); // second NVR entry
    content.AddCellDevice("L", live.camera->GetFullID(), live.camera.get(), 2);
    content.AddCellDevice("L", "x", live.nvr.get(), 5); // an NVR itself: ignored

    ASSERT_EQ(content.Devices.size(), 3u);
    EXPECT_EQ(Cells(content.Devices[0].get()), (std::vector<int> { 0, 3 }));
    EXPECT_EQ(Cells(content.Devices[1].get()), (std::vector<int> { 1 }));
    EXPECT_EQ(Cells(content.Devices[2].get()), (std::vector<int> { 2 }));
    EXPECT_EQ(content.Devices[0]->GetType(), CDevice::TypeNVR);
    EXPECT_EQ(content.Devices[0]->GetNVRFamily(), 2);
    EXPECT_EQ(content.Devices[0]->GetName(), QStringLiteral("Lobby NVR"));
    // The copy's key is the live device's key, and the copy is not connected.
    CSiteInfo* copy = CLayoutContent::BindingHolder(content.Devices[0].get());
    EXPECT_EQ(copy->GetFullID(), live.ch1->GetFullID());
    EXPECT_FALSE(copy->IsConnected());
    EXPECT_TRUE(CLayoutContent::Bindings(content.Devices[0].get())[0].IsSeq);
    // The live devices carry no binding of the layout.
    EXPECT_EQ(live.ch1->GetCellBindingCount(), 0);
}

TEST(LayoutContent, CameraBindingsOfTheSequenceAreCarriedOver)
{
    LiveDevices live;
    live.camera->AppendCellBindings({ { "M", 4, false, false, "S" }, { "M", 6, false, false, "S" },
        { "M", 7, false, false, "S" }, { "M", 9, false, false, "other" } });
    CLayoutContent wall;
    wall.AddCellDevice("M", "S", live.camera.get(), 1);
    EXPECT_EQ(Cells(wall.Devices[0].get()), (std::vector<int> { 4, 6, 7 }));
    CLayoutContent other;
    other.AddCellDevice("M", "none", live.camera.get(), 1);
    EXPECT_EQ(Cells(other.Devices[0].get()), (std::vector<int> { 1 }));
}

TEST(LayoutContent, MoveSwapAndRemoveTable)
{
    LiveDevices live;
    const QString a = live.ch1->GetFullID();
    const QString b = live.camera->GetFullID();
    auto fill = [&](CLayoutContent& c) {
        c.AddCellDevice("L", a, live.ch1, 0);
        c.AddCellDevice("L", a, live.ch1, 5);
        c.AddCellDevice("L", b, live.camera.get(), 1);
    };
    struct Case {
        const char* name;
        std::function<void(CLayoutContent&)> op;
        std::vector<std::vector<int>> cells; // per entry
    };
    const Case cases[] = {
        { "move", [&](CLayoutContent& c) { c.MoveCell(a, 7, 5); }, { { 0, 7 }, { 1 } } },
        { "move unknown key", [&](CLayoutContent& c) { c.MoveCell("nobody", 7, 5); },
            { { 0, 5 }, { 1 } } },
        { "swap two devices", [&](CLayoutContent& c) { c.SwapCells(a, b, 0, 1); },
            { { 1, 5 }, { 0 } } },
        { "swap one device's cells", [&](CLayoutContent& c) { c.SwapCells(a, a, 0, 5); },
            { { 5, 0 }, { 1 } } },
        { "cells from 4", [&](CLayoutContent& c) { c.RemoveCellsFrom(4); }, { { 0 }, { 1 } } },
        { "cells from 1", [&](CLayoutContent& c) { c.RemoveCellsFrom(1); }, { { 0 } } },
        { "remove binding", [&](CLayoutContent& c) { c.RemoveBinding("L", b, 1); }, { { 0, 5 } } },
        { "remove binding of other sequence",
            [&](CLayoutContent& c) { c.RemoveBinding("L", "zz", 1); }, { { 0, 5 }, { 1 } } },
        { "remove cell device (two cells)",
            [&](CLayoutContent& c) { c.RemoveCellDevice("L", 5, live.ch1); }, { { 0 }, { 1 } } },
        { "remove cell device (one cell)",
            [&](CLayoutContent& c) { c.RemoveCellDevice("L", 1, live.camera.get()); },
            { { 0, 5 } } },
    };
    for (const Case& c : cases) {
        CLayoutContent content;
        fill(content);
        c.op(content);
        std::vector<std::vector<int>> got;
        for (const auto& e : content.Devices)
            got.push_back(Cells(e.get()));
        EXPECT_EQ(got, c.cells) << c.name;
    }
}

// The operator modifies a device shown in a group layout (its name, its login): disabling its
// cell, or showing it in another cell, still finds the layout's copy of it.
TEST(LayoutContent, CopiesOfAModifiedDeviceAreStillFound)
{
    const auto modify = [](CDevice* device) {
        device->SetName(device->GetName() + QStringLiteral(" (new)"));
        device->SetPassword(QStringLiteral("changed"));
    };
    struct Case {
        const char* what;
        std::function<CDevice*(LiveDevices&)> modified; // what the operator modified
        std::function<CDevice*(LiveDevices&)> shown; // the live device in the layout
    };
    const Case cases[] = {
        { "NVR modified", [](LiveDevices& l) -> CDevice* { return l.nvr.get(); },
            [](LiveDevices& l) -> CDevice* { return l.ch1; } },
        { "channel renamed", [](LiveDevices& l) -> CDevice* { return l.ch1; },
            [](LiveDevices& l) -> CDevice* { return l.ch1; } },
        { "camera modified", [](LiveDevices& l) -> CDevice* { return l.camera.get(); },
            [](LiveDevices& l) -> CDevice* { return l.camera.get(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveDevices live;
        CDevice* shown = c.shown(live);
        CLayoutContent content;
        content.AddCellDevice("L", "S", shown, 0);
        modify(c.modified(live));
        EXPECT_TRUE(content.HasDevice(shown));
        content.AddCellDevice("L", "S", shown, 4);
        ASSERT_EQ(content.Devices.size(), 1u) << "a second copy of one device";
        EXPECT_EQ(Cells(content.Devices[0].get()), (std::vector<int> { 0, 4 }));
        content.RemoveCellDevice("L", 0, shown);
        ASSERT_EQ(content.Devices.size(), 1u);
        EXPECT_EQ(Cells(content.Devices[0].get()), (std::vector<int> { 4 }));
        content.RemoveCellDevice("L", 4, shown);
        EXPECT_TRUE(content.Devices.empty());
    }
}

TEST(LayoutContent, XmlRoundTrip)
{
    LiveDevices live;
    CLayoutContent content;
    content.Grid.Cells = { { 2, 0, 0, 1, 1, false }, { 2, 1, 0, 1, 2, true } };
    content.AddCellDevice("L", "s", live.camera.get(), 0);
    content.AddCellDevice("L", "s", live.camera.get(), 1);
    content.AddCellDevice("L", "s", live.ch1, 2);

    vyra::CXmlDocument doc;
    auto root = doc.AppendRootElement(QStringLiteral("SeqLayout"));
    content.WriteCellsXml(doc, root);
    content.WriteDevicesXml(doc, root);
    const QByteArray xml = doc.SaveToBytes();
    // A camera entry's NVS carries the eight attributes, all empty.
    EXPECT_TRUE(xml.contains("<NVS type=\"\" dis=\"\" ip=\"\" port=\"\" Account=\"\" Password=\"\" "
                             "mac=\"\" id=\"\">"))
        << xml.toStdString();

    vyra::CXmlDocument back;
    ASSERT_TRUE(back.LoadXmlBytes(xml));
    CLayoutContent read;
    ASSERT_TRUE(read.LoadXml(back.DocumentElement()));
    EXPECT_EQ(read.Grid.Cells, content.Grid.Cells);
    ASSERT_EQ(read.Devices.size(), 2u);
    EXPECT_EQ(read.Devices[0]->GetType(), CDevice::TypeCamera);
    EXPECT_EQ(read.Devices[0]->GetID(), QStringLiteral("CAM-1"));
    const auto bindings = CLayoutContent::Bindings(read.Devices[0].get());
    ASSERT_EQ(bindings.size(), 2u);
    for (const auto& b : bindings) {
        EXPECT_TRUE(b.IsSeq);
        EXPECT_TRUE(b.SeqGUID.isEmpty());
    }
    EXPECT_EQ(read.Devices[1]->GetType(), CDevice::TypeNVR);
    EXPECT_EQ(read.Devices[1]->GetNVRFamily(), 4);
    EXPECT_EQ(read.Devices[1]->GetModelName(), QStringLiteral("Kestrava"));
    EXPECT_EQ(
        CLayoutContent::BindingHolder(read.Devices[1].get())->GetFullID(), live.ch1->GetFullID());
}

// An NVR entry read with two channels (another writer's file) is written back with both, each
// with its own cell.
TEST(LayoutContent, AnEntryOfTwoChannelsKeepsBothThroughASave)
{
    LiveDevices live;
    CLayoutContent content;
    content.AddCellDevice("L", "s", live.ch1, 0);
    content.AddCellDevice("L", "s", live.ch2, 1);
    ASSERT_EQ(content.Devices.size(), 2u);
    vyra::CXmlDocument doc;
    auto root = doc.AppendRootElement(QStringLiteral("SeqLayout"));
    content.WriteDevicesXml(doc, root);
    // The two NVS elements made one, as such a file has it.
    QByteArray xml = doc.SaveToBytes();
    const int second = xml.indexOf("<NVS", xml.indexOf("<NVS") + 1);
    const int firstEnd = xml.indexOf("</NVS>");
    ASSERT_GT(second, firstEnd);
    const int secondSite = xml.indexOf("<SITE", second);
    const int secondEnd = xml.indexOf("</NVS>", second);
    const QByteArray site = xml.mid(secondSite, secondEnd - secondSite);
    xml = xml.left(firstEnd) + site + xml.mid(firstEnd, second - firstEnd) + xml.mid(secondEnd + 6);

    auto readBack = [](const QByteArray& bytes, CLayoutContent& into) {
        vyra::CXmlDocument in;
        ASSERT_TRUE(in.LoadXmlBytes(bytes)) << bytes.toStdString();
        ASSERT_TRUE(into.LoadXml(in.DocumentElement()));
    };
    auto channels = [](const CLayoutContent& c) {
        QStringList out;
        for (const auto& entry : c.Devices)
            for (const auto& ch : *static_cast<CNVSInfo*>(entry.get())->Channels())
                for (const CMonitorCellInfo& b : ch->GetCellBindings())
                    out << ch->GetIP() + QLatin1Char('@') + QString::number(b.CellID);
        return out.join(QLatin1Char(' ')).toStdString();
    };
    CLayoutContent read;
    readBack(xml, read);
    ASSERT_EQ(read.Devices.size(), 1u) << xml.toStdString();
    ASSERT_EQ(channels(read), "10.0.0.1@0 10.0.0.2@1");
    vyra::CXmlDocument out;
    auto again = out.AppendRootElement(QStringLiteral("SeqLayout"));
    read.WriteDevicesXml(out, again);
    CLayoutContent reread;
    readBack(out.SaveToBytes(), reread);
    EXPECT_EQ(channels(reread), "10.0.0.1@0 10.0.0.2@1") << out.SaveToBytes().toStdString();
}

// Removing one cell of an NVR entry read with two channels takes that channel's copy only.
TEST(LayoutContent, RemovingACellOfATwoChannelEntryKeepsTheOtherChannel)
{
    LiveDevices live;
    CLayoutContent content;
    content.AddCellDevice("L", "s", live.ch1, 0);
    ASSERT_EQ(content.Devices.size(), 1u);
    auto* entry = static_cast<CNVSInfo*>(content.Devices[0].get());
    entry->AddChannelCopy(live.ch2);
    ASSERT_EQ(entry->GetChannelCount(), 2);
    CSiteInfo* second = entry->Channels()->back().get();
    CMonitorCellInfo cell1 = CLayoutContent::Bindings(entry).front();
    cell1.CellID = 1;
    second->ClearCellBindings();
    second->AppendCellBindings({ cell1 });

    content.RemoveCellDevice("L", 1, live.ch2);
    ASSERT_EQ(content.Devices.size(), 1u);
    entry = static_cast<CNVSInfo*>(content.Devices[0].get());
    ASSERT_EQ(entry->GetChannelCount(), 1);
    EXPECT_EQ(entry->Channels()->front()->GetIP(), live.ch1->GetIP());
    EXPECT_EQ(Cells(entry), std::vector<int> { 0 });

    // Both channels bound at one cell: removing one leaves the other there.
    entry->AddChannelCopy(live.ch2);
    second = entry->Channels()->back().get();
    second->ClearCellBindings();
    second->AppendCellBindings(CLayoutContent::Bindings(entry));
    content.RemoveCellDevice("L", 0, live.ch1);
    ASSERT_EQ(content.Devices.size(), 1u);
    entry = static_cast<CNVSInfo*>(content.Devices[0].get());
    ASSERT_EQ(entry->GetChannelCount(), 1);
    EXPECT_EQ(entry->Channels()->front()->GetIP(), live.ch2->GetIP());
}

// The stream a camera showed when its layout was stored, and that stream's codecs, are written
// back as they were read: a save from memory keeps them, whichever stream a new copy starts on.
TEST(LayoutContent, StoredStreamOfTheCopiesSurvivesASave)
{
    const std::vector<QStringList> sites = {
        { R"(streammode="0")", R"(streamtype="Stream1")", R"(VideoCodec="H264")",
            R"(AudioCodec="G711")" },
        { R"(streammode="1")", R"(streamtype="Stream2")", R"(VideoCodec="H265")",
            R"(AudioCodec="AAC")" },
    };
    QWidget window;
    vyra::SetMainWindow(&window, nullptr);
    const int tabs[]
        = { CFrameState::TabLiveView, CFrameState::TabVideoWall, CFrameState::TabEMap };
    for (const auto& site : sites) {
        for (const bool nvr : { true, false }) {
            const QString nvs = nvr
                ? QStringLiteral(R"(<NVS type="2" dis="N" ip="127.0.0.1" port="8000" Account="a" )"
                                 R"(Password="p" mac="" id="NVR-1">)")
                : QStringLiteral(R"(<NVS type="" dis="" ip="" port="" Account="" Password="" )"
                                 R"(mac="" id="">)");
            const QString xml = QStringLiteral("<SeqLayout><Devices>") + nvs
                + QStringLiteral(R"(<SITE dis="Door" id="CAM-1" ip="10.0.0.1" ch="1" )")
                + site.join(QLatin1Char(' '))
                + QStringLiteral(R"(><Position MonitorGUID="L" CellID="0" IsSeq="1"/></SITE>)")
                + QStringLiteral("</NVS></Devices></SeqLayout>");
            vyra::CXmlDocument in;
            ASSERT_TRUE(in.LoadXmlBytes(xml.toUtf8()));
            CLayoutContent read;
            ASSERT_TRUE(read.LoadXml(in.DocumentElement()));
            ASSERT_EQ(read.Devices.size(), 1u);

            // Whichever tab is in front when the save runs.
            for (const int tab : tabs) {
                CFrameState::SetCurrentTab(tab);
                vyra::CXmlDocument out;
                auto root = out.AppendRootElement(QStringLiteral("SeqLayout"));
                read.WriteDevicesXml(out, root);
                const QString written = QString::fromUtf8(out.SaveToBytes());
                for (const QString& attr : site)
                    EXPECT_TRUE(written.contains(attr))
                        << (nvr ? "NVR entry, " : "camera entry, ") << "tab " << tab << ": "
                        << written.toStdString();
            }
        }
    }

    // A copy of a live camera on its first stream, the second one larger, made on the Liveview
    // tab and saved with another tab in front: neither the wall's stream nor the map's pick of
    // the larger stream is what the layout shows.
    CFrameState::SetCurrentTab(CFrameState::TabLiveView);
    LiveDevices live;
    live.camera->SetResolution(0, 640, 480);
    live.camera->SetResolution(1, 1280, 720);
    live.camera->SetStreamName(1, QStringLiteral("Stream2"));
    live.camera->SetLiveStreamIndex(0);
    CLayoutContent content;
    content.AddCellDevice("L", "s", live.camera.get(), 0);
    for (const int tab : tabs) {
        CFrameState::SetCurrentTab(tab);
        vyra::CXmlDocument out;
        auto root = out.AppendRootElement(QStringLiteral("SeqLayout"));
        content.WriteDevicesXml(out, root);
        EXPECT_TRUE(out.SaveToBytes().contains(R"(streammode="0")"))
            << "tab " << tab << ": " << out.SaveToBytes().toStdString();
    }

    vyra::SetMainWindow(nullptr, nullptr);
    CFrameState::SetCurrentTab(CFrameState::TabNone);
}

// A file or a wall's reply with more cells than any grid holds is read up to the largest
// grid, the rest dropped.
TEST(LayoutContent, CellsPastTheLargestGridAreDropped)
{
    for (const int count : { CLayoutContent::kMaxCells, CLayoutContent::kMaxCells + 1, 100000 }) {
        QByteArray xml = "<SeqLayout><Cells>";
        for (int i = 0; i < count; ++i)
            xml += "<Cell Square=\"9\" LocationX=\"0\" LocationY=\"0\" WidthUnit=\"1\" "
                   "LengthUnit=\"1\" Select=\"0\"/>";
        xml += "</Cells><Cells><Cell Square=\"9\"/></Cells></SeqLayout>";
        vyra::CXmlDocument doc;
        ASSERT_TRUE(doc.LoadXmlBytes(xml));
        CLayoutContent read;
        EXPECT_TRUE(read.LoadCellsXml(doc.DocumentElement()));
        EXPECT_EQ(read.Grid.Cells.size(), size_t(CLayoutContent::kMaxCells)) << count;
    }
}

TEST(LayoutContent, CreateDeviceCopyRefusesUnknownKinds)
{
    EXPECT_EQ(CLayoutContent::CreateDeviceCopy(2, "MollNVRLV", "a")->GetNVRFamily(), 2);
    EXPECT_EQ(CLayoutContent::CreateDeviceCopy(2, "KestNVRLV", "a")->GetNVRFamily(), 4);
    EXPECT_EQ(CLayoutContent::CreateDeviceCopy(2, "MollNVRPB", "a"), nullptr);
    EXPECT_EQ(CLayoutContent::CreateDeviceCopy(3, "Mollavex", "a"), nullptr);
    EXPECT_EQ(CLayoutContent::CreateDeviceCopy(1, "Mollavex", "a")->GetID(), QStringLiteral("a"));
}

// Two channels of one encoder may carry the same name (and its address): each keeps its cells.
TEST(LayoutContent, ChannelsOfTheSameNameKeepTheirOwnCells)
{
    LiveDevices live;
    live.ch2->SetName(live.ch1->GetName());
    live.ch2->SetIP(live.ch1->GetIP());
    CLayoutContent content;
    content.AddCellDevice("L", "s", live.ch1, 0);
    EXPECT_FALSE(content.HasDevice(live.ch2));
    content.AddCellDevice("L", "s", live.ch2, 1);
    auto cellsOf = [&](const CDevice* channel) {
        std::vector<int> out;
        for (const auto& entry : content.Devices)
            for (const auto& c : *static_cast<CNVSInfo*>(entry.get())->Channels())
                if (c->GetID() == channel->GetID())
                    for (const CMonitorCellInfo& b : c->GetCellBindings())
                        out.push_back(b.CellID);
        return out;
    };
    EXPECT_EQ(cellsOf(live.ch1), (std::vector<int> { 0 }));
    EXPECT_EQ(cellsOf(live.ch2), (std::vector<int> { 1 }));
    content.AddCellDevice("L", "s", live.ch2, 3);
    EXPECT_EQ(cellsOf(live.ch1), (std::vector<int> { 0 }));
    EXPECT_EQ(cellsOf(live.ch2), (std::vector<int> { 1, 3 }));
    content.RemoveCellDevice("L", 1, live.ch2);
    EXPECT_EQ(cellsOf(live.ch1), (std::vector<int> { 0 }));
    EXPECT_EQ(cellsOf(live.ch2), (std::vector<int> { 3 }));
}

// Two cameras at one address on different ports may carry the same name, login, MAC and model;
// a camera removed and added again comes back the same but for its ID. A stored layout shows
// camera A (port 80) in cell 0; then A's port may change, and the device manager holds the cameras
// of the case. Camera X is placed in cell 1, then taken from cell 1, then from cell 0: "ID:cells"
// of each entry after each step.
TEST(LayoutContent, ACameraLikeAnotherNeverTakesItsEntry)
{
    struct Case {
        const char* what;
        bool keepA; // A is still held by the device manager
        const char* aPortLater;
        const char* xId; // "CAM-A": X is A
        const char* xPort;
        std::vector<std::string> placed, takenFrom1, takenFrom0;
    };
    const Case cases[] = {
        { "A itself", true, "80", "CAM-A", "80", { "CAM-A:0,1" }, { "CAM-A:0" }, {} },
        { "A on a new port", true, "81", "CAM-A", "81", { "CAM-A:0,1" }, { "CAM-A:0" }, {} },
        { "B on another port", true, "80", "CAM-B", "81", { "CAM-A:0", "CAM-B:1" }, { "CAM-A:0" },
            { "CAM-A:0" } },
        { "B on the port A left", true, "81", "CAM-B", "80", { "CAM-A:0", "CAM-B:1" },
            { "CAM-A:0" }, { "CAM-A:0" } },
        // A's stored entry is the re-added camera's, under its new ID.
        { "A removed and added again", false, "80", "CAM-A2", "80", { "CAM-A2:0,1" },
            { "CAM-A2:0" }, {} },
        { "A removed, B on another port", false, "80", "CAM-B", "81", { "CAM-A:0", "CAM-B:1" },
            { "CAM-A:0" }, { "CAM-A:0" } },
    };
    auto makeCamera = [](const char* id) {
        auto camera = std::make_shared<CSiteInfo>(nullptr);
        camera->SetID(QString::fromLatin1(id));
        camera->SetName(QStringLiteral("Gate"));
        camera->SetIP(QStringLiteral("127.0.0.1"));
        camera->SetPort(QStringLiteral("80"), 0);
        camera->SetUsername(QStringLiteral("admin"));
        camera->SetPassword(QStringLiteral("admin"));
        camera->SetModelName(QStringLiteral("MV-2100"));
        return camera;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDeviceManager devices;
        auto a = makeCamera("CAM-A");
        // The layout as a start reads it back from the settings.
        CLayoutContent stored;
        stored.AddCellDevice("L", a->GetFullID(), a.get(), 0);
        vyra::CXmlDocument doc;
        auto root = doc.AppendRootElement(QStringLiteral("SeqLayout"));
        stored.WriteDevicesXml(doc, root);
        vyra::CXmlDocument back;
        ASSERT_TRUE(back.LoadXmlBytes(doc.SaveToBytes()));
        CLayoutContent content;
        ASSERT_TRUE(content.LoadXml(back.DocumentElement()));
        a->SetPort(QString::fromLatin1(c.aPortLater), 0);
        auto x = std::string(c.xId) == "CAM-A" ? a : makeCamera(c.xId);
        x->SetPort(QString::fromLatin1(c.xPort), 0);
        if (c.keepA)
            devices.AddDevice(a);
        if (x != a)
            devices.AddDevice(x);
        auto entries = [&] {
            std::vector<std::string> out;
            for (const auto& entry : content.Devices) {
                QStringList cells;
                for (const int cell : Cells(entry.get()))
                    cells << QString::number(cell);
                out.push_back((entry->GetID() + QLatin1Char(':') + cells.join(',')).toStdString());
            }
            return out;
        };
        content.AddCellDevice("L", x->GetFullID(), x.get(), 1);
        EXPECT_EQ(entries(), c.placed);
        content.RemoveCellDevice("L", 1, x.get());
        EXPECT_EQ(entries(), c.takenFrom1);
        content.RemoveCellDevice("L", 0, x.get());
        EXPECT_EQ(entries(), c.takenFrom0);
    }
}

// Two NVRs alike in every setting but their port, each with a channel "Door" alike, both in
// cell 0: removing the first NVR's channel leaves the second NVR's entry.
TEST(LayoutContent, RemovingAChannelLeavesTheAlikeChannelOfAnotherNvr)
{
    LiveDevices first;
    LiveDevices second;
    second.nvr->SetID(QStringLiteral("NVR-2"));
    second.nvr->SetPort(QStringLiteral("8001"), 0);
    first.ch1->SetID(QStringLiteral("1")); // the second family numbers each NVR's channels alike
    second.ch1->SetID(QStringLiteral("1"));
    CLayoutContent content;
    content.AddCellDevice("L", first.ch1->GetFullID(), first.ch1, 0);
    content.AddCellDevice("L", second.ch1->GetFullID(), second.ch1, 0);
    ASSERT_EQ(content.Devices.size(), 2u);
    content.RemoveCellDevice("L", 0, first.ch1);
    ASSERT_EQ(content.Devices.size(), 1u);
    EXPECT_EQ(content.Devices[0]->GetID(), QStringLiteral("NVR-2"));
}
