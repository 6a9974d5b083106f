// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/TableFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The value rules of the allow-vote and gear calculators, apart from any
// window: the rows of a calculator table, their sums and the command text.
namespace ot {

// g_AllowVote: one bit for each of the thirty vote types.
inline constexpr qint32 kAllowVoteMax = 1073741823; // 2^30 - 1
// g_Gear: one bit for each of the six weapon groups that can be taken away.
inline constexpr qint32 kGearMax = 63;

inline constexpr char kAllowVoteCommand[] = "Set g_AllowVote";
inline constexpr char kGearCommand[] = "Set g_Gear";

// One row of data/VoteTypes.db or data/GearTypes.db.
struct CalculatorRow
{
    QByteArray name; // the vote type or gear group as the user sees it
    qint32 value = 0;
    bool checked = false;

    friend bool operator==(const CalculatorRow&, const CalculatorRow&) = default;
};

// The sum of the values of the checked rows; no checked row gives 0. Values
// are added, not or-ed, so a value held by two checked rows counts twice.
// A sum beyond the 32-bit range stays at the nearest end of it, so it crops
// like any other sum that is too large or too small.
qint32 AllowVoteValue(const QList<CalculatorRow>& rows);

// 63 minus the same sum: a checked row is gear that stays available, the
// result the mask of the gear taken away.
qint32 GearValue(const QList<CalculatorRow>& rows);

// Crops a value into [minimum, maximum], as the value boxes do.
qint32 CropValue(qint64 value, qint32 minimum, qint32 maximum);

// "<caption> <value text>", e.g. "Set g_AllowVote 11".
QString CalculatorCommandText(const QString& caption, const QString& valueText);

struct CalculatorRowsResult
{
    QList<CalculatorRow> rows;
    QString error; // the conversion error of the first checked row whose value is not an integer

    bool ok() const { return error.isEmpty(); }
};

// The data rows of a calculator table (row 0, the header, is not among them:
// cell 1 is the name, cell 2 the value text) with their check marks, in
// order. Only the values of checked rows are converted; the first one that
// is not an integer stops the conversion with its error and no rows. An
// unchecked row's value is converted when it can be and is 0 otherwise:
// it counts for nothing either way.
CalculatorRowsResult CalculatorRows(const TableRows& dataRows, const QList<bool>& checked);

} // namespace ot
