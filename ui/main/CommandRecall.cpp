// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandRecall.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace ot::ui {

// Turns Up, Down and Escape in the command box into a walk through the sent commands. eventFilter
// hands each key to older, newer or backToTyping; true swallows the key and false leaves it to the
// box. They share m_index and m_typing, the text saved when a walk begins. The entries are fetched
// anew at each step, so the list may change during a walk.
CommandRecall::CommandRecall(QComboBox* box, Entries entries, Enabled enabled)
    : QObject(box), m_box(box), m_entries(std::move(entries)), m_enabled(std::move(enabled))
{
    // The box takes the keys while it has the focus; a key sent to its line
    // edit directly is seen there.
    m_box->installEventFilter(this);
    m_box->lineEdit()->installEventFilter(this);
}

void CommandRecall::reset()
{
    m_index = -1;
    m_typing.clear();
}

bool CommandRecall::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_enabled())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Alt+Down and F4 still open the box's list.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Up:
        return older();
    case Qt::Key_Down:
        return newer();
    case Qt::Key_Escape:
        return backToTyping();
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool CommandRecall::older()
{
    if (m_box->lineEdit()->isReadOnly())
        return true;
    const QByteArrayList entries = m_entries();
    // At the oldest entry the key is swallowed: with 3 entries and m_index 2, 2 + 1 >= 3 stops
    // here.
    if (m_index + 1 >= entries.size())
        return true;
    // Only the first step saves the text; a later one would overwrite it with a recalled command.
    if (m_index < 0)
        m_typing = m_box->currentText();
    ++m_index;
    show(QString::fromLatin1(entries[m_index]));
    return true;
}

bool CommandRecall::newer()
{
    if (m_box->lineEdit()->isReadOnly() || m_index < 0)
        return true;
    const QByteArrayList entries = m_entries();
    --m_index;
    // Also ends the walk when the list has become shorter than the index.
    if (m_index < 0 || m_index >= entries.size()) {
        // Copied first, because reset clears m_typing.
        const QString typing = m_typing;
        reset();
        show(typing);
        return true;
    }
    show(QString::fromLatin1(entries[m_index]));
    return true;
}

bool CommandRecall::backToTyping()
{
    if (m_index < 0 || m_box->lineEdit()->isReadOnly())
        return false;
    const QString typing = m_typing;
    reset();
    show(typing);
    return true;
}

void CommandRecall::show(const QString& text)
{
    m_box->setEditText(text);
    m_box->lineEdit()->end(false);
}

} // namespace ot::ui
