// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the command-line program as a separate process while this process's
// event loop keeps running (the simulated servers live in it).
#include "storage/PasswordProtection.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace ot::cli {

inline const QByteArray kPrefix(4, '\xFF');

// Arguments as the program takes them.
inline QByteArrayList Args(std::initializer_list<const char*> words)
{
    QByteArrayList list;
    for (const char* w : words)
        list.append(QByteArray(w));
    return list;
}

// The text form with the response time, which varies, written as "ping_ms\tN".
inline QByteArray MaskPing(const QByteArray& text)
{
    QString masked = QString::fromLatin1(text);
    masked.replace(
        QRegularExpression(QStringLiteral("^ping_ms\t\\d+$"), QRegularExpression::MultilineOption),
        QStringLiteral("ping_ms\tN"));
    return masked.toLatin1();
}

struct CliRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of the runs: this one's, on a UTF-8 terminal.
inline QProcessEnvironment CliEnvironment(const QString& locale = QStringLiteral("C.UTF-8"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

// Stored passwords protected with a key file under a temporary configuration
// folder, which the command-line processes find through the same
// environment, for as long as it lives.
struct KeyFileScope
{
    QTemporaryDir config;
    QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");

    KeyFileScope()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        PasswordProtection::reset();
        PasswordProtection::setConfigFolder(config.path() + QStringLiteral("/ostrel-tarvex"));
    }
    ~KeyFileScope()
    {
        PasswordProtection::reset();
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        if (!savedBus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    }
    KeyFileScope(const KeyFileScope&) = delete;
    KeyFileScope& operator=(const KeyFileScope&) = delete;
};

inline CliRun RunCli(const QStringList& args, const QByteArray& input = {},
                     const QString& program = QStringLiteral(OT_CLI_PATH),
                     const QProcessEnvironment& env = CliEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    CliRun run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    // The simulated server lives in this process: keep its event loop running.
    run.finished = test::WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace ot::cli
