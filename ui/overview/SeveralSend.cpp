// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeveralSend.h"

#include "base/TextHelpers.h"
#include "protocol/Packets.h"
#include "protocol/ReplyText.h"
#include "storage/CommandHistory.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ot::ui {

QList<SendTarget> PlanSend(const QList<OverviewServer>& servers)
{
    QList<SendTarget> targets;
    for (const OverviewServer& s : servers) {
        if (!s.checked)
            continue;
        SendTarget t{s.record, {}};
        if (s.record.RconPass.isEmpty())
            t.skip = QStringLiteral("skipped: no stored rcon password");
        else if (s.state != OverviewServer::State::Answering)
            t.skip = QStringLiteral("skipped: not answering");
        targets.append(t);
    }
    return targets;
}

SendPreviewDialog::SendPreviewDialog(const QList<SendTarget>& targets, const QByteArray& command,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SendPreview"));
    setWindowTitle(QStringLiteral("Send to Several Servers"));
    auto* root = new QVBoxLayout(this);
    int sent = 0;
    for (const SendTarget& t : targets)
        sent += t.skip.isEmpty() ? 1 : 0;
    auto* caption = new QLabel(QStringLiteral("Send this command in Rcon mode to %1 of %2 "
                                              "servers, each with its own stored password?")
                                   .arg(sent)
                                   .arg(targets.size()),
                               this);
    caption->setObjectName(QStringLiteral("SendPreview_Label"));
    caption->setWordWrap(true);
    root->addWidget(caption);
    m_grid = new QTableWidget(static_cast<int>(targets.size()), 3, this);
    m_grid->setObjectName(QStringLiteral("SendPreview_Grid"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Server"), QStringLiteral("Command"), QStringLiteral("Note")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->setAccessibleName(QStringLiteral("Servers and commands"));
    ShowFocus(m_grid);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < targets.size(); ++row) {
        const SendTarget& t = targets[row];
        const QString where =
            QString::fromLatin1(RemoveAll(t.record.ServerName, StatusCleaningList()) + " (" +
                                t.record.IP + ':' + t.record.Port + ')');
        m_grid->setItem(row, 0, new QTableWidgetItem(where));
        m_grid->setItem(row, 1,
                        new QTableWidgetItem(t.skip.isEmpty() ? QStringLiteral("/rcon ") +
                                                                    QString::fromLatin1(command)
                                                              : QString()));
        auto* note =
            new QTableWidgetItem(t.skip.isEmpty() ? QStringLiteral("will be sent") : t.skip);
        if (!t.skip.isEmpty())
            note->setForeground(QColor(Qt::red));
        m_grid->setItem(row, 2, note);
    }
    m_grid->resizeColumnsToContents();
    root->addWidget(m_grid, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("SendPreviewOk_Btn"));
    ok->setEnabled(sent > 0);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("SendPreviewCancel_Btn"));
    cancel->setDefault(true);
    ShowFocus(ok);
    ShowFocus(cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    resize(560, 320);
}

SeveralSend::SeveralSend(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_scheduler(budgets, this)
{
}

QString SeveralSend::OutcomeOf(const QByteArray& answer, const QString& cut)
{
    if (answer.isEmpty())
        return QStringLiteral("no answer");
    const QByteArray text = CleanReply(answer).trimmed();
    if (text == "Bad rconpassword.")
        return QStringLiteral("refused password");
    return JudgeCollectedReply(answer, cut) == ReplyOutcome::Complete
               ? QStringLiteral("complete")
               : QStringLiteral("incomplete");
}

void SeveralSend::start(const QList<SendTarget>& targets, const QByteArray& command, Done done)
{
    QList<ScheduledRequest> requests;
    for (const SendTarget& t : targets)
        if (t.skip.isEmpty())
            requests.append({t.record.IP, t.record.Port,
                             BuildCommandPacket(ConnectionMode::Rcon, t.record.RconPass, command),
                             false});
    m_busy = true;
    m_writeError.clear();
    m_scheduler.setReadTimeout(App().settings.receiveTimeoutMs);
    m_scheduler.setAnswerSilence(App().settings.answerSilenceMs);
    m_scheduler.start(requests, [this, targets, command,
                                 done = std::move(done)](const QList<ScheduledResult>& results) {
        m_busy = false;
        QList<SendOutcome> outcomes;
        qsizetype next = 0;
        for (const SendTarget& t : targets) {
            if (!t.skip.isEmpty()) {
                outcomes.append({t.record, t.skip, {}});
                continue;
            }
            const ScheduledResult& r = results.at(next++);
            record(t, command, r);
            outcomes.append(
                {t.record,
                 r.offline ? QStringLiteral("no answer (offline)") : OutcomeOf(r.answer, r.cut),
                 r.answer});
        }
        done(outcomes);
    });
}

void SeveralSend::record(const SendTarget& target, const QByteArray& command,
                         const ScheduledResult& sent)
{
    // The same records as a command sent from the main window; both stores
    // leave out a command that carries a secret.
    const ProgramSettings& s = App().settings;
    if (s.commandHistory) {
        const WriteResult result = App().history.add(
            CommandHistory::serverKey(target.record.IP, target.record.Port), command);
        if (!result.ok() && m_writeError.isEmpty())
            m_writeError =
                QStringLiteral("The command history could not be saved.\n") + result.error;
    }
    if (s.sessionLog) {
        CommandExchange exchange;
        exchange.mode = ConnectionMode::Rcon;
        exchange.command = command;
        exchange.ip = target.record.IP;
        exchange.port = target.record.Port;
        exchange.reply = sent.answer;
        exchange.cut = sent.cut;
        exchange.outcome = JudgeCollectedReply(sent.answer, sent.cut);
        const WriteResult result = m_log.writeExchange(target.record.ServerName, exchange);
        if (!result.ok() && m_writeError.isEmpty())
            m_writeError = QStringLiteral("The session log could not be written.\n") + result.error;
    }
}

} // namespace ot::ui
