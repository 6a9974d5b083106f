// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileAccess.h"
#include "StorageResult.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <optional>

// The comma-separated table files under data/: servers.db,
// RconCmds.db, ModCmds.db, VoteTypes.db, GearTypes.db. Text is 8-bit bytes,
// used without any character-set conversion. No reader or writer creates the
// data folder; every writer replaces its file atomically.
namespace ot {

using TableRows = QList<QByteArrayList>;

// ReadRecordTable hands every value over cut to this many characters.
inline constexpr qsizetype kRecordValueLimit = 80;

struct TableReadResult
{
    TableRows rows; // row 0 is the header line; every row has the same number of cells
    QString error;  // a missing or unreadable file: the text for the error box

    bool ok() const { return error.isEmpty(); }
};

// The file as rows of text cells, for the grids of the list window and the
// calculators. The number of columns is that of the longest line; shorter
// rows are filled with empty cells; an empty line is a row of empty cells.
TableReadResult ReadTableFile(const QString& path);
// The same rows from the bytes of a file.
TableRows ParseTableFile(const QByteArray& bytes);

// The file as rows of cells that hold what ReadRecordTable reads, for the
// list window's grids: every line split at the commas outside quotes, blanks
// and tabs trimmed at both ends of each value, then one pair of enclosing
// quotes removed (a doubled quote inside becoming one). Nothing is cut or
// unprotected. Rows are padded and empty lines kept as ReadTableFile's.
TableReadResult ReadRecordCells(const QString& path);
TableRows ParseRecordCells(const QByteArray& bytes);

// Writes every row, header first, each with as many fields as the longest
// row, lines ended by CR LF, and replaces the file. A record's value with a
// blank or tab at either end is quoted too, so the record reader, which
// trims unquoted values, reads it back as it stands. A value holding CR or LF
// would end its record early: such rows are refused, naming the record and
// the column, and nothing is written. On failure the old file stays and the
// error says why. `readers` says who may read the file (the server list is
// its user's alone).
WriteResult WriteTableFile(const QString& path, const TableRows& rows,
                           detail::FileReaders readers = detail::FileReaders::Anyone);
// The bytes WriteTableFile writes; nothing when a value holds a line break,
// with `error` naming where.
std::optional<QByteArray> FormatTableFile(const TableRows& rows, QString* error = nullptr);

// The first line break in the cells of `rows`: the text that names its
// record and column for a message, or an empty text when there is none.
QString FindLineBreak(const TableRows& rows);
// "the header line" for row 0, "record N" for row N.
QString RecordName(qsizetype row);

// One field as WriteTableFile writes it: quotes doubled; enclosed in quotes
// when it holds a comma or a quote; an empty value becomes "".
QByteArray QuoteTableField(const QByteArray& value);

struct TableRecord
{
    QByteArrayList values;              // one per asked column, in the asked order
    QByteArrayList lostPasswordColumns; // protected passwords that could not be recovered
};

struct RecordTableResult
{
    QList<TableRecord> records;
    QString error; // a header error or an unreadable file; then there are no records

    bool ok() const { return error.isEmpty(); }
};

// What a record reader does with the ModPass and RconPass columns.
enum class StoredPasswords
{
    Unprotect, // read back through UnprotectPassword
    LeaveOut   // read as empty, without touching the key or the credential store
};

// Named records, for the windows that use the data. A missing or empty file
// gives no records and no error. The header's names are matched to
// `columnNames` without regard to letter case and may come in any order; a
// column the header does not name reads as empty. Columns named ModPass or
// RconPass are passed through UnprotectPassword; a protected value that
// cannot be recovered reads as empty and is listed in lostPasswordColumns.
// Every value is cut to kRecordValueLimit characters.
RecordTableResult ReadRecordTable(const QString& path, const QByteArrayList& columnNames,
                                  StoredPasswords passwords = StoredPasswords::Unprotect);
// The same from the bytes of a file; `path` only names it in messages.
RecordTableResult ParseRecordTable(const QByteArray& bytes, const QByteArrayList& columnNames,
                                   const QString& path,
                                   StoredPasswords passwords = StoredPasswords::Unprotect);

} // namespace ot
