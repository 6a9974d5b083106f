// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/ProgramSettings.h"
#include "storage/TableFile.h"

// The two versions that the save loop alternates between; they differ in
// every saved value, so any mix of them is visible.
namespace ot::faults {

inline TableRows ServerRows(int version)
{
    TableRows rows{{"ServerName", "IP", "Port", "ModPass", "RconPass"}};
    const QByteArray tag = version ? "new" : "old";
    for (int i = 0; i < 400; ++i)
        rows.append({tag + " server " + QByteArray::number(i) + ", with a comma",
                     "127.0.0." + QByteArray::number(i % 250), QByteArray::number(27960 + i), "",
                     ""});
    return rows;
}

inline ProgramSettings Settings(int version)
{
    ProgramSettings s;
    s.gameExePath = version ? QStringLiteral("/games/new/quake3") : QStringLiteral("/games/old/q3");
    s.statusOnConnect = version != 0;
    s.receiveTimeoutMs = version ? 4000 : 2000;
    s.receiveTimeoutText = version ? "4000 milliseconds" : "2000 milliseconds";
    s.consoleBgColor = version ? RgbColor(1, 2, 3) : RgbColor(26, 26, 26);
    s.consoleFontColor = version ? RgbColor(255, 255, 0) : RgbColor(255, 255, 255);
    return s;
}

} // namespace ot::faults
