// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's records of the work done: the command history that Up
// and Down recall, Tab completion in the command box, and the session log.
#include "TMainForm.h"

#include "CommandCompleter.h"
#include "CommandRecall.h"
#include "CompletionWords.h"
#include "platform/DesktopOpen.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ElidedLabel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>

namespace ot::ui {

// Keeps the commands sent, stored under a key for the current server, the exchanges and console
// lines written to the session log, and the variable names found in cvarlist replies. These feed
// recall and Tab completion through lambdas, so the history, words and names are read when asked
// for and no copy has to be kept up to date. wireRecords has to run before recordSent, which uses
// m_recall directly. A failed write is reported by a dialog once and does not stop the work.
void TMainForm::wireRecords()
{
    m_recall = new CommandRecall(
        rcon_mod_CB, [this] { return App().history.entries(historyKey()); },
        [] { return App().settings.commandHistory; });
    m_completer = new CommandCompleter(
        rcon_mod_CB, {[this] { return completionWords(); }, [this] { return playerNames(); }});
    connect(OpenLogsFolder_MI, &QAction::triggered, this, &TMainForm::OpenLogsFolder_MIClick);
}

// The key follows the address and port labels at the moment of the call, so recordSent and recall
// agree as long as the labels do not change in between.
QByteArray TMainForm::historyKey() const
{
    return CommandHistory::serverKey(IPValue_Label->text().toLatin1(),
                                     PortValue_Label->text().toLatin1());
}

void TMainForm::recordSent(const QByteArray& command)
{
    // Recall starts afresh after a sent command even when the history setting is off, so this
    // comes before the check.
    m_recall->reset();
    if (!App().settings.commandHistory)
        return;
    const WriteResult result = App().history.add(historyKey(), command);
    // Said once a run: the commands still go out, and the box still recalls
    // them until the program ends.
    if (!result.ok() && !m_historyFailureShown) {
        // Set before the dialog opens, so another failure while it is up does not raise a second
        // one.
        m_historyFailureShown = true;
        Dialogs::instance().error(
            this, QStringLiteral("The command history could not be saved.\n") + result.error);
    }
}

void TMainForm::logExchange(const CommandExchange& exchange, const QDateTime& when)
{
    // Names are collected before the log setting is looked at, so completion learns them with the
    // session log off too.
    if (IsCvarlistCommand(exchange.command))
        noteVariables(CvarlistVariableNames(exchange.reply));
    if (!App().settings.sessionLog)
        return;
    const WriteResult result =
        m_sessionLog.writeExchange(SvrValue_Label->text().toLatin1(), exchange, when);
    if (!result.ok() && !m_logFailureShown) {
        m_logFailureShown = true;
        Dialogs::instance().error(this, QStringLiteral("The session log could not be written.\n") +
                                            result.error);
    }
}

void TMainForm::logConsoleLines(const QByteArray& lines, const QDateTime& when)
{
    if (!App().settings.sessionLog)
        return;
    const WriteResult result =
        m_sessionLog.writeLines(SvrValue_Label->text().toLatin1(), IPValue_Label->text().toLatin1(),
                                PortValue_Label->text().toLatin1(), lines, when);
    // The flag is shared with logExchange: whichever write fails first reports it, and the other
    // then stays silent.
    if (!result.ok() && !m_logFailureShown) {
        m_logFailureShown = true;
        Dialogs::instance().error(this, QStringLiteral("The session log could not be written.\n") +
                                            result.error);
    }
}

// Keeps the order in which names were first seen. The comparison is by exact bytes, so two
// spellings that differ in case are both kept.
void TMainForm::noteVariables(const QByteArrayList& names)
{
    for (const QByteArray& name : names)
        if (!m_variablesSeen.contains(name))
            m_variablesSeen.append(name);
}

QStringList TMainForm::completionWords() const
{
    QStringList words;
    for (const CommandRecord& c : m_commands)
        words.append(QString::fromLatin1(c.Command));
    for (const QByteArray& name : m_variablesSeen)
        words.append(QString::fromLatin1(name));
    return words;
}

// Row 0 is left out, as in mergeDetails, and so are rows without a name. Two players who share a
// name put it in the list twice.
QByteArrayList TMainForm::playerNames() const
{
    QByteArrayList names;
    for (int row = 1; row < m_players.gridRowCount(); ++row) {
        const QByteArray name = m_players.cell(row, PlayerTableModel::NameCol);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void TMainForm::OpenLogsFolder_MIClick()
{
    const QString folder = LogsFolder();
    // Made here so that the menu item has a folder to open before a first log is written; mkpath
    // leaves an existing one as it is.
    QDir().mkpath(folder);
    if (!DesktopOpen::instance().openDocument(folder))
        Dialogs::instance().message(
            this, QStringLiteral("The logs folder could not be opened: no program to show it was "
                                 "found.\nThe folder is %1")
                      .arg(QDir::toNativeSeparators(folder)));
}

} // namespace ot::ui
