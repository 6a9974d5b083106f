// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ot::ui {

// The product logo, drawn by the program: 190 by 43 pixels.
class LogoWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit LogoWidget(QWidget* parent = nullptr);
    static constexpr int kWidth = 190;
    static constexpr int kHeight = 43;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 55-pixel band across the top of a window: a vertical gradient from dark
// to light red with the logo at its left; windows put their own controls on
// its right through layout().
class HeaderBand final : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderBand(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ot::ui
