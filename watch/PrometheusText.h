// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace ot::watch {

// One target of a status run as the Prometheus form writes it. Text is the
// server's 8-bit text (Latin-1).
struct PrometheusTarget
{
    QByteArray server;  // the target as given (the stored name for --all)
    QByteArray address; // HOST:PORT asked; empty when the target could not be used
    bool up = false;    // a status answer came and was read
    int players = 0;
    std::optional<int> maxPlayers;
    qint64 pingNs = -1; // from the query to the answer's first datagram
    QByteArray map;
    QByteArray name; // sv_hostname, colour codes removed
};

// A label value: Latin-1 text as the text form writes it (a control byte,
// line feed included, as "\xNN"), in UTF-8, with backslash and double quote
// escaped as the text exposition format requires.
QByteArray PrometheusLabelValue(const QByteArray& latin1);

// {server="...",address="..."} for a server's series.
QByteArray PrometheusServerLabels(const QByteArray& server, const QByteArray& address);

// The text exposition format (version 0.0.4): the gauges ostrel_server_up,
// ostrel_server_players, ostrel_server_max_players,
// ostrel_server_ping_seconds and ostrel_server_info, each with its HELP and
// TYPE lines, labelled with `server` and `address`. Only ostrel_server_up
// has a sample for a target that did not answer. A target that comes again
// with the same server and address labels is written once, with its first
// result, so that every series is unique.
QByteArray PrometheusText(const QList<PrometheusTarget>& targets);

} // namespace ot::watch
