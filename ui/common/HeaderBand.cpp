// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeaderBand.h"

#include "Look.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ot::ui {

// Draws a window's top band and the logo in it with painter calls, so neither needs an image file.
// HeaderBand puts a fixed-size LogoWidget first in its layout and a stretch after it, so what a
// window adds later lands at the right. The logo's coordinates are fixed pixels that fit its
// 43-pixel height.
LogoWidget::LogoWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Logo_Image"));
    setFixedSize(kWidth, kHeight);
}

void LogoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A sight: a ring with four ticks, then the name in two weights.
    const QPointF centre(21.5, 21.5);
    p.setPen(QPen(QColor(255, 236, 200), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 14, 14);
    p.setPen(QPen(QColor(255, 236, 200), 2));
    // The ticks are 9 pixels long and cross the ring: this one runs from y = 3 to 12, and the
    // ring's top is at 21.5 - 14 = 7.5.
    p.drawLine(QPointF(centre.x(), 3), QPointF(centre.x(), 12));
    p.drawLine(QPointF(centre.x(), 31), QPointF(centre.x(), 40));
    p.drawLine(QPointF(3, centre.y()), QPointF(12, centre.y()));
    p.drawLine(QPointF(31, centre.y()), QPointF(40, centre.y()));
    p.setBrush(QColor(255, 236, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, 3, 3);

    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(17);
    big.setBold(true);
    QFont small = big;
    small.setPixelSize(9);
    small.setBold(false);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QRectF nameArea(46, 2, kWidth - 47, 24);
    p.setPen(Qt::white);
    p.setFont(big);
    // The name is cut to its 143-pixel area, since a substitute font may run wider.
    p.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(big).elidedText(QStringLiteral("Ostrel Tarvex"), Qt::ElideRight,
                                            int(nameArea.width())));
    p.setPen(QColor(255, 210, 170));
    p.setFont(small);
    p.drawText(QRectF(47, 26, kWidth - 47, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("SERVER CONSOLE"));
}

HeaderBand::HeaderBand(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Header_Panel"));
    setFixedHeight(kHeaderHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(new LogoWidget(this), 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

void HeaderBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Both end points have x = 0, so the colour changes only from top to bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kHeaderTop);
    gradient.setColorAt(1, kHeaderBottom);
    p.fillRect(rect(), gradient);
}

} // namespace ot::ui
