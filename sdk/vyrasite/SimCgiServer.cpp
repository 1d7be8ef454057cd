/*
 * Gives one simulated camera an HTTP face: each request goes to the engine, and its reply becomes
 * a script for the responder. Nothing is cached, so a request sees the login and texts the engine
 * has at that moment.
 */
#include "sdk/vyrasite/SimCgiServer.h"
#include "sdk/vyrasite/HttpResponder.h"
#include "sdk/vyrasite/SimEngine.h"

namespace vyrasim {

SimCgiServer::SimCgiServer(const std::string& key, quint16 port, bool digest)
    : m_responder(std::make_unique<vyra::HttpResponder>(port))
{
    m_responder->SetHandler(
        [key, digest](const vyra::HttpLoggedRequest& request) -> std::optional<vyra::HttpScript> {
            std::string user, password;
            Engine& engine = Engine::Get();
            vyra::HttpScript script;
            if (!engine.CameraLogin(key, user, password)) {
                script.status = 404;
                return script;
            }
            // The engine is handed the camera's own login, not the client's; what the client sent
            // is left to the responder, through script.auth below.
            const CgiReply reply = engine.Cgi(key, request.target.toStdString(), user, password);
            if (reply.silent) {
                script.behavior = vyra::HttpScript::Behavior::Silent;
                return script;
            }
            script.status = reply.status;
            script.body = QByteArray::fromStdString(reply.body);
            if (reply.status != 404) {
                script.auth
                    = digest ? vyra::HttpScript::Auth::Digest : vyra::HttpScript::Auth::Basic;
                script.user = QByteArray::fromStdString(user);
                script.password = QByteArray::fromStdString(password);
            }
            return script;
        });
}

// Defined here because the header only declares HttpResponder, and unique_ptr needs the complete
// type to delete it.
SimCgiServer::~SimCgiServer() = default;

bool SimCgiServer::IsListening() const
{
    return m_responder->IsListening();
}

quint16 SimCgiServer::Port() const
{
    return m_responder->Port();
}

vyra::HttpResponder& SimCgiServer::Responder()
{
    return *m_responder;
}

} // namespace vyrasim
