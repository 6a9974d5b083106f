// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSeen.h"

#include "CliJson.h"
#include "CliText.h"

#include "history/PlayerHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace ot::cli {

namespace {

// Searches the player history for a text and writes each sighting found, as a tab-separated line
// or inside one JSON document. RunSeen turns the text into a query, opens the history file if
// there is one, and passes the results to SightingLine or SightingJson in the order the search
// gave them. It needs no event loop and returns its exit code directly.
QString TimeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

QByteArray ServerText(const history::ServerKey& server)
{
    return server.address + ':' + QByteArray::number(server.port);
}

// Unknown values are written as null and not left out, so the keys are the same for every
// sighting: an empty address and a slot below 0 both become null.
QJsonObject SightingJson(const history::Sighting& s)
{
    return QJsonObject{
        {QStringLiteral("name"), JsonText(s.cleanName.toLatin1())},
        {QStringLiteral("raw_name"), JsonText(s.name)},
        {QStringLiteral("server"), JsonText(ServerText(s.server))},
        {QStringLiteral("address"),
         s.address.isEmpty() ? QJsonValue() : QJsonValue(JsonText(s.address))},
        {QStringLiteral("slot"), s.slot < 0 ? QJsonValue() : QJsonValue(s.slot)},
        {QStringLiteral("first_seen"), TimeText(s.firstSeen)},
        {QStringLiteral("last_seen"), TimeText(s.lastSeen)},
        {QStringLiteral("seconds"), s.seenMs() / 1000},
        {QStringLiteral("total_seconds"), s.totalMs / 1000},
    };
}

// Last seen, first seen, seconds on the server, server, address ("-" when
// not known) and the name, separated by tabs.
QByteArray SightingLine(const history::Sighting& s)
{
    // Server, address and name pass through TextValue; the times and the seconds are made here and
    // need no such step.
    return TimeText(s.lastSeen).toLatin1() + '\t' + TimeText(s.firstSeen).toLatin1() + '\t' +
           QByteArray::number(s.seenMs() / 1000) + '\t' + TextValue(ServerText(s.server)) + '\t' +
           (s.address.isEmpty() ? QByteArray("-") : TextValue(s.address)) + '\t' +
           TextValue(s.cleanName.toLatin1()) + '\n';
}

} // namespace

int RunSeen(const CliRequest& request, const QString& programDir, const CliOutput& output)
{
    const QString text = QString::fromLatin1(request.target);
    history::HistoryQuery query = history::QueryFromText(text);
    // One more than asked for tells whether the list was cut.
    query.limit = request.limit + 1;
    QJsonObject document{
        {QStringLiteral("query"), text},
        {QStringLiteral("kind"),
         query.address ? QStringLiteral("address") : QStringLiteral("name")},
    };
    const auto fail = [&](const QString& error) {
        output.err(CliErrorLine(error));
        if (request.json) {
            document.insert(QStringLiteral("result"), QStringLiteral("error"));
            document.insert(QStringLiteral("error"), error);
            output.out(JsonBytes(document));
        }
        return kExitError;
    };
    if (query.namePart.isEmpty() && !query.address)
        return fail(QStringLiteral("seen needs a part of a name, an address or a prefix"));

    QList<history::Sighting> found;
    const QString path = history::HistoryFilePath(programDir);
    if (QFileInfo::exists(path)) {
        history::PlayerHistory history;
        const history::HistoryOpenResult opened = history.openForReading(path);
        if (!opened.ok())
            return fail(QStringLiteral("The player history %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(path), opened.error));
        found = history.search(query);
        if (found.isEmpty() && !history.lastError().isEmpty())
            return fail(history.lastError());
    }

    const bool truncated = found.size() > request.limit;
    if (truncated)
        found.resize(request.limit);
    if (request.json) {
        document.insert(QStringLiteral("limit"), request.limit);
        document.insert(QStringLiteral("truncated"), truncated);
        QJsonArray results;
        for (const history::Sighting& s : std::as_const(found))
            results.append(SightingJson(s));
        document.insert(QStringLiteral("results"), results);
        document.insert(QStringLiteral("result"),
                        found.isEmpty() ? QStringLiteral("not found") : QStringLiteral("ok"));
        output.out(JsonBytes(document));
    } else {
        // One document, even an empty one, for a file given with --output.
        QByteArray lines;
        for (const history::Sighting& s : std::as_const(found))
            lines += SightingLine(s);
        output.out(lines);
    }
    if (truncated)
        output.err(CliErrorLine(QStringLiteral("More sightings match: these are the newest %1 "
                                               "(--limit N lists more)")
                                    .arg(request.limit)));
    if (found.isEmpty()) {
        output.err(CliErrorLine(QStringLiteral("No player seen matching '%1'").arg(text)));
        return kExitNotFound;
    }
    return kExitOk;
}

} // namespace ot::cli
