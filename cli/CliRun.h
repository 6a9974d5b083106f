// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliTarget.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ot {
class ServerLink;
}

namespace ot::cli {

// Where the command line writes: raw bytes, no conversion.
struct CliOutput
{
    std::function<void(const QByteArray&)> out;
    std::function<void(const QByteArray&)> err;
};

// "ostrel-tarvex-cli: " and the text, for standard error.
QByteArray CliErrorLine(const QString& text);

// The read time-out of a run: the --timeout option, else the program
// folder's setting, else the default.
int EffectiveReadTimeout(const CliRequest& request, const QString& programDir);

// The shortest silence that ends a command's answer: the --answer-silence
// option, else the program folder's Answer Silence setting, else the
// default.
int EffectiveAnswerSilence(const CliRequest& request, const QString& programDir);

// The "Receive Timeout" of settings.ini in the program folder; nothing when
// there is no settings file.
std::optional<int> StoredReadTimeout(const QString& programDir);

// Reads the password of a command: a file, or standard input for "-"; one
// trailing newline (LF or CR LF) is dropped. No file: an empty password.
bool ReadPassword(const std::optional<QString>& file, QByteArray* password, QString* error);

// Reads the command of --command-file into the request (as the password is
// read) and checks it as a command given in words is checked.
bool ReadCommand(CliRequest* request, QString* error);

// Writes the document to `file` whole or not at all: the old file stays
// until the new one is complete.
bool SaveOutput(const QString& file, const QByteArray& document, QString* error);

// Runs a status or command request on `link` and calls `done` with the exit
// code once the answer is in (or at once for a bad target). Everything is
// event-driven: the caller's event loop must run.
void RunCliRequest(ServerLink& link, const CliRequest& request, const QByteArray& password,
                   const CliOutput& output, std::function<void(int)> done);

} // namespace ot::cli
