// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>

namespace ot::ui {

namespace {

// Plays a script against the windows on a timer. startFromEnvironment reads the file into steps
// and creates the object; each tick tries the front step through runStep, which finds its widget
// with FindShown. A step is removed only once runStep returns true, so one whose widget is not
// there yet is tried again on the next tick and holds back those behind it.
constexpr int kTickMs = 50;
// 30000 / 50 gives 600 ticks shared by all steps; the 600th ends the script without trying a step.
constexpr int kLimitTicks = 30000 / kTickMs; // the whole script, at most

template <typename T> T* FindShown(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (T* w : top->findChildren<T*>(name))
            if (w->isVisible() && w->isEnabled())
                return w;
    }
    return nullptr;
}

} // namespace

void ScriptedInput::startFromEnvironment()
{
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty())
        return;
    qunsetenv(kEnvironmentVariable);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList steps;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (!line.isEmpty())
            steps.append(line);
    }
    // Owned by qApp until tick calls deleteLater at the end of the script.
    new ScriptedInput(steps, qApp);
}

ScriptedInput::ScriptedInput(QStringList steps, QObject* parent)
    : QObject(parent), m_steps(std::move(steps)), m_ticksLeft(kLimitTicks)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ScriptedInput::tick);
    m_timer.start();
}

void ScriptedInput::tick()
{
    if (m_steps.isEmpty() || --m_ticksLeft <= 0) {
        m_timer.stop();
        deleteLater();
        return;
    }
    // One step per tick, so every step's effects settle before the next.
    if (runStep(m_steps.front()))
        m_steps.removeFirst();
}

bool ScriptedInput::runStep(const QString& step)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString name = step.section(QLatin1Char(' '), 1, 1);
    if (verb == QLatin1String("set")) {
        QLineEdit* edit = FindShown<QLineEdit>(name);
        if (!edit)
            return false;
        // Taking everything from the third section on keeps spaces inside the text: "set Name a b"
        // puts in "a b".
        edit->setText(step.section(QLatin1Char(' '), 2));
        return true;
    }
    if (verb == QLatin1String("click")) {
        QAbstractButton* button = FindShown<QAbstractButton>(name);
        if (!button)
            return false;
        button->click();
        return true;
    }
    return true; // an unknown step is skipped
}

} // namespace ot::ui
