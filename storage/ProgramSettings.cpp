// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramSettings.h"

#include "IniFile.h"

#include "base/IntegerConversion.h"

#include <QFile>

#include <algorithm>

namespace ot {

using namespace settings_keys;

// Converts between the text in settings.ini and typed values. LoadProgramSettings fills one
// ProgramSettings, replacing unreadable text with a default and pulling numbers into their bounds;
// SaveProgramSettings applies the numeric bounds again, because the struct's fields can hold
// whatever the caller put there. The endpoints, the vote warning and the main window's place are
// not part of that struct and go straight between the file and their callers. Nothing is cached
// here: each function that takes a path opens its own IniFile, so a ProgramSettings already loaded
// does not follow later changes to the file.
int ReceiveTimeoutFromText(const QByteArray& text)
{
    bool anyDigit = false;
    // Cannot overflow however long the text is: 5000 may still take one more digit, giving at most
    // 50009, and from 5001 on further digits are ignored. "99999" stops at 9999 and is then held
    // to 5000.
    qint64 value = 0;
    for (const char c : text) {
        // Other characters are skipped rather than ending the number, so "2,000 ms" gives 2000 and
        // a minus sign has no effect.
        if (c < '0' || c > '9')
            continue;
        anyDigit = true;
        // Past the upper bound the exact number no longer matters.
        if (value <= kMaxReceiveTimeoutMs)
            value = value * 10 + (c - '0');
    }
    if (!anyDigit)
        return kDefaultReceiveTimeoutMs;
    return int(std::clamp<qint64>(value, kMinReceiveTimeoutMs, kMaxReceiveTimeoutMs));
}

QByteArray ReceiveTimeoutText(int milliseconds)
{
    return QByteArray::number(milliseconds) + " milliseconds";
}

// Stricter than the Receive Timeout rule: apart from blanks at the ends the whole text must be a
// number, so "50 ms", an empty text and a number too large for an int all give the fallback. The
// fallback is returned as it is, without being held to the range.
int AnswerSilenceFromText(const QByteArray& text, int fallback)
{
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    return ok ? AnswerSilenceInRange(ms) : fallback;
}

ProgramSettings LoadProgramSettings(const QString& iniPath)
{
    const IniFile ini(iniPath);
    ProgramSettings s;
    s.gameExePath = QFile::decodeName(ini.readText(kGeneral, kGameExePath));
    s.statusOnConnect = ini.readBool(kGeneral, kStatusOnConnect, false);
    s.receiveTimeoutText = ini.readText(kGeneral, kReceiveTimeout, kDefaultReceiveTimeoutText);
    s.receiveTimeoutMs = ReceiveTimeoutFromText(s.receiveTimeoutText);
    // The default colour is stated twice, as the text for a missing key and as the value for a
    // text that cannot be used; change both together.
    s.consoleBgColor = TextToPlainColor(ini.readText(kColors, kConsoleBgColor, "$001A1A1A"),
                                        kDefaultConsoleBgColor);
    s.consoleFontColor = TextToPlainColor(ini.readText(kColors, kConsoleFontColor, "ClWhite"),
                                          kDefaultConsoleFontColor);
    s.playerSlots = ini.readBool(kGeneral, kPlayerSlots, true);
    // Quick answers are on unless switched off; an earlier version's own
    // silence (it had them off by default) is kept as the shortest one.
    const int earlier = AnswerSilenceFromText(ini.readText(kGeneral, kQuickAnswerSilence, "0"), 0);
    // A stored Answer Silence wins, even 0 (off). Without one, an earlier value of 50 is kept as
    // 50, while an earlier 0 gives the default instead of off.
    s.answerSilenceMs = AnswerSilenceFromText(ini.readText(kGeneral, kAnswerSilence, ""),
                                              earlier > 0 ? earlier : kDefaultAnswerSilenceMs);
    s.commandHistory = ini.readBool(kConsole, kCommandHistory, true);
    s.sessionLog = ini.readBool(kConsole, kSessionLog, true);
    s.recordPlayers = ini.readBool(kPlayerHistory, kRecordPlayers, true);
    // Text that is no number gives the default, but a number out of bounds goes to the nearest
    // bound: 0 becomes 1 day and 5000 becomes 3650. The size and the poll period below follow the
    // same rule.
    const std::optional<int> days = ConvertInteger(ini.readText(kPlayerHistory, kKeepDays, "90"));
    s.historyDays =
        days ? std::clamp(*days, kMinHistoryDays, kMaxHistoryDays) : kDefaultHistoryDays;
    s.watchlistSound = ini.readBool(kPlayerHistory, kWatchlistSound, true);
    const std::optional<int> mb = ConvertInteger(
        ini.readText(kPlayerHistory, kMaxSizeMb, QByteArray::number(kDefaultHistoryMb)));
    s.historyMaxMb = mb ? std::clamp(*mb, kMinHistoryMb, kMaxHistoryMb) : kDefaultHistoryMb;
    const std::optional<int> period = ConvertInteger(ini.readText(kOverview, kPollSeconds, "10"));
    s.overviewPollSeconds =
        period ? std::clamp(*period, kMinOverviewPollSeconds, kMaxOverviewPollSeconds)
               : kDefaultOverviewPollSeconds;
    return s;
}

WriteResult SaveProgramSettings(const ProgramSettings& settings, const QString& iniPath)
{
    IniFile ini(iniPath);
    // Only the number is saved; receiveTimeoutText is ignored, so changing that field alone has no
    // effect on the file. 9000 is written as "5000 milliseconds".
    const int timeout =
        std::clamp(settings.receiveTimeoutMs, kMinReceiveTimeoutMs, kMaxReceiveTimeoutMs);
    // The keys in the settings window's order, in one replacement of the
    // file: a save killed midway must not leave new paths with old colours.
    return ini.writeTexts({
        {kGeneral, kGameExePath, QFile::encodeName(settings.gameExePath)},
        {kGeneral, kStatusOnConnect, settings.statusOnConnect ? "1" : "0"},
        {kGeneral, kReceiveTimeout, ReceiveTimeoutText(timeout)},
        {kColors, kConsoleBgColor, ColorToText(settings.consoleBgColor)},
        {kColors, kConsoleFontColor, ColorToText(settings.consoleFontColor)},
        {kGeneral, kPlayerSlots, settings.playerSlots ? "1" : "0"},
        {kGeneral, kAnswerSilence,
         QByteArray::number(AnswerSilenceInRange(settings.answerSilenceMs))},
        {kConsole, kCommandHistory, settings.commandHistory ? "1" : "0"},
        {kConsole, kSessionLog, settings.sessionLog ? "1" : "0"},
        {kPlayerHistory, kRecordPlayers, settings.recordPlayers ? "1" : "0"},
        {kPlayerHistory, kKeepDays,
         QByteArray::number(std::clamp(settings.historyDays, kMinHistoryDays, kMaxHistoryDays))},
        {kPlayerHistory, kWatchlistSound, settings.watchlistSound ? "1" : "0"},
        {kPlayerHistory, kMaxSizeMb,
         QByteArray::number(std::clamp(settings.historyMaxMb, kMinHistoryMb, kMaxHistoryMb))},
        {kOverview, kPollSeconds,
         QByteArray::number(std::clamp(settings.overviewPollSeconds, kMinOverviewPollSeconds,
                                       kMaxOverviewPollSeconds))},
    });
}

Endpoints ReadEndpoints(const QString& iniPath)
{
    const IniFile ini(iniPath);
    // The values fill Endpoints by position and all are strings, so a different order here or in
    // the struct would still compile and swap the services.
    return {QString::fromLatin1(ini.readText(kEndpoints, kUpdateEndpoint)),
            QString::fromLatin1(ini.readText(kEndpoints, kGeoIpEndpoint)),
            QString::fromLatin1(ini.readText(kEndpoints, kSupportAddress))};
}

bool ReadShowVoteWarning(const QString& iniPath)
{
    return IniFile(iniPath).readBool(kMessages, kShowVoteWarning, false);
}

WriteResult WriteShowVoteWarning(bool value, const QString& iniPath)
{
    return IniFile(iniPath).writeBool(kMessages, kShowVoteWarning, value);
}

namespace {

// All or nothing: "620, 380" gives both numbers, but one bad or negative part, as in "620,x",
// empties the whole list, so that no width moves to the wrong column. An empty text splits into
// one empty part and gives an empty list too.
QList<int> NumbersFromText(const QByteArray& text)
{
    QList<int> numbers;
    for (const QByteArray& part : text.split(',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0)
            return {};
        numbers.append(n);
    }
    return numbers;
}

QByteArray TextOfNumbers(const QList<int>& numbers)
{
    QByteArrayList parts;
    for (const int n : numbers)
        parts.append(QByteArray::number(n));
    return parts.join(',');
}

} // namespace

std::optional<MainWindowPlace> ReadMainWindowPlace(const QString& iniPath)
{
    const IniFile ini(iniPath);
    // A missing key reads as empty text, which is no number, so it counts the same as an
    // unreadable one.
    auto number = [&ini](const char* key) -> std::optional<int> {
        bool ok = false;
        const int n = ini.readText(kMainWindow, key).trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    const auto left = number(kLeft);
    const auto top = number(kTop);
    const auto width = number(kWidth);
    const auto height = number(kHeight);
    // Left and top may be negative, as on a screen to the left of the main one; only the size has
    // a lower limit. The presence tests must come before the values are used.
    if (!left || !top || !width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    MainWindowPlace place;
    place.geometry = QRect(*left, *top, *width, *height);
    place.maximized = ini.readBool(kMainWindow, kMaximized, false);
    place.splitter = NumbersFromText(ini.readText(kMainWindow, kSplitter));
    place.playerColumns = NumbersFromText(ini.readText(kMainWindow, kPlayerColumns));
    return place;
}

WriteResult WriteMainWindowPlace(const MainWindowPlace& place, const QString& iniPath)
{
    const QRect& g = place.geometry;
    // Width and height are stored rather than the right and bottom edges, matching the QRect
    // constructor that reads them back.
    return IniFile(iniPath).writeTexts({
        {kMainWindow, kLeft, QByteArray::number(g.x())},
        {kMainWindow, kTop, QByteArray::number(g.y())},
        {kMainWindow, kWidth, QByteArray::number(g.width())},
        {kMainWindow, kHeight, QByteArray::number(g.height())},
        {kMainWindow, kMaximized, place.maximized ? "1" : "0"},
        {kMainWindow, kSplitter, TextOfNumbers(place.splitter)},
        {kMainWindow, kPlayerColumns, TextOfNumbers(place.playerColumns)},
    });
}

} // namespace ot
