// SPDX-License-Identifier: GPL-3.0-or-later
#include "Watchlist.h"

#include "AddressPattern.h"
#include "PlayerHistory.h"

#include <optional>

namespace ot::history {

namespace {

// Matches watchlist entries against the players of a poll, tells new matches from those of the
// poll before, and turns a watchlist into CSV text and back. Matching folds names and parses
// address patterns up front, then tests each player against each entry; WatchArrivals builds on it
// with two caches that outlive a poll, one of folded names and one of the last matches per server.
// The CSV writer and reader share the header and a pair of field helpers that undo each other, so
// a change to one side needs the same change on the other.
constexpr char kHeader[] = "kind,pattern,note,added";

// A spreadsheet runs a field that begins with one of these as a formula
// (a tab or carriage return first hides one from a quick look).
bool StartsLikeAFormula(const QString& text)
{
    // The empty check comes first because front() must not be called on an empty string.
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

// A text field, written so that no spreadsheet runs it: one that would
// begin like a formula, or with the apostrophe that protects one, gets an
// apostrophe in front and is quoted. ReadTextField takes the apostrophe off.
QByteArray CsvField(const QString& text)
{
    // A text that already begins with an apostrophe is guarded too; otherwise a note '=x would be
    // written unchanged and come back as =x. With the guard it is written as ''=x and loses just
    // one apostrophe on reading.
    const bool guarded = StartsLikeAFormula(text) || text.startsWith(u'\'');
    QByteArray bytes = (guarded ? QStringLiteral("'") + text : text).toUtf8();
    if (guarded || bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled as well.
        bytes.replace('"', "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

// Undoes CsvField, dropping the apostrophe only where CsvField would have put one: '=x becomes =x,
// while a hand-written 'bob keeps its apostrophe.
QString ReadTextField(const QString& field)
{
    if (field.startsWith(u'\'')) {
        const QString rest = field.mid(1);
        if (StartsLikeAFormula(rest) || rest.startsWith(u'\''))
            return rest;
    }
    return field;
}

// The records of a CSV text (RFC 4180: quoted fields may hold commas,
// doubled quotes and line breaks), each with the line it starts on.
struct CsvRecord
{
    int line = 0;
    QStringList fields;
    QString error;
};

// Walks the text once, with `quoted` true inside quotes and `wasQuoted` true from the opening
// quote to the end of the field. The line a,"b ""c""" gives the fields a and b "c". Malformed
// records are still returned, with `error` set, so that the caller can report them by line.
QList<CsvRecord> SplitCsv(const QString& text)
{
    QList<CsvRecord> records;
    CsvRecord record{1, {}, {}};
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    const auto endRecord = [&](int nextLine) {
        record.fields.append(field);
        // An empty line is dropped, but a line holding just "" is a record with one empty field;
        // `wasQuoted` tells them apart.
        const bool blank = record.fields.size() == 1 && field.isEmpty() && !wasQuoted;
        if (!blank)
            records.append(record);
        record = CsvRecord{nextLine, {}, {}};
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the field, yet they count, so later records
                // keep their true starting line.
                line += c == u'\n';
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            record.fields.append(field);
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line break; without the skip the LF would count a second line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord(++line);
        } else if (wasQuoted) {
            record.error = QStringLiteral("text after a closing quote");
            field += c;
        } else {
            field += c;
        }
    }
    if (quoted)
        record.error = QStringLiteral("a quote is not closed");
    // Stores a last record that has no line break after it. After a final line break nothing is
    // pending, so no extra record appears.
    if (!field.isEmpty() || !record.fields.isEmpty() || wasQuoted || !record.error.isEmpty())
        endRecord(line);
    return records;
}

} // namespace

WatchEntry WatchEntry::forServerName(const QByteArray& sent, const QString& note,
                                     const QDateTime& added)
{
    return WatchEntry{0, Kind::Name, CleanName(sent).trimmed(), note, added};
}

// Gives an empty string for an address pattern that does not parse and for a name of blanks only;
// ReadWatchlistCsv relies on this to refuse the line.
QString NormalizedWatchPattern(WatchEntry::Kind kind, const QString& pattern)
{
    if (kind == WatchEntry::Kind::Name)
        return pattern.trimmed();
    const std::optional<AddressPattern> address = ParseAddressPattern(pattern);
    return address ? QString::fromLatin1(address->text()) : QString();
}

QList<WatchMatch> MatchWatchlist(const QList<WatchEntry>& entries, const QList<SeenPlayer>& players)
{
    QStringList folded;
    // With no entries the folded list stays empty, which is harmless because the overload returns
    // before it looks at the names.
    if (!entries.isEmpty())
        for (const SeenPlayer& player : players)
            folded.append(FoldedName(CleanName(player.name)));
    return MatchWatchlist(entries, players, folded);
}

QList<WatchMatch> MatchWatchlist(const QList<WatchEntry>& entries, const QList<SeenPlayer>& players,
                                 const QStringList& foldedNames)
{
    QList<WatchMatch> matches;
    if (entries.isEmpty())
        return matches;
    // Patterns are read and folded once, not once per player.
    QList<std::optional<AddressPattern>> patterns;
    // Both lists get one element per entry, a placeholder where the kind does not fit, so that the
    // entry's index is valid in each.
    QStringList foldedPatterns;
    for (const WatchEntry& entry : entries) {
        const bool name = entry.kind == WatchEntry::Kind::Name;
        patterns.append(name ? std::nullopt : ParseAddressPattern(entry.pattern));
        foldedPatterns.append(name ? FoldedName(entry.pattern) : QString());
    }
    for (int p = 0; p < players.size(); ++p) {
        const QString& folded = foldedNames.at(p);
        for (int e = 0; e < entries.size(); ++e) {
            // An empty folded pattern must be ruled out, since contains() is true for an empty
            // string and the entry would match everyone. An address pattern that does not parse
            // matches nobody.
            const bool match =
                entries[e].kind == WatchEntry::Kind::Name
                    ? !foldedPatterns[e].isEmpty() && folded.contains(foldedPatterns[e])
                    : patterns[e] && !players[p].address.isEmpty() &&
                          patterns[e]->contains(players[p].address);
            if (match)
                matches.append({p, e});
        }
    }
    return matches;
}

QList<WatchArrival> WatchArrivals::match(const QByteArray& server, const QList<WatchEntry>& entries,
                                         const QList<SeenPlayer>& players)
{
    QList<WatchArrival> arrivals;
    // When the entries are gone but the last poll had matches, the work goes on, so that the
    // stored set is replaced by an empty one.
    if (entries.isEmpty() && m_matched.value(server).isEmpty())
        return arrivals;
    QStringList folded;
    for (const SeenPlayer& player : players)
        folded.append(foldedName(player.name));
    const QSet<QString> before = m_matched.value(server);
    QSet<QString> matched;
    for (const WatchMatch& match : MatchWatchlist(entries, players, folded)) {
        // Entry 7 and the folded name bob give 7/bob. Entries need distinct ids here, and players
        // whose folded names are equal share a key.
        const QString key = QString::number(entries.at(match.entry).id) + QLatin1Char('/') +
                            folded.at(match.player);
        matched.insert(key);
        // Compared with `before`, not with the set being filled, so two players sharing a key in
        // one poll are marked alike.
        arrivals.append({match.player, match.entry, !before.contains(key)});
    }
    m_matched.insert(server, matched);
    return arrivals;
}

// The reference points into the cache and holds only until the next call, which may clear or grow
// it; match() copies it at once.
const QString& WatchArrivals::foldedName(const QByteArray& sent)
{
    // Emptying the whole cache costs only folding the names again. It happens before the lookup,
    // so the returned entry is not wiped.
    if (m_folded.size() >= kMaxFoldedNames)
        m_folded.clear();
    auto it = m_folded.find(sent);
    if (it == m_folded.end())
        it = m_folded.insert(sent, FoldedName(CleanName(sent)));
    return *it;
}

QByteArray WatchlistCsv(const QList<WatchEntry>& entries)
{
    QByteArray out = QByteArray(kHeader) + "\r\n";
    for (const WatchEntry& entry : entries) {
        out += entry.kind == WatchEntry::Kind::Name ? "name," : "address,";
        out += CsvField(entry.pattern) + ',' + CsvField(entry.note) + ',';
        // An entry without a valid time gets an empty last field, which the reader accepts.
        out += entry.added.toUTC().toString(Qt::ISODate).toLatin1() + "\r\n";
    }
    return out;
}

WatchCsvRead ReadWatchlistCsv(const QByteArray& csv)
{
    WatchCsvRead read;
    QByteArray bytes = csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // Invalid bytes decode to a replacement character, so encoding the text again gives different
    // bytes.
    if (text.toUtf8() != bytes) {
        read.errors.append(QStringList{QStringLiteral("The file is not UTF-8 text")});
        return read;
    }
    const QList<CsvRecord> records = SplitCsv(text);
    if (records.isEmpty() ||
        records.first().fields.join(u',').trimmed() != QLatin1String(kHeader)) {
        read.errors.append(
            QStringLiteral("Line 1: the header must be \"%1\"").arg(QLatin1String(kHeader)));
        return read;
    }
    // A bad line adds an error and is skipped while the others are still read, so `entries` and
    // `errors` can both be filled.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvRecord& record = records[i];
        const auto bad = [&](const QString& why) {
            read.errors.append(QStringLiteral("Line %1: %2").arg(record.line).arg(why));
        };
        if (!record.error.isEmpty()) {
            bad(record.error);
            continue;
        }
        if (record.fields.size() != 4) {
            bad(QStringLiteral("%1 fields, not 4 (kind,pattern,note,added)")
                    .arg(record.fields.size()));
            continue;
        }
        const QString kindText = record.fields[0].trimmed();
        WatchEntry entry;
        if (kindText == QLatin1String("name")) {
            entry.kind = WatchEntry::Kind::Name;
        } else if (kindText == QLatin1String("address")) {
            entry.kind = WatchEntry::Kind::Address;
        } else {
            bad(QStringLiteral("the kind \"%1\" is neither name nor address").arg(kindText));
            continue;
        }
        const QString pattern = ReadTextField(record.fields[1]);
        entry.pattern = NormalizedWatchPattern(entry.kind, pattern);
        if (entry.pattern.isEmpty()) {
            bad(entry.kind == WatchEntry::Kind::Name
                    ? QStringLiteral("the name is empty")
                    : QStringLiteral("\"%1\" is not an address, prefix or block").arg(pattern));
            continue;
        }
        entry.note = ReadTextField(record.fields[2]);
        const QString addedText = record.fields[3].trimmed();
        entry.added = QDateTime::fromString(addedText, Qt::ISODate);
        // An empty time is allowed and leaves `added` invalid; only text that cannot be read as a
        // time is an error.
        if (!addedText.isEmpty() && !entry.added.isValid()) {
            bad(QStringLiteral("\"%1\" is not a date and time (ISO 8601)").arg(addedText));
            continue;
        }
        read.entries.append(entry);
    }
    return read;
}

} // namespace ot::history
