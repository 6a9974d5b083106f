// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandPlan.h"

#include "base/ColourCodes.h"
#include "base/SecretCommand.h"
#include "base/TextHelpers.h"

#include <algorithm>
#include <utility>

namespace ot {

// Holds one command and the targets fixed for it, and sends it to those without a skip reason.
// recheck() marks targets whose stored record has changed or gone, and has to run before send(),
// which reads the marks but looks at no list itself. Results come back by position, so send()
// pairs them with the unskipped targets in order.
QByteArray PlanTarget::where() const
{
    return StripColourCodes(name) + " (" + ip + ':' + port + ')';
}

bool PlanTarget::sameAs(const PlanTarget& other) const
{
    return name == other.name && ip == other.ip && port == other.port && mode == other.mode &&
           password == other.password;
}

CommandPlan::CommandPlan(QByteArray command, QList<PlanTarget> targets)
    : m_command(std::move(command)), m_targets(std::move(targets))
{
}

int CommandPlan::sendCount() const
{
    return static_cast<int>(std::count_if(m_targets.begin(), m_targets.end(),
                                          [](const PlanTarget& t) { return t.skip.isEmpty(); }));
}

bool CommandPlan::setsPassword() const
{
    return CarriesSecret(m_command);
}

void CommandPlan::recheck(const QList<PlanTarget>& current)
{
    for (PlanTarget& t : m_targets) {
        // A skip reason once set stays, even if the record is later put back as it was.
        if (t.key == 0 || !t.skip.isEmpty())
            continue;
        const auto now = std::find_if(current.begin(), current.end(),
                                      [&t](const PlanTarget& c) { return c.key == t.key; });
        if (now == current.end())
            t.skip = removedSkip();
        else if (!now->sameAs(t))
            t.skip = changedSkip();
    }
}

void CommandPlan::send(RequestScheduler& scheduler, Done done) const
{
    QList<ScheduledRequest> requests;
    for (const PlanTarget& t : m_targets)
        if (t.skip.isEmpty())
            requests.append(
                {t.ip, t.port, BuildCommandPacket(t.mode, t.password, m_command), false});
    // The targets are copied into the callback, so the plan itself may be gone when the results
    // arrive.
    scheduler.start(requests, [targets = m_targets,
                               done = std::move(done)](const QList<ScheduledResult>& sent) {
        QList<PlanOutcome> outcomes;
        // Advances for sent targets alone: with A, B skipped and C, the results 0 and 1 go to A
        // and C.
        qsizetype next = 0;
        for (const PlanTarget& t : targets)
            outcomes.append({t, t.skip.isEmpty() ? sent.value(next++) : ScheduledResult{}});
        done(outcomes);
    });
}

} // namespace ot
