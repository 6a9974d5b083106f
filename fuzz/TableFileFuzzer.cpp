// SPDX-License-Identifier: GPL-3.0-or-later
// A table file as the list window and the calculators read it, and what the
// writer makes of the rows: it reads back identically through the grid
// reader, and through the record reader cut to 80 (the writer quotes a value
// with blanks or tabs at its ends, which the reader would trim). Values with
// line breaks are put in on purpose: the writer must refuse them. All in
// memory, so a run reaches millions of inputs.
#include "FuzzSupport.h"

#include "storage/TableFile.h"

namespace {

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.mid(b, e - b);
}

// What ReadRecordTable makes of a value the writer wrote.
QByteArray AsRecordValue(const QByteArray& value)
{
    return value.left(ot::kRecordValueLimit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const bool breakIn = input.ConsumeBool();
    const QByteArray extra = fuzz::Bytes(input.ConsumeRandomLengthString(16));
    TableRows rows = ParseTableFile(fuzz::Bytes(input.ConsumeRemainingBytesAsString()));
    for (const QByteArrayList& row : rows)
        fuzz::Require(row.size() == rows.first().size(), "every row has the same width");

    // A value with a line break in some cell: the writer refuses the rows.
    if (breakIn && !rows.isEmpty() && !rows.back().isEmpty()) {
        TableRows broken = rows;
        broken.back().back() = extra + '\n' + extra;
        fuzz::Require(!FormatTableFile(broken), "a line break is refused");
    }

    const std::optional<QByteArray> bytes = FormatTableFile(rows);
    fuzz::Require(bytes.has_value(), "rows read from a file have no line break and write");
    fuzz::Require(ParseTableFile(*bytes) == rows, "written rows read back the same");

    // The record reader, over the same bytes, with the header's own names.
    if (rows.size() < 2)
        return 0;
    // Names match without regard to letter case: distinct ones only.
    QByteArrayList names;
    QByteArrayList lower;
    for (const QByteArray& name : rows.front()) {
        const QByteArray trimmed = TrimBlanks(name);
        // Password columns are unprotected on reading: that needs a key.
        if (trimmed.isEmpty() || name.contains(',') || name.contains('"') ||
            lower.contains(trimmed.toLower()) || trimmed.toLower() == "modpass" ||
            trimmed.toLower() == "rconpass")
            return 0;
        names.append(trimmed);
        lower.append(trimmed.toLower());
    }
    const RecordTableResult records = ParseRecordTable(*bytes, names, QStringLiteral("t.db"));
    fuzz::Require(records.ok(), "a header of distinct names reads");
    fuzz::Require(records.records.size() == rows.size() - 1, "one record per row");
    for (qsizetype r = 1; r < rows.size(); ++r)
        for (qsizetype c = 0; c < names.size(); ++c)
            fuzz::Require(records.records[r - 1].values[c] == AsRecordValue(rows[r][c]),
                          "both readers agree");
    return 0;
}
