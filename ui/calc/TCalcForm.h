// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace ot::ui {

class CalcGrid;
class CalcSpinBox;
class TwoPictureImage;
class WarningPanel;

// The allow-vote and gear calculators: one window, one page each, opened
// from the main window's Tools menu on one of them. The user ticks rows, the
// value box follows, and Send hands "Set g_AllowVote <n>" or "Set g_Gear <n>"
// to the main window's Send, which sends it in the connection's mode.
class TCalcForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TCalcForm(QWidget* parent = nullptr);
    ~TCalcForm() override;

    static constexpr int kVotePage = 0;
    static constexpr int kGearPage = 1;

    // Handlers.
    void VoteCalculator1Click();
    void GearCalculator1Click();
    void FormShow();
    void Allow_Vote_GridCheckBoxClick(int row);
    void Gear_GridCheckBoxClick(int row);
    void CheckAll_ImageClick();
    void Check_All_Gear_ImgClick();
    void UnCheckAll_ImageClick();
    void Uncheck_All_Gear_ImgClick();
    QColor Allow_Vote_GridGetCellColor(int row, int column) const;
    QColor Gear_GridGetCellColor(int row, int column) const;
    bool Allow_Vote_GridCanEditCell(int row, int column) const;
    bool Gear_GridCanEditCell(int row, int column) const;
    void SendVotes_ButtonClick();
    void SendGear_BtnClick();
    void Understand_LabelClick();
    void Vote_Close_BtnClick();
    void Gear_Close_BtnClick();

    // Controls, by their object names.
    QTabWidget* Calc_PageControl = nullptr;
    QWidget* vote_tab = nullptr;
    QWidget* gear_tab = nullptr;
    CalcGrid* Allow_Vote_Grid = nullptr;
    CalcGrid* Gear_Grid = nullptr;
    QLabel* allow_vote_label = nullptr;
    QLabel* Gear_Grid_Label = nullptr;
    CalcSpinBox* Vote_Spin = nullptr;
    CalcSpinBox* Gear_Spin = nullptr;
    TwoPictureImage* CheckAll_Image = nullptr;
    TwoPictureImage* UnCheckAll_Image = nullptr;
    TwoPictureImage* Check_All_Gear_Img = nullptr;
    TwoPictureImage* Uncheck_All_Gear_Img = nullptr;
    QPushButton* SendVotes_Button = nullptr;
    QPushButton* Vote_Close_Btn = nullptr;
    QPushButton* SendGear_Btn = nullptr;
    QPushButton* Gear_Close_Btn = nullptr;
    WarningPanel* Warning_Panel = nullptr;
    QLabel* Understand_Label = nullptr;
    QCheckBox* DSA_Checkbox = nullptr;

signals:
    // Send was pressed: the command to send in the connection's mode, as if
    // typed into the command box.
    void commandReady(const QString& command);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What tells the two calculators apart.
    struct Calculator
    {
        QString caption;
        const char* tableFile;
        int page;
        CalcGrid* grid;
        CalcSpinBox* spin;
        QLabel* commandLabel;
        int openValue; // the value when the window opens, and after unselect all
        bool gear;     // GearValue instead of AllowVoteValue
    };
    Calculator voteCalculator() const;
    Calculator gearCalculator() const;

    void buildLayout();
    QWidget* buildVotePage();
    QWidget* buildGearPage();
    void open(const Calculator& calc);
    void recompute(const Calculator& calc);
    void checkAll(const Calculator& calc, bool checked);
    void send(const Calculator& calc);
    QColor cellColor(const CalcGrid* grid, int row) const;
    // The warning gate: the five controls of the allow-vote page.
    void setVoteControlsEnabled(bool enabled);
};

} // namespace ot::ui
