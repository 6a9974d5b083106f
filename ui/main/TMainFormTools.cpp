// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's smaller tools: console select all, copy, clear, find and
// save as log; the Full Details and Join Server links; the help file.
#include "TMainForm.h"

#include "ConsoleFindDialog.h"
#include "ConsoleSearch.h"
#include "JoinArguments.h"
#include "LabelClicks.h"
#include "base/AddressText.h"
#include "platform/DesktopOpen.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ElidedLabel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTextEdit>

namespace ot::ui {

namespace {

// Ties menu items, clickable images and labels, and the console's context menu to shared handlers.
// The console tools work on the text in m_console or on its view ConsoleRE, and m_searchPos
// carries the place of the last match from one find to the next. Saving, joining and help check
// what they need first and return early with a message, or silently when the user cancels a
// prompt. Joining and help then pass the work on to DesktopOpen.
const QString kHelpFile = QStringLiteral("help.html");

// A path as console text: one byte per character where it can be, else the
// file system's own bytes.
QByteArray PathBytes(const QString& path)
{
    // One character above U+00FF switches the whole path, so the two encodings are never mixed. A
    // path with U+00E9 stays Latin-1 with the byte E9, while one with U+0142 goes through
    // encodeName entirely.
    for (const QChar c : path)
        if (c.unicode() > 0xFF)
            return QFile::encodeName(path);
    return path.toLatin1();
}

} // namespace

void TMainForm::wireTools()
{
    connect(SaveConsoleAs_MI, &QAction::triggered, this, &TMainForm::Console_Savelog_ImageClick);
    connect(Copy_MI, &QAction::triggered, this, &TMainForm::Console_Copy_ImageClick);
    connect(Clear_MI, &QAction::triggered, this, &TMainForm::Console_Clear_ImageClick);
    connect(Find_MI, &QAction::triggered, this, &TMainForm::Console_Find_IamgeClick);
    connect(SelectAll_MI, &QAction::triggered, this, &TMainForm::SelectAll2Click);
    connect(Help_MI, &QAction::triggered, this, &TMainForm::N1Click);

    OnClick(Console_Copy_Image, [this] { Console_Copy_ImageClick(); });
    OnClick(Console_Clear_Image, [this] { Console_Clear_ImageClick(); });
    OnClick(Console_Find_Image, [this] { Console_Find_IamgeClick(); });
    OnClick(Console_Savelog_Image, [this] { Console_Savelog_ImageClick(); });
    OnClick(Extended_Label, [this] { Extended_LabelClick(); });
    OnClick(JoinServer_Label, [this] { JoinSvr_LabelClick(); });

    // Console_Find_IamgeClick and FDFind use the dialog without a null check, so wireTools has to
    // run before either of them. The window is its parent and deletes it.
    m_findDialog = new ConsoleFindDialog(this);
    connect(m_findDialog, &ConsoleFindDialog::findNext, this, &TMainForm::FDFind);
    buildConsoleMenu();
}

void TMainForm::buildConsoleMenu()
{
    ConsolePopup = new QMenu(this);
    ConsolePopup->setObjectName(QStringLiteral("ConsolePopup"));
    auto add = [this](const char* name, const QString& text, void (TMainForm::*handler)()) {
        QAction* action = ConsolePopup->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add("SelectAll1", QStringLiteral("Select All"), &TMainForm::SelectAll1Click);
    add("CopySelected1", QStringLiteral("Copy Selected"), &TMainForm::Console_Copy_ImageClick);
    add("SaveConsoleAs1", QStringLiteral("Save Console As..."),
        &TMainForm::Console_Savelog_ImageClick);
    // Without this policy the text view would open its own standard menu and the signal below
    // would not be emitted.
    ConsoleRE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ConsoleRE, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area such as QTextEdit reports the position in viewport coordinates, so the
        // viewport does the mapping; the outer widget would put the menu off by the frame.
        ConsolePopup->popup(ConsoleRE->viewport()->mapToGlobal(pos));
    });
}

// Moves the focus to the console so that the keys pressed next go there. SelectAll1Click, reached
// from the console's own menu, leaves the focus where it is.
void TMainForm::SelectAll2Click()
{
    ConsoleRE->setFocus();
    ConsoleRE->selectAll();
}

void TMainForm::SelectAll1Click()
{
    ConsoleRE->selectAll();
}

// Takes the selection only. With nothing selected QTextEdit leaves the clipboard as it was.
void TMainForm::Console_Copy_ImageClick()
{
    ConsoleRE->copy();
}

void TMainForm::Console_Clear_ImageClick()
{
    // The search position stays: a later Find Next goes on from it.
    m_console.clear();
}

void TMainForm::Console_Find_IamgeClick()
{
    // Opening the dialog restarts the search from the top, also when it is already open. In that
    // case show does nothing and the two calls after it bring the dialog forward.
    m_searchPos = 0;
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    m_findDialog->FindText_Edit->setFocus();
    m_findDialog->FindText_Edit->selectAll();
}

// Match positions count from 1, which leaves 0 free to mean no match. A match at offset 5 comes
// back as 6; the selection then runs from 5 to 5 plus the length of the search text, and 6 is
// where the next call is told to go on. The offsets come from m_console's plain text but are used
// in ConsoleRE's document, so both have to count characters alike.
void TMainForm::FDFind()
{
    const QString what = m_findDialog->findText();
    const int found =
        FindNextInConsole(m_console.plainText(), what, m_findDialog->matchCase(), m_searchPos);
    if (found == 0) {
        Dialogs::instance().message(this,
                                    QStringLiteral("Could not find any more occurrences of ") +
                                        QLatin1Char('"') + what + QLatin1Char('"'));
        // m_searchPos keeps its value here, so a changed search text goes on from the last match
        // and not from the top.
        return;
    }
    m_searchPos = found;
    QTextCursor cursor(ConsoleRE->document());
    cursor.setPosition(found - 1);
    // KeepAnchor leaves the other end at the start of the match, which makes this a selection; a
    // plain setPosition would only move the caret.
    cursor.setPosition(found - 1 + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
    ConsoleRE->setTextCursor(cursor);
    ConsoleRE->setFocus();
    ConsoleRE->ensureCursorVisible();
}

void TMainForm::Console_Savelog_ImageClick()
{
    saveConsoleLog();
}

void TMainForm::saveConsoleLog()
{
    // The dialog starts in Logs, made here when missing so the first log lands
    // there too.
    const QString logs = ProgramFolder() + QStringLiteral("/Logs");
    QDir().mkpath(logs);
    // If Logs could not be made, the dialog is given no folder to start in.
    QString path = Dialogs::instance().saveFileName(this, QStringLiteral("Save Console Log"),
                                                    QFileInfo(logs).isDir() ? logs : QString(),
                                                    QStringLiteral(".log (Log Files) (*.log)"));
    if (path.isEmpty())
        return;
    const QString caption = QStringLiteral("Save Console Log");
    // Whatever follows the last dot counts as the suffix: "server" becomes "server.log", while
    // "server.txt" and "chat.1" stay as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The default extension; the dialog asked about the name without it.
        path += QStringLiteral(".log");
        if (QFileInfo::exists(path) &&
            !Dialogs::instance().question(
                this, caption,
                QDir::toNativeSeparators(path) +
                    QStringLiteral(" already exists.\nDo you want to replace it?"),
                Dialogs::Icon::Warning))
            return;
    }
    path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());

    // Read only after the dialogs have closed, so the file holds the console as it is at that
    // point, without the line about saving that is added below.
    const QString text = m_console.plainText();
    // Characters outside Latin-1 become question marks. The line ends are widened before the
    // write, so the size compared there is the final one: "a", newline, "b" goes from 3 bytes to
    // 4.
    QByteArray bytes = text.toLatin1();
    bytes.replace('\n', "\r\n");
    // The bytes go to a temporary file that takes the target's place only in commit. If a step
    // fails, a log already there under that name is left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Dialogs::instance().error(
            this, QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray shownPath = PathBytes(path);
    m_console.appendText("Console log saved to: " + shownPath);
    m_console.highlightAll(shownPath, HighlightStyle::PlainYellow);
    scrollConsoleToEnd();
}

void TMainForm::Extended_LabelClick()
{
    // Full server information takes the rcon password: the link is shown in
    // Rcon mode only.
    sendWith(ConnectionMode::Rcon, "serverinfo");
}

void TMainForm::JoinSvr_LabelClick()
{
    const QString game = App().settings.gameExePath;
    if (game.isEmpty()) {
        Dialogs::instance().message(
            this, QStringLiteral("Games exe path is incorrect. Please click Tools > Settings\r\n"
                                 "and set the correct path to your games exe file."));
        return;
    }
    // The game would read digits and dots that are no dotted quad in a short
    // or octal form and join another server.
    const QString refused = RefusedAddressMessage(IPValue_Label->text().toLatin1());
    if (!refused.isEmpty()) {
        Dialogs::instance().message(this, refused);
        return;
    }
    // Stays without a value for a server that needs no password. At the prompt, no value ends the
    // join, while an empty text that was entered still goes on to JoinArguments.
    std::optional<QString> password;
    if (IsPassProt_Label->text() == QLatin1String("1")) {
        password = Dialogs::instance().input(
            this, QStringLiteral("Enter Password"),
            QStringLiteral("Enter your password to join this server."), QString(), true);
        if (!password)
            return;
    }
    const QStringList arguments =
        JoinArguments(IPValue_Label->text(), PortValue_Label->text(), password);
    const QString folder = QFileInfo(game).absolutePath();
    if (!DesktopOpen::instance().startProgram(game, arguments, folder))
        Dialogs::instance().error(
            this, QStringLiteral("The game could not be started: %1\r\nPlease click Tools > "
                                 "Settings and check the path to your games exe file.")
                      .arg(QDir::toNativeSeparators(game)));
}

void TMainForm::N1Click()
{
    const QString help = ShippedFolder() + QLatin1Char('/') + kHelpFile;
    // Checked apart from the opening, so a missing file and a missing program to show it get
    // different messages. A folder of that name counts as missing.
    if (!QFileInfo(help).isFile()) {
        Dialogs::instance().message(this, QStringLiteral("Help file could not be found. Please "
                                                         "reinstall the applcation to restore the "
                                                         "missing file"));
        return;
    }
    if (!DesktopOpen::instance().openDocument(help))
        Dialogs::instance().message(
            this, QStringLiteral("The help file could not be opened: no program to show it was "
                                 "found.\nThe file is %1")
                      .arg(QDir::toNativeSeparators(help)));
}

} // namespace ot::ui
