// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandPanel.h"

#include "CommandCompleter.h"
#include "CommandLineValidator.h"
#include "CommandRecall.h"
#include "GeoIpReply.h"
#include "MaskMatch.h"
#include "PartLayout.h"
#include "TrackIpClient.h"
#include "base/TextHelpers.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace ot::ui {

namespace {

// Turns typed text, pastes and button clicks into server commands, which leave as sendRequested;
// text that matches a hidden phrase, or a TrackIP command in Rcon mode, is dealt with here
// instead. setMode, called directly or through setServer, must run before fillCommandBox, because
// it picks the file that is read. While a command or a lookup is out, updateCommandLock keeps the
// box and the buttons locked, and the end of either calls it again. Recall and completion hold no
// copy of the panel's data: they ask for it through the callbacks given in the constructor.
const QByteArray kHiddenPhrases[] = {"vimbo prang", "dunfe glorp"};

} // namespace

CommandPanel::CommandPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Rcon Control Panel"), parent),
      m_recorder(App().history, App().settings)
{
    setObjectName(QStringLiteral("Rcon_Mod_GB"));
    rcon_mod_label = new QLabel(QStringLiteral("/rcon"), this);
    rcon_mod_label->setObjectName(QStringLiteral("rcon_mod_label"));
    rcon_mod_label->setGeometry(10, 28, 40, 16);
    QFont bold = rcon_mod_label->font();
    bold.setBold(true);
    rcon_mod_label->setFont(bold);
    rcon_mod_CB = new QComboBox(this);
    rcon_mod_CB->setObjectName(QStringLiteral("rcon_mod_CB"));
    rcon_mod_CB->setEditable(true);
    rcon_mod_CB->setAccessibleName(QStringLiteral("Command"));
    // Without this, Enter in an editable combo box would add the typed text to the command list.
    rcon_mod_CB->setInsertPolicy(QComboBox::NoInsert);
    rcon_mod_CB->setGeometry(52, 25, 478, 22);
    SendBtn = Button("SendBtn", QStringLiteral("Send"), this);
    SendBtn->setGeometry(540, 24, 80, 24);

    StatusBtn = Button("StatusBtn", QStringLiteral("Status"), this);
    DUserBtn = Button("DUserBtn", QStringLiteral("Dumpuser"), this);
    SlapBtn = Button("SlapBtn", QStringLiteral("Slap"), this);
    KickBtn = Button("KickBtn", QStringLiteral("Kick"), this);
    MuteBtn = Button("MuteBtn", QStringLiteral("Mute"), this);
    TgMuteBtn = Button("TgMuteBtn", QStringLiteral("ToggleMute"), this);
    FTeamBtn = Button("FTeamBtn", QStringLiteral("ForceTeam"), this);
    BanUser_Btn = Button("BanUser_Btn", QStringLiteral("Ban User"), this);
    // Eight buttons, 72 wide and 76 apart: x runs from 10 to 542, so the row ends at 614.
    int x = 10;
    for (QPushButton* b :
         {StatusBtn, DUserBtn, SlapBtn, KickBtn, MuteBtn, TgMuteBtn, FTeamBtn, BanUser_Btn}) {
        b->setGeometry(x, 62, 72, 24);
        x += 76;
    }
    // Hidden until setMode has been told the mode; it is shown for Rcon only.
    BanUser_Btn->hide();

    m_trackIp = new TrackIpClient(this);
    connect(m_trackIp, &TrackIpClient::lookupFinished, this, [this](const QByteArray& plain) {
        // The lock is worked out again, not simply lifted: a server command may still be waiting
        // for its answer.
        updateCommandLock();
        emit lookupShown(GeoIpLabelHtml(plain));
        clearCommandBox();
    });
    // A failed lookup leaves the text in the box, so it can be corrected and sent again.
    connect(m_trackIp, &TrackIpClient::lookupFailed, this, [this](const QString& message) {
        updateCommandLock();
        Dialogs::instance().error(window(), message);
    });
    connect(m_trackIp, &TrackIpClient::flagArrived, this, &CommandPanel::flagArrived);
    connect(SendBtn, &QPushButton::clicked, this, &CommandPanel::SendBtnClick);
    // Enter in the box is a click on Send, so it does nothing while Send is
    // locked.
    connect(rcon_mod_CB->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (SendBtn->isEnabled())
            SendBtnClick();
    });
    // The box is the validator's parent, which makes it both the owner and the context of the
    // delayed call: a paste still waiting when the box is destroyed is dropped.
    rcon_mod_CB->setValidator(
        new CommandLineValidator([this](const QString& text) { pastedLines(text); }, rcon_mod_CB));
    connect(StatusBtn, &QPushButton::clicked, this, &CommandPanel::StatusBtnClick);
    connect(DUserBtn, &QPushButton::clicked, this, &CommandPanel::DUserBtnClick);
    connect(SlapBtn, &QPushButton::clicked, this, &CommandPanel::SlapBtnClick);
    connect(KickBtn, &QPushButton::clicked, this, &CommandPanel::KickBtnClick);
    connect(MuteBtn, &QPushButton::clicked, this, &CommandPanel::MuteBtnClick);
    connect(TgMuteBtn, &QPushButton::clicked, this, &CommandPanel::TgMuteBtnClick);
    connect(FTeamBtn, &QPushButton::clicked, this, &CommandPanel::FTeamBtnClick);
    connect(BanUser_Btn, &QPushButton::clicked, this, &CommandPanel::BanUser_BtnClick);

    // The entries and the switch are callbacks, not values, so a new server or a changed setting
    // needs no new CommandRecall.
    m_recall = new CommandRecall(
        rcon_mod_CB, [this] { return App().history.entries(historyKey()); },
        [] { return App().settings.commandHistory; });
    m_completer = new CommandCompleter(
        rcon_mod_CB, {[this] { return completionWords(); },
                      [this] { return m_playerNames ? m_playerNames() : QByteArrayList(); }});
}

CommandPanel::~CommandPanel()
{
    // Lookups still under way must not call back into a half-destroyed panel.
    m_trackIp->disconnect(this);
}

// The list in the box stays as it is: the new file is only read by the next fillCommandBox.
void CommandPanel::setMode(ConnectionMode mode)
{
    m_mode = mode;
    const bool rcon = mode == ConnectionMode::Rcon;
    rcon_mod_label->setText(modeText());
    setTitle(rcon ? QStringLiteral("Rcon Control Panel") : QStringLiteral("Mod Control Panel"));
    m_commandFile = DataFilePath(QLatin1String(rcon ? kRconCommandsFile : kModCommandsFile));
    BanUser_Btn->setVisible(rcon);
}

QString CommandPanel::modeText() const
{
    return isRconMode() ? QStringLiteral("/rcon") : QStringLiteral("/mod");
}

CommandListResult CommandPanel::fillCommandBox()
{
    // A failed read returns before anything is changed, so the box and the completion keep the
    // list they had.
    CommandListResult commands = ReadCommandList(m_commandFile);
    if (!commands.ok())
        return commands;
    m_commands = commands.commands;
    // Only this copy is sorted; m_commands keeps the order in which ReadCommandList gave the
    // records.
    QStringList items;
    for (const CommandRecord& c : m_commands)
        items.append(QString::fromLatin1(c.Command));
    // The list is kept in alphabetical order, letter case ignored.
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Clearing and refilling an editable box changes its edit text, so what the user typed is set
    // aside and put back.
    const QString typed = rcon_mod_CB->currentText();
    rcon_mod_CB->clear();
    rcon_mod_CB->addItems(items);
    rcon_mod_CB->setEditText(typed);
    return commands;
}

void CommandPanel::reloadCommandList()
{
    const CommandListResult commands = fillCommandBox();
    if (!commands.ok())
        Dialogs::instance().error(window(), commands.error);
}

void CommandPanel::setPlayerNameSource(std::function<QByteArrayList()> source)
{
    m_playerNames = std::move(source);
}

// Names are compared with letter case, so two spellings of one variable are both kept here;
// CommandMatches folds them into one. The list only grows, and setServer leaves it alone.
void CommandPanel::noteVariables(const QByteArrayList& names)
{
    for (const QByteArray& name : names)
        if (!m_variablesSeen.contains(name))
            m_variablesSeen.append(name);
}

QStringList CommandPanel::completionWords() const
{
    QStringList words;
    // Commands go ahead of the variables: of two words that differ only in letter case
    // CommandMatches keeps the first, which for this list is the command's spelling.
    for (const CommandRecord& c : m_commands)
        words.append(QString::fromLatin1(c.Command));
    for (const QByteArray& name : m_variablesSeen)
        words.append(QString::fromLatin1(name));
    return words;
}

// Changes the history key and the mode, no more: reading the new list and resetting the recall are
// separate calls, fillCommandBox and resetRecall.
void CommandPanel::setServer(const ConnectedServer& server)
{
    m_ip = server.ip;
    m_port = server.port;
    setMode(server.mode);
}

QByteArray CommandPanel::historyKey() const
{
    return CommandHistory::serverKey(m_ip, m_port);
}

void CommandPanel::resetRecall()
{
    m_recall->reset();
}

void CommandPanel::commandSent(const QByteArray& command)
{
    m_recall->reset();
    const QString failure = m_recorder.commandSent(m_ip, m_port, command);
    // Said once a run: the commands still go out, and the box still recalls
    // them until the program ends.
    if (!failure.isEmpty() && !m_historyFailureShown) {
        // Set before the dialog opens, so that a command sent while it is up cannot open a second
        // one.
        m_historyFailureShown = true;
        Dialogs::instance().error(window(), failure);
    }
}

void CommandPanel::exchangeFinished()
{
    clearCommandBox();
}

void CommandPanel::clearCommandBox()
{
    rcon_mod_CB->setEditText(QString());
    m_recall->reset();
}

void CommandPanel::setLinkBusy(bool busy)
{
    m_linkBusy = busy;
    updateCommandLock();
}

// Both causes are looked at each time, so the end of one never frees the box while the other
// lasts. If the link goes idle during a lookup, busy stays true until the lookup's own handler
// calls this again.
void CommandPanel::updateCommandLock()
{
    // The command box keeps its focus and text but takes no typing until the
    // answer (or the GeoIP lookup) is in, so clearing it afterwards never eats
    // new input.
    const bool busy = m_linkBusy || m_trackIp->busy();
    rcon_mod_CB->lineEdit()->setReadOnly(busy);
    for (QPushButton* b : {SendBtn, StatusBtn, DUserBtn, SlapBtn, KickBtn, MuteBtn, TgMuteBtn,
                           FTeamBtn, BanUser_Btn})
        b->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Takes the same path as typed text, so hidden phrases and TrackIP are recognised here too.
void CommandPanel::sendAsTyped(const QString& command)
{
    rcon_mod_CB->setEditText(command);
    SendBtnClick();
}

// The command box refused text with line breaks (a paste of several lines):
// one line takes the box's place; several go out as separate commands, one
// exchange each and in order, if the user wants that.
void CommandPanel::pastedLines(const QString& text)
{
    const QStringList lines = CommandLineValidator::NonEmptyLines(text);
    // A command copied with its line end, such as "status" and a CR LF, gives one line. It only
    // fills the box; the user still has to send it.
    if (lines.size() == 1) {
        rcon_mod_CB->setEditText(lines.front());
        return;
    }
    // This runs after the edit that caused it, so the box may have been locked in the meantime.
    // The list is empty when the text was nothing but line breaks.
    if (lines.isEmpty() || rcon_mod_CB->lineEdit()->isReadOnly())
        return;
    constexpr int kShownLines = 10;
    // The pasted lines are joined on after arg() has run, so a "%1" among them is left as it
    // stands.
    QString question =
        QStringLiteral("The pasted text holds %1 lines. Send them to the server as %1 separate "
                       "commands, one after another?\n\n")
            .arg(lines.size()) +
        lines.mid(0, kShownLines).join(QLatin1Char('\n'));
    // Only the preview is cut: for 12 lines the question says 12, shows 10 and the dots, and a yes
    // sends all 12.
    if (lines.size() > kShownLines)
        question += QStringLiteral("\n...");
    if (!Dialogs::instance().question(window(), QStringLiteral("Send Several Commands"), question))
        return;
    // These go straight to the server, without the hidden phrase and TrackIP checks of
    // SendBtnClick.
    for (const QString& line : lines)
        emit sendRequested(line.toLatin1());
}

// The lock is kept by the disabled button and by the returnPressed handler, not here, so a direct
// call runs while busy too.
void CommandPanel::SendBtnClick()
{
    const QByteArray text = rcon_mod_CB->currentText().toLatin1();
    if (text.isEmpty())
        return;
    // The index is also the page number that the signal carries, so the order of kHiddenPhrases
    // matters, and the bound must match its length.
    for (int page = 0; page < 2; ++page) {
        if (MatchesMask(text, kHiddenPhrases[page])) {
            clearCommandBox();
            emit hiddenPhraseEntered(page);
            return;
        }
    }
    // In Mod mode the same text goes to the server like any other command.
    if (MatchesMask(text, "TrackIP *") && isRconMode()) {
        runTrackIp(text);
        return;
    }
    emit sendRequested(text);
}

void CommandPanel::runTrackIp(const QByteArray& text)
{
    emit localCommandShown(text);
    const QString endpoint = ReadEndpoints(SettingsFilePath()).geoIpEndpoint;
    if (endpoint.isEmpty()) {
        emit noteShown("The GeoIP service is not configured: set GeoIpEndpoint in the "
                       "[Endpoints] section of settings.ini to look up addresses.");
        clearCommandBox();
        return;
    }
    // The verb handed to WordAfter is in lower case, so the text is lowered to match it however it
    // was typed: "TrackIP Host" becomes "trackip host", in the box as well.
    const QByteArray lower = text.toLower();
    rcon_mod_CB->setEditText(QString::fromLatin1(lower));
    m_trackIp->lookUp(endpoint, WordAfter("trackip", lower, 1));
    // Must follow lookUp, so that its busy state counts; the lookup handlers undo the lock.
    updateCommandLock();
}

// The action buttons send directly: they neither write into the box nor pass through SendBtnClick.
void CommandPanel::StatusBtnClick()
{
    emit sendRequested("status");
}

// A cancelled prompt and an empty entry are treated alike, and nothing is sent. The verb must end
// in a blank because the entry is joined straight to it: "kick " and "3" make "kick 3".
void CommandPanel::promptAndSend(const QString& caption, const QString& prompt,
                                 const QByteArray& verb)
{
    const QString entry = Dialogs::instance().input(window(), caption, prompt).value_or(QString());
    if (entry.isEmpty())
        return;
    emit sendRequested(verb + entry.toLatin1());
}

void CommandPanel::DUserBtnClick()
{
    promptAndSend(
        QStringLiteral("Dump User"),
        QStringLiteral("Enter the player number for the player you want more info about."),
        "dumpuser ");
}

void CommandPanel::SlapBtnClick()
{
    promptAndSend(QStringLiteral("Slap User"),
                  QStringLiteral("Enter the player number for the player you want to slap."),
                  "slap ");
}

void CommandPanel::KickBtnClick()
{
    promptAndSend(QStringLiteral("Kick User"),
                  QStringLiteral("Enter the player number for the player you want to kick."),
                  "kick ");
}

void CommandPanel::MuteBtnClick()
{
    promptAndSend(QStringLiteral("Mute User"),
                  QStringLiteral("Enter the player number for the player you want to mute."),
                  "mute ");
}

void CommandPanel::TgMuteBtnClick()
{
    promptAndSend(QStringLiteral("Togglemute User"),
                  QStringLiteral("Enter the player number for the player you want to togglemute."),
                  "togglemute ");
}

} // namespace ot::ui
