// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace ot {
class ServerStatus;
}

// The words Tab completes in the command box, and where it completes them.
namespace ot::ui {

// The variable names of a status answer, as sent.
QByteArrayList StatusVariableNames(const ServerStatus& status);

// The variable names of a cvarlist answer: on each line, the word before the
// quoted value ("S     A sv_hostname \"My server\"").
QByteArrayList CvarlistVariableNames(const QByteArray& reply);

// True when `command` asks for the variable list (its first word is
// "cvarlist", any letter case).
bool IsCvarlistCommand(const QByteArray& command);

// A player's name as the player commands send it: colour codes removed, in
// double quotes when it holds a blank.
QString NameForCommand(const QByteArray& name);

// The part of the box text that Tab completes: from `start` to `end`, the
// command word, or the whole argument typed so far (from its first
// character, or from its opening quote, so "kick Major T" completes
// "Major T"). `firstWord` tells whether it is the command word.
struct CompletionSpot
{
    int start = 0;
    int end = 0;
    bool firstWord = true;
    QString prefix; // the typed part, without an opening quote
};
CompletionSpot SpotAt(const QString& text, int cursor, int selectionEnd);

// Commands and variables that start with `prefix` (letter case ignored),
// once each, sorted without regard to case.
QStringList CommandMatches(const QString& prefix, const QStringList& words);

// Names (as NameForCommand gives them) whose cleaned text holds `prefix`
// anywhere, letter case ignored.
QStringList NameMatches(const QString& prefix, const QByteArrayList& names);

} // namespace ot::ui
