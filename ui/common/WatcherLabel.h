// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QWidget;

namespace ot::ui {

// "A watcher records into this history": a label, named Watcher_Label, that
// shows while the run's history service sees a watcher's mark on its store.
QLabel* MakeWatcherLabel(QWidget* parent);

} // namespace ot::ui
