// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLabel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <utility>

namespace ot::ui {

// Keeps a picture as a function of the pixel ratio, so that event can draw it afresh when the
// label is shown or changes screen and its ratio no longer matches that of the pixmap held.
QPixmap DrawnPixmap(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& draw)
{
    ratio = std::max<qreal>(ratio, 1.0);
    QPixmap pixmap(std::lround(size.width() * ratio), std::lround(size.height() * ratio));
    // Set before the painter opens, so that draw works in device-independent pixels: a size of 16
    // x 16 at ratio 1.5 is a 24 x 24 pixmap.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pixmap;
}

qreal ScreenPixelRatio()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

PictureLabel::PictureLabel(QWidget* parent) : QLabel(parent) {}

void PictureLabel::setPicture(Picture picture)
{
    m_picture = std::move(picture);
    draw();
}

bool PictureLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) {
        if (m_picture && !qFuzzyCompare(pixmap().devicePixelRatio(), devicePixelRatioF()))
            draw();
    }
    return QLabel::event(event);
}

void PictureLabel::draw()
{
    if (m_picture)
        setPixmap(m_picture(devicePixelRatioF()));
}

} // namespace ot::ui
