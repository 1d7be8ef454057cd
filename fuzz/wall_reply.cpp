// A payload from a video-wall server, read as a configuration document within its caps, and sorted as the client sorts replies, and the same bytes
// used as a value in an outgoing document: the reply's value is the payload's tail, and the
// document stays well-formed with the value (less its control characters) in one attribute.
#include "videowall/MatrixConfig.h"
#include "videowall/WallProtocol.h"

#include <pugixml.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString payload = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const WallProtocol::Reply reply = WallProtocol::ClassifyWallReply(payload);
    using WallProtocol::ReplyKind;
    switch (reply.kind) {
    case ReplyKind::Ignored:
        if (!payload.isEmpty())
            std::abort();
        break;
    case ReplyKind::ServerState:
    case ReplyKind::ConnectMode:
        if (!payload.endsWith(reply.value))
            std::abort();
        break;
    case ReplyKind::LoginFailed:
    case ReplyKind::Configuration:
        if (!reply.value.isEmpty())
            std::abort();
        break;
    }

    const QByteArray document = WallProtocol::MonitorName(payload, payload).toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(document.constData(), size_t(document.size())))
        std::abort();
    const pugi::xml_node element = doc.child("VYRA_SERVER").child("ChangeMonitorName");
    QString kept;
    for (const QChar ch : payload)
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F || ch == u'\r' || ch == u'\n'
            || ch == u'\t')
            kept += ch;
    if (!element || QString::fromUtf8(element.attribute("Name").value()) != kept
        || element.next_sibling())
        std::abort();

    CMatrixConfig config;
    if (config.ParseReply(payload) == 0) {
        if (config.Monitors().size() > size_t(CMatrixConfig::kMaxMonitors)
            || config.Devices().size() > size_t(CMatrixConfig::kMaxNvs)
            || (config.RemoveList()
                && config.RemoveList()->size() > size_t(CMatrixConfig::kMaxRemoves)))
            std::abort();
        for (const WALL_MONITOR_INFO& monitor : config.Monitors()) {
            CCellGrid grid;
            if (config.GetMonitorCells(monitor.GUID, grid)
                && grid.Cells.size() > size_t(CMatrixConfig::kMaxCells))
                std::abort();
        }
    }
    return 0;
}
