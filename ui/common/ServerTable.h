// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QObject>

namespace ot::ui {

// The program's one server list and its current record. The connect window
// owns it; the main window's server box and hidden fields follow it; the list
// window reloads it.
class ServerTable final : public QObject
{
    Q_OBJECT
public:
    explicit ServerTable(QObject* parent = nullptr);

    // Reads data/servers.db. A missing file gives the empty list; a header
    // error gives the empty list and is returned.
    ServerListResult load(const QString& path);

    const QList<ServerRecord>& records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }
    int currentIndex() const { return m_current; }
    // An empty record when the list is empty.
    ServerRecord current() const;
    QByteArrayList names() const;

    // The record at `index`, in list order, becomes current: a pick in a
    // server box is a position, never a name looked up again, since two
    // records may share a name.
    void setCurrentIndex(int index);

signals:
    void currentChanged();
    void reloaded();

private:
    QList<ServerRecord> m_records;
    int m_current = -1;
};

} // namespace ot::ui
