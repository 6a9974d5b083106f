// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ot::ui {

// The console's find dialog: non-modal, stays open beside the main window.
// It only reports Find Next; the main window does the search.
class ConsoleFindDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ConsoleFindDialog(QWidget* parent = nullptr);

    QString findText() const;
    bool matchCase() const;

    QLineEdit* FindText_Edit = nullptr;
    QCheckBox* WholeWord_Check = nullptr;
    QCheckBox* MatchCase_Check = nullptr;
    QRadioButton* Up_Radio = nullptr;
    QRadioButton* Down_Radio = nullptr;
    QPushButton* FindNext_Btn = nullptr;
    QPushButton* FindCancel_Btn = nullptr;

signals:
    void findNext();
};

} // namespace ot::ui
