// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchEvent.h"

#include "base/ColourCodes.h"
#include "history/PlayerHistory.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ot::watch {

namespace {

// Turns a watch event into its event name and its single-line JSON form. EventJson writes the
// fields common to every event, then adds the rest according to the event's kind or to what it
// carries. Server and player bytes are read as Latin-1, where each byte maps to one character, so
// no input fails to decode.
QJsonValue Text(const QByteArray& latin1)
{
    return QString::fromLatin1(latin1);
}

QJsonObject NameObject(const QByteArray& sent)
{
    return {{QStringLiteral("name"), Text(sent)},
            {QStringLiteral("shown"), history::CleanName(sent)}};
}

} // namespace

QByteArray WatchEventName(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::ServerUp:
        return "server_up";
    case WatchEventKind::ServerDown:
        return "server_down";
    case WatchEventKind::MapChanged:
        return "map_changed";
    case WatchEventKind::PlayerJoined:
        return "player_joined";
    case WatchEventKind::PlayerLeft:
        return "player_left";
    case WatchEventKind::PlayerRenamed:
        return "player_renamed";
    case WatchEventKind::WatchHit:
        return "watch_hit";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a name. Only a value
    // outside the enumerators gets here.
    return {};
}

QByteArray EventJson(const WatchEvent& event)
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), kWatchEventVersion);
    o.insert(QStringLiteral("event"), QString::fromLatin1(WatchEventName(event.kind)));
    o.insert(QStringLiteral("time"), event.time.toUTC().toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("server"),
             QJsonObject{{QStringLiteral("name"), Text(event.server.name)},
                         {QStringLiteral("address"), Text(event.server.address)}});
    if (event.player) {
        QJsonObject player = NameObject(event.player->name);
        // Slot 0 is a real slot; a negative one means unknown and leaves the field out.
        if (event.player->slot >= 0)
            player.insert(QStringLiteral("slot"), event.player->slot);
        if (!event.player->address.isEmpty())
            player.insert(QStringLiteral("address"), Text(event.player->address));
        o.insert(QStringLiteral("player"), player);
    }
    // Chosen by kind alone, so a rename carries this field even when the earlier name is empty.
    if (event.kind == WatchEventKind::PlayerRenamed)
        o.insert(QStringLiteral("previous_name"), NameObject(event.previousName));
    if (!event.map.isEmpty())
        o.insert(QStringLiteral("map"), Text(event.map));
    if (event.kind == WatchEventKind::MapChanged && !event.previousMap.isEmpty())
        o.insert(QStringLiteral("previous_map"), Text(event.previousMap));
    if (event.watch) {
        // Any kind other than Name is written as "address", so a further kind of entry would need
        // its own case here.
        const bool name = event.watch->kind == history::WatchEntry::Kind::Name;
        o.insert(QStringLiteral("watch"),
                 QJsonObject{{QStringLiteral("kind"),
                              name ? QStringLiteral("name") : QStringLiteral("address")},
                             {QStringLiteral("pattern"), event.watch->pattern},
                             {QStringLiteral("note"), event.watch->note}});
    }
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not show in the
    // output. The compact form has no line breaks, which the line-based events file and webhook
    // spool rely on.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace ot::watch
