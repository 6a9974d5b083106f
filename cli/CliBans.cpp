// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliBans.h"

#include "CliJson.h"
#include "CliTarget.h"
#include "CliText.h"

#include "base/CommandAudit.h"
#include "history/PlayerHistory.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace ot::cli {

namespace {

// Runs the bans add, lift, list and method commands against the ban list in the player history.
// RunBans takes the command's words apart, checks them, turns server names into address and port,
// and opens the store after that. Each verb then makes its one change or read and prints the
// result as text lines or JSON. One clock reading, taken at the start, serves for the added,
// expiry and lifted times and for the state shown, so these agree within a run. Failures go
// through BanRun::fail, which reports the error and hands back the exit code.
QString TimeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

QString StateOf(const history::BanEntry& b, const QDateTime& now)
{
    // The lift is tested first, so a ban lifted before its expiry still shows as lifted after that
    // time has passed.
    return b.lifted.isValid() ? QStringLiteral("lifted")
           : b.inForce(now)   ? QStringLiteral("in force")
                              : QStringLiteral("expired");
}

QByteArray ServersText(const history::BanEntry& b)
{
    // An empty server list means that the ban holds on every stored server, so it must not print
    // as an empty column.
    if (b.servers.isEmpty())
        return "all";
    QByteArrayList parts;
    for (const history::ServerKey& s : b.servers)
        parts.append(s.address + ':' + QByteArray::number(s.port));
    return parts.join(',');
}

QJsonObject BanJson(const history::BanEntry& b, const QDateTime& now)
{
    QJsonArray servers;
    for (const history::ServerKey& s : b.servers)
        servers.append(JsonText(s.address + ':' + QByteArray::number(s.port)));
    // A ban without an expiry, or one not lifted, gets a JSON null there rather than the empty
    // text TimeText() gives for an invalid time. The servers value is the text "all" or an array,
    // so a reader has to expect both types.
    return QJsonObject{
        {QStringLiteral("id"), b.id},
        {QStringLiteral("block"), JsonText(b.block)},
        {QStringLiteral("name"), b.name},
        {QStringLiteral("reason"), b.reason},
        {QStringLiteral("added_by"), b.addedBy},
        {QStringLiteral("added"), TimeText(b.added)},
        {QStringLiteral("expires"),
         b.expires.isValid() ? QJsonValue(TimeText(b.expires)) : QJsonValue()},
        {QStringLiteral("lifted"),
         b.lifted.isValid() ? QJsonValue(TimeText(b.lifted)) : QJsonValue()},
        {QStringLiteral("servers"),
         b.servers.isEmpty() ? QJsonValue(QStringLiteral("all")) : QJsonValue(servers)},
        {QStringLiteral("state"), StateOf(b, now)},
    };
}

// Id, block, state, expiry ("never"), servers ("all"), added, added by,
// name and reason, separated by tabs.
QByteArray BanLine(const history::BanEntry& b, const QDateTime& now)
{
    // The expiry is tested before it is formatted, because TimeText() would leave the column empty
    // for a ban that does not end.
    return QByteArray::number(b.id) + '\t' + b.block + '\t' + StateOf(b, now).toLatin1() + '\t' +
           (b.expires.isValid() ? TimeText(b.expires).toLatin1() : QByteArray("never")) + '\t' +
           TextValue(ServersText(b)) + '\t' + TimeText(b.added).toLatin1() + '\t' +
           TextValue(b.addedBy.toUtf8()) + '\t' + TextValue(b.name.toUtf8()) + '\t' +
           TextValue(b.reason.toUtf8()) + '\n';
}

// "30m", "12h", "7d": the seconds, or nothing.
std::optional<qint64> DurationSeconds(const QByteArray& text)
{
    // The shortest duration is one digit and its unit; a lone "m" has no number.
    if (text.size() < 2)
        return std::nullopt;
    bool ok = false;
    // The last character is the unit and the rest the number: "12h" gives 12 and then 12 * 3600 =
    // 43200 seconds, "7d" gives 604800.
    const qint64 n = text.left(text.size() - 1).toLongLong(&ok);
    // toLongLong() also accepts a sign or leading spaces, so the first character must be a digit:
    // "+5m" is refused. The limit of 100000 bounds the largest result to 100000 * 86400 =
    // 8640000000 seconds, which needs the 64-bit type.
    if (!ok || n <= 0 || n > 100000 || !QChar::fromLatin1(text.front()).isDigit())
        return std::nullopt;
    switch (text.back()) {
    case 'm':
        return n * 60;
    case 'h':
        return n * 3600;
    case 'd':
        return n * 86400;
    default:
        break;
    }
    return std::nullopt;
}

// Holds references to the arguments of RunBans, so it must not outlive that call.
struct BanRun
{
    const CliRequest& request;
    const CliOutput& output;
    bool json = false;

    int fail(const QString& error, int code = kExitError) const
    {
        // The message goes to the error output in either mode; with JSON asked for, the normal
        // output also carries an error document, so its reader is not left with nothing to parse.
        // Returning the code lets a caller report and leave in one statement.
        output.err(CliErrorLine(error));
        if (json)
            output.out(JsonErrorDocument(error));
        return code;
    }
};

} // namespace

int RunBans(const CliRequest& request, const QString& programDir, const CliOutput& output)
{
    BanRun run{request, output, request.json};
    QByteArrayList words = request.banWords;
    // A --json written among the ban words is taken out before the verb and its words are read, so
    // it may stand anywhere. The shorter list then shows that it was there.
    words.removeAll("--json");
    run.json = run.json || words.size() != request.banWords.size();
    const QByteArray verb = words.value(0);
    words.removeFirst();
    // The sync verb is carried out by RunBansSync and is refused here.
    if (verb != "add" && verb != "lift" && verb != "list" && verb != "method")
        return run.fail(QStringLiteral("bans needs add, lift, list, sync or method, not '%1'")
                            .arg(QString::fromLatin1(verb)));

    // Every word read before the store is touched: a wrong one changes nothing.
    history::BanEntry entry;
    bool all = false;
    QByteArrayList servers;
    QByteArrayList plain;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray& w = words[i];
        // These options take the next word as their value, whatever it looks like. The branches
        // below step over it with ++i, so words[i] is the value, not the option, in their error
        // messages.
        const bool takesValue =
            w == "--name" || w == "--reason" || w == "--for" || w == "--until" || w == "--server";
        if (takesValue && verb != "add")
            return run.fail(QStringLiteral("%1 is for bans add only").arg(QString::fromLatin1(w)));
        if (takesValue && i + 1 >= words.size())
            return run.fail(QStringLiteral("%1 needs a value").arg(QString::fromLatin1(w)));
        if (w == "--name") {
            entry.name = QString::fromUtf8(words[++i]);
        } else if (w == "--reason") {
            entry.reason = QString::fromUtf8(words[++i]);
        } else if (w == "--for") {
            const std::optional<qint64> seconds = DurationSeconds(words[++i]);
            if (!seconds)
                return run.fail(QStringLiteral("--for needs minutes, hours or days (30m, 12h, "
                                               "7d), not '%1'")
                                    .arg(QString::fromLatin1(words[i])));
            // Counted from the same moment that is stored as the added time, so the ban lasts
            // exactly as long as was asked.
            entry.expires = now.addSecs(*seconds);
        } else if (w == "--until") {
            entry.expires = QDateTime::fromString(QString::fromLatin1(words[++i]), Qt::ISODate);
            // Qt reads a time without an offset as local time. setTimeZone() keeps the clock
            // reading and changes its zone, so 12:00 is taken as 12:00 UTC on every machine; a
            // time with Z or an offset is left as it is.
            if (entry.expires.isValid() && entry.expires.timeSpec() == Qt::LocalTime)
                entry.expires.setTimeZone(QTimeZone::utc());
            if (!entry.expires.isValid() || entry.expires <= now)
                return run.fail(QStringLiteral("--until needs a time to come (ISO 8601), not '%1'")
                                    .arg(QString::fromLatin1(words[i])));
        } else if (w == "--server") {
            servers.append(words[++i]);
        } else if (w == "--all" && verb == "list") {
            all = true;
        } else if (w.startsWith("--")) {
            return run.fail(
                QStringLiteral("Unknown option '%1' for bans").arg(QString::fromLatin1(w)));
        } else {
            plain.append(w);
        }
    }
    // The list verb takes no plain word, add and lift take one, and method takes one to show the
    // setting or two to change it.
    const qsizetype wanted = verb == "list" ? 0 : 1;
    if (verb == "method" ? plain.isEmpty() || plain.size() > 2 : plain.size() != wanted)
        return run.fail(verb == "add"    ? QStringLiteral("bans add needs one address or block")
                        : verb == "lift" ? QStringLiteral("bans lift needs one ban's id")
                        : verb == "list" ? QStringLiteral("bans list takes no other words")
                                         : QStringLiteral("bans method needs a server, and "
                                                          "engine or game to set it"));
    // A stored server's address as stored now, or HOST:PORT.
    const ServerListResult list = ReadServerList(DataFilePath(QLatin1String(kServersFile)));
    // A stored name is tried first, and the word is read as HOST:PORT only when the lookup finds
    // no record and reports no error. The returned key counts only while *error is still empty, so
    // callers test that before they use it.
    const auto serverKey = [&](const QByteArray& name, QString* error) {
        CliTarget target;
        if (const ServerRecord* r = FindStoredServer(list.servers, name, error))
            target = ResolveTarget(r->IP + ':' + r->Port);
        else if (error->isEmpty())
            target = ResolveTarget(name);
        if (error->isEmpty() && !target.error.isEmpty())
            *error = QStringLiteral("No stored server is named '%1', and it is not HOST:PORT")
                         .arg(QString::fromLatin1(name));
        return history::ServerKey{target.host, quint16(target.port.toUInt())};
    };

    if (verb == "add") {
        // The ban is kept in its normal form, since the sync later compares this text byte for
        // byte with the blocks a server lists.
        const std::optional<QByteArray> block = history::NormalBanBlock(plain.front());
        if (!block)
            return run.fail(QStringLiteral("'%1' is no IPv4 address or block (A.B.C.D, "
                                           "A.B.C.D/N or A.B.*.*)")
                                .arg(QString::fromLatin1(plain.front())));
        entry.block = *block;
        // Each server as stored now: the ban keeps its address.
        for (const QByteArray& name : std::as_const(servers)) {
            // One server that cannot be resolved stops the whole command. With no --server at all
            // the list stays empty, which means every stored server.
            QString error;
            const history::ServerKey key = serverKey(name, &error);
            if (!error.isEmpty())
                return run.fail(error);
            entry.servers.append(key);
        }
    }
    history::ServerKey methodServer;
    std::optional<history::BanMethod> newMethod;
    if (verb == "method") {
        QString error;
        methodServer = serverKey(plain.front(), &error);
        if (!error.isEmpty())
            return run.fail(error);
        // Without a second word newMethod stays empty, and the command only shows the setting.
        if (plain.size() == 2) {
            newMethod = history::BanMethodFromName(QString::fromLatin1(plain[1]));
            if (!newMethod)
                return run.fail(QStringLiteral("The ban list is engine or game, not '%1'")
                                    .arg(QString::fromLatin1(plain[1])));
        }
    }
    qint64 liftId = 0;
    if (verb == "lift") {
        bool ok = false;
        liftId = plain.front().toLongLong(&ok);
        if (!ok || liftId <= 0)
            return run.fail(QStringLiteral("bans lift needs a ban's id (a number that bans list "
                                           "shows), not '%1'")
                                .arg(QString::fromLatin1(plain.front())));
    }

    const QString path = history::HistoryFilePath(programDir);
    history::PlayerHistory store;
    const history::HistoryOpenResult opened = store.open(path, false, false);
    if (!opened.ok())
        return run.fail(QStringLiteral("The ban list %1 cannot be used: %2")
                            .arg(QDir::toNativeSeparators(path), opened.error));

    if (verb == "add") {
        entry.addedBy = AuditAccount() + u'@' + AuditHost();
        entry.added = now;
        const history::WatchEdit edit = store.addBan(entry);
        // Tested before the general failure, so a duplicate gets a message that names the block.
        if (edit.result == history::WatchEdit::Result::AlreadyListed)
            return run.fail(QStringLiteral("%1 is already banned (bans list shows it)")
                                .arg(QString::fromLatin1(entry.block)));
        if (!edit)
            return run.fail(store.lastError());
        if (run.json)
            output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                             {QStringLiteral("ban"), BanJson(entry, now)}}));
        else
            output.out(BanLine(entry, now));
        return kExitOk;
    }
    if (verb == "method") {
        if (newMethod && !store.setBanMethod(methodServer, *newMethod))
            return run.fail(store.lastError());
        // Read from the store in both cases, so after a change the output is what the store now
        // holds.
        const QString name = history::BanMethodName(store.banMethod(methodServer));
        if (run.json)
            output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                             {QStringLiteral("method"), name}}));
        else
            output.out(name.toLatin1() + '\n');
        return kExitOk;
    }
    if (verb == "lift") {
        const history::WatchEdit edit = store.liftBan(liftId, now);
        // An unknown id has an exit code of its own, which lets a script tell it from a store
        // failure.
        if (edit.result == history::WatchEdit::Result::NotListed)
            return run.fail(QStringLiteral("No ban in force has the id %1").arg(liftId),
                            kExitNotFound);
        if (!edit)
            return run.fail(store.lastError());
        // In text mode a successful lift prints nothing; the exit code is the answer.
        if (run.json)
            output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                             {QStringLiteral("id"), liftId}}));
        return kExitOk;
    }
    QList<history::BanEntry> bans = store.bans();
    // An empty list is also a valid answer, so a failed read shows only in lastError().
    if (!store.lastError().isEmpty())
        return run.fail(store.lastError());
    if (!all)
        bans.removeIf([&](const history::BanEntry& b) { return !b.inForce(now); });
    if (run.json) {
        QJsonArray array;
        for (const history::BanEntry& b : std::as_const(bans))
            array.append(BanJson(b, now));
        output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                         {QStringLiteral("bans"), array}}));
    } else {
        // With no ban to show, the text output is empty, while the JSON form still holds an empty
        // array.
        QByteArray lines;
        for (const history::BanEntry& b : std::as_const(bans))
            lines += BanLine(b, now);
        output.out(lines);
    }
    return kExitOk;
}

} // namespace ot::cli
