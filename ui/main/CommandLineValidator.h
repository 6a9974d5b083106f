// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QValidator>

#include <functional>

namespace ot::ui {

// The command box holds one 8-bit line. A change that would bring characters
// outside 8 bits is refused; one that would bring a line break (a paste of
// several lines) is refused too, and the text it would have made is handed to
// `onLines` once the edit is over, so the window can ask what to do with it.
class CommandLineValidator final : public QValidator
{
public:
    using LinesHandler = std::function<void(const QString& text)>;

    CommandLineValidator(LinesHandler onLines, QObject* parent);
    State validate(QString& input, int& pos) const override;

    // The text's lines, split at CR LF, CR or LF, without the empty ones.
    static QStringList NonEmptyLines(const QString& text);

private:
    LinesHandler m_onLines;
};

} // namespace ot::ui
