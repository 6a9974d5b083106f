// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"

#include "base/CommandAudit.h"
#include "history/PlayerHistory.h"

#include <QString>

namespace ot::cli {

// The command line's audit sink for one run: each record written at once
// to the player history of the program folder (the run has no window to
// keep waiting). A record that cannot be written is said on standard error,
// once; the commands' results stand.
class CliAuditSink final : public CommandAuditSink
{
public:
    CliAuditSink(const QString& programDir, CliOutput output);
    ~CliAuditSink() override;
    CliAuditSink(const CliAuditSink&) = delete;
    CliAuditSink& operator=(const CliAuditSink&) = delete;

    void audit(const AuditedCommand& command) override;

private:
    QString m_path;
    CliOutput m_output;
    history::PlayerHistory m_history;
    bool m_failed = false;
};

// `audit [--since DATE] [--server NAME|HOST:PORT]`: the audit log, oldest
// first, one tab-separated line per command (when in UTC, account@host,
// server name, address, mode, sender, outcome, command) or --json. kExitOk,
// or kExitError when the log cannot be read.
int RunAudit(const CliRequest& request, const QString& programDir, const CliOutput& output);

} // namespace ot::cli
