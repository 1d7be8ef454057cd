#pragma once
// The real main window on the Video Wall tab against the fake wall server: the demo wall's
// configuration linked to the client's demo devices, and a fixture that starts the frame with
// one server entry and connects it.
#include "videowall/AddMatrixDlg.h"
#include "videowall/MatrixConfig.h"
#include "videowall/MatrixDeviceDlg.h"
#include "videowall/MatrixDeviceList.h"
#include "videowall/MatrixPanel.h"

#include "devices/DeviceManager.h"
#include "devices/NVSInfo.h"
#include "devices/SiteInfo.h"
#include "liveview/LiveviewView.h"
#include "liveview/ViewerManager.h"
#include "mainframe/CommandIds.h"
#include "mainframe/FrameControllers.h"
#include "mainframe/FrameSelection.h"
#include "mainframe/wall/WallController.h"
#include "platform/core/NetState.h"
#include "platform/core/Waits.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RibbonBar.h"
#include "tests/common/ClientFrameFixture.h"
#include "tests/common/FakeWallServer.h"
#include "tools/vyra-demo-seed/DemoSeed.h"

#include <QApplication>
#include <QFile>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <sstream>

using vyra::test::FakeWallServer;
namespace cmd = vyra::cmd;

// The demo wall's configuration with the settings (MAC, model, login) of the client's demo
// devices of the same names, as a wall set up from this client would hold them.
inline QByteArray LinkedDemoConfig(QByteArray xml, CDeviceManager& devices)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return xml;
    const auto set = [](pugi::xml_node n, const char* name, const QString& value) {
        n.attribute(name).set_value(value.toUtf8().constData());
    };
    for (pugi::xml_node nvs : doc.document_element().child("Devices").children("NVS")) {
        for (const auto& device : *devices.Devices()) {
            if (device->GetName() != QString::fromUtf8(nvs.attribute("dis").value()))
                continue;
            set(nvs, "mac", device->GetMAC());
            set(nvs, "Account", device->GetUsername());
            set(nvs, "Password", device->GetPassword());
            for (pugi::xml_node site : nvs.children("SITE")) {
                for (CSiteInfo* channel : WallCameras(device.get())) {
                    if (channel->GetName() != QString::fromUtf8(site.attribute("dis").value()))
                        continue;
                    set(site, "mac", channel->GetMAC());
                    set(site, "ip", channel->GetIP());
                    set(site, "model", channel->GetModelName());
                    set(site, "Account", channel->GetUsername());
                    set(site, "Password", channel->GetPassword());
                }
            }
        }
    }
    std::ostringstream out;
    doc.save(out, "\t");
    return QByteArray::fromStdString(out.str());
}

inline // The "Devices" documents the server got with that option, in order.
QStringList DevicesSent(const FakeWallServer& fake, int option)
{
    QStringList out;
    for (const QString& doc : fake.Documents())
        if (doc.contains(QLatin1String("<Devices>"))
            && doc.contains(QStringLiteral("option=\"%1\"").arg(option)))
            out << doc;
    return out;
}

inline QByteArray FrameDemoConfig()
{
    QFile file(vyra::test::DataDir() + QStringLiteral("/videowall/demo-wall.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WallFrameTest : public vyra::test::ClientFrameFixture {
protected:
    WallFrameTest()
        : ClientFrameFixture(QStringLiteral("wallframe"))
    {
    }
    void SetUp() override
    {
        ClientFrameFixture::SetUp();
        vyra::MessageBox::SetAutoAnswer(vyra::IDOK);
        vyra::MessageBox::ClearShownTexts();
    }
    void TearDown() override
    {
        vyra::SetInternetConnectedProbe({});
        vyra::SetLoopbackHostProbe({});
        ClientFrameFixture::TearDown();
        vyra::MessageBox::SetAutoAnswer(0);
        vyra::MessageBox::ClearShownTexts();
    }
    vyra::RibbonBar& Ribbon() { return *m_frame->GetRibbonBar(); }
    vyra::WallController& Wall() { return *m_frame->Controllers().wall; }
    CMatrixDeviceList& Servers() { return m_doc->GetMatrixList(); }
    CMatrixPanel& Tree() { return *Wall().WallPane()->Tree(); }
    // The frame on the Video Wall tab with one server entry for the fake server.
    CMatrixInfo* StartOnWallTab(const FakeWallServer& fake, bool seed = false)
    {
        if (seed) {
            vyra::DemoSeedResult seeded;
            QString error;
            EXPECT_TRUE(vyra::SeedDemoData(seeded, &error)) << error.toStdString();
        }
        StartFrameAndDocument();
        m_frame->GetRibbonBar()->SetIdleUpdateInterval(0);
        m_frame->resize(1600, 1000);
        m_frame->show();
        QApplication::processEvents();
        Ribbon().SelectTab(vyra::kRibbonTabVideoWall);
        QApplication::processEvents();
        EXPECT_NE(Wall().WallPane(), nullptr);
        QString id;
        auto* server = static_cast<CMatrixInfo*>(Servers().Add(CMatrixDevice::kKindServer, id));
        server->SetName(QStringLiteral("Wall server"));
        server->SetIP(QStringLiteral("127.0.0.1"));
        server->SetPort(QString::number(fake.Port()));
        server->SetUsername(QStringLiteral("admin"));
        server->SetPassword(QStringLiteral("admin"));
        Wall().WallPane()->RebuildTree();
        return server;
    }
    // The frame on the Video Wall tab (the demo devices seeded first when `seed`), connected to
    // a fake server (m_fake) that holds the demo wall linked to the client's demo devices;
    // `edit` changes the server's options before it starts.
    CMatrixInfo* StartDemoWallSession(
        bool seed, const std::function<void(FakeWallServer::Options&)>& edit = {})
    {
        FakeWallServer first({});
        CMatrixInfo* server = StartOnWallTab(first, seed);
        FakeWallServer::Options options;
        options.config = LinkedDemoConfig(FrameDemoConfig(), m_doc->GetDeviceManager());
        if (edit)
            edit(options);
        m_fake = std::make_unique<FakeWallServer>(options);
        server->SetPort(QString::number(m_fake->Port()));
        ConnectSelected(server);
        return HasFatalFailure() ? nullptr : server;
    }
    // Selects a tree item and waits until the grid shows count bound cells.
    void Show(const QString& item, int count)
    {
        ASSERT_TRUE(vyra::WaitPumping([&] { return Find(item); }, 10000)) << item.toStdString();
        Tree().setCurrentItem(Find(item));
        ASSERT_TRUE(
            vyra::WaitPumping([&] { return m_doc->GetViewerManager().GetCount() == count; }, 10000))
            << item.toStdString() << " shows " << m_doc->GetViewerManager().GetCount();
    }
    // The grid's cell of that index, or null.
    CLiveviewView* Cell(int index)
    {
        // A one-cell layout is shown by a single cell view.
        if (auto* single = qobject_cast<CLiveviewView*>(m_frame->CurrentView()))
            return single->GetCellIndex() == index ? single : nullptr;
        for (auto* cell : m_frame->CurrentView()->findChildren<CLiveviewView*>())
            if (cell->GetCellIndex() == index)
                return cell;
        return nullptr;
    }
    // The client's camera or NVR channel of that name, as the wall lists them.
    CSiteInfo* ClientCamera(const QString& name)
    {
        for (const auto& device : *m_doc->GetDeviceManager().Devices())
            for (CSiteInfo* channel : WallCameras(device.get()))
                if (channel->GetName() == name)
                    return channel;
        return nullptr;
    }
    QTreeWidgetItem* Find(const QString& text)
    {
        const auto found = Tree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The server's answers rebuild the tree. An item marked old is replaced once an answer
    // came: the item of that text is then one without the mark. (Its address tells nothing: a
    // new item may take the freed one's.)
    static void MarkOld(QTreeWidgetItem* item) { item->setData(0, kOldItemRole, true); }
    bool WaitForNewItem(const QString& text)
    {
        return vyra::WaitPumping(
            [&] {
                QTreeWidgetItem* now = Find(text);
                return now && !now->data(0, kOldItemRole).toBool();
            },
            10000);
    }
    static constexpr int kOldItemRole = Qt::UserRole + 1;
    // Connects the selected server through 146 and waits for its configuration.
    void ConnectSelected(CMatrixInfo* server)
    {
        Tree().setCurrentItem(Find(server->GetName()));
        m_frame->OnCommand(cmd::kWallConnect, {});
        ASSERT_TRUE(server->IsConnected());
        ASSERT_TRUE(vyra::WaitPumping([&] { return Find(QStringLiteral("Wall A")); }, 10000));
    }
    void Event(CMatrixInfo* server, unsigned event, const QString& payload)
    {
        m_frame->OnCommand(cmd::kWallLinkEvent, QVariantList { server->GetID(), event, payload });
    }
    static int Count(const QString& text, const QString& what) { return int(text.count(what)); }

    std::unique_ptr<FakeWallServer> m_fake; // the server of StartDemoWallSession
};
