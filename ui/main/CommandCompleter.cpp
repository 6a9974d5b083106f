// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandCompleter.h"

#include "CompletionWords.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace ot::ui {

// Completes the word at the cursor of an editable combo box on Tab: the first word from the
// command words, other words from the player names. eventFilter() watches the popup list, the box
// and its line edit; Tab in a box with text leads to complete(), which notes the span of the word
// and then inserts a single match or shows the list. Both ways end in take(), which replaces the
// noted span, so the text must not change in between. The box has to be editable before it is
// passed in, because it has no line edit otherwise.
CommandCompleter::CommandCompleter(QComboBox* box, Sources sources)
    : QObject(box), m_box(box), m_sources(std::move(sources)), m_completer(new QCompleter(this)),
      m_model(new QStringListModel(this))
{
    m_completer->setObjectName(QStringLiteral("CommandCompleter"));
    m_completer->setModel(m_model);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(8);
    m_completer->setWidget(m_box->lineEdit());
    m_completer->popup()->setObjectName(QStringLiteral("CommandCompleterList"));
    // Installed after the completer's own filter, so it sees the list's keys
    // first: Enter takes the choice here and never reaches the box as Send.
    m_completer->popup()->installEventFilter(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &CommandCompleter::take);
    m_box->installEventFilter(this);
    m_box->lineEdit()->installEventFilter(this);
}

bool CommandCompleter::listShown() const
{
    return m_completer->popup()->isVisible();
}

bool CommandCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QAbstractItemView* list = m_completer->popup();
    if (watched == list) {
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The choice is read before the list is hidden. With no current entry, the key only
            // closes the list and is still swallowed.
            const QModelIndex current = list->currentIndex();
            list->hide();
            if (current.isValid())
                take(current.data().toString());
            return true;
        }
        case Qt::Key_Escape:
            list->hide();
            return true;
        case Qt::Key_Backtab: {
            // Shift+Tab always leaves the box, the list open or not.
            list->hide();
            // The list received the key, not the box, so a fresh event is sent on. sendEvent()
            // returns after delivery, which is why the event can live on the stack.
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, key->modifiers());
            QCoreApplication::sendEvent(m_box, &back);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
    // The keypad flag is ignored, but Tab with any other modifier, such as Ctrl, is passed on.
    if (key->key() != Qt::Key_Tab || (key->modifiers() & ~Qt::KeypadModifier))
        return QObject::eventFilter(watched, event);
    // An empty box lets Tab move the focus on.
    if (m_box->currentText().isEmpty())
        return QObject::eventFilter(watched, event);
    // The key is swallowed even when the edit is read-only or nothing matches, so Tab does not
    // move the focus out of a box that holds text.
    if (!m_box->lineEdit()->isReadOnly())
        complete();
    return true;
}

void CommandCompleter::complete()
{
    QLineEdit* edit = m_box->lineEdit();
    const QString text = edit->text();
    int cursor = edit->cursorPosition();
    int selectionEnd = cursor;
    if (edit->hasSelectedText()) {
        // A selection (the box's own inline completion) is replaced.
        cursor = edit->selectionStart();
        selectionEnd = edit->selectionEnd();
    }
    const CompletionSpot spot = SpotAt(text, cursor, selectionEnd);
    m_start = spot.start;
    m_end = spot.end;
    m_firstWord = spot.firstWord;
    const QStringList matches = spot.firstWord
                                    ? CommandMatches(spot.prefix, m_sources.commandWords())
                                    : NameMatches(spot.prefix, m_sources.playerNames());
    if (matches.isEmpty())
        return;
    if (matches.size() == 1) {
        take(matches.front());
        return;
    }
    m_model->setStringList(matches);
    // The model already holds nothing but matches, so the prefix is empty and the completer does
    // not narrow them again.
    m_completer->setCompletionPrefix(QString());
    // Under the word being completed.
    const int x =
        std::min(edit->fontMetrics().horizontalAdvance(text.left(m_start)), edit->width() / 2);
    // In an edit 600 pixels wide the list starts at most 300 in and is 300 wide; in one of 300 it
    // starts at most 150 in and is 220 wide, the lower limit.
    const QRect at(x, 0, std::max(220, edit->width() / 2), edit->height());
    m_completer->complete(at);
    // Selects the first match, so that Tab or Enter takes it without an arrow key.
    m_completer->popup()->setCurrentIndex(m_model->index(0));
}

void CommandCompleter::take(const QString& choice)
{
    QLineEdit* edit = m_box->lineEdit();
    const QString text = edit->text();
    const QString after = text.mid(m_end);
    QString inserted = choice;
    // The command word is followed by a blank, ready for its argument.
    if (m_firstWord && !after.startsWith(QLatin1Char(' ')))
        inserted += QLatin1Char(' ');
    // With "ki" as the noted span and "kick" chosen, "ki" becomes "kick " with the cursor at 5,
    // while "ki bob" becomes "kick bob" with the cursor at 4, since the blank is already there.
    m_box->setEditText(text.left(m_start) + inserted + after);
    // Setting the text moves the cursor to the end, so it is put back right after the inserted
    // word.
    edit->setCursorPosition(m_start + int(inserted.size()));
}

} // namespace ot::ui
