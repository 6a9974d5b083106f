// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

#include <optional>

namespace ot::ui {

// An integer box whose text is a plain decimal number. A value outside the
// range, typed or set, is cropped to the nearest bound at once instead of
// being refused, and again when the box loses focus.
class CalcSpinBox final : public QSpinBox
{
    Q_OBJECT
public:
    explicit CalcSpinBox(QWidget* parent = nullptr);

    // What the box holds now, as the command should carry it: a half-typed
    // text (empty, a lone sign) goes back to the last value first.
    QString valueText();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A plain decimal number, optionally signed; saturates instead of overflowing.
    static std::optional<qint64> parse(const QString& text);
    // The typed text as a number cropped into the range; nullopt when it is
    // not (yet) a number.
    std::optional<int> cropped(const QString& text) const;
};

} // namespace ot::ui
