// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace ot::ui {

// A caption as it shows: without its mnemonic marks ("&&" stays one "&").
QString ShownText(const QString& caption);

// The name a caption gives to what it labels: without its mnemonic marks
// ("&&" stays one "&") and without a trailing colon.
QString AccessibleText(const QString& caption);

// Makes `label` the label of `field`: its mnemonic moves the focus to the
// field, and screen readers call the field by the label's text. Without
// this they fall back to the title of the group box around the field.
void LabelField(QLabel* label, QWidget* field);

// Draws a focus frame over `widget` while it has the focus, for a control
// whose own look does not change with the focus.
void ShowFocus(QWidget* widget);

// Makes a clickable picture or link label usable from the keyboard: it is
// reached with Tab, shows where the focus is, and Space or Enter act as a
// left click on it. `name` is what screen readers call it.
void MakeKeyboardClickable(QWidget* widget, const QString& name);

// Enter and Return on a focused push button in `window` press it.
void PressFocusedButtonOnEnter(QWidget* window);

// The program's windows that are plain widgets are windows to screen
// readers too (Qt tells them as a part of a window otherwise). Once per run.
void TellPlainWindowsAsWindows();

} // namespace ot::ui
