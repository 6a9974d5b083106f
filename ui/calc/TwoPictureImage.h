// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/PictureLabel.h"

#include <QPixmap>

namespace ot::ui {

// A clickable picture with a second picture for while it is disabled, both
// drawn for the screen's pixel ratio. Its hint shows only while it is
// enabled. Space and Enter click it too.
class TwoPictureImage final : public PictureLabel
{
    Q_OBJECT
public:
    // `drawing` draws the picture, greyed when `dimmed`, at a pixel ratio.
    using Drawing = QPixmap (*)(bool dimmed, qreal ratio);
    TwoPictureImage(Drawing drawing, const QString& hint, QWidget* parent = nullptr);

    // True while the second (disabled) picture is shown.
    bool showsDimmedPicture() const { return m_showsDimmed; }
    QString hint() const { return m_hint; }

signals:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();

    Drawing m_picture;
    QString m_hint;
    bool m_showsDimmed = false;
};

// The pictures of the select-all and unselect-all images, drawn by the
// program: a ticked and an emptied box, in colour or greyed.
QPixmap SelectAllPicture(bool dimmed, qreal ratio = 1.0);
QPixmap UnselectAllPicture(bool dimmed, qreal ratio = 1.0);

} // namespace ot::ui
