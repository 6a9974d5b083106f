// SPDX-License-Identifier: GPL-3.0-or-later
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace ot::ui {

namespace {

// Drawn over a clickable picture or link label while it has the focus and
// the keyboard moves the focus in its window (as the style's own focus
// frames): the label itself draws no focus frame.
class FocusCue final : public QWidget
{
public:
    explicit FocusCue(QWidget* target) : QWidget(target), m_target(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        hide();
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A Tab that leaves the focus where it was (the window's only
        // control) makes the focus a keyboard focus too.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
            event->type() == QEvent::Resize || event->type() == QEvent::KeyRelease) {
            setGeometry(m_target->rect());
            setVisible(m_target->hasFocus() &&
                       m_target->window()->testAttribute(Qt::WA_KeyboardFocusChange));
            raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        // The highlight colour with a white line inside: seen on a light
        // label and on a dark colour swatch alike.
        QPainter p(this);
        p.setPen(m_target->palette().color(QPalette::Active, QPalette::Highlight));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    QWidget* m_target;
};

// The event as a press of Enter or Return (or Space, with `space`) without a
// modifier; null for any other event.
const QKeyEvent* PlainKeyPress(const QEvent* event, bool space)
{
    if (event->type() != QEvent::KeyPress)
        return nullptr;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                           (space && key->key() == Qt::Key_Space);
    if (!activates || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return nullptr;
    return key;
}

// Space, Enter and Return on the watched widget become a left click on it,
// so the window's own click handling runs as for the mouse.
class KeyboardClick final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QKeyEvent* key = PlainKeyPress(event, true);
        if (!key)
            return false;
        if (!key->isAutoRepeat())
            click(static_cast<QWidget*>(watched));
        return true;
    }

private:
    static void click(QWidget* widget)
    {
        const QPointF local = QRectF(widget->rect()).center();
        const QPointF global = widget->mapToGlobal(local);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent mouse(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(widget, &mouse);
        }
    }
};

// Enter or Return on a focused push button presses it, in a window whose
// buttons are not pressed by Enter of their own (they are no default
// buttons, so that Enter in a field does not press one). The key reaches the
// window once the focused button has let it pass.
class EnterPressesFocusedButton final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        auto* window = qobject_cast<QWidget*>(watched);
        if (!button || !window || !window->isAncestorOf(button) || !button->isEnabled() ||
            !button->isVisible())
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

// A window of the program that is a plain widget (not a dialog or a main
// window) is told to screen readers as a window, not as a part of one.
QAccessibleInterface* PlainWindowRole(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !className.startsWith(QLatin1String("ot::ui::")) ||
        widget->metaObject()->superClass() != &QWidget::staticMetaObject)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void PressFocusedButtonOnEnter(QWidget* window)
{
    // A window whose look is applied again keeps its one filter.
    static const QString kFilterName = QStringLiteral("EnterPressesFocusedButton");
    if (window->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new EnterPressesFocusedButton(window);
    filter->setObjectName(kFilterName);
    window->installEventFilter(filter);
}

void TellPlainWindowsAsWindows()
{
    static const bool installed = [] {
        QAccessible::installFactory(PlainWindowRole);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ShownText(const QString& caption)
{
    QString text = caption;
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString AccessibleText(const QString& caption)
{
    QString text = ShownText(caption).trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

void LabelField(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    field->setAccessibleName(AccessibleText(label->text()));
}

void ShowFocus(QWidget* widget)
{
    new FocusCue(widget);
}

void MakeKeyboardClickable(QWidget* widget, const QString& name)
{
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setAccessibleName(name);
    ShowFocus(widget);
    widget->installEventFilter(new KeyboardClick(widget));
}

} // namespace ot::ui
