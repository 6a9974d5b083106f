// SPDX-License-Identifier: GPL-3.0-or-later
#include "WizardBand.h"

#include <QLinearGradient>
#include <QPainter>

namespace ot::ui {

// Paints the title strip at a fixed height. The constructor stores the title and pins the height;
// each paint event then redraws gradient and text from the current rectangle, so a change of width
// needs no extra handling here.
WizardBand::WizardBand(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("Wizard_Header"));
    setFixedHeight(kHeight);
}

void WizardBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0, 0, 128));
    gradient.setColorAt(1, QColor(33, 122, 218));
    p.fillRect(rect(), gradient);
    QFont font = p.font();
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    // Sized in pixels, like the strip's height, so the title keeps its proportion at any font DPI.
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(14, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

} // namespace ot::ui
