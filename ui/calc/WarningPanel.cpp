// SPDX-License-Identifier: GPL-3.0-or-later
#include "WarningPanel.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Look.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Makes the warning that covers the vote grid: an icon and rich text on a gradient, with a
// clickable label and a checkbox below. The constructor builds the children and sets the panel as
// event filter on the label, and the filter turns a left-button release into understandClicked().
// Space and Enter take the same path, because the keyboard helper sends the label mouse events.
// The panel neither hides itself nor acts on the checkbox; that is left to the users of its signal
// and public pointers.
const QString kWarningText = QStringLiteral(
    "<b>WARNING</b><br><br>"
    "Please be advised that a bug exists in Urban Terror that may cause your server to crash "
    "when the <font color=\"#ffff00\">ShuffleTeams</font> vote is called. You should only allow "
    "this vote if you are 100% certain that it will not adversely effect the server in any way.");

} // namespace

WarningPanel::WarningPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Warning_Panel"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    setPalette(palette);
    // The application's style sheet makes the style ignore palettes, so the
    // texts on the dark panel are made white here as well.
    setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: white; }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 14, 12, 14);
    root->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Warning_Image"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(kWarningText, this);
    text->setObjectName(QStringLiteral("Warning_Label"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    top->addWidget(text, 1);
    root->addLayout(top);
    // Pushes the link and the checkbox to the bottom edge of the panel.
    root->addStretch(1);

    Understand_Label = new QLabel(QStringLiteral("I understand show me the calculator"), this);
    Understand_Label->setObjectName(QStringLiteral("Understand_Label"));
    MakeLink(Understand_Label);
    // A QLabel has no clicked signal, so the panel watches the label's events instead.
    Understand_Label->installEventFilter(this);
    MakeKeyboardClickable(Understand_Label, AccessibleText(Understand_Label->text()));
    root->addWidget(Understand_Label, 0, Qt::AlignHCenter);

    DSA_Checkbox = new QCheckBox(QStringLiteral("&Don't show this message again."), this);
    DSA_Checkbox->setObjectName(QStringLiteral("DSA_Checkbox"));
    DSA_Checkbox->setPalette(palette);
    // The style's own focus frame is dark and lost on the dark panel.
    ShowFocus(DSA_Checkbox);
    root->addWidget(DSA_Checkbox, 0, Qt::AlignHCenter);
}

void WarningPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient spans the current height, so kTop stays at the upper edge and kBottom at the
    // lower whatever the panel's size.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kTop);
    gradient.setColorAt(1, kBottom);
    p.fillRect(rect(), gradient);
}

bool WarningPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a mouse event may be read as a QMouseEvent.
    // Returning true stops the release here, before the label gets it.
    if (watched == Understand_Label && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit understandClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ot::ui
