// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StatusView.h"

namespace ot {

// A status view without a window: it keeps what the displays would show.
class StatusSnapshot final : public StatusView
{
public:
    // Empty until a first answer is applied, then the latest text set.
    QByteArray mapText;
    QByteArray passFlagText;
    QByteArray maxPlayersText;
    // Zero both before an answer and for an unknown maximum; maxPlayersText tells them apart,
    // being empty or " / ?".
    int barMaximum = 0;
    QByteArray playerCountText = "0";
    bool padlockVisible = false;
    // Stored as given, without clamping to barMaximum, so it can exceed it.
    int barPosition = 0;

    void setMapText(const QByteArray& text) override { mapText = text; }
    void setPassFlagText(const QByteArray& text) override { passFlagText = text; }
    void setMaxPlayersText(const QByteArray& text) override { maxPlayersText = text; }
    void setBarMaximum(int maximum) override { barMaximum = maximum; }
    void setPlayerCountText(const QByteArray& text) override { playerCountText = text; }
    void setPadlockVisible(bool visible) override { padlockVisible = visible; }
    void setBarPosition(int position) override { barPosition = position; }
};

} // namespace ot
