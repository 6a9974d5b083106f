// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

#include <functional>

namespace ot::ui {

// A field that is stored as one value of a line-based file: only one-byte
// characters, and never a line break. Line breaks that end the text just
// put in (a pasted line with its line end) are dropped; one inside it is
// refused, and `onRefused` is told so the window can say why.
class SingleLineValidator final : public QValidator
{
public:
    explicit SingleLineValidator(QObject* parent = nullptr) : QValidator(parent) {}

    void setOnRefused(std::function<void()> onRefused) { m_onRefused = std::move(onRefused); }
    State validate(QString& input, int& pos) const override;

    static bool hasLineBreak(const QString& text);

private:
    std::function<void()> m_onRefused;
};

} // namespace ot::ui
