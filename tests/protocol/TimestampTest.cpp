// SPDX-License-Identifier: GPL-3.0-or-later
// The console's timestamp in a fixed locale and time zone: this test runs
// with LC_ALL=en_US.UTF-8 and TZ=UTC (see CMakeLists.txt).
#include "protocol/ReplyText.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace ot;

namespace {

TEST(TimestampTextTest, DateAndLongTimeOfTheSystemLocale)
{
    const struct
    {
        QDateTime when;
        const char* expected;
    } cases[] = {
        // Midnight is the date alone.
        {QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0)), "12/14/26"},
        {QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)), "12/14/26 12:00:01 AM UTC"},
        {QDateTime(QDate(2027, 1, 2), QTime(15, 4, 5)), "1/2/27 3:04:05 PM UTC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimestampText(c.when), QLatin1String(c.expected)) << c.expected;
}

} // namespace
