// SPDX-License-Identifier: GPL-3.0-or-later
// How fast players.sqlite grows when every name keeps changing: 10 servers
// of 64 players each, every player under a new name every 5 s, polled every
// 2.5 s, the polls of one period written in one transaction as the
// recorder writes them. A scaled stretch of time is simulated and the
// growth per day extrapolated from it; then the same with a size bound,
// where the oldest sightings go as the recorder removes them.
//
//   ot_bench_history_growth [MINUTES [BOUND_MB]]   (default 20 minutes, 20 MB)
#include "history/PlayerHistory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>

namespace {

using namespace ot::history;

constexpr int kServers = 10;
constexpr int kPlayers = 64;
constexpr int kPeriodMs = 2500;
constexpr int kNameChangeMs = 5000;

qint64 FileBytes(const QString& path)
{
    qint64 total = 0;
    for (const char* suffix : {"", "-wal"})
        total += QFileInfo(path + QLatin1String(suffix)).size();
    return total;
}

struct Run
{
    qint64 bytes = 0;    // the file and its log at the end
    qint64 maxBytes = 0; // the most they came to
    qint64 removed = 0;  // sightings deleted for the bound
    double seconds = 0;  // of CPU and disk, for the whole stretch
};

Run Simulate(const QString& path, int minutes, qint64 bound)
{
    PlayerHistory history;
    if (!history.open(path).ok()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    Run run;
    QElapsedTimer took;
    took.start();
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    const int periods = minutes * 60000 / kPeriodMs;
    for (int p = 0; p < periods; ++p) {
        const qint64 at = qint64(p) * kPeriodMs;
        const qint64 generation = at / kNameChangeMs;
        QList<PollRecord> polls;
        for (int s = 0; s < kServers; ++s) {
            PollRecord poll{{"198.51.100." + QByteArray::number(s + 1), 27960},
                            start.addMSecs(at),
                            kPeriodMs,
                            {}};
            for (int i = 0; i < kPlayers; ++i)
                poll.players.append({"^" + QByteArray::number(i % 10) + "Player" +
                                         QByteArray::number(i) + "-" +
                                         QByteArray::number(generation),
                                     i, "203.0.113." + QByteArray::number(i + 1)});
            polls.append(poll);
        }
        if (!history.recordPolls(polls)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(history.lastError()));
            std::exit(1);
        }
        if (bound > 0 && history.usedBytes() > bound)
            run.removed += history.trimTo(bound / 10 * 9);
        run.maxBytes = std::max(run.maxBytes, FileBytes(path));
    }
    run.seconds = took.elapsed() / 1000.0;
    history.close();
    run.bytes = FileBytes(path);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const qint64 boundMb = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir dir;
    const double scale = 24.0 * 60.0 / minutes;

    const Run open = Simulate(dir.filePath(QStringLiteral("open.sqlite")), minutes, 0);
    std::printf("%d servers x %d players, a new name every %d s, polled every %.1f s, "
                "%d simulated minutes\n",
                kServers, kPlayers, kNameChangeMs / 1000, kPeriodMs / 1000.0, minutes);
    std::printf("no bound:   %.1f MB after %d min (%.2f s to write) -> %.2f GB a day\n",
                open.bytes / 1e6, minutes, open.seconds, open.bytes * scale / 1e9);

    const qint64 bound = boundMb * 1024 * 1024;
    const Run bounded = Simulate(dir.filePath(QStringLiteral("bounded.sqlite")), minutes, bound);
    std::printf("%lld MB bound: %.1f MB after %d min, at most %.1f MB (file and log), "
                "%lld sightings removed (%.2f s to write)\n",
                static_cast<long long>(boundMb), bounded.bytes / 1e6, minutes,
                bounded.maxBytes / 1e6, static_cast<long long>(bounded.removed), bounded.seconds);
    return 0;
}
