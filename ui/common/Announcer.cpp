// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ot::ui {

namespace {

// Gives each Announcer the notification role for screen readers, through a factory that the first
// one constructed installs for the whole run. say() then renames the widget, shows it afresh and
// sends an alert.
QAccessibleInterface* AnnouncerInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    // Null lets Qt go on to its other factories for this object.
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(AnnouncerInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
}

void Announcer::say(const QString& text)
{
    // Shown again even with the same text: each notice is read out.
    setAccessibleName(text);
    // show() does nothing on a widget that is already visible, so it has to be hidden first.
    hide();
    show();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace ot::ui
