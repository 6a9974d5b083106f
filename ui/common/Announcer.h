// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace ot::ui {

// What a window has to tell a screen reader that happened without the user
// (a watched player came, the server stopped answering): a widget of no
// visible size whose accessible role is a notification, named after its
// latest text. say() names it anew and shows it again, which the
// accessibility bus reports as a notification appearing (screen readers
// read those out, whatever has the focus), and sends an alert for the
// platforms that listen for those. It takes no focus and no clicks.
class Announcer final : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void say(const QString& text);
    // The latest text said.
    QString text() const { return accessibleName(); }
};

} // namespace ot::ui
