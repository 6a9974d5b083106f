// SPDX-License-Identifier: GPL-3.0-or-later
// The calculators' value rules, without any window.
#include "calc/CalculatorRow.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ot;

namespace {

// Rows from (value, checked) pairs.
QList<CalculatorRow> Rows(std::initializer_list<std::pair<qint32, bool>> values)
{
    QList<CalculatorRow> rows;
    for (const auto& [value, checked] : values)
        rows.append({"row" + QByteArray::number(rows.size()), value, checked});
    return rows;
}

constexpr qint32 kInt32Max = std::numeric_limits<qint32>::max();
constexpr qint32 kInt32Min = std::numeric_limits<qint32>::min();

TEST(CalculatorValues, SumsOfTheCheckedRows)
{
    struct Case
    {
        const char* what;
        QList<CalculatorRow> rows;
        qint32 allowVote;
        qint32 gear;
    };
    const Case cases[] = {
        {"no rows", {}, 0, 63},
        {"nothing checked", Rows({{1, false}, {2, false}}), 0, 63},
        {"1, 2 and 8", Rows({{1, true}, {2, true}, {4, false}, {8, true}}), 11, 52},
        {"1 and 4", Rows({{1, true}, {2, false}, {4, true}}), 5, 58},
        // Added, not or-ed: a value held by two checked rows counts twice.
        {"duplicate value", Rows({{4, true}, {4, true}}), 8, 55},
        {"all six gear groups",
         Rows({{1, true}, {2, true}, {4, true}, {8, true}, {16, true}, {32, true}}), 63, 0},
        // Beyond 63 the gear rule goes negative; the box crops it to 0.
        {"gear sum above 63", Rows({{32, true}, {32, true}, {16, true}}), 80, -17},
        {"negative value", Rows({{-5, true}, {3, true}}), -2, 65},
        // A sum beyond 32 bits stays at the end of the range, so it crops
        // like any other sum that is too large.
        {"sum beyond 32 bits", Rows({{kInt32Max, true}, {kInt32Max, true}}), kInt32Max, kInt32Min},
        {"sum below 32 bits", Rows({{kInt32Min, true}, {-1, true}}), kInt32Min, kInt32Max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllowVoteValue(c.rows), c.allowVote) << c.what;
        EXPECT_EQ(GearValue(c.rows), c.gear) << c.what;
    }
}

TEST(CalculatorValues, CroppingAtBothEnds)
{
    EXPECT_EQ(CropValue(-1, 0, kAllowVoteMax), 0);
    EXPECT_EQ(CropValue(0, 0, kAllowVoteMax), 0);
    EXPECT_EQ(CropValue(kAllowVoteMax, 0, kAllowVoteMax), kAllowVoteMax);
    EXPECT_EQ(CropValue(qint64{kAllowVoteMax} + 1, 0, kAllowVoteMax), kAllowVoteMax);
    EXPECT_EQ(CropValue(std::numeric_limits<qint64>::max(), 0, kAllowVoteMax), kAllowVoteMax);
    EXPECT_EQ(CropValue(-17, 0, kGearMax), 0);
    EXPECT_EQ(CropValue(64, 0, kGearMax), kGearMax);
    EXPECT_EQ(CropValue(58, 0, kGearMax), 58);
    // The ends of each range, as the windows crop the rules' results.
    EXPECT_EQ(CropValue(GearValue(Rows({{32, true}, {32, true}})), 0, kGearMax), 0);
    EXPECT_EQ(CropValue(AllowVoteValue(Rows({{kAllowVoteMax, true}, {1, true}})), 0, kAllowVoteMax),
              kAllowVoteMax);
}

TEST(CalculatorValues, CommandText)
{
    EXPECT_EQ(CalculatorCommandText(QLatin1String(kAllowVoteCommand), QStringLiteral("11")),
              QStringLiteral("Set g_AllowVote 11"));
    EXPECT_EQ(CalculatorCommandText(QLatin1String(kGearCommand), QStringLiteral("63")),
              QStringLiteral("Set g_Gear 63"));
}

TEST(CalculatorValues, RowsFromGridCells)
{
    const TableRows cells{{"", "reload", "1"},
                          {"x", "restart", "2"},
                          {"", "broken", "two"},
                          {"", "map", " 4"}, // leading blanks are skipped by the conversion
                          {"", "short"}};    // no value cell at all
    // Unchecked rows with bad values count for nothing and stop nothing.
    CalculatorRowsResult r = CalculatorRows(cells, {true, false, false, true, false});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 5);
    EXPECT_EQ(r.rows[0], (CalculatorRow{"reload", 1, true}));
    EXPECT_EQ(r.rows[1], (CalculatorRow{"restart", 2, false}));
    EXPECT_EQ(r.rows[3], (CalculatorRow{"map", 4, true}));
    EXPECT_EQ(AllowVoteValue(r.rows), 5);

    // A checked row whose value is not an integer stops with the conversion error.
    struct Case
    {
        QList<bool> checked;
        QString error;
    };
    const Case errors[] = {
        {{true, false, true}, QStringLiteral("'two' is not a valid integer value")},
        {{false, false, false, false, true}, QStringLiteral("'' is not a valid integer value")},
        // The first bad checked row in order is the one reported.
        {{false, false, true, false, true}, QStringLiteral("'two' is not a valid integer value")},
    };
    for (const Case& c : errors) {
        r = CalculatorRows(cells, c.checked);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.rows.isEmpty());
    }
    // Trailing text fails too: nothing may follow the digits.
    r = CalculatorRows({{"", "a", "8 "}}, {true});
    EXPECT_EQ(r.error, QStringLiteral("'8 ' is not a valid integer value"));
}

} // namespace
