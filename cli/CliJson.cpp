// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliJson.h"

#include "base/IntegerConversion.h"
#include "core/ServerStatus.h"

#include <QJsonDocument>

namespace ot::cli {

// Turns server bytes and status answers into JSON documents. Text passes through JsonText, which
// maps each byte to one character and so cannot fail on odd input. StatusAnswerJson builds the
// object for a status answer, and both JsonBytes overloads serialise a finished document and then
// escape the control characters that Qt leaves in.
QString JsonText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QJsonValue JsonPort(const QByteArray& port)
{
    const std::optional<int> number = ConvertInteger(port);
    // The empty case is tested first, so the number is read only when there is one. "0" and
    // "70000" both give null.
    if (!number || *number < 1 || *number > 65535)
        return QJsonValue::Null;
    return *number;
}

QByteArray JsonErrorDocument(const QString& error)
{
    return JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("error")},
                                 {QStringLiteral("error"), error}});
}

void InsertStatusJson(const ServerStatus& status, QJsonObject* json)
{
    QJsonObject variables;
    for (const auto& [name, value] : status.variables())
        variables.insert(JsonText(name), JsonText(value));
    QJsonArray players;
    for (const ServerStatus::Player& p : status.players())
        players.append(QJsonObject{
            {QStringLiteral("score"), p.score},
            {QStringLiteral("ping"), p.ping},
            {QStringLiteral("name"), JsonText(p.shownName)},
            {QStringLiteral("raw_name"), JsonText(p.sentName)},
        });
    json->insert(QStringLiteral("variables"), variables);
    json->insert(QStringLiteral("players"), players);
}

namespace {

// The writer escapes U+0000 to U+001F only. DEL (U+007F) and the C1 controls
// (U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F) are escaped as well,
// so that a document shown on a terminal carries no control code. They only
// occur inside strings.
QByteArray EscapeOtherControls(const QByteArray& json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        // Unsigned, because a plain char may be negative and would then never equal 0xC2.
        const auto c = static_cast<unsigned char>(json[i]);
        // The last byte gets 0 as its successor, so nothing is read past the end.
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += "\\u00";
            out += kHex[next >> 4];
            out += kHex[next & 0xF];
            ++i;
        } else {
            out += json[i];
        }
    }
    return out;
}

} // namespace

QByteArray JsonBytes(const QJsonObject& object)
{
    return EscapeOtherControls(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QByteArray JsonBytes(const QJsonArray& array)
{
    return EscapeOtherControls(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

} // namespace ot::cli
