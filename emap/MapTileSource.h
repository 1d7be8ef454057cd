#pragma once
// Where the geographic page's tiles may come from besides the operator's tile folder: a tile
// server on this computer, named by an address template such as
// "http://127.0.0.1:8080/{z}/{x}/{y}.png". Only loopback hosts are accepted (127.0.0.0/8, ::1,
// "localhost"), so nothing the page shows is ever fetched from another machine.

#include "platform/core/HttpUrl.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vyra {

// The tile (z, x, y) of a template: {z}, {x} and {y} each at least once, http or https, no user
// information, a loopback host. nullopt, with the reason in *why when given, for anything else.
std::optional<HttpUrl> LocalTileUrl(
    const QString& urlTemplate, int z, int x, int y, QString* why = nullptr);
bool IsLocalTileTemplate(const QString& urlTemplate, QString* why = nullptr);

// Fetches one tile: the body of a 200 answer of at most 4 MiB, empty for anything else (a
// refused template included). Any thread; blocks for at most a few seconds.
QByteArray FetchLocalTile(const QString& urlTemplate, int z, int x, int y);

} // namespace vyra
