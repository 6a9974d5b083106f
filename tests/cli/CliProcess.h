// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the command-line program as a separate process while this process's
// event loop keeps running (the simulated servers live in it).
#include "support/TestSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

inline CliRun RunCli(const QStringList& args, const QByteArray& input = {},
                     const QString& program = QStringLiteral(OT_CLI_PATH),
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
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
