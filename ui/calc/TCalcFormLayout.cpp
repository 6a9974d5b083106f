// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator window's controls and where they sit.
#include "CalcGrid.h"
#include "CalcSpinBox.h"
#include "TCalcForm.h"
#include "TwoPictureImage.h"
#include "WarningPanel.h"
#include "calc/CalculatorRow.h"

#include "ui/common/Accessibility.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Builds the calculator window's contents at a fixed size: a header band above a tab widget whose
// bar is hidden, with a vote page and a gear page. buildLayout() makes the tab widget and calls
// the two page builders, which store their controls in the form's members and return the finished
// page. Both pages use the same small helpers, so each has a grid on top and the same two rows
// beneath. Nothing is connected to a signal here, so the controls do nothing of their own yet.
constexpr int kWindowWidth = 356;
constexpr int kWindowHeight = 540;

QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter in another
    // control could then press it.
    button->setAutoDefault(false);
    return button;
}

CalcSpinBox* Spin(const char* name, int maximum, QWidget* parent)
{
    auto* spin = new CalcSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // Values start at 0 on both pages; the caller gives the upper end, kAllowVoteMax or kGearMax.
    spin->setRange(0, maximum);
    spin->setMinimumWidth(110);
    return spin;
}

// Arrow keys move in the grid; Tab goes on to the next control.
CalcGrid* Grid(const char* name, const QString& accessibleName, QWidget* parent)
{
    auto* grid = new CalcGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setAccessibleName(accessibleName);
    grid->setTabKeyNavigation(false);
    return grid;
}

// The command's name as the label of its value; `mnemonic` is the letter
// that marks the shortcut.
QLabel* CommandLabel(const char* name, const char* caption, QChar mnemonic, QWidget* parent)
{
    QString text = QLatin1String(caption);
    // The search is case-sensitive and takes the first match, so the caption must contain the
    // letter in that very case. With 'G', "xGear" has it at index 1 and becomes "x&Gear".
    text.insert(text.indexOf(mnemonic), QLatin1Char('&'));
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // A changed copy of the label's own font, so its family and size stay as they were.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The rows under a grid: the command and its value with the two images,
// then Send and Close.
void AddControls(QVBoxLayout* page, QLabel* label, CalcSpinBox* spin, TwoPictureImage* checkAll,
                 TwoPictureImage* uncheckAll, QPushButton* send, QPushButton* close)
{
    // With a buddy, the letter after the '&' becomes a shortcut that moves the focus to the spin
    // box; without one, a QLabel shows the '&' itself.
    LabelField(label, spin);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(label);
    valueRow->addWidget(spin);
    // Takes the spare width, which keeps the label and value at the left and the two images at the
    // right.
    valueRow->addStretch(1);
    valueRow->addWidget(checkAll);
    valueRow->addWidget(uncheckAll);
    page->addLayout(valueRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(close);
    page->addLayout(buttons);
}

} // namespace

// Creates the controls behind the form's members, so code that uses those must run after it.
void TCalcForm::buildLayout()
{
    setFixedSize(kWindowWidth, kWindowHeight);
    auto* root = new QVBoxLayout(this);
    // The band and the pages reach the window's edges; each page sets margins of its own.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new HeaderBand(this));

    Calc_PageControl = new QTabWidget(this);
    Calc_PageControl->setObjectName(QStringLiteral("Calc_PageControl"));
    Calc_PageControl->setDocumentMode(true);
    // The menu picks the page; the user can't switch, and Tab never stops on
    // the hidden tab bar.
    Calc_PageControl->tabBar()->hide();
    Calc_PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    Calc_PageControl->setFocusPolicy(Qt::NoFocus);
    // The order fixes the page indexes: votes are 0, gear is 1. addTab() also makes the tab widget
    // the owner of the page, in place of the form.
    Calc_PageControl->addTab(buildVotePage(), QStringLiteral("Allow Vote"));
    Calc_PageControl->addTab(buildGearPage(), QStringLiteral("Gear"));
    root->addWidget(Calc_PageControl, 1);
}

// Fills the vote members and returns vote_tab for buildLayout() to add. Qt's default Tab order
// follows the order in which widgets are created, so moving these lines around can change it.
QWidget* TCalcForm::buildVotePage()
{
    vote_tab = new QWidget(this);
    vote_tab->setObjectName(QStringLiteral("vote_tab"));
    ApplyWindowLook(vote_tab);
    auto* page = new QVBoxLayout(vote_tab);
    page->setContentsMargins(12, 10, 12, 10);

    // The warning lies over the grid, in the same place.
    auto* gridArea = new QGridLayout;
    Allow_Vote_Grid = Grid("Allow_Vote_Grid", QStringLiteral("Votes"), vote_tab);
    Warning_Panel = new WarningPanel(vote_tab);
    // The panel creates and owns these two; the form only keeps pointers to them, valid as long as
    // the panel lives.
    Understand_Label = Warning_Panel->Understand_Label;
    DSA_Checkbox = Warning_Panel->DSA_Checkbox;
    // Two widgets in one cell of a grid layout both get its whole area, so hiding the panel
    // uncovers the grid without moving it.
    gridArea->addWidget(Allow_Vote_Grid, 0, 0);
    gridArea->addWidget(Warning_Panel, 0, 0);
    Warning_Panel->raise();
    page->addLayout(gridArea, 1);

    allow_vote_label =
        CommandLabel("allow_vote_label", kAllowVoteCommand, QLatin1Char('A'), vote_tab);
    Vote_Spin = Spin("Vote_Spin", kAllowVoteMax, vote_tab);
    // The picture is handed over as a function, not a pixmap, so the image can have it drawn plain
    // or greyed at the pixel ratio it needs.
    CheckAll_Image =
        new TwoPictureImage(SelectAllPicture, QStringLiteral("Select All Votes"), vote_tab);
    CheckAll_Image->setObjectName(QStringLiteral("CheckAll_Image"));
    UnCheckAll_Image =
        new TwoPictureImage(UnselectAllPicture, QStringLiteral("UnSelect All Votes"), vote_tab);
    UnCheckAll_Image->setObjectName(QStringLiteral("UnCheckAll_Image"));
    SendVotes_Button = Button("SendVotes_Button", QStringLiteral("Send to Server"), vote_tab);
    Vote_Close_Btn = Button("Vote_Close_Btn", QStringLiteral("Close"), vote_tab);
    AddControls(page, allow_vote_label, Vote_Spin, CheckAll_Image, UnCheckAll_Image,
                SendVotes_Button, Vote_Close_Btn);
    return vote_tab;
}

// Built like the vote page but without a warning, so the grid goes straight into the page; its
// stretch of 1 gives it the height the two rows leave.
QWidget* TCalcForm::buildGearPage()
{
    gear_tab = new QWidget(this);
    gear_tab->setObjectName(QStringLiteral("gear_tab"));
    ApplyWindowLook(gear_tab);
    auto* page = new QVBoxLayout(gear_tab);
    page->setContentsMargins(12, 10, 12, 10);

    Gear_Grid = Grid("Gear_Grid", QStringLiteral("Gear"), gear_tab);
    page->addWidget(Gear_Grid, 1);

    Gear_Grid_Label = CommandLabel("Gear_Grid_Label", kGearCommand, QLatin1Char('G'), gear_tab);
    Gear_Spin = Spin("Gear_Spin", kGearMax, gear_tab);
    Check_All_Gear_Img =
        new TwoPictureImage(SelectAllPicture, QStringLiteral("Select All Gear"), gear_tab);
    Check_All_Gear_Img->setObjectName(QStringLiteral("Check_All_Gear_Img"));
    Uncheck_All_Gear_Img = new TwoPictureImage(
        UnselectAllPicture, QStringLiteral("Unselect All Gear. (Knives are always available.)"),
        gear_tab);
    Uncheck_All_Gear_Img->setObjectName(QStringLiteral("Uncheck_All_Gear_Img"));
    SendGear_Btn = Button("SendGear_Btn", QStringLiteral("Send to Server"), gear_tab);
    Gear_Close_Btn = Button("Gear_Close_Btn", QStringLiteral("Close"), gear_tab);
    AddControls(page, Gear_Grid_Label, Gear_Spin, Check_All_Gear_Img, Uncheck_All_Gear_Img,
                SendGear_Btn, Gear_Close_Btn);
    return gear_tab;
}

} // namespace ot::ui
