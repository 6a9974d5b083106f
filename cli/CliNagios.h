// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ot::cli {

// A monitoring plugin's threshold range: "[@]START:END", START left out
// meaning 0 and "~" minus infinity, END left out (after the colon) plus
// infinity; a bare number N is 0:N. It alerts for a value outside START to
// END, or with "@" for one inside it (the ends included).
struct NagiosRange
{
    std::optional<double> start; // none: minus infinity
    std::optional<double> end;   // none: plus infinity
    bool inside = false;

    bool alerts(double value) const;
    // The range written again with every number divided by `divisor` (a
    // threshold in milliseconds for a value in seconds).
    QByteArray text(double divisor = 1) const;
};

// The range, or nothing when `text` is not one (`error` says why).
std::optional<NagiosRange> ParseNagiosRange(const QByteArray& text, QString* error);

struct NagiosThresholds
{
    std::optional<NagiosRange> warningPlayers;
    std::optional<NagiosRange> criticalPlayers;
    std::optional<NagiosRange> warningPingMs;
    std::optional<NagiosRange> criticalPingMs;

    bool any() const
    {
        return warningPlayers || criticalPlayers || warningPingMs || criticalPingMs;
    }
};

// A monitoring plugin's states, as its exit codes.
enum NagiosState : int
{
    kNagiosOk = 0,
    kNagiosWarning = 1,
    kNagiosCritical = 2,
    kNagiosUnknown = 3,
};

// What the status of one server gives the plugin line.
struct NagiosStatus
{
    bool answered = false;
    int players = 0;
    std::optional<int> maxPlayers;
    QByteArray map; // cleaned, as the status shows it
    qint64 pingMs = 0;
    bool unknown = false; // the target could not be asked: an error of the run
    QString error;        // without an answer: why not
};

struct NagiosResult
{
    int exitCode = kNagiosUnknown;
    QByteArray line; // with its line feed
};

// "OK - 6/16 players on ut4_casa, 12 ms | players=6;;;0;16 ping=0.012s;;;0":
// WARNING or CRITICAL when a threshold alerts, CRITICAL without an answer,
// UNKNOWN for a target that cannot be asked.
NagiosResult NagiosLine(const NagiosStatus& status, const NagiosThresholds& thresholds);

// The line of a run that stops before the server is asked.
NagiosResult NagiosUnknown(const QString& error);

} // namespace ot::cli
