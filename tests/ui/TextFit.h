// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ot::test {

// Every text of `window`'s visible labels, buttons, check boxes, group box
// titles, table headers and read-only fields that needs more room, in the
// widget's own font, than the widget gives it. One line each: the window's
// title, the widget's object name and class, the text, needed and given room.
QStringList ClippedTexts(QWidget* window);

// The same for every page of the window's page controls in turn; the page
// shown before is shown again at the end.
QStringList ClippedTextsOnEveryPage(QWidget* window);

} // namespace ot::test
