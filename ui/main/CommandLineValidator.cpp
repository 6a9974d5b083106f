// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineValidator.h"

#include "ui/common/Latin1Validator.h"

#include <QRegularExpression>
#include <QTimer>

namespace ot::ui {

CommandLineValidator::CommandLineValidator(LinesHandler onLines, QObject* parent)
    : QValidator(parent), m_onLines(std::move(onLines))
{
}

QValidator::State CommandLineValidator::validate(QString& input, int&) const
{
    if (!FitsInOneByte(input))
        return Invalid;
    if (!input.contains(QLatin1Char('\n')) && !input.contains(QLatin1Char('\r')))
        return Acceptable;
    // Asked later: a question shown from inside an edit would run while the
    // line edit is half-way through its change.
    if (m_onLines)
        QTimer::singleShot(0, parent(), [handler = m_onLines, text = input] { handler(text); });
    return Invalid;
}

QStringList CommandLineValidator::NonEmptyLines(const QString& text)
{
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(kBreak, Qt::SkipEmptyParts);
}

} // namespace ot::ui
