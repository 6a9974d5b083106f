// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QStringList>

#include <functional>

class QComboBox;
class QCompleter;
class QStringListModel;

namespace ot::ui {

// Tab in the command box completes the word under the cursor: the command
// word from the mode's commands and the server variables seen, a later word
// from the names of the live player table. One match is put in at once;
// several open a list that the keyboard drives (Up, Down, Tab or Enter to
// take one, Escape to close). With an empty box Tab moves the focus as
// usual. Nothing is asked of the server.
class CommandCompleter final : public QObject
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<QStringList()> commandWords; // commands and variables
        std::function<QByteArrayList()> playerNames;
    };

    CommandCompleter(QComboBox* box, Sources sources);

    QCompleter* completer() const { return m_completer; }
    bool listShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete();
    void take(const QString& choice);

    QComboBox* m_box;
    Sources m_sources;
    QCompleter* m_completer;
    QStringListModel* m_model;
    int m_start = 0; // the part of the text a choice replaces
    int m_end = 0;
    bool m_firstWord = true;
};

} // namespace ot::ui
