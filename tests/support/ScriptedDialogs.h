// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

namespace ot::test {

// Answers the program's dialogs from a script and records what was asked.
class ScriptedDialogs final : public ui::Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "question", "input", "open", "save", "color", "folder"
        QString caption;
        QString text;
        Icon icon = Icon::None;
    };

    ScriptedDialogs() { Dialogs::setInstance(this); }
    ~ScriptedDialogs() override { Dialogs::setInstance(nullptr); }

    std::deque<bool> questionAnswers;                // default No
    std::deque<std::optional<QString>> inputAnswers; // default cancelled
    std::deque<QString> fileAnswers;                 // default cancelled
    std::deque<QString> folderAnswers;               // default cancelled
    std::deque<std::optional<QColor>> colorAnswers;  // default cancelled

    QList<Shown> shown;
    // Called as each message shows, as if while it waits for OK.
    std::function<void(const Shown&)> whileShown;
    QList<bool> inputMasked; // per input prompt, in order: whether it masks the typing
    QStringList saveFilters; // per save dialog, in order: its file type filter
    QStringList openFilters; // per open dialog, in order: its file type filter
    QStringList messages() const;

    void message(QWidget*, const QString& text, Icon icon, const QString& caption) override;
    bool question(QWidget*, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> input(QWidget*, const QString& caption, const QString& prompt,
                                 const QString& value, bool password) override;
    QString openFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& filter) override;
    std::optional<QColor> color(QWidget*, const QColor& initial) override;
    QString folderName(QWidget*, const QString& caption, const QString& dir) override;
};

} // namespace ot::test
