// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

namespace ot::ui {

// True when every character of the text fits in one byte.
bool FitsInOneByte(const QString& text);

// Lets only characters that fit in one byte into a field, so that what the
// user typed is stored and sent exactly: the program's text is 8-bit.
class Latin1Validator final : public QValidator
{
public:
    explicit Latin1Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

} // namespace ot::ui
