// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Packets.h"
#include "RequestScheduler.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace ot {

// One server of a command plan, as it was when the plan was taken: where the
// command goes, in which mode, with which password, and the stored record it
// came from.
struct PlanTarget
{
    QByteArray name; // the stored name, or the address as given
    QByteArray ip;
    QByteArray port;
    ConnectionMode mode = ConnectionMode::Rcon;
    QByteArray password;
    // The stored record it was taken from; 0 for an address given as such,
    // which no list can change.
    quint64 key = 0;
    QString skip; // non-empty: not sent, and why

    // "name (address:port)", the name without its colour codes: how
    // previews and results name a server, since names may repeat.
    QByteArray where() const;
    // The same server, mode and password.
    bool sameAs(const PlanTarget& other) const;
};

// What one target of a plan made of the command: the scheduler's result for
// a target that was sent, an empty one for a skipped target.
struct PlanOutcome
{
    PlanTarget target;
    ScheduledResult result;
    bool sent() const { return target.skip.isEmpty(); }
};

// A command for several servers. Its targets are taken once, when the admin
// sees what will be sent (or the command line reads its targets), and
// checked again just before Send against the servers as they are stored
// then: a target whose stored record changed or went away is listed as
// skipped and not sent. Nothing is looked up again by name or row.
class CommandPlan final
{
public:
    using Done = std::function<void(const QList<PlanOutcome>&)>;

    static QString changedSkip()
    {
        return QStringLiteral("skipped: changed in the server list since the preview");
    }
    static QString removedSkip()
    {
        return QStringLiteral("skipped: removed from the server list since the preview");
    }

    CommandPlan() = default;
    CommandPlan(QByteArray command, QList<PlanTarget> targets);

    const QByteArray& command() const { return m_command; }
    const QList<PlanTarget>& targets() const { return m_targets; }
    // The targets that would be sent now.
    int sendCount() const;
    // Whether the command may set a password (on every server it goes to).
    bool setsPassword() const;

    // Every target taken from a stored record is compared with the record of
    // the same key in `current` (targets built the same way from the list as
    // it is now); a changed or missing one is skipped from now on.
    void recheck(const QList<PlanTarget>& current);

    // Sends the command to every target not skipped, through `scheduler`
    // (which must not be running), and calls `done` once with an outcome per
    // target, in the plan's order.
    void send(RequestScheduler& scheduler, Done done) const;

private:
    QByteArray m_command;
    QList<PlanTarget> m_targets;
};

} // namespace ot
