// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QAbstractListModel>

namespace ot::ui {

// The program's one server list, as read from data/servers.db, and its
// current record. Every server box shows it as a view: the connect window's,
// the main window's; the list window reloads it after it wrote the file. A
// row shows the record's name; a pick is a row, never a name looked up
// again, since two records may share a name.
class ServerListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ServerListModel(QObject* parent = nullptr);

    // Reads data/servers.db; the first record becomes current. A missing
    // file gives the empty list; a header error gives the empty list and is
    // returned.
    ServerListResult load(const QString& path);

    // No records, none current.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<ServerRecord>& records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }
    int currentIndex() const { return m_current; }
    // An empty record when the list is empty.
    ServerRecord current() const;
    QByteArrayList names() const;

    // The record at row `index` becomes current.
    void setCurrentIndex(int index);

signals:
    void currentChanged();
    // The rows were read again: every view shows the new list.
    void reloaded();

private:
    void replace(const QList<ServerRecord>& records);

    QList<ServerRecord> m_records;
    int m_current = -1;
};

} // namespace ot::ui
