// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace ot::ui {

// Draws a fixed square of 17 by 17 filled with one colour inside a box frame, and reports a left
// click released on it.
ColorSwatch::ColorSwatch(const QColor& color, QWidget* parent) : QFrame(parent), m_color(color)
{
    setFixedSize(17, 17);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::Box);
}

void ColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.fillRect(rect(), m_color);
    }
    // The painter above has ended by now, since the base class opens its own on this widget to
    // draw the frame over the fill.
    QFrame::paintEvent(event);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

} // namespace ot::ui
