// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeoutSpinBox.h"

#include "storage/ProgramSettings.h"

#include <QLineEdit>

#include <cstdlib>

namespace ot::ui {

// Holds a time-out that moves in whole steps of 100 within the bounds from the program settings.
// Stepping and the enabled state of the arrows use the same bound test, so an arrow that is on can
// move the value.
TimeoutSpinBox::TimeoutSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setRange(kMinReceiveTimeoutMs, kMaxReceiveTimeoutMs);
    setSingleStep(100);
    setSuffix(QStringLiteral(" milliseconds"));
    setValue(kDefaultReceiveTimeoutMs);
    setWrapping(false);
    // The text can't be typed; the buttons, arrow keys and wheel still step.
    lineEdit()->setReadOnly(true);
}

void TimeoutSpinBox::stepBy(int steps)
{
    // From 4850, two steps up reach 4950 and stop there, since 5050 is above the maximum.
    const int direction = steps < 0 ? -1 : 1;
    int value = this->value();
    for (int i = 0; i < std::abs(steps); ++i) {
        const int next = value + direction * singleStep();
        if (next < minimum() || next > maximum())
            break;
        value = next;
    }
    setValue(value);
}

QAbstractSpinBox::StepEnabled TimeoutSpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() + singleStep() <= maximum())
        enabled |= StepUpEnabled;
    if (value() - singleStep() >= minimum())
        enabled |= StepDownEnabled;
    return enabled;
}

} // namespace ot::ui
