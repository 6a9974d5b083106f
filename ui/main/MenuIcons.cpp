// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuIcons.h"

#include "ui/common/PictureLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace ot::ui {

namespace {

// Draws the program's small pictures with painter strokes and fills instead of loading image
// files. All shapes are laid out on a grid of 16 by 16 units, and the painter is scaled so that
// the grid fills the requested size. One switch picks the shape, with helpers for those that are
// shared or longer. The pixmap functions wrap that switch for one size and pixel ratio, and the
// icon function collects several ratios in one icon. This colour is the dark outline that several
// shapes share.
const QColor kInk(60, 60, 70);

// Ends at x = 9, which leaves the right of the grid free for the cross of Mute or the sound waves
// of ToggleMute. The pen and brush stay changed afterwards, so the caller sets its own.
void Speaker(QPainter& p)
{
    QPainterPath body;
    body.moveTo(2, 6);
    body.lineTo(5, 6);
    body.lineTo(9, 2.5);
    body.lineTo(9, 13.5);
    body.lineTo(5, 10);
    body.lineTo(2, 10);
    body.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(170, 170, 185));
    p.drawPath(body);
}

void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 160), 1));
    // The text lines start 3 units below the top and stop short of the bottom edge. For the 8 by
    // 10 page at 1.5 they lie at y = 4.5, 6.5 and 8.5; 10.5 is no longer below 11.5 - 1.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void Magnifier(QPainter& p)
{
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(200, 225, 245));
    p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
    p.setPen(QPen(QColor(110, 70, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about one unit outside the lens, and its round cap, 1.3 units in radius,
    // closes the gap.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
}

void TeamDot(QPainter& p, const QColor& colour)
{
    // A factor of 160 divides the brightness by 1.6, so the red dot's 210 gives a rim of about
    // 131.
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(Qt::white, 1.4));
    // The three strokes meet at (10.5, 8) and form an arrow pointing right.
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    p.drawLine(QPointF(8.5, 6), QPointF(10.5, 8));
    p.drawLine(QPointF(8.5, 10), QPointF(10.5, 8));
}

// The painter keeps the pen and brush of the last shape, so a new case has to set its own before
// drawing. Later shapes cover earlier ones, which makes the order within a case matter.
void Draw(QPainter& p, ActionPicture picture)
{
    switch (picture) {
    case ActionPicture::Dump:
        p.setPen(QPen(QColor(20, 70, 150), 1));
        p.setBrush(QColor(70, 130, 210));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawPoint(QPointF(8, 4.8));
        p.drawLine(QPointF(8, 7.2), QPointF(8, 12));
        break;
    case ActionPicture::Slap: {
        p.setPen(QPen(QColor(150, 90, 50), 1));
        p.setBrush(QColor(240, 195, 150));
        p.drawRoundedRect(QRectF(3, 6, 9, 8), 2, 2);
        // The four fingers start at x = 3, 5.3, 7.6 and 9.9; the last ends at 12.1, level with the
        // palm's right edge at 12.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(3 + i * 2.3, 1.5, 2.2, 6), 1, 1);
        p.drawRoundedRect(QRectF(11, 7, 3.5, 2.2), 1, 1);
        break;
    }
    case ActionPicture::Kick: {
        QPainterPath boot;
        boot.moveTo(4, 1.5);
        boot.lineTo(9, 1.5);
        boot.lineTo(9, 9);
        boot.lineTo(14.5, 10.5);
        boot.lineTo(14.5, 14);
        boot.lineTo(4, 14);
        boot.closeSubpath();
        p.setPen(QPen(QColor(60, 35, 15), 1));
        p.setBrush(QColor(130, 80, 40));
        p.drawPath(boot);
        break;
    }
    case ActionPicture::Mute:
        Speaker(p);
        p.setPen(QPen(QColor(200, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
        break;
    case ActionPicture::ToggleMute:
        Speaker(p);
        p.setPen(QPen(QColor(30, 140, 50), 1.4));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and
        // counter-clockwise. Both arcs run from -60 to +60 degrees and so bulge to the right.
        p.drawArc(QRectF(7, 4.5, 6, 7), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 2, 8.5, 12), -60 * 16, 120 * 16);
        break;
    case ActionPicture::RedTeam:
        TeamDot(p, QColor(210, 40, 40));
        break;
    case ActionPicture::BlueTeam:
        TeamDot(p, QColor(40, 90, 210));
        break;
    case ActionPicture::Spectators:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(QColor(60, 110, 170));
        p.drawEllipse(QRectF(5.5, 5, 5, 6));
        break;
    case ActionPicture::Copy:
        Page(p, QRectF(1.5, 1.5, 8, 10));
        // Drawn second so that its white fill hides the overlapped corner of the first page.
        Page(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case ActionPicture::Clear:
        Page(p, QRectF(2.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(13.5, 13.5));
        p.drawLine(QPointF(13.5, 6), QPointF(6, 13.5));
        break;
    case ActionPicture::Find:
        Magnifier(p);
        break;
    case ActionPicture::SaveLog:
        p.setPen(QPen(QColor(20, 40, 90), 1));
        p.setBrush(QColor(50, 80, 160));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(4, 9, 8, 5.5));
        break;
    case ActionPicture::Close:
        // White strokes with no background of their own: the picture shows only on a darker
        // surface.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case ActionPicture::Watched: {
        QPainterPath eye;
        eye.moveTo(1, 8);
        // A curve reaches only halfway to its control point: 0.5 gives a top at y = 4.25 and 15.5
        // a bottom at 11.75, so the iris from 5 to 11 fits between the lids.
        eye.quadTo(8, 0.5, 15, 8);
        eye.quadTo(8, 15.5, 1, 8);
        p.setPen(QPen(QColor(90, 50, 0), 1.3));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 70, 0));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        p.setBrush(kInk);
        p.drawEllipse(QRectF(6.7, 6.7, 2.6, 2.6));
        break;
    }
    }
}

} // namespace

QPixmap ActionPixmap(ActionPicture picture, int size, qreal ratio)
{
    return DrawnPixmap(QSize(size, size), ratio, [&](QPainter& p) {
        // At size 24 the factor is 1.5 and the centre (8, 8) lands on (12, 12). Dividing by the
        // integer 16 would give 1 and leave the picture small.
        p.scale(size / 16.0, size / 16.0);
        Draw(p, picture);
    });
}

QPixmap ActionPixmap(ActionPicture picture, int size)
{
    // The ratio is read at the time of the call; a pixmap already made does not follow a later
    // change.
    return ActionPixmap(picture, size, ScreenPixelRatio());
}

QIcon ActionIcon(ActionPicture picture)
{
    // Drawn for the usual ratios of scaled screens: the icon picks the one
    // its menu is painted at.
    QIcon icon;
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        icon.addPixmap(ActionPixmap(picture, 16, ratio));
    return icon;
}

} // namespace ot::ui
