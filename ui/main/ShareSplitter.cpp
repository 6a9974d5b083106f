// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShareSplitter.h"

#include <algorithm>
#include <cmath>

namespace ot::ui {

// Keeps the split as one number, the player side's share of the width beyond both minimums. A
// handle move or saved widths are turned into a share; a resize turns the share back into widths.
ShareSplitter::ShareSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    connect(this, &QSplitter::splitterMoved, this, [this] { takeShare(sizes()); });
}

void ShareSplitter::setSideWidths(const QList<int>& widths)
{
    setSizes(widths);
    takeShare(widths);
    applyShare();
}

void ShareSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    applyShare();
}

void ShareSplitter::takeShare(const QList<int>& widths)
{
    if (widths.size() != 2)
        return;
    // Widths 352 and 728 leave 1080 - 880 = 200 extra, so the share is 100 / 200 = 0.5. Without
    // extra width the old share stays.
    const int extra = widths.at(0) + widths.at(1) - kPlayerSideWidth - kConsoleSideWidth;
    if (extra > 0)
        m_share = std::clamp(double(widths.at(0) - kPlayerSideWidth) / extra, 0.0, 1.0);
}

void ShareSplitter::applyShare()
{
    const QList<int> now = sizes();
    if (now.size() != 2)
        return;
    const int total = now.at(0) + now.at(1);
    const int extra = std::max(0, total - kPlayerSideWidth - kConsoleSideWidth);
    const int player = kPlayerSideWidth + int(std::lround(m_share * extra));
    if (player != now.at(0))
        setSizes({player, total - player});
}

} // namespace ot::ui
