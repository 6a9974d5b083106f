// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

namespace ot::ui {

inline const QString kAppTitle = QStringLiteral("Ostrel Tarvex");

inline constexpr QColor kWindowBackground{226, 225, 236};
inline constexpr QColor kHeaderTop{131, 4, 1};
inline constexpr QColor kHeaderBottom{221, 87, 49};
// The background of a watched player's row (and of the server a watched
// player is on).
inline constexpr QColor kWatchMark{255, 214, 120};
inline constexpr int kHeaderHeight = 55;
inline constexpr int kHintDisplayMs = 5000;

// Tahoma 8 pt. The program carries a free Tahoma (regular and bold) and
// registers it at start, so the windows' sizes hold on desktops without one.
QFont WindowFont();

// Registers the carried fonts with the application; once, before any window.
void LoadWindowFonts();

// The application's name, the carried fonts and the style sheet every window
// shares. No display name is set: the window system would append it to every
// title bar.
void ApplyApplicationLook(QApplication& app);

// The background colour and font that every window but the picture pages use;
// Enter presses its focused button (PressFocusedButtonOnEnter).
void ApplyWindowLook(QWidget* window);

// The look of a link label: bold, underlined, hand cursor.
void MakeLink(QWidget* label);

// The padlock shown when a server needs a password to join.
QPixmap PadlockPixmap();

} // namespace ot::ui
