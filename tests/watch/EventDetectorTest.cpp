// SPDX-License-Identifier: GPL-3.0-or-later
// The events between readings of a server: sequences of status answers (and
// slot lists) read through the real parsers, and the exact events they give.
#include "watch/EventDetector.h"
#include "WatchTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

namespace ot::watch {
namespace {

using test::Fixture;
using test::Reading;

// An event as one short line: the kind, then what it carries.
QByteArray Describe(const WatchEvent& e)
{
    // The parts are added in one fixed order: kind, player, earlier name, map, earlier map, watch
    // pattern. The expected strings in the tests below are written in that order, so moving a
    // block here breaks them.
    QString text = QString::fromLatin1(WatchEventName(e.kind));
    if (e.player) {
        text += QLatin1Char(' ') + QString::fromLatin1(e.player->name);
        if (e.player->slot >= 0)
            text += QStringLiteral(" #%1@%2")
                        .arg(e.player->slot)
                        .arg(QString::fromLatin1(e.player->address));
    }
    if (e.kind == WatchEventKind::PlayerRenamed)
        text += QStringLiteral(" <- ") + QString::fromLatin1(e.previousName);
    if (!e.map.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(e.map);
    if (!e.previousMap.isEmpty())
        text += QStringLiteral(" <- ") + QString::fromLatin1(e.previousMap);
    if (e.watch)
        text += QStringLiteral(" [") + e.watch->pattern + QLatin1Char(']');
    return text.toUtf8();
}

// One reading fed to the detector and the events it must give, given what the steps before it left
// in the detector.
struct Step
{
    std::optional<ServerReading> reading; // nothing: the server did not answer
    // Lines as Describe writes them. An empty list is a check too: the reading must give no event.
    QByteArrayList events;
};

// Steps build on each other inside a case only, since the test makes a new detector for each case.
struct SequenceCase
{
    const char* what;
    QList<Step> steps;
};

// The slot and address given here show up in an event only when Reading is called with true as its
// last argument, which adds the slot list.
const Fixture kBob{"^1Bob", 3, "10.0.0.1"};
const Fixture kAnn{"Ann", 4, "10.0.0.2"};

// Runs each case through a detector of its own and compares the full list of events after every
// step, so a missing, extra or misplaced event fails.
TEST(EventDetectorTest, SequencesGiveTheirEventsInOrder)
{
    const std::optional<ServerReading> down;
    // After an outage the comparison is with the last reading that was answered, not with the
    // silence. Bob on ut4_abbey, two readings down, then Ann on ut4_casa gives server_up, the map
    // change, Bob leaving and Ann joining. Names are counted, not just looked up: two "Dup" and
    // then one is one leaving, and one followed by three is two joining.
    const QList<SequenceCase> cases = {
        {"the first reading is where watching starts",
         {{Reading("ut4_abbey", {kBob, kAnn}), {}}, {Reading("ut4_abbey", {kBob, kAnn}), {}}}},
        {"players join and leave, in the readings' order",
         {{Reading("ut4_abbey", {kBob}), {}},
          {Reading("ut4_abbey", {kAnn, kBob, {"Cid"}}), {"player_joined Ann", "player_joined Cid"}},
          {Reading("ut4_abbey", {{"Cid"}}), {"player_left Ann", "player_left ^1Bob"}}}},
        {"the map changes",
         {{Reading("ut4_abbey", {}), {}},
          {Reading("ut4_casa", {}), {"map_changed ut4_casa <- ut4_abbey"}},
          {Reading("ut4_casa", {}), {}}}},
        {"down, still down, back with what changed meanwhile",
         {{Reading("ut4_abbey", {kBob}), {}},
          {down, {"server_down"}},
          {down, {}},
          {Reading("ut4_casa", {kAnn}),
           {"server_up ut4_casa", "map_changed ut4_casa <- ut4_abbey", "player_left ^1Bob",
            "player_joined Ann"}}}},
        {"down from the start: its first answer brings everyone in",
         {{down, {}},
          {Reading("ut4_abbey", {kBob}), {"server_up ut4_abbey", "player_joined ^1Bob"}}}},
        {"a rename: the same slot and address in both slot lists",
         {{Reading("ut4_abbey", {kBob, kAnn}, true), {}},
          {Reading("ut4_abbey", {{"^2Robert", 3, "10.0.0.1"}, kAnn}, true),
           {"player_renamed ^2Robert #3@10.0.0.1 <- ^1Bob"}}}},
        {"without a slot list a new name is one leaving and one joining",
         {{Reading("ut4_abbey", {kBob}, true), {}},
          {Reading("ut4_abbey", {{"^2Robert", 3, "10.0.0.1"}}),
           {"player_left ^1Bob #3@10.0.0.1", "player_joined ^2Robert"}}}},
        {"another address on the slot is another player",
         {{Reading("ut4_abbey", {kBob}, true), {}},
          {Reading("ut4_abbey", {{"Eve", 3, "10.0.0.9"}}, true),
           {"player_left ^1Bob #3@10.0.0.1", "player_joined Eve #3@10.0.0.9"}}}},
        {"a name twice is two players",
         {{Reading("ut4_abbey", {{"Dup"}, {"Dup"}}), {}},
          {Reading("ut4_abbey", {{"Dup"}}), {"player_left Dup"}},
          {Reading("ut4_abbey", {{"Dup"}, {"Dup"}, {"Dup"}}),
           {"player_joined Dup", "player_joined Dup"}}}},
        {"every kind in one reading, in the kinds' order",
         {{Reading("ut4_abbey", {kBob, {"Gone"}}, true), {}},
          {down, {"server_down"}},
          {Reading("ut4_casa", {{"Rob", 3, "10.0.0.1"}, {"watched one"}}, true),
           {"server_up ut4_casa", "map_changed ut4_casa <- ut4_abbey", "player_left Gone",
            "player_renamed Rob #3@10.0.0.1 <- ^1Bob", "player_joined watched one",
            "watch_hit watched one [watched]"}}}},
    };
    for (const SequenceCase& c : cases) {
        // The server's address is the same in all cases, so a shared detector would compare a
        // case's first reading with the last one of the case before.
        EventDetector detector;
        history::WatchEntry entry;
        entry.id = 7;
        // Part of a name is enough for a match. Of all the players above only "watched one"
        // contains it, so the other cases also show that no hit is told for names off the list.
        entry.pattern = QStringLiteral("watched");
        detector.setWatchlist({entry});
        const EventServer server{"Public #1", "203.0.113.5:27960"};
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Ten seconds lie between steps, so the third reading is at start + 20 s and an event
            // stamped with an earlier reading's time is noticed.
            const QDateTime time = start.addSecs(10 * i);
            // An empty optional becomes an unanswered reading here, so an outage goes through the
            // same call as an answer.
            const QList<WatchEvent> events =
                detector.apply(server, step.reading.value_or(ServerReading::unanswered()), time);
            QByteArrayList got;
            for (const WatchEvent& e : events) {
                got.append(Describe(e));
                EXPECT_EQ(e.time, time) << c.what;
                EXPECT_EQ(e.server.address, server.address) << c.what;
            }
            // The index is counted from 1 in the message, to match the order of the steps in the
            // table.
            EXPECT_EQ(got, step.events) << c.what << ", reading " << i + 1;
        }
    }
}

// All the calls below share one detector, so their order matters: each expectation rests on who
// was there, and who had been told, in the calls before.
TEST(EventDetectorTest, WatchHitsComeOncePerStayByNameOrAddress)
{
    history::WatchEntry name;
    name.id = 1;
    // Lower case on purpose: it has to match both "^1Bob" and "BOBBY", so case is ignored and the
    // pattern may stand inside a longer name.
    name.pattern = QStringLiteral("bob");
    history::WatchEntry address;
    address.id = 2;
    address.kind = history::WatchEntry::Kind::Address;
    address.pattern = QStringLiteral("10.0.0.*");
    EventDetector detector;
    detector.setWatchlist({name, address});
    const EventServer a{"A", "203.0.113.5:27960"};
    const EventServer b{"B", "203.0.113.6:27960"};
    const QDateTime t = QDateTime::currentDateTimeUtc();
    const auto describe = [&](const EventServer& server, const ServerReading& reading) {
        QByteArrayList got;
        for (const WatchEvent& e : detector.apply(server, reading, t))
            got.append(Describe(e));
        return got;
    };

    // Already there when watching starts: told at once.
    EXPECT_EQ(describe(a, Reading("m", {kBob})), QByteArrayList{"watch_hit ^1Bob [bob]"});
    // The same stay again gives nothing, because the hit was told on the reading before.
    EXPECT_EQ(describe(a, Reading("m", {kBob})), QByteArrayList{});
    // The address entry needs the slot list; the name entry stays matched.
    EXPECT_EQ(describe(a, Reading("m", {kBob}, true)),
              QByteArrayList{"watch_hit ^1Bob #3@10.0.0.1 [10.0.0.*]"});
    // Another server has its own stays.
    EXPECT_EQ(describe(b, Reading("m", {{"BOBBY"}})), QByteArrayList{"watch_hit BOBBY [bob]"});
    // Gone and back: told again.
    EXPECT_EQ(describe(a, Reading("m", {})), QByteArrayList{"player_left ^1Bob #3@10.0.0.1"});
    // This reading has no slot list, so the new stay is told for the name entry and not for the
    // address entry.
    EXPECT_EQ(describe(a, Reading("m", {kBob})),
              (QByteArrayList{"player_joined ^1Bob", "watch_hit ^1Bob [bob]"}));
    // An outage is no leaving: no second hit when the player is still there.
    EXPECT_EQ(describe(a, ServerReading::unanswered()), QByteArrayList{"server_down"});
    // The map and the player are as before the outage, so coming back is the one event.
    EXPECT_EQ(describe(a, Reading("m", {kBob})), QByteArrayList{"server_up m"});
    // A server forgotten starts afresh.
    detector.forget(a.address);
    // Bob is not told as joining, since this counts as a first reading again. Without the forget
    // the list would be empty, as he was there in the reading before.
    EXPECT_EQ(describe(a, Reading("m", {kBob})), QByteArrayList{"watch_hit ^1Bob [bob]"});
}

} // namespace
} // namespace ot::watch
