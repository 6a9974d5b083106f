// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerListModel.h"

#include <algorithm>

namespace ot::ui {

// Keeps the rows, their keys and the current row in step by sending every change of content
// through replace, which resets the model and then signals. load and applySaved both read the file
// but differ in which keys survive, while setCurrentIndex only moves the mark. Keys count up from
// 1, so 0 is free to mean a row without one.
ServerListModel::ServerListModel(QObject* parent) : QAbstractListModel(parent) {}

ServerListResult ServerListModel::load(const QString& path)
{
    ServerListResult result = ReadServerList(path);
    // The same records read again (the list window closed after its Save)
    // stay the rows they were: what other windows took from them is still
    // theirs.
    QList<RowKey> keys;
    if (holds(result.servers))
        keys = m_keys;
    else
        for (qsizetype i = 0; i < result.servers.size(); ++i)
            keys.append(newKey());
    replace(result.servers, keys, result.servers.isEmpty() ? -1 : 0);
    return result;
}

ServerListResult ServerListModel::applySaved(const QString& path, QList<RowKey>* keys)
{
    ServerListResult result = ReadServerList(path);
    if (!result.ok())
        return result;
    // Only a file that holds the saved rows one for one keeps their keys.
    if (keys->size() != result.servers.size())
        *keys = QList<RowKey>(result.servers.size(), 0);
    // Taken before replace overwrites m_keys. A value of 0 matches no row below, because zeros are
    // exchanged for new keys first.
    const RowKey currentKey = m_current >= 0 ? m_keys[m_current] : 0;
    int current = result.servers.isEmpty() ? -1 : 0;
    // With keys 1, 2, 3 in the list, key 2 current, 4 the next free and {2, 0, 2} handed in, row 0
    // keeps 2 and stays current, row 1 gets 4, and row 2, a repeat, gets 5.
    for (qsizetype row = 0; row < keys->size(); ++row) {
        RowKey& key = (*keys)[row];
        // A key that two saved rows claim belongs to the first of them.
        if (key == 0 || keys->indexOf(key) < row || !m_keys.contains(key))
            key = newKey();
        if (key == currentKey)
            current = int(row);
    }
    replace(result.servers, *keys, current);
    return result;
}

void ServerListModel::clear()
{
    replace({}, {}, -1);
}

void ServerListModel::replace(const QList<ServerRecord>& records, const QList<RowKey>& keys,
                              int current)
{
    beginResetModel();
    m_records = records;
    m_keys = keys;
    m_current = current;
    endResetModel();
    // Sent after the reset, so listeners already read the new rows. currentChanged goes out even
    // for an unchanged row number, since the record there may differ.
    emit reloaded();
    emit currentChanged();
}

int ServerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromLatin1(m_records[index.row()].ServerName);
    return {};
}

ServerRecord ServerListModel::current() const
{
    return m_current >= 0 && m_current < m_records.size() ? m_records[m_current] : ServerRecord{};
}

QByteArrayList ServerListModel::names() const
{
    QByteArrayList names;
    for (const ServerRecord& r : m_records)
        names.append(r.ServerName);
    return names;
}

bool ServerListModel::holds(const QList<ServerRecord>& records) const
{
    const auto same = [](const ServerRecord& a, const ServerRecord& b) {
        return a.ServerName == b.ServerName && a.IP == b.IP && a.Port == b.Port &&
               a.ModPass == b.ModPass && a.RconPass == b.RconPass &&
               a.modPassLost == b.modPassLost && a.rconPassLost == b.rconPassLost;
    };
    return std::equal(m_records.begin(), m_records.end(), records.begin(), records.end(), same);
}

void ServerListModel::setCurrentIndex(int index)
{
    // An index out of range, or the current one again, changes nothing and emits nothing.
    if (index < 0 || index >= m_records.size() || index == m_current)
        return;
    m_current = index;
    emit currentChanged();
}

} // namespace ot::ui
