// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace ot::ui {

// A field for a password: every character shown as "*", and nothing of
// the text given to assistive technology. A screen reader hears that it is
// a password field and its name, never the characters typed into it nor how
// many there are (Qt's own line edit reports them, and sends every typed
// character along with its text-changed events).
class PasswordEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);

    // For a field that only shows whether a password is stored: the same
    // marks for any stored password, none for no password. The password
    // itself never goes into the field.
    void showStored(bool stored);

    static constexpr int kStoredMarks = 8;
};

} // namespace ot::ui
