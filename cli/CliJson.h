// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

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

// The server variables of a status answer, name and value as sent (colour
// codes kept), in the answer's order.
QList<QPair<QByteArray, QByteArray>> StatusVariables(const QByteArray& answer);

// "score", "ping", "name" (colour codes removed) and "raw_name" per player,
// and "variables" as an object; the caller adds the displays' values.
QJsonObject StatusAnswerJson(const QByteArray& answer);

// The document as written: indented UTF-8 and a final line feed.
QByteArray JsonBytes(const QJsonObject& object);
QByteArray JsonBytes(const QJsonArray& array);

} // namespace ot::cli
