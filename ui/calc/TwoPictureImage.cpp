// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoPictureImage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace ot::ui {

TwoPictureImage::TwoPictureImage(const QPixmap& normal, const QPixmap& dimmed, const QString& hint,
                                 QWidget* parent)
    : QLabel(parent), m_normal(normal), m_dimmed(dimmed), m_hint(hint)
{
    setFixedSize(normal.size());
    setCursor(Qt::PointingHandCursor);
    follow();
}

void TwoPictureImage::follow()
{
    m_showsDimmed = !isEnabled();
    setPixmap(m_showsDimmed ? m_dimmed : m_normal);
    setToolTip(m_showsDimmed ? QString() : m_hint);
}

void TwoPictureImage::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        follow();
}

void TwoPictureImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

constexpr int kPictureSize = 24;

// A rounded box with a mark drawn by `mark`, in colour or in greys.
QPixmap BoxPicture(bool dimmed, const std::function<void(QPainter&)>& mark)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(3.5, 3.5, 17, 17);
    p.setPen(QPen(dimmed ? QColor(160, 160, 160) : QColor(70, 70, 110), 1.2));
    p.setBrush(dimmed ? QColor(235, 235, 235) : QColor(255, 255, 255));
    p.drawRoundedRect(box, 3, 3);
    mark(p);
    return pixmap;
}

} // namespace

QPixmap SelectAllPicture(bool dimmed)
{
    return BoxPicture(dimmed, [dimmed](QPainter& p) {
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

QPixmap UnselectAllPicture(bool dimmed)
{
    return BoxPicture(dimmed, [dimmed](QPainter& p) {
        p.setPen(QPen(dimmed ? QColor(170, 170, 170) : QColor(200, 30, 30), 2.6, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
}

} // namespace ot::ui
