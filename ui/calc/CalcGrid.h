// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CalcGridModel.h"

#include <QTableView>

namespace ot::ui {

// The check-box grid of a calculator page: columns of 25, 185 and 98 pixels,
// a header row in the window's colour, nothing selectable, only the check
// boxes take input.
class CalcGrid final : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kCheckWidth = 25;
    static constexpr int kNameWidth = 185;
    static constexpr int kValueWidth = 98;

    explicit CalcGrid(QWidget* parent = nullptr);

    CalcGridModel& cells() { return m_model; }
    const CalcGridModel& cells() const { return m_model; }

    void setColumnWidths();
    // Where the check box of a data row sits in the viewport.
    QRect checkBoxRect(int row) const;

private:
    CalcGridModel m_model;
};

} // namespace ot::ui
