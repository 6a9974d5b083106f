// SPDX-License-Identifier: GPL-3.0-or-later
#include "GradientBar.h"

#include <QLinearGradient>
#include <QPainter>

namespace ot::ui {

// Paints a block progress bar without the style's help. The range starts as 0 to 0, for which only
// the empty frame is drawn, so a caller must set a range before setBarValue can show anything.
GradientBar::GradientBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 0);
}

void GradientBar::setBarValue(int value)
{
    setValue(std::clamp(value, minimum(), std::max(minimum(), maximum())));
}

void GradientBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(frame, Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(frame);
    const int span = maximum() - minimum();
    if (span <= 0 || value() <= minimum())
        return;
    const QRect inner = frame.adjusted(2, 2, -1, -1);
    // With range 0 to 64, value 16 and an inner width of 200, 50 pixels are filled: six blocks of
    // 7 and one cut to 2.
    const int filled = inner.width() * (value() - minimum()) / span;
    QLinearGradient gradient(inner.topLeft(), inner.topRight());
    gradient.setColorAt(0, QColor(255, 255, 0));
    gradient.setColorAt(1, QColor(255, 0, 0));
    // Solid blocks with a one-pixel gap, as the classic block bar draws them.
    const int block = 7;
    for (int x = 0; x < filled; x += block + 1)
        p.fillRect(
            QRect(inner.left() + x, inner.top(), std::min(block, filled - x), inner.height()),
            gradient);
}

} // namespace ot::ui
