// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolImage.h"

#include "ui/common/PictureLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ot::ui {

namespace {

// Paints the add, remove and edit pictures and reports a left click on them. Draw() works in a
// square of 20 by 20 units, the constructor hands it to PictureLabel as a function to draw with,
// and mouseReleaseEvent() turns a release inside the widget into clicked().
void Draw(QPainter& p, ToolImage::Kind kind)
{
    switch (kind) {
    case ToolImage::Kind::Add:
        p.setBrush(QColor(46, 160, 67));
        p.setPen(QPen(QColor(25, 110, 40), 1));
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        p.setPen(QPen(Qt::white, 2.5));
        p.drawLine(QPointF(10, 5.5), QPointF(10, 14.5));
        p.drawLine(QPointF(5.5, 10), QPointF(14.5, 10));
        break;
    case ToolImage::Kind::Remove:
        p.setBrush(QColor(206, 52, 38));
        p.setPen(QPen(QColor(140, 30, 20), 1));
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        p.setPen(QPen(Qt::white, 2.5));
        p.drawLine(QPointF(5.5, 10), QPointF(14.5, 10));
        break;
    case ToolImage::Kind::Edit: {
        // A pencil across the square.
        QPainterPath body;
        body.moveTo(4, 13);
        body.lineTo(13, 4);
        body.lineTo(16, 7);
        body.lineTo(7, 16);
        body.closeSubpath();
        p.setPen(QPen(QColor(120, 80, 10), 1));
        p.setBrush(QColor(240, 180, 40));
        p.drawPath(body);
        QPainterPath tip;
        // The tip shares the points (4, 13) and (7, 16) with the body, so the two shapes meet
        // without a gap.
        tip.moveTo(4, 13);
        tip.lineTo(7, 16);
        tip.lineTo(3, 17);
        tip.closeSubpath();
        p.setBrush(QColor(60, 60, 60));
        p.drawPath(tip);
        break;
    }
    }
}

} // namespace

ToolImage::ToolImage(Kind kind, const QString& hint, QWidget* parent) : PictureLabel(parent)
{
    // The kind is captured by value, so the function does not depend on the constructor's
    // parameter still being there.
    setPicture([kind](qreal ratio) {
        return DrawnPixmap(QSize(20, 20), ratio, [kind](QPainter& p) { Draw(p, kind); });
    });
    setFixedSize(20, 20);
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
}

void ToolImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts on release and only inside the picture, so dragging off it before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    PictureLabel::mouseReleaseEvent(event);
}

} // namespace ot::ui
