// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WatchEvent.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What a webhook is sent: the body of each post and its signature.
namespace ot::watch {

enum class WebhookFormat
{
    Json,    // the event's own line (EventJson)
    Discord, // a chat message for a Discord webhook
};

// The body posted for `event`, compact JSON on one line.
//
// Discord: {"content": "...", "allowed_mentions": {"parse": []}}. The
// message quotes player and server text so that it can neither mention
// nor format: every ASCII punctuation character is escaped with a
// backslash (Markdown), a zero-width space follows every "@" (so
// "@everyone", "@here", "<@id>" and "<@&id>" are no mention even where
// the escape were not honoured), control characters become spaces, and
// the mention list allowed is empty besides.
QByteArray WebhookBody(const WatchEvent& event, WebhookFormat format);

// Server or player text quoted for a Discord message as above.
QString DiscordQuoted(const QString& text);

// "sha256=" and the lower-case hex of HMAC-SHA256(secret, body): the value
// of the X-Signature-256 header of a signed post.
QByteArray WebhookSignature(const QByteArray& secret, const QByteArray& body);

// The secret of --webhook-secret-file: the file's bytes without the line
// break at their end. Refused, with a message in `error`, when the file
// cannot be read, is empty, or may be read or written by the group or
// others (the secret would then be no secret).
std::optional<QByteArray> ReadWebhookSecret(const QString& path, QString* error);

// The webhook as messages name it: scheme, host and port only, since the
// path of a chat webhook is itself a credential ("https://discord.com").
QString WebhookShownName(const QUrl& url);

} // namespace ot::watch
