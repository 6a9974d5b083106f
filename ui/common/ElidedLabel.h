// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace ot::ui {

// A one-line label that cuts a long text with an ellipsis at its end; text()
// keeps the whole text. It shows the server's words (names, maps): always
// plain text, never read as markup.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ot::ui
