// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/StatusView.h"

#include <functional>

namespace ot::ui {

class TMainForm;

// The main window's server-information displays as a status view.
class MainStatusView final : public StatusView
{
public:
    explicit MainStatusView(TMainForm& form) : m_form(form) {}

    void setMapText(const QByteArray& text) override;
    void setPassFlagText(const QByteArray& text) override;
    void setMaxPlayersText(const QByteArray& text) override;
    void setBarMaximum(int maximum) override;
    void setPlayerCountText(const QByteArray& text) override;
    void setPadlockVisible(bool visible) override;
    void setBarPosition(int position) override;
    void firstShowStep() override;
    void restoreNameColumnWidth() override;

    // What the first show runs in its step (sending "status" when the
    // setting asks for it).
    std::function<void()> onFirstShow;

private:
    TMainForm& m_form;
};

} // namespace ot::ui
