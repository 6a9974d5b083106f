// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatcherLabel.h"

#include "AppContext.h"
#include "HistoryService.h"

#include <QLabel>

namespace ot::ui {

// Builds a label whose visibility is read once from the history service and then follows its
// watcherChanged signal, a connection that ends when the label is destroyed.
QLabel* MakeWatcherLabel(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("A watcher records into this history"), parent);
    label->setObjectName(QStringLiteral("Watcher_Label"));
    HistoryService& history = App().playerHistory();
    label->setVisible(history.watcherRecords());
    QObject::connect(&history, &HistoryService::watcherChanged, label, &QLabel::setVisible);
    return label;
}

} // namespace ot::ui
