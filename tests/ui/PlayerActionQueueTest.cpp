// SPDX-License-Identifier: GPL-3.0-or-later
// The plain rules of the player menu's actions: which target a fresh slot
// list gives the player the menu was opened on, and the order in which
// waiting actions leave.
#include "ui/main/PlayerActionQueue.h"

#include <gtest/gtest.h>

using namespace ot;
using namespace ot::ui;

namespace {

// Plain tests of three rules, with no window, server or event loop. Tables of cases go through
// ResolveActionTarget() and NameReadAsItself(), with Picked() standing in for what a player row
// gives the menu. The queue test then scripts the timing: listAsked() hands out a number for each
// slot list asked for, pick() adds an action, and takeSettledBy() releases the oldest action if it
// was picked before that list was asked. The order of those calls is what the test is about, so
// swapping two lines changes its meaning.
PickedPlayer Picked(const QByteArray& name, const QByteArray& slot, const QByteArray& address,
                    bool standsAlone = true)
{
    PickedPlayer p;
    p.onRow = true;
    p.nameStandsAlone = standsAlone;
    p.name = name;
    p.slot = slot;
    p.address = address;
    return p;
}

TEST(PlayerActionTargetTest, TargetOnAFreshList)
{
    using Kind = ActionTarget::Kind;
    const QList<PlayerDetail> list = {
        {3, "Charlie", "RED", "10.0.0.3:27960"}, {7, "Alpha", "BLUE", "10.0.0.7:27960"},
        {2, "Twin", "RED", "10.0.0.2:27960"},    {5, "Twin", "BLUE", "10.0.0.5:27960"},
        {9, "Major Tom", "FREE", "bot"},
    };
    struct Case
    {
        const char* what;
        PickedPlayer player;
        // No value means that no list answered, and the quoted name is then sent if it stands
        // alone. A list that answered without the player gives Gone instead.
        std::optional<QList<PlayerDetail>> fresh;
        Kind kind;
        QByteArray text;
        int candidates;
    };
    const Case cases[] = {
        {"no list answered", Picked("Alpha", "3", "10.0.0.3:27960"), std::nullopt, Kind::Send,
         "\"Alpha\"", 0},
        {"no list, a name read as another", Picked("Alpha", "", "", false), std::nullopt,
         Kind::Refuse, "", 0},
        {"a row without a player", PickedPlayer{}, list, Kind::Refuse, "", 0},
        {"an empty name found on the list", Picked("", "", "", false),
         QList<PlayerDetail>{{4, "", "RED", "10.0.0.4:27960"}}, Kind::Send, "4", 0},
        {"moved to another slot", Picked("Alpha", "3", "10.0.0.3:27960"), list, Kind::Send, "7", 0},
        {"left, another in its slot", Picked("Bravo", "3", ""), list, Kind::Gone, "", 0},
        {"names compared exactly", Picked("alpha", "", ""), list, Kind::Gone, "", 0},
        {"a blank in the name", Picked("Major Tom", "9", ""), list, Kind::Send, "9", 0},
        {"shared name", Picked("Twin", "2/5", ""), list, Kind::Choose, "", 2},
        {"shared name, address known", Picked("Twin", "5", "10.0.0.5:27960"), list, Kind::Send, "5",
         0},
        {"shared name, address gone", Picked("Twin", "4", "10.0.0.4:27960"), list, Kind::Choose, "",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActionTarget target = ResolveActionTarget(c.player, c.fresh);
        EXPECT_EQ(target.kind, c.kind);
        // The text is compared for Send alone; the other kinds leave it open.
        if (c.kind == Kind::Send) {
            EXPECT_EQ(target.text, c.text);
        }
        EXPECT_EQ(target.candidates.size(), c.candidates);
    }
}

// Which names the engine reads as the player and as no other: it takes an
// empty or all-digit word for a slot number, compares without letter case,
// and also matches a name without colour codes, cleaned its own way.
TEST(PlayerActionTargetTest, NameReadAsItself)
{
    // Digits count only as a whole word: "123" could be a slot, "1 2" could not. The other names
    // come with their colour codes, so "^4Alpha" clashes with "Alpha" while "^^7x" does not clash
    // with "x".
    const struct
    {
        const char* what;
        QByteArray shown;
        QByteArray raw;
        QByteArrayList others;
        bool standsAlone;
    } cases[] = {
        {"a plain name", "Alpha Beta", "Alpha Beta", {"Bravo", "^1Charlie"}, true},
        {"empty after cleaning", "", "^^77", {}, false},
        {"empty", "", "", {}, false},
        {"all digits", "123", "123", {}, false},
        {"digits and a blank", "1 2", "1 2", {}, true},
        {"colour codes taken off", "Alpha", "^1Alpha", {}, false},
        {"raw name not known", "Alpha", "", {}, false},
        {"another, other letter case", "alpha", "alpha", {"Alpha"}, false},
        {"another, with colour codes", "Alpha", "Alpha", {"^4Alpha"}, false},
        {"another, cleaned by the engine only", "Alpha", "Alpha", {"^aAlpha"}, false},
        {"another, whose cleaning keeps a caret", "x", "x", {"^^7x"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NameReadAsItself(c.shown, c.raw, c.others), c.standsAlone);
    }
}

TEST(PlayerActionQueueTest, EachActionWaitsForAListAskedAfterItAndKeepsItsPlace)
{
    PlayerActionQueue queue;
    queue.menuOpened(Picked("Alpha", "3", "10.0.0.3:27960"));
    EXPECT_EQ(queue.menuPlayer().name, "Alpha");
    // This number is older than the kick, so the list it stands for may show the server as it was
    // before the pick and must not release it.
    const quint64 before = queue.listAsked(); // a list under way before any pick
    queue.pick({"kick", "", QStringLiteral("Kick User"), queue.menuPlayer()});
    EXPECT_FALSE(queue.takeSettledBy(before)); // asked before the kick was picked
    const quint64 first = queue.listAsked();
    queue.pick({"slap", "", QStringLiteral("Slap User"), Picked("Bravo", "5", "")});
    const std::optional<PlayerAction> kick = queue.takeSettledBy(first);
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->verb, "kick");
    EXPECT_EQ(kick->player.name, "Alpha");
    // The same list that released the kick is refused for the slap, which was picked after first
    // was handed out; second releases it.
    EXPECT_FALSE(queue.takeSettledBy(first)); // the slap was picked after it was asked
    EXPECT_TRUE(queue.waiting());
    const quint64 second = queue.listAsked();
    queue.pick({"mute", "", QStringLiteral("Mute User"), Picked("Charlie", "", "")});
    const std::optional<PlayerAction> slap = queue.takeSettledBy(second);
    ASSERT_TRUE(slap);
    EXPECT_EQ(slap->player.name, "Bravo");
    // takeAll() hands over what is left without a list, here the mute picked after second, and
    // empties the queue.
    const QList<PlayerAction> rest = queue.takeAll();
    ASSERT_EQ(rest.size(), 1);
    EXPECT_EQ(rest.front().verb, "mute");
    EXPECT_FALSE(queue.waiting());
}

} // namespace
