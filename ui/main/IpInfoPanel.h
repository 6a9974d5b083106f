// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

namespace ot::ui {

// The IP information panel over the lower left of the console: the country
// flag, the service's text in white, and a close picture.
class IpInfoPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 121;

    explicit IpInfoPanel(QWidget* parent = nullptr);

    QLabel* FlagImage = nullptr;
    QLabel* IPInfo_Label = nullptr;
    QLabel* IPInfoClose_Image = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ot::ui
