// The document's video-wall servers: their file section and the routing of their link events.
#include "app/VyraClientDoc.h"

#include "mainframe/CommandIds.h"
#include "mainframe/MainFrame.h"
#include "platform/ui/Command.h"
#include "videowall/MatrixConfig.h"
#include "xml/XmlDocument.h"

#include <QVariant>

namespace vyra {

// The handlers capture a bare this, so they may only be called while the document exists.
void CVyraClientDoc::RegisterWallSections()
{
    m_settingsFiles->SetMatrixServersReader(
        [this](CXmlDocument&, const IEnXMLDOMElement& node) { ReadMatrixServers(node); });
    m_settingsFiles->SetMatrixServersWriter(
        [this](CXmlDocument& doc, IEnXMLDOMElement& node) { WriteMatrixServers(doc, node); });
    m_settingsFiles->SetSectionReader(CSettingsFiles::kLegacyServersSection,
        [this](CXmlDocument&, const IEnXMLDOMElement& section) { ReadLegacyServers(section); });
}

// Walks the list by index and writes one "Matrix" element per server, in list order. An entry
// whose ID or device can't be found is skipped, and the rest are still written.
void CVyraClientDoc::WriteMatrixServers(CXmlDocument& doc, IEnXMLDOMElement& node)
{
    for (int i = 0; i < m_matrixList.GetCount(); ++i) {
        QString id;
        CMatrixDevice* device = nullptr;
        if (!m_matrixList.GetIDAt(i, id) || !m_matrixList.Find(id, device))
            continue;
        // This check is what makes the cast to CMatrixInfo below valid, so it must stay ahead of
        // it.
        if (device->GetKind() != CMatrixDevice::kKindServer)
            continue;
        IEnXMLDOMElement matrix = node.AppendChildElement(doc, QStringLiteral("Matrix"));
        if (matrix)
            static_cast<CMatrixInfo*>(device)->WriteXml(doc, matrix);
    }
}

// Adds to the list without clearing it first, so servers already held stay and the ones read come
// after them.
void CVyraClientDoc::ReadMatrixServers(const IEnXMLDOMElement& node)
{
    for (const IEnXMLDOMElement& child : node.ChildElements()) {
        if (child.TagName() != QLatin1String("Matrix"))
            continue;
        QString fresh;
        // The device joins the list under a fresh ID before its XML is read; that ID is kept in
        // hand as the fallback for the check below.
        CMatrixDevice* device = m_matrixList.Add(CMatrixDevice::kKindServer, fresh);
        if (!device)
            continue;
        auto* server = static_cast<CMatrixInfo*>(device);
        server->ReadXml(child);
        // Servers are found, written and steered by ID: one stored empty or already held (a
        // copied entry) keeps the fresh ID it was made with; the first holder keeps its own.
        CMatrixInfo* holder = nullptr;
        // The new server is itself in the list by now, so a search that returns it is no clash.
        if (server->GetID().isEmpty()
            || (m_matrixList.FindServerByID(server->GetID(), holder) && holder != server))
            server->SetID(fresh);
    }
}

// Old entries take the same path as current ones, ID check included, and end up in the same list.
void CVyraClientDoc::ReadLegacyServers(const IEnXMLDOMElement& section)
{
    ReadMatrixServers(section);
}

uint32_t CVyraClientDoc::IpStringToNumber(const QString& text)
{
    uint32_t result = 0;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        qsizetype i = 0;
        while (i < piece.size() && (piece[i] == QLatin1Char(' ') || piece[i] == QLatin1Char('\t')))
            ++i;
        bool negative = false;
        if (i < piece.size() && (piece[i] == QLatin1Char('+') || piece[i] == QLatin1Char('-'))) {
            negative = piece[i] == QLatin1Char('-');
            ++i;
        }
        // Reading stops at the first character that is no digit: "12ab" counts as 12, and a piece
        // without digits as 0. Unsigned arithmetic wraps modulo 2^32 instead of overflowing.
        uint32_t value = 0;
        for (; i < piece.size() && piece[i] >= QLatin1Char('0') && piece[i] <= QLatin1Char('9');
             ++i)
            value = value * 10u + uint32_t(piece[i].unicode() - '0');
        if (negative)
            value = 0u - value;
        result = result * 256u + value;
    }
    return result;
}

// The event sink keeps the frame pointer and the device callback keeps this, so both objects must
// outlive the calls made through them.
void CVyraClientDoc::RouteWallEvents(CMainFrame* frame)
{
    // The wall's copies of NVRs and cameras take the IDs of the client's own devices.
    CMatrixConfig::SetClientDevices([this] {
        std::vector<CMatrixConfig::DevicePtr> devices;
        for (int i = 0; i < m_deviceManager.GetDeviceCount(false); ++i) {
            QString id;
            if (!m_deviceManager.GetDeviceID(i, id, false))
                continue;
            // A device that is gone between the two lookups is skipped.
            if (auto device = m_deviceManager.FindDeviceShared(id))
                devices.push_back(std::move(device));
        }
        return devices;
    });
    m_matrixList.SetEventSink([frame](const QString& id, unsigned event, const QString& payload) {
        PostCommand(frame, cmd::kWallLinkEvent, QVariantList { id, event, payload });
    });
}

} // namespace vyra
