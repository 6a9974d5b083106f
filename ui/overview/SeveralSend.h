// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OverviewModel.h"
#include "console/SentCommandRecorder.h"
#include "protocol/CommandPlan.h"
#include "protocol/RequestScheduler.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace ot::ui {

// A stored server as the target of an Rcon command: its address, port and
// stored rcon password, and the key of its row in the server list.
PlanTarget StoredRconTarget(const ServerRecord& record, ServerListModel::RowKey key);
// Every stored server of `list` as it is now, for a plan's check at Send.
QList<PlanTarget> StoredRconTargets(const ServerListModel& list);

// The plan of `command` for the checked servers in the table's order: a
// server without a stored rcon password, or one that does not answer its
// polls, is skipped.
CommandPlan PlanSend(const QList<OverviewServer>& servers, const QByteArray& command);

// What one server made of the command.
struct SendOutcome
{
    PlanTarget target;
    QString outcome;   // "complete", "incomplete", "no answer", "refused password", or the skip
    QByteArray answer; // the answer as received (print prefixes kept)
};

// The preview of a several-server command: each server with its address, the
// exact command it gets, and the servers skipped. Send accepts it, Cancel
// rejects it. A command that may set a password is sent only once the admin
// ticks the box that says so.
class SendPreviewDialog final : public QDialog
{
    Q_OBJECT
public:
    SendPreviewDialog(const CommandPlan& plan, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }
    // Null unless the command may set a password.
    QCheckBox* passwordConfirmation() const { return m_confirm; }
    // Whether it may be sent: no password in it, or the box ticked.
    bool confirmed() const;

public slots:
    void accept() override;

private:
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_confirm = nullptr;
};

// Sends a plan's command in Rcon mode to several servers, each with its own
// stored password, through a scheduler that keeps to every server's budget.
// Each server's command is recorded as every sent command is.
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
    void start(const CommandPlan& plan, Done done);

    // The outcome word of an answer.
    static QString OutcomeOf(const QByteArray& answer, const QString& cut = {});

private:
    RequestScheduler m_scheduler;
    SentCommandRecorder m_recorder;
    bool m_busy = false;
    QString m_writeError;
};

} // namespace ot::ui
