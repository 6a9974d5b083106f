// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopSignals.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ot {

namespace {

// Caught signals reach the event loop as bytes in a pipe. OnSignal() writes the signal's number,
// the notifier on the read end wakes, and its slot turns the bytes into stopAsked() or
// reloadAsked(). The pipe is file-level state because a signal handler is given no object.
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int number)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds a wake-up: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

struct StopSignals::Impl
{
    std::unique_ptr<QSocketNotifier> notifier;
    bool installed = false;
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

StopSignals::~StopSignals()
{
    if (!d->installed)
        return;
    // The handlers go before the pipe does, or a late signal would write to a closed or reused
    // descriptor.
    for (const int s : kSignals)
        std::signal(s, SIG_DFL);
    d->notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool StopSignals::install(QString* error)
{
    if (d->installed)
        return true;
    if (::pipe(g_pipe) != 0) {
        *error =
            QStringLiteral("Cannot catch signals: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Without O_NONBLOCK the slot's read loop would block once the pipe is empty, and a full pipe
    // would block the handler.
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    d->notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        ssize_t n = 0;
        while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == SIGHUP)
                    emit reloadAsked();
                else
                    emit stopAsked(bytes[i]);
            }
        }
    });
    // Caught last: the handler needs the pipe to exist.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &action, nullptr);
    d->installed = true;
    return true;
}

} // namespace ot
