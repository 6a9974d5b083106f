// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSplitter>

namespace ot::ui {

// The splitter between the player side and the console side. The player
// side keeps its share of the width beyond the two sides' smallest widths
// as the window grows or shrinks; moving the handle sets a new share.
class ShareSplitter final : public QSplitter
{
public:
    static constexpr int kPlayerSideWidth = 252;
    static constexpr int kConsoleSideWidth = 628;

    explicit ShareSplitter(QWidget* parent);

    // Sets the sides' widths as saved; the share follows from them.
    void setSideWidths(const QList<int>& widths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeShare(const QList<int>& widths);
    void applyShare();

    double m_share = 0.45;
};

} // namespace ot::ui
