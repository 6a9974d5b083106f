// SPDX-License-Identifier: GPL-3.0-or-later
#include "IpInfoPanel.h"

#include "LabelClicks.h"
#include "MenuIcons.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace ot::ui {

// Builds a fixed-size panel with a flag picture, a text label and a close picture, and paints a
// red gradient behind them. The three labels are children of the panel, which deletes them with
// itself; whoever fills them does so through the public pointers.
IpInfoPanel::IpInfoPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IPInfo_Panel"));
    resize(kWidth, kHeight);

    FlagImage = new QLabel(this);
    FlagImage->setObjectName(QStringLiteral("FlagImage"));
    FlagImage->setGeometry(6, 6, 48, 48);
    FlagImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    IPInfo_Label = new QLabel(this);
    IPInfo_Label->setObjectName(QStringLiteral("IPInfo_Label"));
    // The text ends at x = 60 + 257 = 317, short of the close picture, which starts at 350 - 22 =
    // 328.
    IPInfo_Label->setGeometry(60, 0, 257, kHeight);
    IPInfo_Label->setTextFormat(Qt::RichText);
    IPInfo_Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    IPInfo_Label->setWordWrap(true);
    // Nothing in the service's text is a link to follow.
    IPInfo_Label->setTextInteractionFlags(Qt::NoTextInteraction);
    IPInfo_Label->setOpenExternalLinks(false);
    QPalette palette = IPInfo_Label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    IPInfo_Label->setPalette(palette);

    IPInfoClose_Image = new QLabel(this);
    IPInfoClose_Image->setObjectName(QStringLiteral("IPInfoClose_Image"));
    IPInfoClose_Image->setPixmap(ActionPixmap(ActionPicture::Close));
    IPInfoClose_Image->setGeometry(kWidth - 22, 6, 16, 16);
    IPInfoClose_Image->setCursor(Qt::PointingHandCursor);
    IPInfoClose_Image->setToolTip(QStringLiteral("Close IP Information Panel"));
    // Closing only hides the panel, so its labels keep their content and it can be shown again.
    OnClick(IPInfoClose_Image, [this] { hide(); });
}

void IpInfoPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(221, 87, 49));
    gradient.setColorAt(1, QColor(131, 4, 1));
    p.fillRect(rect(), gradient);
}

} // namespace ot::ui
