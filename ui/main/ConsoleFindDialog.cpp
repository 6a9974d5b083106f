// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleFindDialog.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Look.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ot::ui {

// Builds a small fixed-size find window and hands out what the user entered, without touching any
// text itself. A press of Find Next emits findNext() with no arguments, so the receiver reads
// findText() and matchCase() at that moment. The text field's change signal drives the button's
// enabled state, which keeps a press from asking for an empty search. The controls live as long as
// the dialog does, so one dialog can be shown again and again.
ConsoleFindDialog::ConsoleFindDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FD"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    ApplyWindowLook(this);

    auto* what = new QLabel(QStringLiteral("Fi&nd what:"), this);
    FindText_Edit = new QLineEdit(this);
    FindText_Edit->setObjectName(QStringLiteral("FindText_Edit"));
    LabelField(what, FindText_Edit);

    // Offered as the standard dialog offers them; the console search always
    // runs forward and does not require whole words.
    WholeWord_Check = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWord_Check->setObjectName(QStringLiteral("WholeWord_Check"));
    MatchCase_Check = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCase_Check->setObjectName(QStringLiteral("MatchCase_Check"));
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    Up_Radio = new QRadioButton(QStringLiteral("&Up"), direction);
    Up_Radio->setObjectName(QStringLiteral("Up_Radio"));
    Down_Radio = new QRadioButton(QStringLiteral("&Down"), direction);
    Down_Radio->setObjectName(QStringLiteral("Down_Radio"));
    // Radio buttons with the same parent exclude each other, so the group box is what keeps Up and
    // Down to one choice.
    Down_Radio->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(Up_Radio);
    directionLayout->addWidget(Down_Radio);

    FindNext_Btn = new QPushButton(QStringLiteral("&Find Next"), this);
    FindNext_Btn->setObjectName(QStringLiteral("FindNext_Btn"));
    // Enter in the text field presses the default button, but only while that button is enabled.
    FindNext_Btn->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the disabled state must be set
    // by hand here.
    FindNext_Btn->setEnabled(false);
    FindCancel_Btn = new QPushButton(QStringLiteral("Cancel"), this);
    FindCancel_Btn->setObjectName(QStringLiteral("FindCancel_Btn"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(what, 0, 0);
    // The field spans columns 1 and 2, which leaves column 3 to the two buttons.
    grid->addWidget(FindText_Edit, 0, 1, 1, 2);
    grid->addWidget(FindNext_Btn, 0, 3);
    auto* checks = new QVBoxLayout;
    checks->addWidget(WholeWord_Check);
    checks->addWidget(MatchCase_Check);
    grid->addLayout(checks, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(FindCancel_Btn, 1, 3, Qt::AlignTop);
    // The layout holds the dialog at its size hint, so it follows the font and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Tab goes row by row, as the dialog reads.
    QWidget::setTabOrder(FindText_Edit, FindNext_Btn);
    // Each call places its second widget right after its first, so the chain must stay unbroken
    // and in this order when a control is added.
    QWidget::setTabOrder(FindNext_Btn, WholeWord_Check);
    QWidget::setTabOrder(WholeWord_Check, FindCancel_Btn);
    QWidget::setTabOrder(FindCancel_Btn, MatchCase_Check);
    QWidget::setTabOrder(MatchCase_Check, Up_Radio);
    QWidget::setTabOrder(Up_Radio, Down_Radio);

    connect(FindText_Edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FindNext_Btn->setEnabled(!text.isEmpty()); });
    connect(FindNext_Btn, &QPushButton::clicked, this, &ConsoleFindDialog::findNext);
    // Closing only hides the dialog, so the text and the check marks are still there when it is
    // shown next.
    connect(FindCancel_Btn, &QPushButton::clicked, this, &QDialog::close);
}

QString ConsoleFindDialog::findText() const
{
    return FindText_Edit->text();
}

bool ConsoleFindDialog::matchCase() const
{
    return MatchCase_Check->isChecked();
}

} // namespace ot::ui
