// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace ot::ui {

// The warning about the ShuffleTeams vote laid over the allow-vote grid: a
// red-to-black gradient with a warning icon, white text, the "I understand"
// link and the "Don't show this message again." box.
class WarningPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit WarningPanel(QWidget* parent = nullptr);

    static constexpr QColor kTop{232, 0, 0};
    static constexpr QColor kBottom{0, 0, 0};

    QLabel* Understand_Label = nullptr;
    QCheckBox* DSA_Checkbox = nullptr;

signals:
    void understandClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ot::ui
