// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelClicks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ot::ui {

namespace {

// Gives plain widgets a click action through an event filter that pairs a left press with a left
// release. The filter is a child of the widget it watches, so it lives as long as that widget and
// nobody else has to delete it.
class ClickFilter final : public QObject
{
public:
    ClickFilter(QWidget* widget, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the widget that took the press even when the pointer has
            // left it, so the position is checked too.
            const bool click = m_pressed && mouse->button() == Qt::LeftButton &&
                               m_widget->rect().contains(mouse->position().toPoint());
            m_pressed = false;
            if (click && m_widget->isEnabled()) {
                m_action();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_action;
    bool m_pressed = false;
};

} // namespace

void OnClick(QWidget* widget, std::function<void()> action)
{
    new ClickFilter(widget, std::move(action));
}

} // namespace ot::ui
