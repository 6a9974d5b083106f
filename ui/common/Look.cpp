// SPDX-License-Identifier: GPL-3.0-or-later
#include "Look.h"

#include <QPalette>
#include <QWidget>

namespace ot::ui {

QFont WindowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPointSize(8);
    return font;
}

void ApplyWindowLook(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kWindowBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(WindowFont());
}

void MakeLink(QWidget* label)
{
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace ot::ui
