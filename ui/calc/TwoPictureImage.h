// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPixmap>

namespace ot::ui {

// A clickable picture with a second picture for while it is disabled. Its
// hint shows only while it is enabled.
class TwoPictureImage final : public QLabel
{
    Q_OBJECT
public:
    TwoPictureImage(const QPixmap& normal, const QPixmap& dimmed, const QString& hint,
                    QWidget* parent = nullptr);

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

    QPixmap m_normal;
    QPixmap m_dimmed;
    QString m_hint;
    bool m_showsDimmed = false;
};

// The pictures of the select-all and unselect-all images, drawn by the
// program: a ticked and an emptied box, in colour or greyed.
QPixmap SelectAllPicture(bool dimmed);
QPixmap UnselectAllPicture(bool dimmed);

} // namespace ot::ui
