// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"

namespace ot::test {

namespace {

// GCC 12 misreads the moved-from optional<QString> as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Each dialog call adds a record to shown and returns at once with a scripted answer, so no test
// waits for a user. Take hands out answers first in, first out, and an empty queue gives the
// caller's fallback, which stands for No or a cancelled dialog. Open and save dialogs draw on the
// same fileAnswers queue, so a test must queue paths in the order both kinds will appear.
template <typename T> T Take(std::deque<T>& answers, T fallback)
{
    if (answers.empty())
        return fallback;
    // Moved out before pop_front, which destroys the front element.
    T value = std::move(answers.front());
    answers.pop_front();
    return value;
}

} // namespace

QStringList ScriptedDialogs::messages() const
{
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == QLatin1String("message"))
            texts.append(s.text);
    return texts;
}

void ScriptedDialogs::message(QWidget*, const QString& text, Icon icon, const QString& caption)
{
    shown.append({QStringLiteral("message"),
                  caption.isEmpty() ? QStringLiteral("Ostrel Tarvex") : caption, text, icon});
    // The record is already in shown, so the callback also finds this message through messages().
    if (whileShown)
        whileShown(shown.back());
}

bool ScriptedDialogs::question(QWidget*, const QString& caption, const QString& text, Icon icon)
{
    shown.append({QStringLiteral("question"), caption, text, icon});
    return Take(questionAnswers, false);
}

std::optional<QString> ScriptedDialogs::input(QWidget*, const QString& caption,
                                              const QString& prompt, const QString&, bool password)
{
    shown.append({QStringLiteral("input"), caption, prompt, Icon::None});
    inputMasked.append(password);
    // The template argument is spelled out because nullopt alone would deduce a different T from
    // the queue's. A queued nullopt cancels one prompt: with nullopt then "abc", the first is
    // cancelled and the second returns "abc".
    return Take<std::optional<QString>>(inputAnswers, std::nullopt);
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    shown.append({QStringLiteral("open"), caption, dir, Icon::None});
    openFilters.append(filter);
    return Take(fileAnswers, QString());
}

QString ScriptedDialogs::folderName(QWidget*, const QString& caption, const QString& dir)
{
    shown.append({QStringLiteral("folder"), caption, dir, Icon::None});
    return Take(folderAnswers, QString());
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    shown.append({QStringLiteral("save"), caption, dir, Icon::None});
    saveFilters.append(filter);
    return Take(fileAnswers, QString());
}

std::optional<QColor> ScriptedDialogs::color(QWidget*, const QColor&)
{
    shown.append({QStringLiteral("color"), QString(), QString(), Icon::None});
    return Take<std::optional<QColor>>(colorAnswers, std::nullopt);
}

} // namespace ot::test
