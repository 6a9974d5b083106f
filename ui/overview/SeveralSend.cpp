// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeveralSend.h"

#include "protocol/Packets.h"
#include "protocol/ReplyText.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ot::ui {

// Sends one command in rcon mode to several stored servers and reports how each fared. PlanSend()
// turns the ticked overview rows into targets and gives those to be left out a skip reason.
// SendPreviewDialog shows that plan and asks for consent. SeveralSend::start() passes the plan to
// the scheduler, records the exchanges that took place and hands the outcomes to the caller's
// callback. start() does not open the dialog itself, so asking first is up to the caller.
PlanTarget StoredRconTarget(const ServerRecord& record, ServerListModel::RowKey key)
{
    return {record.ServerName, record.IP,    record.Port, ConnectionMode::Rcon,
            record.RconPass,   quint64{key}, {}};
}

// Takes in every stored server, ticked or not, and sets no skip reason, even where the rcon
// password is empty.
QList<PlanTarget> StoredRconTargets(const ServerListModel& list)
{
    QList<PlanTarget> targets;
    for (qsizetype i = 0; i < list.records().size(); ++i)
        targets.append(StoredRconTarget(list.records()[i], list.keys().value(i)));
    return targets;
}

CommandPlan PlanSend(const QList<OverviewServer>& servers, const QByteArray& command)
{
    QList<PlanTarget> targets;
    for (const OverviewServer& s : servers) {
        if (!s.checked)
            continue;
        PlanTarget t = StoredRconTarget(s.record, s.key);
        // The password is tested first, so a silent server without one is reported for the missing
        // password. Waiting counts as not answering too. A skipped target stays in the plan, so
        // the preview and the outcomes can name it with its reason.
        if (s.record.RconPass.isEmpty())
            t.skip = QStringLiteral("skipped: no stored rcon password");
        else if (s.state != OverviewServer::State::Answering)
            t.skip = QStringLiteral("skipped: not answering");
        targets.append(t);
    }
    return CommandPlan(command, targets);
}

SendPreviewDialog::SendPreviewDialog(const CommandPlan& plan, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SendPreview"));
    setWindowTitle(QStringLiteral("Send to Several Servers"));
    auto* root = new QVBoxLayout(this);
    const QList<PlanTarget>& targets = plan.targets();
    const int sent = plan.sendCount();
    // The wording follows the number of targets, skipped ones included: 3 to send among 5 targets
    // reads "3 of 5 servers".
    auto* caption = new QLabel(
        targets.size() == 1
            ? QStringLiteral("Send this command in Rcon mode to this server, with its stored "
                             "password?")
            : QStringLiteral("Send this command in Rcon mode to %1 of %2 servers, each with its "
                             "own stored password?")
                  .arg(sent)
                  .arg(targets.size()),
        this);
    caption->setObjectName(QStringLiteral("SendPreview_Label"));
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    root->addWidget(caption);
    m_grid = new QTableWidget(static_cast<int>(targets.size()), 3, this);
    m_grid->setObjectName(QStringLiteral("SendPreview_Grid"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Server"), QStringLiteral("Command"), QStringLiteral("Note")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the grid for the next control instead of walking through its cells.
    m_grid->setTabKeyNavigation(false);
    m_grid->setAccessibleName(QStringLiteral("Servers and commands"));
    ShowFocus(m_grid);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < targets.size(); ++row) {
        const PlanTarget& t = targets[row];
        m_grid->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(t.where())));
        // A skipped server's command cell stays blank, as nothing goes to it; the note beside it
        // says why.
        m_grid->setItem(row, 1,
                        new QTableWidgetItem(t.skip.isEmpty()
                                                 ? QStringLiteral("/rcon ") +
                                                       QString::fromLatin1(plan.command())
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
    // If every target is skipped there is nothing to send, and only Cancel is left.
    ok->setEnabled(sent > 0);
    if (plan.setsPassword() && sent > 0) {
        // Sent to several servers, it would give each the same new password:
        // asked for in so many words, never by the ordinary Send alone.
        auto* warning = new QLabel(QStringLiteral("This command may set a password: every server "
                                                  "it goes to would take the new one."),
                                   this);
        warning->setObjectName(QStringLiteral("SendPreviewPassword_Label"));
        warning->setTextFormat(Qt::PlainText);
        warning->setWordWrap(true);
        QPalette red = warning->palette();
        red.setColor(QPalette::WindowText, QColor(170, 0, 0));
        warning->setPalette(red);
        root->addWidget(warning);
        m_confirm = new QCheckBox(
            sent == 1
                ? QStringLiteral("&Yes, change the password of this server")
                : QStringLiteral("&Yes, change the password of each of these %1 servers").arg(sent),
            this);
        m_confirm->setObjectName(QStringLiteral("SendPreviewPassword_CB"));
        ShowFocus(m_confirm);
        root->addWidget(m_confirm);
        // Takes back the enabling above; from here the tick alone switches Send on and off. This
        // branch needs something to send, so the tick cannot enable an empty send.
        ok->setEnabled(false);
        connect(m_confirm, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    }
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("SendPreviewCancel_Btn"));
    // Enter pressed while no other button has the focus cancels rather than sends.
    cancel->setDefault(true);
    ShowFocus(ok);
    ShowFocus(cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    resize(560, 320);
}

bool SendPreviewDialog::confirmed() const
{
    // No tick box means no tick is needed: the constructor makes one only when the plan may set a
    // password and has a server to go to.
    return !m_confirm || m_confirm->isChecked();
}

void SendPreviewDialog::accept()
{
    // Whatever accepts it, a command that may set a password waits for the
    // admin's tick.
    if (confirmed())
        QDialog::accept();
}

SeveralSend::SeveralSend(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_scheduler(budgets, this), m_recorder(App().history, App().settings)
{
    m_recorder.setSender(QStringLiteral("overview"));
}

QString SeveralSend::OutcomeOf(const QByteArray& answer, const QString& cut)
{
    // Tested first, so that an empty reply is not judged as complete or incomplete.
    if (answer.isEmpty())
        return QStringLiteral("no answer");
    const QByteArray text = CleanReply(answer).trimmed();
    // The whole cleaned text must equal the refusal; a longer reply that merely contains these
    // words is judged like any other. Trimming keeps a trailing line break from hiding the match.
    if (text == "Bad rconpassword.")
        return QStringLiteral("refused password");
    // The judgement uses the answer as it came, not the cleaned text, and any result other than
    // Complete reads as incomplete.
    return JudgeCollectedReply(answer, cut) == ReplyOutcome::Complete
               ? QStringLiteral("complete")
               : QStringLiteral("incomplete");
}

void SeveralSend::start(const CommandPlan& plan, Done done)
{
    // Set before send(), because the callback clears it: set afterwards, it could stay true if the
    // callback ran within that call.
    m_busy = true;
    m_writeError.clear();
    // Both times are read from the settings at each start, so a changed setting applies from the
    // next send.
    m_scheduler.setReadTimeout(App().settings.receiveTimeoutMs);
    m_scheduler.setAnswerSilence(App().settings.answerSilenceMs);
    // The command is copied into the callback, since `plan` is only a reference and may be gone
    // when the answers are in. The callback also uses this object, which must live until then.
    plan.send(m_scheduler, [this, command = plan.command(),
                            done = std::move(done)](const QList<PlanOutcome>& sent) {
        // Cleared before done() is called, so the caller no longer finds this object busy and can
        // start another send from there.
        m_busy = false;
        QList<SendOutcome> outcomes;
        for (const PlanOutcome& o : sent) {
            // A skipped target reports its skip reason as the outcome, with no answer, and is not
            // recorded: nothing was sent to it.
            if (!o.sent()) {
                outcomes.append({o.target, o.target.skip, {}});
                continue;
            }
            CommandExchange exchange;
            exchange.mode = o.target.mode;
            exchange.command = command;
            exchange.ip = o.target.ip;
            exchange.port = o.target.port;
            exchange.reply = o.result.answer;
            exchange.cut = o.result.cut;
            exchange.outcome = JudgeCollectedReply(o.result.answer, o.result.cut);
            const QString failure = m_recorder.record(o.target.name, exchange);
            // The first failure text is kept for the caller; the remaining exchanges are still
            // recorded.
            if (m_writeError.isEmpty())
                m_writeError = failure;
            // A closed port is named as such before the answer is looked at; otherwise OutcomeOf()
            // finds the words. The raw answer goes along for the caller to show.
            outcomes.append({o.target,
                             o.result.offline ? QStringLiteral("no answer (offline)")
                                              : OutcomeOf(o.result.answer, o.result.cut),
                             o.result.answer});
        }
        // Called last, when every exchange has been handed to the recorder and m_writeError is
        // settled.
        done(outcomes);
    });
}

} // namespace ot::ui
