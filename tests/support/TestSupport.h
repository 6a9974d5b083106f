// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QObject;

#include <functional>

namespace ot::test {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns
// whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs the event loop for `ms` milliseconds.
void RunFor(int ms);

// Types the text into the widget one key press per character, as a keyboard
// would, whatever the character (QTest's key clicks take only ASCII).
void TypeText(QObject* widget, const QString& text);

// Readable form of 8-bit text for failure messages.
QString Printable(const QByteArray& bytes);

} // namespace ot::test
