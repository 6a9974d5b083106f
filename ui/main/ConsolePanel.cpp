// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsolePanel.h"

#include "CompletionWords.h"
#include "ConsoleFindDialog.h"
#include "ConsoleSearch.h"
#include "IpInfoPanel.h"
#include "LabelClicks.h"
#include "MenuIcons.h"
#include "base/TextHelpers.h"
#include "console/CommandReply.h"
#include "platform/DesktopOpen.h"
#include "storage/ProgramFolder.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtColors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QTextEdit>

namespace ot::ui {

namespace {

// A path as console text: one byte per character where it can be, else the
// file system's own bytes.
QByteArray PathBytes(const QString& path)
{
    // One character above U+00FF sends the whole path through encodeName, so the two encodings are
    // not mixed within a path: "é" (U+00E9) stays a single byte, while one "ł" (U+0142) switches
    // the entire path.
    for (const QChar c : path)
        if (c.unicode() > 0xFF)
            return QFile::encodeName(path);
    return path.toLatin1();
}

} // namespace

// Creation order matters here. The GeoIP panel is made after the console view, so it stacks above
// it and can take its position from the view's geometry. buildConsoleMenu needs both ConsoleRE and
// ConsolePopup to exist. resizeEvent uses the view, the tool strip and the GeoIP panel without
// null checks, so all three must be made here.
ConsolePanel::ConsolePanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Console"), parent), m_recorder(App().history, App().settings)
{
    setObjectName(QStringLiteral("Console_GB"));
    ConsoleRE = new QTextEdit(this);
    ConsoleRE->setObjectName(QStringLiteral("ConsoleRE"));
    ConsoleRE->setGeometry(8, 20, 612, 386);
    ConsoleRE->setReadOnly(true);
    ConsoleRE->setUndoRedoEnabled(false);
    // The view shows the member document itself, so whatever is appended to m_console appears
    // without being copied into the widget.
    ConsoleRE->setDocument(m_console.document());
    ConsoleRE->setLineWrapMode(QTextEdit::WidgetWidth);
    // Must follow setReadOnly, which replaces the interaction flags and leaves only mouse
    // selection; this adds selection by keyboard.
    ConsoleRE->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ConsoleRE->setAccessibleName(QStringLiteral("Console output"));
    ConsoleRE->setTabChangesFocus(true);
    // Over the lower left of the console, hidden until a lookup.
    IPInfo_Panel = new IpInfoPanel(this);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: 20 + 386 - 1 = 405, so
    // the panel's lower edge lies at 406, flush with the console's.
    IPInfo_Panel->move(ConsoleRE->x(), ConsoleRE->geometry().bottom() + 1 - IpInfoPanel::kHeight);
    IPInfo_Panel->hide();
    // These two are shortcuts to labels that belong to the GeoIP panel; showFlag and showLookup
    // fill them through these pointers.
    FlagImage = IPInfo_Panel->FlagImage;
    IPInfo_Label = IPInfo_Panel->IPInfo_Label;
    buildConsoleTools();

    // The dialog and the menu belong to the window, as its own popups do.
    QWidget* window = parent ? parent->window() : this;
    m_findDialog = new ConsoleFindDialog(window);
    connect(m_findDialog, &ConsoleFindDialog::findNext, this, &ConsolePanel::FDFind);
    ConsolePopup = new QMenu(window);
    buildConsoleMenu();
}

// Members are destroyed after this body, and the child widgets only later, in QWidget's
// destructor. Given a null document, QTextEdit makes an empty one of its own and stays valid until
// it is deleted.
ConsolePanel::~ConsolePanel()
{
    // The console's document is a member and dies before the view does: the
    // view must not reach for it while the panel is taken down.
    ConsoleRE->setDocument(nullptr);
}

// The four tools sit on one strip, so resizeEvent moves them together with a single move. Their x
// positions are relative to the strip: 16 pixel pictures every 22 pixels, the last one ending at
// 610 of 612.
void ConsolePanel::buildConsoleTools()
{
    auto* strip = new QWidget(this);
    strip->setGeometry(8, 410, 612, 20);
    m_toolStrip = strip;
    // Each tool's tooltip names the window's shortcut for it.
    auto picture = [strip](const char* name, ActionPicture kind, const QString& toolName,
                           const QString& hint, const QKeySequence& keys, int x) {
        auto* image = new QLabel(strip);
        image->setObjectName(QLatin1String(name));
        image->setPixmap(ActionPixmap(kind));
        image->setGeometry(x, 2, 16, 16);
        image->setCursor(Qt::PointingHandCursor);
        // Gives, for example, "Copy selected text. (Ctrl+C)", with the keys written the way the
        // platform writes them.
        image->setToolTip(
            QStringLiteral("%1 (%2)").arg(hint, keys.toString(QKeySequence::NativeText)));
        MakeKeyboardClickable(image, toolName);
        image->setAccessibleDescription(hint);
        return image;
    };
    Console_Copy_Image = picture("Console_Copy_Image", ActionPicture::Copy, QStringLiteral("Copy"),
                                 QStringLiteral("Copy selected text."), kCopyKeys, 528);
    Console_Clear_Image =
        picture("Console_Clear_Image", ActionPicture::Clear, QStringLiteral("Clear"),
                QStringLiteral("Clear console contents."), kClearKeys, 550);
    Console_Find_Image =
        picture("Console_Find_Image", ActionPicture::Find, QStringLiteral("Find"),
                QStringLiteral("Search for one or more words in the console."), kFindKeys, 572);
    Console_Savelog_Image =
        picture("Console_Savelog_Image", ActionPicture::SaveLog, QStringLiteral("Save"),
                QStringLiteral("Save console to log."), kSaveKeys, 594);
    // QLabel has no clicked signal of its own, so OnClick supplies the click. The copy and save
    // handlers also serve the context menu.
    OnClick(Console_Copy_Image, [this] { Console_Copy_ImageClick(); });
    OnClick(Console_Clear_Image, [this] { Console_Clear_ImageClick(); });
    OnClick(Console_Find_Image, [this] { Console_Find_IamgeClick(); });
    OnClick(Console_Savelog_Image, [this] { Console_Savelog_ImageClick(); });
}

// Repeats the constructor's layout for any size: at 628 x 436 the view is 612 x 386 and the strip
// lands at (8, 410). The strip keeps its width, so in a narrower group its empty left part runs
// out of the group while the tools stay at the right.
void ConsolePanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    ConsoleRE->setGeometry(8, 20, width() - 16, height() - 50);
    m_toolStrip->move(width() - 8 - m_toolStrip->width(), height() - 26);
    // Reads the view's new geometry, so it has to come after the view is resized.
    IPInfo_Panel->move(ConsoleRE->x(), ConsoleRE->geometry().bottom() + 1 - IpInfoPanel::kHeight);
}

void ConsolePanel::buildConsoleMenu()
{
    ConsolePopup->setObjectName(QStringLiteral("ConsolePopup"));
    // The handlers take no argument; Qt drops the checked flag that triggered carries.
    auto add = [this](const char* name, const QString& text, void (ConsolePanel::*handler)()) {
        QAction* action = ConsolePopup->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add("SelectAll1", QStringLiteral("Select &All"), &ConsolePanel::SelectAll1Click);
    add("CopySelected1", QStringLiteral("&Copy Selected"), &ConsolePanel::Console_Copy_ImageClick);
    add("SaveConsoleAs1", QStringLiteral("&Save Console As..."),
        &ConsolePanel::Console_Savelog_ImageClick);
    // Replaces QTextEdit's built-in context menu with ConsolePopup.
    ConsoleRE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ConsoleRE, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A scroll area reports this position in its viewport's coordinates, so the viewport does
        // the mapping, not the view.
        ConsolePopup->popup(ConsoleRE->viewport()->mapToGlobal(pos));
    });
}

// Reads the settings at the time of the call, so it has to be called again after the colours
// change.
void ConsolePanel::applySettings()
{
    const ProgramSettings& s = App().settings;
    QPalette palette = ConsoleRE->palette();
    palette.setColor(QPalette::Base, ConsoleBgQColor(s));
    palette.setColor(QPalette::Text, ConsoleFontQColor(s));
    ConsoleRE->setPalette(palette);
    m_console.setBackground(ConsoleBgQColor(s));
    // A style sheet on the application would override the palette alone.
    ConsoleRE->setStyleSheet(
        QStringLiteral("QTextEdit#ConsoleRE { background-color: %1; color: %2; }")
            .arg(ConsoleBgQColor(s).name(), ConsoleFontQColor(s).name()));
}

// The name goes into the log records of both exchanges and local commands; address and port are
// used only by showLocalCommand.
void ConsolePanel::setServer(const ConnectedServer& server)
{
    m_serverName = server.name;
    m_ip = server.ip;
    m_port = server.port;
}

// Moving the cursor without keeping the anchor drops any selection in the console. Find is not
// disturbed, because it goes on from m_searchPos and not from the cursor.
void ConsolePanel::scrollConsoleToEnd()
{
    ConsoleRE->moveCursor(QTextCursor::End);
    ConsoleRE->ensureCursorVisible();
}

void ConsolePanel::showExchange(const CommandExchange& exchange)
{
    // Taken once, so that the console and the session log carry the same time for this exchange.
    const QDateTime when = QDateTime::currentDateTime();
    ShowCommandReply(m_console, exchange, when);
    if (IsCvarlistCommand(exchange.command))
        emit variablesNamed(CvarlistVariableNames(exchange.reply));
    noteLogResult(m_recorder.exchangeDone(m_serverName, exchange, when));
    scrollConsoleToEnd();
}

void ConsolePanel::showLocalCommand(const QByteArray& command)
{
    const QDateTime when = QDateTime::currentDateTime();
    const QByteArray header =
        "Command: " + command + " - " + TimestampText(when).toLatin1() + "\r\n";
    // The text has to be in the document before highlightAll can find it; the recorder gets the
    // same header bytes as the console.
    m_console.appendText(header);
    noteLogResult(m_recorder.localLines(m_serverName, m_ip, m_port, header, when));
    m_console.highlightAll("Command", HighlightStyle::BoldWhite);
    m_console.highlightAll(command, HighlightStyle::BoldYellow);
    scrollConsoleToEnd();
}

void ConsolePanel::noteLogResult(const QString& failure)
{
    // Said once a run: the console keeps its records either way.
    if (!failure.isEmpty() && !m_logFailureShown) {
        // Set before the dialog opens, so a further failure noted while it is still up does not
        // open a second one.
        m_logFailureShown = true;
        Dialogs::instance().error(window(), failure);
    }
}

// Shown in the console only: neither notes nor alerts are passed to the recorder.
void ConsolePanel::showNote(const QByteArray& note)
{
    m_console.appendText(note);
    scrollConsoleToEnd();
}

void ConsolePanel::showAlert(const QString& line)
{
    m_console.appendString(line);
    scrollConsoleToEnd();
}

void ConsolePanel::showLookup(const QString& html)
{
    IPInfo_Label->setText(html);
    IPInfo_Panel->show();
    // The panel overlaps the console view, so it is brought to the front of its siblings.
    IPInfo_Panel->raise();
}

void ConsolePanel::showFlag(const QByteArray& image)
{
    // Starts out null and stays so for empty or undecodable data, which also removes the flag of
    // an earlier lookup.
    QPixmap flag;
    if (!image.isEmpty())
        flag.loadFromData(image);
    // A picture that cannot be had leaves the place empty.
    FlagImage->setPixmap(flag);
}

void ConsolePanel::SelectAll2Click()
{
    // Unlike SelectAll1Click, this also gives the console the keyboard, so keys pressed next act
    // on the selection.
    ConsoleRE->setFocus();
    ConsoleRE->selectAll();
}

void ConsolePanel::SelectAll1Click()
{
    ConsoleRE->selectAll();
}

void ConsolePanel::Console_Copy_ImageClick()
{
    // Without a selection nothing is copied and the clipboard keeps its content.
    ConsoleRE->copy();
}

void ConsolePanel::Console_Clear_ImageClick()
{
    // The search position stays: a later Find Next goes on from it.
    m_console.clear();
}

void ConsolePanel::Console_Find_IamgeClick()
{
    // Every opening, even when the dialog is already up, restarts the search from the top of the
    // console.
    m_searchPos = 0;
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
    m_findDialog->FindText_Edit->setFocus();
    // The previous search text is selected, so typing replaces it.
    m_findDialog->FindText_Edit->selectAll();
}

// Runs on each Find Next of the dialog. Positions from FindNextInConsole are 1-based and 0 means
// no match; in that case m_searchPos is kept, so pressing again repeats the search from the same
// place instead of wrapping to the top.
void ConsolePanel::FDFind()
{
    const QString what = m_findDialog->findText();
    const int found =
        FindNextInConsole(m_console.plainText(), what, m_findDialog->matchCase(), m_searchPos);
    if (found == 0) {
        Dialogs::instance().message(window(),
                                    QStringLiteral("Could not find any more occurrences of ") +
                                        QLatin1Char('"') + what + QLatin1Char('"'));
        return;
    }
    m_searchPos = found;
    QTextCursor cursor(ConsoleRE->document());
    // Turns the 1-based match into document positions, which start at 0: a three letter word found
    // at 5 selects from 4 to 7. This relies on plainText having one character for each document
    // position.
    cursor.setPosition(found - 1);
    cursor.setPosition(found - 1 + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
    ConsoleRE->setTextCursor(cursor);
    ConsoleRE->setFocus();
    ConsoleRE->ensureCursorVisible();
}

void ConsolePanel::Console_Savelog_ImageClick()
{
    // The dialog starts in Logs, made here when missing so the first log lands
    // there too.
    const QString logs = ProgramFolder() + QStringLiteral("/Logs");
    QDir().mkpath(logs);
    // If the Logs folder could not be made, the dialog gets an empty start folder instead of a
    // path that does not exist.
    QString path = Dialogs::instance().saveFileName(window(), QStringLiteral("Save Console Log"),
                                                    QFileInfo(logs).isDir() ? logs : QString(),
                                                    QStringLiteral(".log (Log Files) (*.log)"));
    if (path.isEmpty())
        return;
    const QString caption = QStringLiteral("Save Console Log");
    // "server1" becomes "server1.log", while "server1.txt" keeps its name. Only a name changed
    // here needs the replace question; answering no ends the save with nothing written.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The default extension; the dialog asked about the name without it.
        path += QStringLiteral(".log");
        if (QFileInfo::exists(path) &&
            !Dialogs::instance().question(
                window(), caption,
                QDir::toNativeSeparators(path) +
                    QStringLiteral(" already exists.\nDo you want to replace it?"),
                Dialogs::Icon::Warning))
            return;
    }
    path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());

    // Taken before the "saved to" line is appended, so the saved file does not contain that line.
    const QString text = m_console.plainText();
    QByteArray bytes = text.toLatin1();
    // Each line end grows by a byte, so write's result is compared with the size after this step.
    bytes.replace('\n', "\r\n");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing log as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Dialogs::instance().error(
            window(),
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    // The same bytes are appended and then searched for, so the highlight matches the path
    // whichever encoding PathBytes chose.
    const QByteArray shownPath = PathBytes(path);
    m_console.appendText("Console log saved to: " + shownPath);
    m_console.highlightAll(shownPath, HighlightStyle::PlainYellow);
    scrollConsoleToEnd();
}

void ConsolePanel::OpenLogsFolder_MIClick()
{
    const QString folder = LogsFolder();
    QDir().mkpath(folder);
    // The result comes through a callback that may run after the window is gone. It therefore
    // holds the window in a QPointer, which turns null, and its own copy of the folder, and does
    // not touch the panel.
    DesktopOpen::instance().openDocumentThen(
        folder, [window = QPointer<QWidget>(window()), folder](bool shown) {
            if (!shown)
                Dialogs::instance().message(
                    window,
                    QStringLiteral("The logs folder could not be opened: no program to show it was "
                                   "found.\nThe folder is %1")
                        .arg(QDir::toNativeSeparators(folder)));
        });
}

} // namespace ot::ui
