// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;

namespace ot::ui {

// Up and Down in the command box walk the commands sent to the connected
// server, newest first; Escape brings back what was being typed. A recalled
// command is put into the box as a copy, so editing it changes nothing
// kept. While the history is off the keys do what the box does on its own.
class CommandRecall final : public QObject
{
    Q_OBJECT
public:
    using Entries = std::function<QByteArrayList()>; // newest first
    using Enabled = std::function<bool()>;

    CommandRecall(QComboBox* box, Entries entries, Enabled enabled);

    // Back to "not walking" (after a send, a Connect, an emptied box).
    void reset();
    bool walking() const { return m_index >= 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool older();
    bool newer();
    bool backToTyping();
    void show(const QString& text);

    QComboBox* m_box;
    Entries m_entries;
    Enabled m_enabled;
    int m_index = -1; // the entry shown, -1 when the box holds the user's typing
    QString m_typing;
};

} // namespace ot::ui
