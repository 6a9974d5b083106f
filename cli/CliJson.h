// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ot {
class ServerStatus;
}

// The --json output. Server text is 8-bit: every byte becomes the character
// of the same code (Latin-1) in the JSON strings. Every control character
// (U+0000 to U+001F, U+007F to U+009F) is written as a \u escape.
namespace ot::cli {

QString JsonText(const QByteArray& bytes);

// A port text as a number; null when it is not one in range.
QJsonValue JsonPort(const QByteArray& port);

// The document of a run that stopped before any server was asked:
// {"result": "error", "error": MESSAGE}.
QByteArray JsonErrorDocument(const QString& error);

// "variables" as an object (name to value, as sent) and "players": "score",
// "ping", "name" (as shown) and "raw_name" (as sent) per player; the caller
// adds the rest.
void InsertStatusJson(const ServerStatus& status, QJsonObject* json);

// The document as written: indented UTF-8 and a final line feed.
QByteArray JsonBytes(const QJsonObject& object);
QByteArray JsonBytes(const QJsonArray& array);

} // namespace ot::cli
