// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace ot::ui {

// Drives the program's windows from a script file, for tests that run the
// whole program as a process. Each line is one step, carried out as soon as
// a visible, enabled widget of that object name exists:
//   set <ObjectName> <text>    puts the text into a line edit
//   click <ObjectName>         clicks a button
// Steps that find no widget within the time limit end the script.
class ScriptedInput final : public QObject
{
    Q_OBJECT
public:
    // The environment variable that names the script; it is removed once
    // read, so a copy of the program started from this one runs no script.
    static constexpr char kEnvironmentVariable[] = "OT_TEST_INPUT";

    // Starts the script named by the environment, if any.
    static void startFromEnvironment();

    explicit ScriptedInput(QStringList steps, QObject* parent = nullptr);

private:
    void tick();
    bool runStep(const QString& step);

    QStringList m_steps;
    QTimer m_timer;
    int m_ticksLeft;
};

} // namespace ot::ui
