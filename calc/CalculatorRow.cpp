// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalculatorRow.h"

#include "base/IntegerConversion.h"

#include <algorithm>
#include <limits>

namespace ot {

namespace {

// Summed in 64 bits: even 2^32 rows of the largest 32-bit value cannot
// overflow it.
qint64 CheckedSum(const QList<CalculatorRow>& rows)
{
    qint64 sum = 0;
    for (const CalculatorRow& row : rows)
        if (row.checked)
            sum += row.value;
    return sum;
}

// Narrows without wrapping: a sum of 2147483648 becomes 2147483647, not a negative number.
qint32 Saturate(qint64 value)
{
    return CropValue(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

} // namespace

qint32 AllowVoteValue(const QList<CalculatorRow>& rows)
{
    return Saturate(CheckedSum(rows));
}

qint32 GearValue(const QList<CalculatorRow>& rows)
{
    // The subtraction is done in 64 bits, so a large negative sum cannot overflow it. With rows of
    // value 1 and 4 checked the result is 63 - 5 = 58; a sum of 70 gives -7, which is returned as
    // it is, since only the 32-bit ends are enforced here.
    return Saturate(qint64{kGearMax} - CheckedSum(rows));
}

qint32 CropValue(qint64 value, qint32 minimum, qint32 maximum)
{
    // Clamping comes before the cast, so the cast never loses bits. std::clamp needs minimum <=
    // maximum.
    return static_cast<qint32>(std::clamp<qint64>(value, minimum, maximum));
}

QString CalculatorCommandText(const QString& caption, const QString& valueText)
{
    return caption + QLatin1Char(' ') + valueText;
}

CalculatorRowsResult CalculatorRows(const TableRows& dataRows, const QList<bool>& checked)
{
    CalculatorRowsResult result;
    result.rows.reserve(dataRows.size());
    for (qsizetype i = 0; i < dataRows.size(); ++i) {
        const QByteArrayList& cells = dataRows[i];
        CalculatorRow row;
        row.name = cells.value(1);
        // A check list shorter than the table leaves the remaining rows unchecked.
        row.checked = checked.value(i, false);
        const QByteArray valueText = cells.value(2);
        const std::optional<int> value = ConvertInteger(valueText);
        if (row.checked && !value) {
            result.rows.clear();
            result.error = NotAnIntegerMessage(valueText);
            return result;
        }
        row.value = value.value_or(0);
        result.rows.append(row);
    }
    return result;
}

} // namespace ot
