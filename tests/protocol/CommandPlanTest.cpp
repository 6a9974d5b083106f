// SPDX-License-Identifier: GPL-3.0-or-later
// A command for several servers: targets taken once, checked again against
// the stored list before the send, and each outcome in the plan's order.
#include "support/TestSupport.h"

#include "SimServer.h"
#include "protocol/CommandPlan.h"

#include <gtest/gtest.h>

using namespace ot;

namespace {

PlanTarget Stored(const QByteArray& name, const QByteArray& port, const QByteArray& password,
                  quint64 key)
{
    return {name, "127.0.0.1", port, ConnectionMode::Rcon, password, key, {}};
}

// Each way a stored record can differ at Send, and the targets no list
// can change.
TEST(CommandPlanTest, RecheckSkipsEveryTargetWhoseStoredRecordChangedOrWentAway)
{
    struct Case
    {
        const char* what;
        PlanTarget now; // the record of key 1 at Send (key 0: gone)
        QString skip;
    };
    const PlanTarget taken = Stored("A", "27960", "pw", 1);
    PlanTarget otherMode = taken;
    otherMode.mode = ConnectionMode::Moderator;
    const Case cases[] = {
        {"unchanged", taken, {}},
        {"port", Stored("A", "27961", "pw", 1), CommandPlan::changedSkip()},
        {"address",
         {"A", "127.0.0.2", "27960", ConnectionMode::Rcon, "pw", 1, {}},
         CommandPlan::changedSkip()},
        {"password", Stored("A", "27960", "new", 1), CommandPlan::changedSkip()},
        {"name", Stored("B", "27960", "pw", 1), CommandPlan::changedSkip()},
        {"mode", otherMode, CommandPlan::changedSkip()},
        {"removed", Stored("A", "27960", "pw", 0), CommandPlan::removedSkip()},
    };
    for (const Case& c : cases) {
        PlanTarget given = Stored("127.0.0.1:1", "1", "filepw", 0);
        PlanTarget skipped = Stored("C", "27962", "", 3);
        skipped.skip = QStringLiteral("skipped: no stored rcon password");
        CommandPlan plan("say hi", {taken, given, skipped});
        ASSERT_EQ(plan.sendCount(), 2);
        QList<PlanTarget> current{c.now, Stored("C", "27999", "", 3)};
        plan.recheck(current);
        EXPECT_EQ(plan.targets()[0].skip, c.skip) << c.what;
        EXPECT_TRUE(plan.targets()[1].skip.isEmpty()) << c.what << ": an address given as such";
        EXPECT_EQ(plan.targets()[2].skip, skipped.skip) << c.what << ": its first reason stays";
        EXPECT_EQ(plan.sendCount(), c.skip.isEmpty() ? 2 : 1) << c.what;
    }
}

// The send goes to the targets not skipped, each with its own password and
// mode, and hands back one outcome per target in the plan's order.
TEST(CommandPlanTest, SendReachesOnlyTheTargetsLeftAndKeepsTheOrder)
{
    sim::SimServer a;
    sim::SimServer b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    a.rconPassword = "apw";
    PlanTarget skipped = Stored("Skipped", b.portText(), "bpw", 2);
    skipped.skip = CommandPlan::changedSkip();
    PlanTarget mod = Stored("^1B", b.portText(), "modpass", 3);
    mod.mode = ConnectionMode::Moderator;
    const CommandPlan plan("echo hi", {skipped, Stored("A", a.portText(), "apw", 1), mod});
    EXPECT_EQ(mod.where(), "B (127.0.0.1:" + b.portText() + ')');

    RequestScheduler scheduler;
    scheduler.setReadTimeout(200);
    QList<PlanOutcome> outcomes;
    bool done = false;
    plan.send(scheduler, [&](const QList<PlanOutcome>& o) {
        outcomes = o;
        done = true;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return done; }));
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_FALSE(outcomes[0].sent());
    EXPECT_TRUE(outcomes[0].result.answer.isEmpty());
    EXPECT_EQ(outcomes[1].target.name, "A");
    EXPECT_TRUE(outcomes[1].result.answer.contains("echo hi"));
    EXPECT_TRUE(outcomes[2].result.answer.contains("echo hi"));
    ASSERT_EQ(a.received().size(), 1);
    EXPECT_EQ(a.received()[0].data.mid(4), "rcon apw echo hi");
    ASSERT_EQ(b.received().size(), 1) << "the skipped target shares B's port";
    EXPECT_EQ(b.received()[0].data.mid(4), "mod modpass echo hi");
}

} // namespace
