// SPDX-License-Identifier: GPL-3.0-or-later
// The sockets of a thread share one epoll set and one notifier on it: a
// socket costs two system calls to watch, not an object of the event loop.
#include "DatagramSocket.h"

#include <QSocketNotifier>

#include <array>
#include <sys/epoll.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace ot {

struct DatagramSocket::Watch
{
    // The set of this thread, made with its first socket and gone with its
    // last, so that nothing of it outlives the event loop.
    static Watch*& forThisThread()
    {
        thread_local Watch* watch = nullptr;
        return watch;
    }

    static quint64 add(DatagramSocket* socket, int fd)
    {
        Watch*& watch = forThisThread();
        if (!watch) {
            const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
            if (epoll < 0)
                return 0;
            watch = new Watch(epoll);
        }
        const quint64 id = watch->m_next++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = id;
        if (::epoll_ctl(watch->m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            if (watch->m_sockets.empty())
                delete std::exchange(watch, nullptr);
            return 0;
        }
        watch->m_sockets.emplace(id, socket);
        return id;
    }

    static void remove(quint64 id, int fd)
    {
        Watch*& watch = forThisThread();
        if (!watch || watch->m_sockets.erase(id) == 0)
            return;
        ::epoll_ctl(watch->m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        if (watch->m_sockets.empty() && !watch->m_dispatching)
            delete std::exchange(watch, nullptr);
    }

    explicit Watch(int epoll) : m_epoll(epoll)
    {
        m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { dispatch(); });
    }

    ~Watch()
    {
        m_notifier.reset();
        ::close(m_epoll);
    }

    void dispatch()
    {
        std::array<epoll_event, 64> events;
        const int ready = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 0);
        m_dispatching = true;
        for (int i = 0; i < ready; ++i) {
            // A handler may close other sockets of the same batch.
            const auto it = m_sockets.find(events[static_cast<size_t>(i)].data.u64);
            if (it != m_sockets.end())
                it->second->readable();
        }
        m_dispatching = false;
        if (m_sockets.empty()) {
            // Deleted from the event loop, not inside its own notifier's call.
            m_notifier->setEnabled(false);
            Watch*& watch = forThisThread();
            if (watch == this)
                watch = nullptr;
            m_notifier.release()->deleteLater();
            ::close(m_epoll);
            m_epoll = -1;
            delete this;
        }
    }

    int m_epoll;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<quint64, DatagramSocket*> m_sockets;
    quint64 m_next = 1;
    bool m_dispatching = false;
};

void DatagramSocket::watch(qintptr handle)
{
    m_handle = handle;
    m_watchId = Watch::add(this, static_cast<int>(handle));
    // Without the set (out of descriptors for it), a notifier of its own.
    if (m_watchId == 0) {
        m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readable(); });
    }
}

void DatagramSocket::unwatch()
{
    if (m_watchId != 0)
        Watch::remove(std::exchange(m_watchId, 0), static_cast<int>(m_handle));
    m_notifier.reset();
}

} // namespace ot
