// SPDX-License-Identifier: GPL-3.0-or-later
// Records polls of a full server into the player history until killed (or
// until a bounded number): the kill-during-record test kills it at random
// moments and opens what is left. After each poll is committed it prints
// the poll's number.
//   ot_record_loop_helper <path>
#include "HistoryTestSupport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ot::history::PlayerHistory history;
    if (!history.open(QString::fromLocal8Bit(argv[1])).ok())
        return 1;
    // Polls go on from the newest one a killed run left: poll n is seen at
    // n seconds.
    ot::history::HistoryQuery newest;
    newest.limit = 1;
    const QList<ot::history::Sighting> last = history.search(newest);
    const int first = last.isEmpty() ? 1 : int(ot::test::At(0).secsTo(last[0].lastSeen)) + 1;
    for (int poll = first; poll < first + 200000; ++poll) {
        QList<ot::history::SeenPlayer> players;
        // Names come and go, so polls both extend and start sightings.
        for (int i = 0; i < 64; ++i)
            players.append(ot::test::Seen("Player" + QByteArray::number((poll / 7 + i) % 90),
                                          "192.0.2." + QByteArray::number(i)));
        if (!history.recordPoll(
                ot::test::Poll(ot::test::At(0).addSecs(poll), players, ot::test::Server(), 1000)))
            return 1;
        std::printf("%d\n", poll);
        std::fflush(stdout);
    }
    return 0;
}
