// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <mutex>

namespace ot::ui {

namespace {

// A password field as assistive technology sees it: a named, focusable
// password text without a text interface. Without one the accessibility
// bridge drops the field's text events, and no characters can be read.
class PasswordEditAccessible final : public QAccessibleWidget
{
public:
    explicit PasswordEditAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = !static_cast<const QLineEdit*>(widget())->isReadOnly();
        s.readOnly = !s.editable;
        return s;
    }
};

QAccessibleInterface* PasswordEditFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(PasswordEdit::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new PasswordEditAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(PasswordEditFactory); });
    setEchoMode(QLineEdit::Password);
}

void PasswordEdit::showStored(bool stored)
{
    setText(stored ? QString(kStoredMarks, QLatin1Char('*')) : QString());
}

} // namespace ot::ui
