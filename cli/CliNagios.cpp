// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliNagios.h"

#include "CliText.h"

#include <cmath>

namespace ot::cli {

namespace {

// The whole text must be a finite number: "1e3" gives 1000, while "10ms" and an empty text give
// nothing. "inf" and "nan" convert without an error, hence the second test; a NaN limit would make
// each comparison false.
std::optional<double> Number(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Up to 12 significant digits without trailing zeros, so 200 ms divided by 1000 is written "0.2".
QByteArray NumberText(double value)
{
    return QByteArray::number(value, 'g', 12);
}

// Server text on the plugin's line: control bytes as the text form writes
// them, and no "|", which would start the performance data.
QByteArray LineText(const QByteArray& bytes)
{
    // The bar is replaced last, so the backslash of its escape does not go through TextValue.
    return TextValue(bytes).replace('|', "\\x7C");
}

// "label=value[unit];warning;critical;min[;max]".
QByteArray PerfData(const char* label, const QByteArray& value,
                    const std::optional<NagiosRange>& warning,
                    const std::optional<NagiosRange>& critical, double divisor,
                    const std::optional<int>& max)
{
    // The semicolons are written even for unset thresholds, as fields are known by position: 12
    // players with limits 20 and 30 and 32 slots give "players=12;20;30;0;32", and without limits
    // "players=12;;;0;32".
    QByteArray out = QByteArray(label) + '=' + value + ';';
    if (warning)
        out += warning->text(divisor);
    out += ';';
    if (critical)
        out += critical->text(divisor);
    out += ";0";
    if (max)
        out += ';' + QByteArray::number(*max);
    return out;
}

const char* StateName(int state)
{
    switch (state) {
    case kNagiosOk:
        return "OK";
    case kNagiosWarning:
        return "WARNING";
    case kNagiosCritical:
        return "CRITICAL";
    default:
        break;
    }
    return "UNKNOWN";
}

} // namespace

// Both ends belong to the range and a missing end is open. "10:20" alerts at 9 and 21 but not at
// 10 or 20; "@10:20" does the reverse.
bool NagiosRange::alerts(double value) const
{
    const bool within = (!start || value >= *start) && (!end || value <= *end);
    return inside ? within : !within;
}

QByteArray NagiosRange::text(double divisor) const
{
    QByteArray out = inside ? "@" : "";
    // A start of 0 is left out when there is an end, so 0 to 20 is written "20"; with no end it
    // must stay, as "0:".
    if (!start)
        out += '~';
    else if (*start != 0 || !end)
        out += NumberText(*start / divisor);
    if (start && *start == 0 && end)
        return out + NumberText(*end / divisor);
    out += ':';
    if (end)
        out += NumberText(*end / divisor);
    return out;
}

// Writes to error only on failure.
std::optional<NagiosRange> ParseNagiosRange(const QByteArray& given, QString* error)
{
    const auto fail = [&]() -> std::optional<NagiosRange> {
        *error = QStringLiteral("'%1' is not a threshold range ([@]START:END, START:, ~:END or "
                                "a number)")
                     .arg(QString::fromLatin1(given));
        return std::nullopt;
    };
    NagiosRange range;
    QByteArray text = given;
    if (text.startsWith('@')) {
        range.inside = true;
        text.remove(0, 1);
    }
    const qsizetype colon = text.indexOf(':');
    if (colon < 0) {
        // A bare number N means 0 to N, so "-5" parses but is then turned down because its start
        // lies after its end.
        range.start = 0;
        range.end = Number(text);
        if (!range.end)
            return fail();
    } else {
        // Only the first colon splits: "1:2:3" leaves "2:3" as the end, which is no number. The
        // tests below ask whether a number was read, not whether it is non-zero, so "0:5" passes.
        const QByteArray start = text.left(colon);
        const QByteArray end = text.mid(colon + 1);
        if (start == "~")
            range.start.reset();
        else if (start.isEmpty())
            range.start = 0;
        else if (!(range.start = Number(start)))
            return fail();
        if (!end.isEmpty() && !(range.end = Number(end)))
            return fail();
    }
    if (range.start && range.end && *range.start > *range.end) {
        *error = QStringLiteral("The threshold range '%1' starts after its end")
                     .arg(QString::fromLatin1(given));
        return std::nullopt;
    }
    return range;
}

NagiosResult NagiosLine(const NagiosStatus& status, const NagiosThresholds& thresholds)
{
    // Comes before the answered test, so a check that could not be made is UNKNOWN and not
    // CRITICAL.
    if (status.unknown)
        return NagiosUnknown(status.error);
    NagiosResult result;
    if (!status.answered) {
        result.exitCode = kNagiosCritical;
        result.line = QByteArray("CRITICAL - ") + LineText(status.error.toLatin1()) + '\n';
        return result;
    }
    // An unset threshold never alerts, so a server that answers is OK when none are given.
    const auto alerts = [](const std::optional<NagiosRange>& range, double value) {
        return range && range->alerts(value);
    };
    const double ping = static_cast<double>(status.pingMs);
    // Critical ranges are tried first, as a value may lie in both; either players or ping is
    // enough.
    if (alerts(thresholds.criticalPlayers, status.players) ||
        alerts(thresholds.criticalPingMs, ping))
        result.exitCode = kNagiosCritical;
    else if (alerts(thresholds.warningPlayers, status.players) ||
             alerts(thresholds.warningPingMs, ping))
        result.exitCode = kNagiosWarning;
    else
        result.exitCode = kNagiosOk;
    QByteArray players = QByteArray::number(status.players);
    if (status.maxPlayers)
        players += '/' + QByteArray::number(*status.maxPlayers);
    // Ping is compared and shown in milliseconds but written in seconds in the performance data,
    // hence the divisor of 1000: 45 ms with limits 200 and 500 gives "ping=0.045s;0.2;0.5;0".
    result.line =
        QByteArray(StateName(result.exitCode)) + " - " + players + " players on " +
        LineText(status.map) + ", " + QByteArray::number(status.pingMs) + " ms | " +
        PerfData("players", QByteArray::number(status.players), thresholds.warningPlayers,
                 thresholds.criticalPlayers, 1, status.maxPlayers) +
        ' ' +
        PerfData("ping", QByteArray::number(ping / 1000, 'f', 3) + 's', thresholds.warningPingMs,
                 thresholds.criticalPingMs, 1000, std::nullopt) +
        '\n';
    return result;
}

NagiosResult NagiosUnknown(const QString& error)
{
    return {kNagiosUnknown, "UNKNOWN - " + LineText(error.toLatin1()) + '\n'};
}

} // namespace ot::cli
