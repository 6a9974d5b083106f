// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressBar>

namespace ot::ui {

// A progress bar drawn as solid blocks that run from yellow to red on white.
// Out-of-range positions are held to the range instead of being ignored.
class GradientBar final : public QProgressBar
{
    Q_OBJECT
public:
    explicit GradientBar(QWidget* parent = nullptr);
    void setBarValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ot::ui
