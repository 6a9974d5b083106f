// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ot::test {

// What a screen reader gets from `window` as shown now, through Qt's
// accessibility interfaces: one line for each visible focusable control
// without a name, named after the group box around it or with its caption's
// marks, and for each password field that tells its text or is not marked
// as one.
QStringList AccessibilityFaults(QWidget* window);

// The shortcuts of `window` as shown now: one line for each labelled field
// (a label's buddy, a check box) without a mnemonic, each label with a
// mnemonic but no buddy, and each letter used twice.
QStringList MnemonicFaults(QWidget* window);

// The menus of `window` (its menu bar's and its context menus): one line
// for each enabled entry or menu bar title without a mnemonic and each
// letter used twice in one menu.
QStringList MenuFaults(QWidget* window);

// Tabs through `window` (it is made the active window) and compares the
// controls the focus passes with the controls in reading order: top to
// bottom by rows, left to right in a row. One line per difference, empty
// when they agree. The controls Tab passes are named in `visited`. A grid
// whose Tab moves between its cells is left with Ctrl+Tab; an exclusive
// group of radio buttons is one stop.
QStringList TabOrderFaults(QWidget* window, QStringList* visited = nullptr);

// Each control Tab reaches in `window` looks different with the focus than
// without it: one line for each that does not.
QStringList FocusFaults(QWidget* window);

// The name a test gives a control in a message: its object name, or its
// class and text.
QString Described(const QWidget* widget);

} // namespace ot::test
