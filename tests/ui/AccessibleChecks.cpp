// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

namespace ot::test {

namespace {

// "&File " gives "File". The fault texts use this form, and so does the test for a control named
// after its group box, since accessible names carry no marks.
QString Stripped(QString text)
{
    text.replace(QLatin1String("&&"), QString());
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// The mnemonic letter of a caption, lower case, or a null character.
QChar Mnemonic(const QString& text)
{
    // Stopping one short of the end keeps the look at i + 1 in range. A lone "&" at the very end
    // therefore marks nothing, and an empty text gives the null character.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // A doubled "&" is a literal one, so both characters are passed over. In "A && &B" the
        // pair at 2 and 3 is skipped and the mark at 5 gives "b".
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // The first single "&" decides: if a blank or a punctuation mark follows it, the result is
        // null and no later mark is looked at.
        return text.at(i + 1).isLetterOrNumber() ? text.at(i + 1).toLower() : QChar();
    }
    return {};
}

// Titles of the group boxes around the widget, innermost first. The walk starts at the parent, so
// a group box is not compared with its own title, and it still includes the window itself before
// it stops.
QStringList GroupTitles(const QWidget* widget, const QWidget* window)
{
    QStringList titles;
    for (const QWidget* w = widget->parentWidget(); w && w != window->parentWidget();
         w = w->parentWidget()) {
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            titles << Stripped(group->title());
    }
    return titles;
}

// What a screen reader calls a control. A box without its own text is
// named after its current item on Linux; its label reaches the reader
// through the labelled-by relation.
QString SpokenName(QAccessibleInterface* iface, const QWidget* widget, bool* fromLabel)
{
    *fromLabel = false;
    if (const auto* box = qobject_cast<const QComboBox*>(widget); box && !box->isEditable()) {
        // The label's text comes back as written, colon and all. fromLabel tells the caller so,
        // because a colon or "&" is a fault in a control's own name but not in its label.
        for (const auto& relation : iface->relations(QAccessible::Label)) {
            if (relation.first && qobject_cast<QLabel*>(relation.first->object())) {
                *fromLabel = true;
                return relation.first->text(QAccessible::Name);
            }
        }
        // Without a labelling QLabel only the explicitly set name counts, so a box that could
        // merely tell its current item is reported as nameless.
        return widget->accessibleName();
    }
    return iface->text(QAccessible::Name);
}

// A password field tells nothing of its text: no value (Qt's own gives one
// "*" per character), and no text interface, whose events would carry each
// character typed. A grid cell that shows a password masked does not read
// out the mask, which tells the password's length.
void CheckSecrets(QAccessibleInterface* iface, const QWidget* widget, const QWidget* window,
                  QStringList& faults)
{
    const QString where = window->windowTitle() + QStringLiteral(": ") + Described(widget);
    // Any echo mode but Normal counts as a password field, so NoEcho and PasswordEchoOnEdit are
    // held to the same three rules.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget);
        edit && edit->echoMode() != QLineEdit::Normal) {
        if (!iface->state().passwordEdit)
            faults << where + QStringLiteral(" is not shown as a password field");
        if (!iface->text(QAccessible::Value).isEmpty())
            faults << where + QStringLiteral(" tells its password or its length");
        if (iface->textInterface())
            faults << where + QStringLiteral(" hands its characters to the accessibility bus");
    }
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    QAccessibleTableInterface* table = iface->tableInterface();
    if (!view || !view->model() || !table)
        return;
    // The first 100 rows are enough for a sample and keep a long table from slowing the check.
    for (int r = 0; r < std::min(table->rowCount(), 100); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString shown = view->model()->index(r, c).data().toString();
            // "****" is a mask, with 4 asterisks in 4 characters, while "a*" is not. The test for
            // empty text is needed because 0 asterisks in 0 characters would match too.
            const bool masked = !shown.isEmpty() && shown.count(QLatin1Char('*')) == shown.size();
            QAccessibleInterface* cell = table->cellAt(r, c);
            if (masked && cell && cell->text(QAccessible::Name).contains(QLatin1Char('*')))
                faults << where + QStringLiteral(" reads out the password mask of cell %1,%2")
                                      .arg(r)
                                      .arg(c);
        }
}

// Walks the accessible tree depth first, adding to faults as it goes. Children without a widget of
// their own, such as table cells, skip the checks here but are still descended into.
void CheckInterface(QAccessibleInterface* iface, QWidget* window, QStringList& faults, int depth)
{
    // The depth limit ends the walk should an interface tree ever lead back into itself.
    if (!iface || depth > 40)
        return;
    const QAccessible::State state = iface->state();
    // Returning here drops the whole subtree, so the controls of a hidden page are not judged.
    if (state.invisible)
        return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    // A control that hands its focus on is announced as the one it hands to.
    if (widget && widget != window && state.focusable && !widget->focusProxy()) {
        bool fromLabel = false;
        const QString name = SpokenName(iface, widget, &fromLabel);
        const QString where = window->windowTitle() + QStringLiteral(": ") + Described(widget);
        // Only the first fault that applies is reported for a name. "Server IP:" fails on its
        // colon and "&Team" on its mnemonic, unless the text came from the label.
        if (name.trimmed().isEmpty())
            faults << where + QStringLiteral(" has no name");
        else if (GroupTitles(widget, window).contains(name.trimmed()))
            faults << where + QStringLiteral(" is named after its group box: ") + name;
        else if (!fromLabel && (name.endsWith(QLatin1Char(':')) || Mnemonic(name) != QChar()))
            faults << where + QStringLiteral(" is named with its caption's marks: ") + name;
    }
    // Stands outside the test for focusable controls, so a password field that cannot take the
    // focus is checked as well.
    if (widget && widget != window)
        CheckSecrets(iface, widget, window, faults);
    for (int i = 0; i < iface->childCount(); ++i)
        CheckInterface(iface->child(i), window, faults, depth + 1);
}

// The window test leaves out controls of child dialogs, which findChildren() or the focus chain
// may also lead to. A control with a focus proxy is left out because the proxy is the one that
// receives the focus.
bool ShownFocusable(const QWidget* w, const QWidget* window)
{
    return w->window() == window && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Where a control sits on the screen.
QRect GlobalRect(const QWidget* w)
{
    // Screen coordinates let controls with different parents be compared with each other.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Reading order: rows from top to bottom (controls whose middles are less
// than half the smaller height apart share a row), left to right in a row.
QList<QWidget*> ReadingOrder(QList<QWidget*> widgets)
{
    // With the middles sorted first, a row is always a run of neighbours, and the loop below only
    // has to look forward for its end.
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return GlobalRect(a).center().y() < GlobalRect(b).center().y();
    });
    QList<QWidget*> ordered;
    qsizetype rowStart = 0;
    while (rowStart < widgets.size()) {
        const QRect first = GlobalRect(widgets.at(rowStart));
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < widgets.size()) {
            const QRect next = GlobalRect(widgets.at(rowEnd));
            // Each control is measured against the first of the row, not the one before it, so a
            // gently sloping line cannot chain into one row. With heights of 20 and 30 the limit
            // is 10: middles 10 apart share a row, 11 apart do not.
            if (next.center().y() - first.center().y() >
                std::min(first.height(), next.height()) / 2)
                break;
            ++rowEnd;
        }
        QList<QWidget*> row = widgets.mid(rowStart, rowEnd - rowStart);
        std::stable_sort(row.begin(), row.end(), [](const QWidget* a, const QWidget* b) {
            return GlobalRect(a).left() < GlobalRect(b).left();
        });
        ordered += row;
        rowStart = rowEnd;
    }
    return ordered;
}

} // namespace

// Names a control in fault texts: by its object name, else by class and caption, as in QPushButton
// "OK". Null is accepted because the focus may be nowhere.
QString Described(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text().left(30);
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + text +
           QLatin1Char('"');
}

// The window has to be visible when this is called: a hidden one ends the walk at its root and
// yields an empty list, which reads as no faults.
QStringList AccessibilityFaults(QWidget* window)
{
    QStringList faults;
    CheckInterface(QAccessible::queryAccessibleInterface(window), window, faults, 0);
    return faults;
}

QStringList MnemonicFaults(QWidget* window)
{
    QStringList faults;
    QHash<QChar, QString> used;
    const QString title = window->windowTitle() + QStringLiteral(": ");
    // Returns whether the text has a mnemonic and, on the way, records the letter and reports a
    // clash, so each caption must pass through it once.
    auto use = [&](const QWidget* owner, const QString& text) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull())
            return false;
        const QString who = Described(owner);
        if (used.contains(letter))
            faults << title + QStringLiteral("\"%1\" of %2 and of %3")
                                  .arg(letter)
                                  .arg(used.value(letter), who);
        // The newest owner replaces the former one. If A, B and C all use "s", the faults name A
        // with B, then B with C.
        used.insert(letter, who);
        return true;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // In rich text "&" starts an entity, and "&amp;" would pass for the mnemonic "a", so
            // such a label never reaches use().
            const bool marked = label->textFormat() != Qt::RichText && use(label, label->text());
            if (label->buddy() && !marked)
                faults << title + Described(label->buddy()) + QStringLiteral(" has no mnemonic");
            if (!label->buddy() && marked)
                faults << title + Described(label) +
                              QStringLiteral(" marks a mnemonic for nothing");
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            // use() comes first in the condition so that every button's letter is recorded. Only
            // checkable buttons with a caption must have one; a push button may go without.
            if (!use(button, button->text()) && button->isCheckable() && !button->text().isEmpty())
                faults << title + Described(button) + QStringLiteral(" has no mnemonic");
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            // The result is dropped on purpose: a title needs no mnemonic, but one it has must not
            // clash with the others.
            use(group, group->title());
        }
    }
    return faults;
}

// The faults of one menu's entries (or one menu bar's titles).
static void CheckMenuEntries(const QString& where, const QList<QAction*>& actions,
                             QStringList& faults)
{
    // Letters are collected per menu, so two menus may use the same one.
    QHash<QChar, QString> used;
    for (const QAction* action : actions) {
        // Entries that cannot be chosen at the moment neither need a letter nor take one from the
        // others.
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        const QString text = action->menu() ? action->menu()->title() : action->text();
        const QChar letter = Mnemonic(text);
        if (letter.isNull()) {
            faults << where + QStringLiteral("\"%1\" has no mnemonic").arg(Stripped(text));
            continue;
        }
        if (used.contains(letter))
            faults << where + QStringLiteral("\"%1\" of \"%2\" and of \"%3\"")
                                  .arg(letter)
                                  .arg(used.value(letter), Stripped(text));
        used.insert(letter, Stripped(text));
    }
}

QStringList MenuFaults(QWidget* window)
{
    QStringList faults;
    const QString title = window->windowTitle() + QStringLiteral(": ");
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        CheckMenuEntries(title + QStringLiteral("menu bar: "), bar->actions(), faults);
    // Finds submenus and context menus too, and reads their entries without opening them.
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        const QString name = menu->title().isEmpty() ? menu->objectName() : Stripped(menu->title());
        CheckMenuEntries(title + name + QStringLiteral(": "), menu->actions(), faults);
    }
    return faults;
}

// A radio button after the first of its exclusive group: Tab reaches the
// group once, the arrows move within it.
static bool LaterInItsRadioGroup(const QWidget* w, const QList<QWidget*>& stops)
{
    const auto* radio = qobject_cast<const QRadioButton*>(w);
    if (!radio || !radio->autoExclusive())
        return false;
    // The stops gathered so far are searched before the button itself is added, so the group's
    // first button in the focus chain stands for all that share its parent.
    return std::any_of(stops.begin(), stops.end(), [radio](const QWidget* stop) {
        const auto* other = qobject_cast<const QRadioButton*>(stop);
        return other && other->autoExclusive() && other->parentWidget() == radio->parentWidget();
    });
}

// The controls Tab can reach in `window`, once each.
static QList<QWidget*> TabStops(QWidget* window)
{
    QList<QWidget*> stops;
    // The focus chain is a ring that also holds hidden and disabled widgets; coming back to the
    // window ends the round.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (ShownFocusable(w, window) && !stops.contains(w) && !LaterInItsRadioGroup(w, stops))
            stops << w;
    }
    return stops;
}

// A grid whose Tab moves from cell to cell is left with Ctrl+Tab.
static Qt::KeyboardModifiers LeavingModifiers(const QWidget* w)
{
    // A null widget casts to null and gives no modifier, which the Tab walk relies on when nothing
    // has the focus.
    const auto* view = qobject_cast<const QAbstractItemView*>(w);
    return view && view->tabKeyNavigation() ? Qt::ControlModifier : Qt::NoModifier;
}

// The window active, as after a Tab: the focus then shows as it does for
// the keyboard.
static bool Activated(QWidget* window)
{
    QApplication::setActiveWindow(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    // FocusFaults moves the focus by setFocus() and not by a key press, so the mark that a key
    // press would leave is set by hand.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    return true;
}

QStringList FocusFaults(QWidget* window)
{
    const QString title = window->windowTitle() + QStringLiteral(": ");
    if (!Activated(window))
        return {title + QStringLiteral("the window does not become active")};
    QStringList faults;
    const QList<QWidget*> stops = TabStops(window);
    for (qsizetype i = 0; i < stops.size(); ++i) {
        QWidget* w = stops.at(i);
        // Arriving with Tab.
        w->clearFocus();
        // The previous round left the focus on this very control, and setFocus() does nothing on a
        // control that has it already. Clearing it first makes this a real arrival.
        w->setFocus(Qt::TabFocusReason);
        const QImage focused = w->grab().toImage();
        // The remainder wraps the last stop to the first: of 3 stops, index 2 hands on to 0. A
        // single stop would hand on to itself, so its focus is cleared instead.
        if (stops.size() > 1)
            stops.at((i + 1) % stops.size())->setFocus(Qt::TabFocusReason);
        else
            w->clearFocus();
        if (w->hasFocus() || w->grab().toImage() == focused)
            faults << title + Described(w) + QStringLiteral(" shows no focus");
    }
    return faults;
}

// Compares the controls Tab really passes with their reading order. visited is written only after
// a full walk; an inactive window, no stops or a refused first focus leave it untouched.
QStringList TabOrderFaults(QWidget* window, QStringList* visited)
{
    QStringList faults;
    const QString title = window->windowTitle() + QStringLiteral(": ");
    if (!Activated(window))
        return {title + QStringLiteral("the window does not become active")};
    const QList<QWidget*> expected = ReadingOrder(TabStops(window));
    if (expected.isEmpty())
        return faults;
    expected.first()->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != expected.first())
        return {title + QStringLiteral("the focus does not go to ") + Described(expected.first())};
    QList<QWidget*> seen{QApplication::focusWidget()};
    // Around once: a link label may keep the focus for a Tab per link.
    for (int presses = 0; presses < 4 * expected.size() + 8; ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab, LeavingModifiers(focus));
        QWidget* now = QApplication::focusWidget();
        if (now == expected.first())
            break;
        // Repeats in a row count once, but a control met again after another is added again and so
        // shows up as a difference.
        if (now != seen.last())
            seen << now;
    }
    QStringList wanted;
    for (const QWidget* w : expected)
        wanted << Described(w);
    QStringList got;
    for (const QWidget* w : seen)
        got << Described(w);
    if (visited)
        *visited = got;
    if (got != wanted)
        faults << title + QStringLiteral("Tab passes\n  ") + got.join(QStringLiteral(", ")) +
                      QStringLiteral("\nreading order is\n  ") + wanted.join(QStringLiteral(", "));
    return faults;
}

} // namespace ot::test
