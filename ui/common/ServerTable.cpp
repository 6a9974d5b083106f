// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerTable.h"

namespace ot::ui {

// Keeps the records read from a file and the index of the current one, -1 when there are none;
// load replaces both before it emits reloaded and then currentChanged, so receivers of either see
// the new list.
ServerTable::ServerTable(QObject* parent) : QObject(parent) {}

ServerListResult ServerTable::load(const QString& path)
{
    ServerListResult result = ReadServerList(path);
    m_records = result.servers;
    m_current = m_records.isEmpty() ? -1 : 0;
    emit reloaded();
    emit currentChanged();
    return result;
}

ServerRecord ServerTable::current() const
{
    return m_current >= 0 && m_current < m_records.size() ? m_records[m_current] : ServerRecord{};
}

QByteArrayList ServerTable::names() const
{
    QByteArrayList names;
    for (const ServerRecord& r : m_records)
        names.append(r.ServerName);
    return names;
}

void ServerTable::setCurrentIndex(int index)
{
    // An index out of range, or the current one again, emits nothing.
    if (index < 0 || index >= m_records.size() || index == m_current)
        return;
    m_current = index;
    emit currentChanged();
}

} // namespace ot::ui
