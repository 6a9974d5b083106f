// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace ot::ui {

// The hidden picture pages: a borderless, black, full-screen window with one
// picture per page, centred; a click on the picture closes it.
class TFunctionsForm final : public QWidget
{
    Q_OBJECT
public:
    explicit TFunctionsForm(QWidget* parent = nullptr);

    // Plays the page's sound, selects the page and shows the window modally.
    void openPage(int pageIndex);

    // Where a picture of `picture` size goes in a window of `window` size.
    static QPoint centredPosition(const QSize& window, const QSize& picture);

    QStackedWidget* Funcs_PageControl = nullptr;
    QLabel* func_ee1_image = nullptr;
    QLabel* func_ee2_image = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePicture();
};

} // namespace ot::ui
