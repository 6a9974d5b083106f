// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalcSpinBox.h"

#include "calc/CalculatorRow.h"

#include <QLineEdit>

#include <limits>

namespace ot::ui {

CalcSpinBox::CalcSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setGroupSeparatorShown(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

std::optional<qint64> CalcSpinBox::parse(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        return std::nullopt;
    // Digits beyond what 64 bits hold only make the number larger: saturate.
    qint64 magnitude = 0;
    constexpr qint64 kCap = std::numeric_limits<qint64>::max() / 10 - 9;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (c.unicode() - '0');
    }
    return negative ? -magnitude : magnitude;
}

std::optional<int> CalcSpinBox::cropped(const QString& text) const
{
    const std::optional<qint64> number = parse(text);
    if (!number)
        return std::nullopt;
    return CropValue(*number, minimum(), maximum());
}

QValidator::State CalcSpinBox::validate(QString& input, int& pos) const
{
    if (input.isEmpty() || input == QLatin1String("-") || input == QLatin1String("+"))
        return QValidator::Intermediate;
    const std::optional<qint64> number = parse(input);
    if (!number)
        return QValidator::Invalid;
    const int value = CropValue(*number, minimum(), maximum());
    // Only a number outside the range is rewritten, so what the user types
    // inside it stays as typed until the box loses focus.
    if (*number != value) {
        input = QString::number(value);
        pos = static_cast<int>(input.size());
    }
    return QValidator::Acceptable;
}

int CalcSpinBox::valueFromText(const QString& text) const
{
    return cropped(text).value_or(value());
}

void CalcSpinBox::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);
    setValue(value()); // shows the cropped value's own text
}

QString CalcSpinBox::valueText()
{
    setValue(value());
    return text();
}

} // namespace ot::ui
