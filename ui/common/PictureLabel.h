// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPixmap>

#include <functional>

class QPainter;

namespace ot::ui {

// A picture of `size` device-independent pixels drawn by `draw` in those
// pixels, held at `ratio` device pixels to the pixel: sharp on a screen of
// that ratio.
QPixmap DrawnPixmap(const QSize& size, qreal ratio, const std::function<void(QPainter&)>& draw);

// The ratio the program's windows are painted at before they are shown: the
// application's (the highest of its screens).
qreal ScreenPixelRatio();

// A label showing a picture drawn by the program, drawn again for the device
// pixel ratio of the screen it shows on.
class PictureLabel : public QLabel
{
    Q_OBJECT
public:
    using Picture = std::function<QPixmap(qreal ratio)>;

    explicit PictureLabel(QWidget* parent = nullptr);
    void setPicture(Picture picture);

protected:
    bool event(QEvent* event) override;

private:
    void draw();

    Picture m_picture;
};

} // namespace ot::ui
