// SPDX-License-Identifier: GPL-3.0-or-later
#include "TCalcForm.h"

#include "CalcGrid.h"
#include "CalcSpinBox.h"
#include "TwoPictureImage.h"
#include "WarningPanel.h"
#include "calc/CalculatorRow.h"

#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "storage/TableFile.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

namespace ot::ui {

namespace {

// Runs both calculators in one dialog: ticking rows in a grid recomputes the value box, and Send
// joins the command name and the number into a command, emits it and closes. Most page-specific
// slots only pick a Calculator record, which names that page's grid, box, label and opening value,
// and hand it to the shared open, recompute, checkAll or send. An opening loads the table first
// and then shows the window, whose show event runs FormShow to reset both pages. The check marks
// live in the grid's model, which asks this window for cell colours and for which cells take
// input.
constexpr QColor kCheckedRowColor{226, 245, 254};
constexpr QColor kBandColor{251, 251, 251};

} // namespace

TCalcForm::TCalcForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalcForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    ApplyWindowLook(this);
    // Creates the controls: the member pointers are null until it returns, so the wiring below has
    // to come after it.
    buildLayout();

    CalcGridModel& votes = Allow_Vote_Grid->cells();
    votes.getCellColor = [this](int r, int c) { return Allow_Vote_GridGetCellColor(r, c); };
    votes.canEditCell = [this](int r, int c) { return Allow_Vote_GridCanEditCell(r, c); };
    connect(&votes, &CalcGridModel::checkBoxClicked, this,
            &TCalcForm::Allow_Vote_GridCheckBoxClick);
    CalcGridModel& gear = Gear_Grid->cells();
    gear.getCellColor = [this](int r, int c) { return Gear_GridGetCellColor(r, c); };
    gear.canEditCell = [this](int r, int c) { return Gear_GridCanEditCell(r, c); };
    connect(&gear, &CalcGridModel::checkBoxClicked, this, &TCalcForm::Gear_GridCheckBoxClick);

    connect(CheckAll_Image, &TwoPictureImage::clicked, this, &TCalcForm::CheckAll_ImageClick);
    connect(UnCheckAll_Image, &TwoPictureImage::clicked, this, &TCalcForm::UnCheckAll_ImageClick);
    connect(Check_All_Gear_Img, &TwoPictureImage::clicked, this,
            &TCalcForm::Check_All_Gear_ImgClick);
    connect(Uncheck_All_Gear_Img, &TwoPictureImage::clicked, this,
            &TCalcForm::Uncheck_All_Gear_ImgClick);
    connect(SendVotes_Button, &QPushButton::clicked, this, &TCalcForm::SendVotes_ButtonClick);
    connect(SendGear_Btn, &QPushButton::clicked, this, &TCalcForm::SendGear_BtnClick);
    connect(Vote_Close_Btn, &QPushButton::clicked, this, &TCalcForm::Vote_Close_BtnClick);
    connect(Gear_Close_Btn, &QPushButton::clicked, this, &TCalcForm::Gear_Close_BtnClick);
    connect(Warning_Panel, &WarningPanel::understandClicked, this,
            &TCalcForm::Understand_LabelClick);
}

TCalcForm::~TCalcForm() = default;

// The record copies the control pointers, so it may be built only after buildLayout. The fields
// are filled by position and must keep the order of the struct.
TCalcForm::Calculator TCalcForm::voteCalculator() const
{
    return {QStringLiteral("Ostrel Tarvex - Allow Vote Calculator"),
            kVoteTypesFile,
            kVotePage,
            Allow_Vote_Grid,
            Vote_Spin,
            allow_vote_label,
            0,
            false};
}

// With nothing ticked this page stands at kGearMax, where the vote page stands at 0; the last
// field makes recompute use GearValue.
TCalcForm::Calculator TCalcForm::gearCalculator() const
{
    return {QStringLiteral("Ostrel Tarvex - Gear Calculator"),
            kGearTypesFile,
            kGearPage,
            Gear_Grid,
            Gear_Spin,
            Gear_Grid_Label,
            kGearMax,
            true};
}

void TCalcForm::VoteCalculator1Click()
{
    open(voteCalculator());
}

void TCalcForm::GearCalculator1Click()
{
    open(gearCalculator());
}

void TCalcForm::open(const Calculator& calc)
{
    setWindowTitle(calc.caption);
    Calc_PageControl->setCurrentIndex(calc.page);
    const TableReadResult table = ReadTableFile(DataFilePath(QLatin1String(calc.tableFile)));
    // A failed read returns before load and show, so the grid keeps its earlier rows and a hidden
    // window stays hidden.
    if (!table.ok()) {
        Dialogs::instance().error(this, table.error);
        return;
    }
    // The rows must be in the model before FormShow, which sets the column widths and picks the
    // first cell from them.
    calc.grid->cells().load(table.rows);
    // Opening again while open starts over as a new opening would.
    if (isVisible())
        FormShow();
    else
        show();
}

void TCalcForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from the minimised state is not an opening.
    if (event->spontaneous())
        return;
    FormShow();
}

void TCalcForm::FormShow()
{
    // Whatever the function's name suggests, true means skip the warning: it ticks the "don't show
    // again" box, and a ticked box hides the panel below. Reading it at each opening also drops a
    // tick that was never saved.
    DSA_Checkbox->setChecked(ReadShowVoteWarning(SettingsFilePath()));
    for (CalcGrid* grid : {Allow_Vote_Grid, Gear_Grid}) {
        // No check mark of an earlier opening survives, on either page.
        grid->cells().setAllChecked(false);
        grid->setColumnWidths();
        // open loads just one of the two grids, so the other may still be empty and have no first
        // cell to select.
        if (grid->cells().rowCount() > 0)
            grid->setCurrentIndex(grid->cells().index(0, CalcGridModel::kCheckColumn));
        grid->scrollToTop();
    }
    // These repeat the openValue fields of the two Calculator records; change both places
    // together.
    Vote_Spin->setValue(0);
    Gear_Spin->setValue(kGearMax);

    // Panel and controls are always set to opposite states: while the warning shows, the vote
    // value can't be edited or sent.
    const bool skipWarning = DSA_Checkbox->isChecked();
    Warning_Panel->setVisible(!skipWarning);
    setVoteControlsEnabled(skipWarning);
}

// Vote_Close_Btn is left out, so the window can be closed without accepting the warning. Disabling
// the two images also switches them to their grey pictures.
void TCalcForm::setVoteControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{allow_vote_label, Vote_Spin, CheckAll_Image,
                                                      UnCheckAll_Image, SendVotes_Button})
        w->setEnabled(enabled);
    // Under the warning the grid can't be seen: Tab passes it by.
    Allow_Vote_Grid->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void TCalcForm::Understand_LabelClick()
{
    // An unticked box needs no write, because the panel only appears when the stored setting was
    // read as false. If the write fails, the panel stays up and the user can untick the box to go
    // on without saving.
    if (DSA_Checkbox->isChecked()) {
        const WriteResult written = WriteShowVoteWarning(true, SettingsFilePath());
        if (!written.ok()) {
            Dialogs::instance().error(this, written.error);
            return;
        }
    }
    Warning_Panel->hide();
    setVoteControlsEnabled(true);
}

// Works the value out from the full set of marks on every change, not by adding or subtracting the
// toggled row, so a number typed into the box by hand is replaced at the next tick.
void TCalcForm::recompute(const Calculator& calc)
{
    const CalcGridModel& cells = calc.grid->cells();
    const CalculatorRowsResult rows = CalculatorRows(cells.rows(), cells.checkMarks());
    if (!rows.ok()) {
        // The value stays as it was; the mark stays as toggled.
        Dialogs::instance().error(this, rows.error);
        return;
    }
    calc.spin->setValue(calc.gear ? GearValue(rows.rows) : AllowVoteValue(rows.rows));
    // A mark colours its whole row, not just the clicked cell, so the view is repainted. Item
    // views paint on their viewport, which is why the update goes there.
    calc.grid->viewport()->update();
}

// The row number isn't needed, as recompute reads all marks.
void TCalcForm::Allow_Vote_GridCheckBoxClick(int)
{
    recompute(voteCalculator());
}

void TCalcForm::Gear_GridCheckBoxClick(int)
{
    recompute(gearCalculator());
}

void TCalcForm::checkAll(const Calculator& calc, bool checked)
{
    calc.grid->cells().setAllChecked(checked);
    // Repainted here as well because recompute returns before its own repaint when a row has an
    // error, and unticking doesn't call it.
    calc.grid->viewport()->update();
    if (checked)
        recompute(calc);
    else
        calc.spin->setValue(calc.openValue); // nothing to add up: no row is read
}

void TCalcForm::CheckAll_ImageClick()
{
    checkAll(voteCalculator(), true);
}

void TCalcForm::Check_All_Gear_ImgClick()
{
    checkAll(gearCalculator(), true);
}

void TCalcForm::UnCheckAll_ImageClick()
{
    checkAll(voteCalculator(), false);
}

void TCalcForm::Uncheck_All_Gear_ImgClick()
{
    checkAll(gearCalculator(), false);
}

// A check mark wins over the banding. Unticked rows 0, 2 and 4 get kBandColor, rows 1 and 3 white.
QColor TCalcForm::cellColor(const CalcGrid* grid, int row) const
{
    if (grid->cells().isChecked(row))
        return kCheckedRowColor;
    return row % 2 == 0 ? kBandColor : QColor(Qt::white);
}

QColor TCalcForm::Allow_Vote_GridGetCellColor(int row, int) const
{
    return cellColor(Allow_Vote_Grid, row);
}

QColor TCalcForm::Gear_GridGetCellColor(int row, int) const
{
    return cellColor(Gear_Grid, row);
}

// Only the check boxes take input: names and values can't be changed here.
bool TCalcForm::Allow_Vote_GridCanEditCell(int, int column) const
{
    return column == CalcGridModel::kCheckColumn;
}

bool TCalcForm::Gear_GridCanEditCell(int, int column) const
{
    return column == CalcGridModel::kCheckColumn;
}

void TCalcForm::send(const Calculator& calc)
{
    // The label's text holds an ampersand for its shortcut, so it goes through ShownText first.
    // valueText settles a half-typed number: if the box held 5 and was then emptied, the command
    // carries 5.
    const QString command =
        CalculatorCommandText(ShownText(calc.commandLabel->text()), calc.spin->valueText());
    // The main window sends it like a typed command, in the connection's mode.
    emit commandReady(command);
    close();
}

void TCalcForm::SendVotes_ButtonClick()
{
    send(voteCalculator());
}

void TCalcForm::SendGear_BtnClick()
{
    send(gearCalculator());
}

void TCalcForm::Vote_Close_BtnClick()
{
    close();
}

void TCalcForm::Gear_Close_BtnClick()
{
    close();
}

} // namespace ot::ui
