// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OverviewModel.h"
#include "console/SessionLog.h"
#include "protocol/RequestScheduler.h"

#include <QDialog>

#include <functional>

class QTableWidget;

namespace ot::ui {

// One server of a several-server command: skipped when `skip` says why.
struct SendTarget
{
    ServerRecord record;
    QString skip;
};

// The checked servers in the table's order: a server without a stored rcon
// password, or one that does not answer its polls, is skipped.
QList<SendTarget> PlanSend(const QList<OverviewServer>& servers);

// What one server made of the command.
struct SendOutcome
{
    ServerRecord record;
    QString outcome;   // "complete", "incomplete", "no answer", "refused password", or the skip
    QByteArray answer; // the answer as received (print prefixes kept)
};

// The preview of a several-server command: each server, the exact command
// it gets, and the servers skipped. Send accepts it, Cancel rejects it.
class SendPreviewDialog final : public QDialog
{
    Q_OBJECT
public:
    SendPreviewDialog(const QList<SendTarget>& targets, const QByteArray& command,
                      QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }

private:
    QTableWidget* m_grid = nullptr;
};

// Sends one command in Rcon mode to several servers, each with its own
// stored password, through a scheduler that keeps to every server's budget.
// Each server's record goes to its session log and its command history as
// if it had been sent from the main window.
class SeveralSend final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QList<SendOutcome>&)>;

    explicit SeveralSend(ServerBudgetRegistry& budgets, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    // Why the last run's history or session log could not be written (the
    // commands still went out); empty when they were.
    const QString& writeError() const { return m_writeError; }
    void start(const QList<SendTarget>& targets, const QByteArray& command, Done done);

    // The outcome word of an answer.
    static QString OutcomeOf(const QByteArray& answer, const QString& cut = {});

private:
    void record(const SendTarget& target, const QByteArray& command, const ScheduledResult& sent);

    RequestScheduler m_scheduler;
    SessionLog m_log;
    bool m_busy = false;
    QString m_writeError;
};

} // namespace ot::ui
