// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoPictureImage.h"

#include "ui/common/Accessibility.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ot::ui {

// Shows one of two pictures depending on whether the widget is enabled, and emits clicked on a
// left release inside it. The constructor and each change of the enabled state go through follow,
// which sets picture, flag and tooltip together so that they can't disagree. The drawing functions
// at the end supply the ticked and crossed boxes.
TwoPictureImage::TwoPictureImage(Drawing drawing, const QString& hint, QWidget* parent)
    : PictureLabel(parent), m_picture(drawing), m_hint(hint)
{
    // A pixmap's size counts device pixels, which match layout units only at ratio 1.0.
    setFixedSize(drawing(false, 1.0).size());
    setCursor(Qt::PointingHandCursor);
    MakeKeyboardClickable(this, hint);
    // No EnabledChange has arrived yet, so the first picture and tooltip are set here.
    follow();
}

void TwoPictureImage::follow()
{
    m_showsDimmed = !isEnabled();
    const bool dimmed = m_showsDimmed;
    // `dimmed` is captured by value, so a later redraw at another ratio keeps the state this
    // picture was set for.
    setPicture([this, dimmed](qreal ratio) { return m_picture(dimmed, ratio); });
    setToolTip(m_showsDimmed ? QString() : m_hint);
}

void TwoPictureImage::changeEvent(QEvent* event)
{
    PictureLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        follow();
}

void TwoPictureImage::mouseReleaseEvent(QMouseEvent* event)
{
    PictureLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

constexpr int kPictureSize = 24;

// A rounded box with a mark drawn by `mark`, in colour or in greys.
QPixmap BoxPicture(bool dimmed, qreal ratio, const std::function<void(QPainter&)>& mark)
{
    return DrawnPixmap(QSize(kPictureSize, kPictureSize), ratio, [&](QPainter& p) {
        // With its 1.2 wide pen the box spans 2.9 to 21.1, inside the 24 square.
        const QRectF box(3.5, 3.5, 17, 17);
        p.setPen(QPen(dimmed ? QColor(160, 160, 160) : QColor(70, 70, 110), 1.2));
        p.setBrush(dimmed ? QColor(235, 235, 235) : QColor(255, 255, 255));
        p.drawRoundedRect(box, 3, 3);
        mark(p);
    });
}

} // namespace

QPixmap SelectAllPicture(bool dimmed, qreal ratio)
{
    return BoxPicture(dimmed, ratio, [dimmed](QPainter& p) {
        QPainterPath tick;
        tick.moveTo(7, 12.5);
        tick.lineTo(10.5, 16);
        tick.lineTo(17, 8);
        p.setPen(QPen(dimmed ? QColor(170, 170, 170) : QColor(20, 150, 40), 2.6, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

QPixmap UnselectAllPicture(bool dimmed, qreal ratio)
{
    return BoxPicture(dimmed, ratio, [dimmed](QPainter& p) {
        p.setPen(QPen(dimmed ? QColor(170, 170, 170) : QColor(200, 30, 30), 2.6, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
}

} // namespace ot::ui
