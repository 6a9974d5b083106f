// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

namespace ot::ui {

// The about window: the product, its version and site, and the libraries it
// is built on.
class TAboutForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // Help > About.
    void About2Click();
    void OkBtnClick();

    static QString aboutText(const QString& website);
    static QString thirdPartiesText();

    QTabWidget* About_PageControl = nullptr;
    QLabel* About_Label = nullptr;
    QLabel* ThirdParties_Label = nullptr;
    QPushButton* OkBtn = nullptr;

signals:
    // OK closes the window; the window it was opened from comes back.
    void okClicked();
};

} // namespace ot::ui
