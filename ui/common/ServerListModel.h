// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QAbstractListModel>

namespace ot::ui {

// The program's one server list, as read from data/servers.db, and its
// current record. Every server box shows it as a view: the connect window's,
// the main window's; the list window edits a copy of it and hands its Save
// back. A row shows the record's name; a pick is a row, never a name looked
// up again, since two records may share a name. Every row carries a key of
// its own, so a row keeps being the same record while the list around it
// changes.
class ServerListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using RowKey = quint64;

    explicit ServerListModel(QObject* parent = nullptr);

    // Reads data/servers.db and makes the first record current. Every row is
    // a new record, unless the file holds the list's records as they are:
    // then each row keeps its key. A missing file gives the empty list; a header error
    // gives the empty list and is returned.
    ServerListResult load(const QString& path);

    // Reads `path` again after an edited copy of this list was saved there:
    // `keys` holds, per saved record in file order, the key of the row it was
    // edited from, or 0 for a new row; on return it holds the keys of the new
    // rows. The current record stays current where it was saved again;
    // otherwise the first record becomes current. When the file does not
    // hold one record per key, every row is new. On a read error the list
    // stays as it was and the error is returned.
    ServerListResult applySaved(const QString& path, QList<RowKey>* keys);

    // No records, none current.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<ServerRecord>& records() const { return m_records; }
    const QList<RowKey>& keys() const { return m_keys; }
    bool isEmpty() const { return m_records.isEmpty(); }
    int currentIndex() const { return m_current; }
    // An empty record when the list is empty.
    ServerRecord current() const;
    QByteArrayList names() const;
    // Whether the list holds exactly `records`, field for field, in order.
    bool holds(const QList<ServerRecord>& records) const;

    // The record at row `index` becomes current.
    void setCurrentIndex(int index);

signals:
    void currentChanged();
    // The rows were read again: every view shows the new list.
    void reloaded();

private:
    void replace(const QList<ServerRecord>& records, const QList<RowKey>& keys, int current);
    RowKey newKey() { return m_nextKey++; }

    QList<ServerRecord> m_records;
    QList<RowKey> m_keys;
    int m_current = -1;
    RowKey m_nextKey = 1;
};

} // namespace ot::ui
