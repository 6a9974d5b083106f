// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/GradientBar.h"
#include "ui/main/IpInfoPanel.h"
#include "ui/main/TMainForm.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QTableView>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ot::test {

// A window's control by its object name. A control that is not there, or is
// not a T, fails the test at once.
template <class T> T* Control(const QObject& window, const char* objectName)
{
    T* found = window.findChild<T*>(QLatin1String(objectName));
    if (!found) {
        const std::string what =
            std::string("no control ") + objectName + " in " + window.objectName().toStdString();
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    return found;
}

// The one part of type T inside a window (the main window's connection,
// panels); failing the test when there is none.
template <class T> T& Part(const QObject& window)
{
    T* found = window.findChild<T*>();
    if (!found) {
        const std::string what = "no such part in " + window.objectName().toStdString();
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    return *found;
}

// What the main window's parts keep, reached through the parts.
inline ServerLink& Link(const ui::TMainForm& main)
{
    return Part<ui::ConnectionPart>(main).link();
}
// The watched server the connection shows: its exchanges, polls included.
inline WatchedServer& Watched(const ui::TMainForm& main)
{
    WatchedServer* server = Part<ui::ConnectionPart>(main).watched();
    if (!server)
        throw std::runtime_error("the main window watches no server");
    return *server;
}
inline QTimer& InfoTimer(const ui::TMainForm& main)
{
    return Part<ui::ConnectionPart>(main).infoTimer();
}
inline IcmpPinger& Pinger(const ui::TMainForm& main)
{
    return Part<ui::ConnectionPart>(main).pinger();
}
inline const ConnectedServer& Connected(const ui::TMainForm& main)
{
    return Part<ui::ConnectionPart>(main).server();
}
inline ConsoleDocument& Console(const ui::TMainForm& main)
{
    return Part<ui::ConsolePanel>(main).console();
}
inline PlayerTableModel& Players(const ui::TMainForm& main)
{
    return Part<ui::PlayerPanel>(main).players();
}

} // namespace ot::test
