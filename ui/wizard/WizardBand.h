// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ot::ui {

// The wizard's header: a vertical gradient from navy to light blue with the
// title in white.
class WizardBand final : public QWidget
{
    Q_OBJECT
public:
    WizardBand(const QString& title, QWidget* parent = nullptr);
    static constexpr int kHeight = 55;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace ot::ui
