// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebhookBody.h"

#include "history/PlayerHistory.h"
#include "platform/OwnerOnlyFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

namespace ot::watch {

namespace {

// Discord refuses a message longer than this.
constexpr int kMaxDiscordContent = 2000;

QString Quoted(const QByteArray& latin1)
{
    return DiscordQuoted(QString::fromLatin1(latin1));
}

// Gives an empty string when the event has no player. The bold markers are added after the name is
// quoted, so they format while asterisks within the name are escaped.
QString PlayerText(const WatchEvent& event)
{
    if (!event.player)
        return {};
    // Colour codes are removed from the name as sent, before quoting adds backslashes to it.
    QString text = QStringLiteral("**") + DiscordQuoted(history::CleanName(event.player->name)) +
                   QStringLiteral("**");
    if (event.player->slot >= 0)
        text += QStringLiteral(" (slot %1)").arg(event.player->slot);
    if (!event.player->address.isEmpty())
        text += QStringLiteral(" from ") + Quoted(event.player->address);
    return text;
}

// Writes the chat sentence for each kind. Text from servers, players and watch notes is quoted
// piece by piece, so only the markers added here act as Markdown. A map change from a to b reads
// "**server** (address): map b (was a)".
QString DiscordContent(const WatchEvent& event)
{
    const QString server = QStringLiteral("**") + Quoted(event.server.name) +
                           QStringLiteral("** (") + Quoted(event.server.address) +
                           QStringLiteral(")");
    const QString player = PlayerText(event);
    switch (event.kind) {
    case WatchEventKind::ServerUp:
        return server + QStringLiteral(" is up") +
               (event.map.isEmpty() ? QString() : QStringLiteral(" on ") + Quoted(event.map));
    case WatchEventKind::ServerDown:
        return server + QStringLiteral(" stopped answering");
    case WatchEventKind::MapChanged:
        return server + QStringLiteral(": map ") + Quoted(event.map) +
               (event.previousMap.isEmpty()
                    ? QString()
                    : QStringLiteral(" (was ") + Quoted(event.previousMap) + QStringLiteral(")"));
    case WatchEventKind::PlayerJoined:
        return player + QStringLiteral(" joined ") + server;
    case WatchEventKind::PlayerLeft:
        return player + QStringLiteral(" left ") + server;
    case WatchEventKind::PlayerRenamed:
        return QStringLiteral("**") + DiscordQuoted(history::CleanName(event.previousName)) +
               QStringLiteral("** is now ") + player + QStringLiteral(" on ") + server;
    case WatchEventKind::WatchHit: {
        QString text = QStringLiteral("Watched player ") + player + QStringLiteral(" on ") + server;
        if (event.watch && !event.watch->note.isEmpty())
            text += QStringLiteral(": ") + DiscordQuoted(event.watch->note);
        return text;
    }
    }
    return {};
}

} // namespace

QString DiscordQuoted(const QString& text)
{
    QString out;
    // Room for every character to gain a backslash; "@" grows to three characters, so the string
    // may still have to expand.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Covers the control ranges on both sides of printable ASCII and Latin-1, and the Unicode
        // line and paragraph separators, so quoted text cannot start a new line in the message.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            out += QLatin1Char(' ');
        } else if (u < 0x80 && (c.isPunct() || c.isSymbol())) {
            // Both tests are needed, since Unicode classes characters such as "<", "|", "~" and
            // the backtick as symbols, not punctuation. For example, "a_b" becomes "a\_b".
            // Characters beyond ASCII pass through unescaped.
            out += QLatin1Char('\\');
            out += c;
            if (u == '@')
                out += QChar(0x200B);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray WebhookBody(const WatchEvent& event, WebhookFormat format)
{
    if (format == WebhookFormat::Json)
        return EventJson(event);
    QString content = DiscordContent(event);
    // Measured after quoting, so the added backslashes count towards the limit. A longer text
    // keeps 1999 UTF-16 units and gains an ellipsis, making exactly 2000.
    if (content.size() > kMaxDiscordContent)
        content = content.left(kMaxDiscordContent - 1) + QChar(0x2026);
    const QJsonObject message{
        {QStringLiteral("content"), content},
        {QStringLiteral("allowed_mentions"), QJsonObject{{QStringLiteral("parse"), QJsonArray()}}},
    };
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// The body must be the very bytes that are posted, since any re-encoding changes the digest. Note
// the argument order of hash: message first, then key; both are byte arrays, so a swap would still
// compile.
QByteArray WebhookSignature(const QByteArray& secret, const QByteArray& body)
{
    return "sha256=" +
           QMessageAuthenticationCode::hash(body, secret, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> ReadWebhookSecret(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the webhook secret file %1: %2")
                     .arg(path, file.errorString());
        return std::nullopt;
    }
    // Checked before any of the contents are read.
    if (!IsOwnerOnlyFile(path)) {
        *error = QStringLiteral("The webhook secret file %1 may be read by others; make it "
                                "the owner's alone (chmod 600)")
                     .arg(path);
        return std::nullopt;
    }
    QByteArray secret = file.readAll();
    // Strips a whole run of trailing line breaks, so "abc\r\n" gives "abc". Spaces and other bytes
    // stay part of the key.
    while (secret.endsWith('\n') || secret.endsWith('\r'))
        secret.chop(1);
    // Also catches a file holding nothing but line breaks. WebhookQueue takes an empty secret to
    // mean unsigned posts, so letting one through would quietly turn signing off.
    if (secret.isEmpty()) {
        *error = QStringLiteral("The webhook secret file %1 is empty").arg(path);
        return std::nullopt;
    }
    return secret;
}

// Drops the user name and password as well as the path, query and fragment. WebhookQueue puts this
// form in place of the full address in its error texts.
QString WebhookShownName(const QUrl& url)
{
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString();
}

} // namespace ot::watch
