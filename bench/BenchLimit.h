// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every benchmark shares: its size (full, or the smoke run's smallest)
// and a time limit, so that no benchmark can ever hang.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ot::bench {

// Whether OT_BENCH_SMOKE asks for the smallest size: a run of a few seconds
// that only shows the benchmark still works and prints its figures.
inline bool SmokeRun()
{
    const char* value = std::getenv("OT_BENCH_SMOKE");
    return value && *value && std::strcmp(value, "0") != 0;
}

// The command line for a Google Benchmark program: its own arguments, plus
// `smokeArgument` (a filter or a minimum time) in a smoke run.
class BenchmarkArguments final
{
public:
    BenchmarkArguments(int argc, char** argv, std::string smokeArgument)
        : m_smoke(std::move(smokeArgument)), m_args(argv, argv + argc)
    {
        if (SmokeRun())
            m_args.push_back(m_smoke.data());
        m_count = static_cast<int>(m_args.size());
        m_args.push_back(nullptr);
    }
    int* argc() { return &m_count; }
    char** argv() { return m_args.data(); }

private:
    std::string m_smoke;
    std::vector<char*> m_args;
    int m_count = 0;
};

// Ends the process with a message when it is still running `seconds` after
// construction (OT_BENCH_TIME_LIMIT, in seconds, overrides): a benchmark
// stuck on a silent peer or a window that waits for a click stops with
// exit status 3 instead of hanging. `beforeExit` runs first, on the limit's
// own thread (for example to kill a child process).
class TimeLimit final
{
public:
    TimeLimit(std::string name, int seconds, std::function<void()> beforeExit = {})
    {
        if (const char* value = std::getenv("OT_BENCH_TIME_LIMIT"); value && std::atoi(value) > 0)
            seconds = std::atoi(value);
        m_thread = std::thread(
            [this, name = std::move(name), seconds, beforeExit = std::move(beforeExit)] {
                std::unique_lock lock(m_mutex);
                if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; }))
                    return;
                std::fflush(nullptr);
                std::fprintf(stderr, "%s: still running after its time limit of %d s: stopped\n",
                             name.c_str(), seconds);
                if (beforeExit)
                    beforeExit();
                std::_Exit(3);
            });
    }

    ~TimeLimit()
    {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

} // namespace ot::bench
