// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Colors.h"
#include "ProgramFolder.h"
#include "StorageResult.h"
#include "base/AnswerSilence.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// The keys of settings.ini and ProgramSettings, the settings
// of the current run: loaded once at start, held for the run, saved by the
// settings window.
namespace ot {

namespace settings_keys {
inline constexpr char kGeneral[] = "General";
inline constexpr char kGameExePath[] = "Game Exe Path";
inline constexpr char kStatusOnConnect[] = "Status On Connect";
inline constexpr char kReceiveTimeout[] = "Receive Timeout";
inline constexpr char kColors[] = "Colors";
inline constexpr char kConsoleBgColor[] = "Console BG Color";
inline constexpr char kConsoleFontColor[] = "Console Font Color";
inline constexpr char kMessages[] = "Messages";
inline constexpr char kShowVoteWarning[] = "Show Vote Warning";
inline constexpr char kEndpoints[] = "Endpoints";
inline constexpr char kUpdateEndpoint[] = "UpdateEndpoint";
inline constexpr char kGeoIpEndpoint[] = "GeoIpEndpoint";
inline constexpr char kSupportAddress[] = "SupportAddress";
// Player slots and quick answers.
inline constexpr char kPlayerSlots[] = "Player Slots";
inline constexpr char kAnswerSilence[] = "Answer Silence";
// Read when Answer Silence is missing: the setting of earlier versions (0 was
// their default, off).
inline constexpr char kQuickAnswerSilence[] = "Quick Answer Silence";
// The console's own records: the command history and the session log.
inline constexpr char kConsole[] = "Console";
inline constexpr char kCommandHistory[] = "Command History";
inline constexpr char kSessionLog[] = "Session Log";
// The player history and the watchlist.
inline constexpr char kPlayerHistory[] = "Player History";
inline constexpr char kRecordPlayers[] = "Record Players";
inline constexpr char kKeepDays[] = "Keep Days";
inline constexpr char kWatchlistSound[] = "Watchlist Sound";
inline constexpr char kMaxSizeMb[] = "Max Size MB";
inline constexpr char kMainWindow[] = "Main Window";
inline constexpr char kLeft[] = "Left";
inline constexpr char kTop[] = "Top";
inline constexpr char kWidth[] = "Width";
inline constexpr char kHeight[] = "Height";
inline constexpr char kMaximized[] = "Maximized";
inline constexpr char kSplitter[] = "Splitter";
inline constexpr char kPlayerColumns[] = "Player Columns";
// The servers overview.
inline constexpr char kOverview[] = "Overview";
inline constexpr char kPollSeconds[] = "Poll Seconds";
} // namespace settings_keys

inline constexpr int kMinReceiveTimeoutMs = 1500;
inline constexpr int kMaxReceiveTimeoutMs = 5000;
inline constexpr int kDefaultReceiveTimeoutMs = 1500;
inline constexpr char kDefaultReceiveTimeoutText[] = "1500 milliseconds";
inline constexpr ColorValue kDefaultConsoleBgColor = 0x001A1A1A;   // "$001A1A1A"
inline constexpr ColorValue kDefaultConsoleFontColor = 0x00FFFFFF; // "ClWhite"

// Days the player history keeps a sighting after it ended.
inline constexpr int kMinHistoryDays = 1;
inline constexpr int kMaxHistoryDays = 3650;
inline constexpr int kDefaultHistoryDays = 90;
// Megabytes the player history may hold before its oldest sightings go.
inline constexpr int kMinHistoryMb = 10;
inline constexpr int kMaxHistoryMb = 100000;
inline constexpr int kDefaultHistoryMb = 500;
// How often the servers overview asks every stored server's status.
inline constexpr int kMinOverviewPollSeconds = 5;
inline constexpr int kMaxOverviewPollSeconds = 300;
inline constexpr int kDefaultOverviewPollSeconds = 10;

struct ProgramSettings
{
    QString gameExePath; // stored in the file system's own 8-bit encoding
    bool statusOnConnect = false;
    int receiveTimeoutMs = kDefaultReceiveTimeoutMs; // 1500..5000
    // The Receive Timeout text as read ("1500 milliseconds" by default). The
    // number above is what counts; saving writes ReceiveTimeoutText of it.
    QByteArray receiveTimeoutText = kDefaultReceiveTimeoutText;
    ColorValue consoleBgColor = kDefaultConsoleBgColor;
    ColorValue consoleFontColor = kDefaultConsoleFontColor;
    // Rcon mode asks the server for its players' slots in the background.
    bool playerSlots = true;
    // Quick answers: the shortest silence that ends an answer (20..1000 ms,
    // base/AnswerSilence.h); 0 is off (the read time-out ends every answer).
    int answerSilenceMs = kDefaultAnswerSilenceMs;

    // [Console], both on unless switched off: Up and Down recall the commands
    // sent, and every console record also goes to a log file of the day.
    bool commandHistory = true;
    bool sessionLog = true;

    // [Player History]: polls are recorded unless switched off (what is kept
    // stays readable), sightings are deleted after historyDays (1..3650) and,
    // oldest first, when the file holds more than historyMaxMb (10..100000),
    // and a watched player's arrival plays a sound unless switched off.
    bool recordPlayers = true;
    int historyDays = kDefaultHistoryDays;
    int historyMaxMb = kDefaultHistoryMb;
    bool watchlistSound = true;

    // [Overview]: the period of the servers overview's polls, 5..300 s.
    int overviewPollSeconds = kDefaultOverviewPollSeconds;
};

// A stored Answer Silence: 0 (off) or held to 20..1000; a text that is no
// number gives `fallback`.
int AnswerSilenceFromText(const QByteArray& text, int fallback = kDefaultAnswerSilenceMs);

// The Receive Timeout rule: only the digits of the text, as a decimal number
// of milliseconds, held to 1500..5000; a text without any digit gives 1500.
int ReceiveTimeoutFromText(const QByteArray& text);

// The number followed by " milliseconds", as the settings window shows it.
QByteArray ReceiveTimeoutText(int milliseconds);

// Loads, in the settings window's order: Game Exe Path, Status On Connect, Receive
// Timeout, Console BG Color, Console Font Color. A missing file or key gives
// the default; so does a colour text that cannot be read or is not a plain
// colour.
ProgramSettings LoadProgramSettings(const QString& iniPath = SettingsFilePath());

// Saves in the same order (then Player Slots and Answer Silence, and the [Console]
// keys), all keys in one replacement of the file; when it cannot be written ("Unable to
// write to <full path>") the old file stays.
WriteResult SaveProgramSettings(const ProgramSettings& settings,
                                const QString& iniPath = SettingsFilePath());

// [Endpoints]: the outside services, empty (off) unless configured.
struct Endpoints
{
    QString updateEndpoint;
    QString geoIpEndpoint;
    QString supportAddress;
};

Endpoints ReadEndpoints(const QString& iniPath = SettingsFilePath());

// [Messages] Show Vote Warning: true means the allow-vote warning is NOT
// shown ("Don't show this message again." was ticked). Default false.
bool ReadShowVoteWarning(const QString& iniPath = SettingsFilePath());
WriteResult WriteShowVoteWarning(bool value, const QString& iniPath = SettingsFilePath());

// [Main Window]: where the main window was and how it was divided, as it
// was closed. Files of earlier versions have no such section: nothing is
// restored then.
struct MainWindowPlace
{
    QRect geometry; // the window's normal (not maximised) frame-less place
    bool maximized = false;
    QList<int> splitter;      // the widths of the player side and the console side
    QList<int> playerColumns; // Score, Ping, Name, Slot, Team, IP
};

// Nothing when the section is missing or its place cannot be read (a
// width or height below one pixel); the lists are empty when unreadable.
std::optional<MainWindowPlace> ReadMainWindowPlace(const QString& iniPath = SettingsFilePath());
WriteResult WriteMainWindowPlace(const MainWindowPlace& place,
                                 const QString& iniPath = SettingsFilePath());

} // namespace ot
