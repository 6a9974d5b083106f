// SPDX-License-Identifier: GPL-3.0-or-later
// The player history: recording one poll of a full 64-player server
// (budget: 1 ms), and searches over a generated history of 10,000 and
// 1,000,000 sightings (budget: 100 ms at one million) by part of a name,
// address, prefix, server and dates, and "also seen as". The history is
// generated through the same recording calls the program makes. The smoke
// run (OT_BENCH_SMOKE=1) records and searches at 10,000 sightings only.
#include "BenchLimit.h"
#include "history/PlayerHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace ot::history;

namespace {

constexpr int kPlayersPerPoll = 64;
constexpr int kPeriodMs = 60000;

const QDateTime& Start()
{
    static const QDateTime start(QDate(2026, 9, 1), QTime(0, 0), QTimeZone::utc());
    return start;
}

// The generated histories go to a temporary folder, or are kept in (and
// taken again from) OT_BENCH_HISTORY_DIR: generating a million sightings
// takes minutes.
QString FolderPath(const QString& name)
{
    static QTemporaryDir temporary;
    static const QString kept = qEnvironmentVariable("OT_BENCH_HISTORY_DIR");
    return QDir(kept.isEmpty() ? temporary.path() : kept).filePath(name);
}

// A pool of names like the ones players pick, some with colour codes.
QByteArray PlayerName(int k)
{
    static const char* const first[] = {"Dark",  "Snow",  "Red",    "Killer", "Ninja", "Ghost",
                                        "Blue",  "Mad",   "Lucky",  "Silent", "Toxic", "Pro",
                                        "Crazy", "Smoky", "Little", "Big",    "Iron",  "Neo"};
    static const char* const second[] = {"Knight", "Wolf",   "Fox",   "Sniper", "Ace",   "Storm",
                                         "Rider",  "Hunter", "Blade", "Shadow", "Viper", "Raven",
                                         "Bear",   "Panda",  "Tiger", "Eagle",  "Duke",  "Joker"};
    QByteArray name = first[k % 18];
    if (k % 7 == 0)
        name = "^" + QByteArray::number(k % 10) + name + "^7";
    return name + second[(k / 18) % 18] + QByteArray::number(k / 324);
}

// Most players come from one address of their own; every name's address
// is in 10.0.0.0/8 but for a few hundred in 203.0.113.0/24.
QByteArray PlayerAddress(int k)
{
    if (k % 97 == 0)
        return "203.0.113." + QByteArray::number(k % 256);
    return "10." + QByteArray::number((k >> 16) & 255) + '.' + QByteArray::number((k >> 8) & 255) +
           '.' + QByteArray::number(k & 255);
}

// A history of `sightings` sightings: polls of 64 players drawn from a pool
// of a twentieth as many names on eight servers, each poll three periods
// after the last, so every poll starts new sightings.
QString Generate(int sightings)
{
    static std::map<int, QString> made;
    if (const auto it = made.find(sightings); it != made.end())
        return it->second;
    const QString path = FolderPath(QStringLiteral("players-%1.sqlite").arg(sightings));
    if (QFileInfo::exists(path)) {
        made.emplace(sightings, path);
        return path;
    }
    PlayerHistory history;
    if (!history.open(path).ok())
        return {};
    QRandomGenerator random(sightings);
    const int pool = std::max(kPlayersPerPoll * 4, sightings / 20);
    QElapsedTimer timer;
    timer.start();
    for (int poll = 0; poll * kPlayersPerPoll < sightings; ++poll) {
        PollRecord record{{"198.51.100.1", quint16(27960 + poll % 8)},
                          Start().addMSecs(qint64(poll) * 3 * kPeriodMs),
                          kPeriodMs,
                          {}};
        for (int i = 0; i < kPlayersPerPoll; ++i) {
            const int k = int(random.bounded(pool));
            record.players.append({PlayerName(k), i, PlayerAddress(k)});
        }
        if (!history.recordPoll(record))
            return {};
    }
    std::fprintf(stderr, "generated %d sightings in %.1f s\n", sightings,
                 double(timer.elapsed()) / 1000.0);
    made.emplace(sightings, path);
    return path;
}

void BM_RecordPoll64(benchmark::State& state)
{
    PlayerHistory history;
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(FolderPath(QStringLiteral("record.sqlite") + QLatin1String(suffix)));
    if (!history.open(FolderPath(QStringLiteral("record.sqlite"))).ok()) {
        state.SkipWithError("the history did not open");
        return;
    }
    PollRecord record{{"198.51.100.1", 27960}, Start(), 10000, {}};
    for (int i = 0; i < kPlayersPerPoll; ++i)
        record.players.append({PlayerName(i), i, PlayerAddress(i)});
    qint64 polls = 0;
    for (auto _ : state) {
        // One player in eight leaves and a new one takes the slot, as on a
        // busy server; the rest extend their sightings.
        record.time = Start().addMSecs(polls * 10000);
        record.players[int(polls % kPlayersPerPoll)].name = PlayerName(int(1000 + polls));
        if (!history.recordPoll(record)) {
            state.SkipWithError(history.lastError().toStdString().c_str());
            return;
        }
        ++polls;
    }
    state.SetLabel("64 players");
}
BENCHMARK(BM_RecordPoll64)->Unit(benchmark::kMicrosecond);

// Searches one generated history with `query`; the label tells how many
// results the last search found.
void Search(benchmark::State& state, const std::function<HistoryQuery()>& make)
{
    const QString path = Generate(int(state.range(0)));
    PlayerHistory history;
    if (path.isEmpty() || !history.open(path).ok()) {
        state.SkipWithError("the history could not be generated");
        return;
    }
    const HistoryQuery query = make();
    qsizetype found = 0;
    for (auto _ : state)
        found = history.search(query).size();
    state.SetLabel(std::to_string(found) + " results");
}

void BM_SearchNamePart(benchmark::State& state)
{
    Search(state, [] { return QueryFromText(QStringLiteral("knight")); });
}

void BM_SearchRareName(benchmark::State& state)
{
    Search(state, [] { return QueryFromText(QStringLiteral("ninjafox0")); });
}

void BM_SearchShortPart(benchmark::State& state)
{
    Search(state, [] { return QueryFromText(QStringLiteral("x1")); });
}

void BM_SearchAddress(benchmark::State& state)
{
    Search(state, [] { return QueryFromText(QString::fromLatin1(PlayerAddress(5))); });
}

void BM_SearchPrefix(benchmark::State& state)
{
    Search(state, [] { return QueryFromText(QStringLiteral("203.0.113.*")); });
}

void BM_SearchServerAndDates(benchmark::State& state)
{
    Search(state, [] {
        HistoryQuery query;
        query.server = ServerKey{"198.51.100.1", 27963};
        // A day in the middle of the million's month; at 10,000 sightings
        // (eight hours) the first hour.
        query.from = Start().addSecs(3600);
        query.to = Start().addDays(1).addSecs(3600);
        return query;
    });
}

void BM_AlsoSeenAs(benchmark::State& state)
{
    const QString path = Generate(int(state.range(0)));
    PlayerHistory history;
    if (path.isEmpty() || !history.open(path).ok()) {
        state.SkipWithError("the history could not be generated");
        return;
    }
    const QList<Sighting> found = history.search(QueryFromText(QStringLiteral("203.0.113.")));
    if (found.isEmpty()) {
        state.SkipWithError("no sighting to start from");
        return;
    }
    qsizetype names = 0;
    for (auto _ : state)
        names = history.alsoSeenAs(found.first()).names.size();
    state.SetLabel(std::to_string(names) + " other names");
}

void BM_OpenAndCheck(benchmark::State& state)
{
    const QString path = Generate(int(state.range(0)));
    for (auto _ : state) {
        PlayerHistory history;
        if (!history.open(path).ok()) {
            state.SkipWithError("the history did not open");
            return;
        }
    }
}

// What the command line's search opens: no check of the whole file.
void BM_OpenForReading(benchmark::State& state)
{
    const QString path = Generate(int(state.range(0)));
    for (auto _ : state) {
        PlayerHistory history;
        if (!history.openForReading(path).ok()) {
            state.SkipWithError("the history did not open");
            return;
        }
    }
}

#define OT_HISTORY_SIZES(bench)                                                                    \
    BENCHMARK(bench)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)
OT_HISTORY_SIZES(BM_SearchNamePart);
OT_HISTORY_SIZES(BM_SearchRareName);
OT_HISTORY_SIZES(BM_SearchShortPart);
OT_HISTORY_SIZES(BM_SearchAddress);
OT_HISTORY_SIZES(BM_SearchPrefix);
OT_HISTORY_SIZES(BM_SearchServerAndDates);
OT_HISTORY_SIZES(BM_AlsoSeenAs);
OT_HISTORY_SIZES(BM_OpenAndCheck)->Iterations(3);
OT_HISTORY_SIZES(BM_OpenForReading)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ot::bench::TimeLimit limit("ot_bench_history", 1800);
    ot::bench::BenchmarkArguments args(argc, argv, "--benchmark_filter=Record|/10000($|/)");
    benchmark::Initialize(args.argc(), args.argv());
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
