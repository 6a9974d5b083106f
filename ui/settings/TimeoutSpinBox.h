// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

namespace ot::ui {

// The receive time-out field: a number of milliseconds that can't be typed,
// only stepped by 100 with its buttons, the arrow keys or the wheel. A step
// that would leave 1500..5000 changes nothing, so a stored 4950 stays 4950
// on the way up instead of jumping to the bound.
class TimeoutSpinBox final : public QSpinBox
{
    Q_OBJECT
public:
    explicit TimeoutSpinBox(QWidget* parent = nullptr);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

} // namespace ot::ui
