#pragma once

// Serves one simulated camera's "cgi-bin/system.cgi" and "cgi-bin/channels.cgi" on
// 127.0.0.1 through the local HTTP responder: the texts of the world (LF or CRLF line ends,
// disabled streams, "MIMIC" audio, scripted status or silence), behind the camera's own user
// name and password (Basic or Digest). Link drops of the simulator make it silent.

#include <QtGlobal>

#include <memory>
#include <string>

namespace vyra {
class HttpResponder;
}

namespace vyrasim {

class SimCgiServer {
public:
    // key: the camera's "host:port" in the world; port: where to listen (0: a free one).
    explicit SimCgiServer(const std::string& key, quint16 port = 0, bool digest = false);
    ~SimCgiServer();

    SimCgiServer(const SimCgiServer&) = delete;
    SimCgiServer& operator=(const SimCgiServer&) = delete;

    bool IsListening() const;
    quint16 Port() const;
    vyra::HttpResponder& Responder(); // its request log, for tests

private:
    std::unique_ptr<vyra::HttpResponder> m_responder;
};

} // namespace vyrasim
