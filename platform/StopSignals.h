// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

namespace ot {

// The signals a long-running command-line action answers, brought into the
// event loop: on POSIX SIGTERM and SIGINT (stop) and SIGHUP (read the
// configuration again), through a self-pipe that the handler writes and a
// socket notifier reads; on Windows Ctrl+C, Ctrl+Break and the console's
// close (stop). One instance per process; the handlers are the system's
// again once it is gone.
class StopSignals final : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    // False when the signals could not be caught (the reason in `error`).
    bool install(QString* error);

signals:
    void stopAsked(int signalNumber);
    void reloadAsked();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ot
