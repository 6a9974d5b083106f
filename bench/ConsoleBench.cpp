// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of writing one command's record (header, highlight passes, answer)
// into consoles of 1,000, 10,000 and 100,000 lines (50 records each, so a
// console grows by 1,000 lines while measured): the document alone, and shown
// in a text view that lays it out and paints it. The smoke run
// (OT_BENCH_SMOKE=1) measures the 1,000-line consoles only.
#include "BenchLimit.h"
#include "console/CommandReply.h"
#include "console/ConsoleDocument.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A typical "status" answer: 20 lines.
QByteArray StatusReply()
{
    QByteArray r = QByteArray(4, '\xFF') +
                   "print\nmap: ut4_turnpike\n"
                   "num score ping name            lastmsg address               qport rate\n"
                   "--- ----- ---- --------------- ------- --------------------- ----- -----\n";
    for (int i = 0; i < 16; ++i)
        r += "  " + QByteArray::number(i) + "     3   48 ^1Player" + QByteArray::number(i) +
             "^7     0 10.0.0." + QByteArray::number(i) + ":27960 1234 25000\n";
    return r;
}

ot::CommandExchange Exchange(const QByteArray& command)
{
    ot::CommandExchange e;
    e.command = command;
    e.ip = "127.0.0.1";
    e.port = "27960";
    e.reply = StatusReply();
    e.outcome = ot::JudgeReply(e.reply);
    return e;
}

// Fills a console up to `lines` lines with ordinary exchanges.
void Fill(ot::ConsoleDocument& console, int lines)
{
    static const QByteArray commands[] = {"status", "players", "serverinfo", "kick 3", "say hi"};
    int i = 0;
    while (console.lineCount() < lines)
        ot::ShowCommandReply(console, Exchange(commands[i++ % 5]));
}

void BM_ShowCommandReply_Document(benchmark::State& state)
{
    ot::ConsoleDocument console;
    Fill(console, static_cast<int>(state.range(0)));
    const ot::CommandExchange e = Exchange("status");
    for (auto _ : state)
        ot::ShowCommandReply(console, e);
    state.counters["lines"] = console.lineCount();
}
BENCHMARK(BM_ShowCommandReply_Document)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// With a view: the record is written, the view scrolls to the end and the
// pending layout and paint run, as they would before the next input event.
void ScrollToEnd(QTextEdit& view)
{
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

void BM_ShowCommandReply_View(benchmark::State& state)
{
    ot::ConsoleDocument console;
    Fill(console, static_cast<int>(state.range(0)));
    QTextEdit view;
    view.setReadOnly(true);
    view.resize(640, 480);
    view.setDocument(console.document());
    view.show();
    const ot::CommandExchange e = Exchange("status");
    // The first layout of a big document happens once, when it is first shown;
    // measure the steady state after it.
    for (int i = 0; i < 3; ++i) {
        ot::ShowCommandReply(console, e);
        ScrollToEnd(view);
        QApplication::processEvents();
    }
    for (auto _ : state) {
        ot::ShowCommandReply(console, e);
        ScrollToEnd(view);
        QApplication::processEvents();
    }
    state.counters["lines"] = console.lineCount();
}
BENCHMARK(BM_ShowCommandReply_View)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// A hostile answer of `kilobytes` thousand bytes, a quote after every letter
// (the cleaning removes half of it), and one whose colour codes nest so that
// each removal makes the next: the cleaning alone, and the whole record
// (header, highlights, the cleaned answer) written into an empty console.
QByteArray HostileReply(qsizetype bytes, bool nested)
{
    QByteArray r = QByteArray(4, '\xFF') + "print\n";
    if (nested)
        return r + QByteArray(bytes / 2, '^') + QByteArray(bytes / 2, '7');
    r.reserve(bytes);
    while (r.size() < bytes)
        r += "a\"";
    return r;
}

void BM_CleanHostileAnswer(benchmark::State& state)
{
    const QByteArray reply = HostileReply(state.range(0) * 1000, state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ot::CleanReply(reply));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply.size());
}
BENCHMARK(BM_CleanHostileAnswer)
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->ArgNames({"kB", "nested"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_ShowHostileAnswer_Document(benchmark::State& state)
{
    ot::CommandExchange e;
    e.command = "cvarlist";
    e.ip = "127.0.0.1";
    e.port = "27960";
    e.reply = HostileReply(state.range(0) * 1000, false);
    e.outcome = ot::JudgeReply(e.reply);
    for (auto _ : state) {
        ot::ConsoleDocument console;
        ot::ShowCommandReply(console, e);
    }
}
BENCHMARK(BM_ShowHostileAnswer_Document)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ot::bench::TimeLimit limit("ot_bench_console", 900);
    ot::bench::BenchmarkArguments args(argc, argv, "--benchmark_filter=/1000/");
    benchmark::Initialize(args.argc(), args.argv());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
