// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerListModel.h"

namespace ot::ui {

ServerListModel::ServerListModel(QObject* parent) : QAbstractListModel(parent) {}

ServerListResult ServerListModel::load(const QString& path)
{
    ServerListResult result = ReadServerList(path);
    replace(result.servers);
    return result;
}

void ServerListModel::clear()
{
    replace({});
}

void ServerListModel::replace(const QList<ServerRecord>& records)
{
    beginResetModel();
    m_records = records;
    m_current = m_records.isEmpty() ? -1 : 0;
    endResetModel();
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

void ServerListModel::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_records.size() || index == m_current)
        return;
    m_current = index;
    emit currentChanged();
}

} // namespace ot::ui
