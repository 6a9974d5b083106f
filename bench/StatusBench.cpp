// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one status poll on a full server: parse a 64-player answer
// into the displays and the player table (budget: under 1 ms of CPU). The
// smoke run (OT_BENCH_SMOKE=1) measures for a twentieth of a second.
#include "BenchLimit.h"
#include "core/StatusTable.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/StatusSnapshot.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray FullServerAnswer(int players)
{
    QByteArray out = QByteArray(4, '\xFF') + "statusResponse\n";
    // A realistic set of variables, as an engine server sends them.
    const char* const variables[][2] = {
        {"sv_hostname", "^1Urban ^7Terror ^4Public #1"},
        {"g_gametype", "4"},
        {"sv_maxclients", "64"},
        {"mapname", "ut4_turnpike"},
        {"g_needpass", "0"},
        {"version", "ioq3 1.36 linux-x86_64"},
        {"sv_privateClients", "2"},
        {"timelimit", "20"},
        {"fraglimit", "0"},
        {"capturelimit", "0"},
        {"g_matchmode", "0"},
        {"auth_enable", "1"},
        {"sv_maxRate", "25000"},
        {"sv_floodProtect", "1"},
        {"g_allowVote", "536870913"},
        {"g_gear", "0"},
    };
    for (const auto& [name, value] : variables)
        out += QByteArray("\\") + name + '\\' + value;
    out += '\n';
    for (int i = 0; i < players; ++i)
        out += QByteArray::number(i * 3 - 10) + ' ' + QByteArray::number(30 + i) + " \"^" +
               QByteArray::number(i % 10) + "Player^7 " + QByteArray::number(i) + "\"\n";
    return out;
}

void BM_ApplyStatusReply64(benchmark::State& state)
{
    const QByteArray answer = FullServerAnswer(64);
    ot::StatusSnapshot view;
    ot::PlayerTableModel table;
    for (auto _ : state) {
        ot::ApplyStatusReply(answer, false, view, table);
        benchmark::DoNotOptimize(view.barPosition);
    }
    if (view.playerCountText != "64")
        state.SkipWithError("the answer did not parse to 64 players");
    state.SetLabel("answer " + std::to_string(answer.size()) + " bytes");
}
BENCHMARK(BM_ApplyStatusReply64)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ot::bench::TimeLimit limit("ot_bench_status", 300);
    ot::bench::BenchmarkArguments args(argc, argv, "--benchmark_min_time=0.05");
    benchmark::Initialize(args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(*args.argc(), args.argv()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
