// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrometheusText.h"

#include "base/TextHelpers.h"

#include <QSet>
#include <QString>

#include <functional>

namespace ot::watch {

namespace {

// Renders status results as Prometheus gauge text. A table of metric families pairs each name and
// help text with a function that reads one target and either gives a value or declines.
// PrometheusText first drops repeated targets, then walks the table family by family, so the
// samples of one metric stay together under their HELP and TYPE lines. Label values pass through
// PrometheusLabelValue on their way out.
struct Family
{
    const char* name;
    const char* help;
    // Appends the sample's value (and the labels after `server` and
    // `address`, with their leading comma); false when the target has none.
    std::function<bool(const PrometheusTarget&, QByteArray* labels, QByteArray* value)> sample;
};

QByteArray Number(double value)
{
    // Up to nine significant digits: 48000000 ns, divided to 0.048 s, gives "0.048". Very small
    // values come out in exponent form, such as "5e-05".
    return QByteArray::number(value, 'g', 9);
}

} // namespace

QByteArray PrometheusLabelValue(const QByteArray& latin1)
{
    QByteArray out;
    // Control bytes are made printable first, so the backslash of such an "\xNN" is itself doubled
    // below. Walking the UTF-8 byte by byte is sound because the bytes of a multi-byte character
    // are all 0x80 or above and cannot match a backslash or quote.
    for (const char c : QString::fromLatin1(EscapeControlBytes(latin1, false)).toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

QByteArray PrometheusServerLabels(const QByteArray& server, const QByteArray& address)
{
    return "{server=\"" + PrometheusLabelValue(server) + "\",address=\"" +
           PrometheusLabelValue(address) + "\"}";
}

QByteArray PrometheusText(const QList<PrometheusTarget>& targets)
{
    QList<const PrometheusTarget*> unique;
    QSet<QPair<QByteArray, QByteArray>> seen;
    for (const PrometheusTarget& t : targets) {
        if (seen.contains({t.server, t.address}))
            continue;
        seen.insert({t.server, t.address});
        // The pointers refer into the caller's list, which stays unchanged for the whole call.
        unique.append(&t);
    }

    const Family families[] = {
        {"ostrel_server_up", "1 when the server answered the status query, else 0.",
         [](const PrometheusTarget& t, QByteArray*, QByteArray* value) {
             *value = t.up ? "1" : "0";
             return true;
         }},
        {"ostrel_server_players", "Players on the server.",
         [](const PrometheusTarget& t, QByteArray*, QByteArray* value) {
             *value = QByteArray::number(t.players);
             // The value is set even for a target that is down; returning false makes the loop
             // below discard it.
             return t.up;
         }},
        {"ostrel_server_max_players", "Player slots of the server (sv_maxclients).",
         [](const PrometheusTarget& t, QByteArray*, QByteArray* value) {
             if (!t.up || !t.maxPlayers)
                 return false;
             *value = QByteArray::number(*t.maxPlayers);
             return true;
         }},
        {"ostrel_server_ping_seconds",
         "Time from the status query to the first datagram of the answer.",
         [](const PrometheusTarget& t, QByteArray*, QByteArray* value) {
             *value = Number(static_cast<double>(t.pingNs) / 1e9);
             // A pingNs of -1 means that no time was measured, so the negative value computed
             // above is not written.
             return t.up && t.pingNs >= 0;
         }},
        {"ostrel_server_info", "The server's map and name (colour codes removed); always 1.",
         [](const PrometheusTarget& t, QByteArray* labels, QByteArray* value) {
             *labels = ",map=\"" + PrometheusLabelValue(t.map) + "\",name=\"" +
                       PrometheusLabelValue(t.name) + '"';
             *value = "1";
             return t.up;
         }},
    };

    QByteArray out;
    for (const Family& family : families) {
        out += QByteArray("# HELP ") + family.name + ' ' + family.help + '\n';
        out += QByteArray("# TYPE ") + family.name + " gauge\n";
        for (const PrometheusTarget* t : unique) {
            // Fresh for each sample: most families leave the labels untouched, and text from an
            // earlier target must not carry over.
            QByteArray labels;
            QByteArray value;
            if (!family.sample(*t, &labels, &value))
                continue;
            QByteArray series = PrometheusServerLabels(t->server, t->address);
            // Puts the extra labels before the closing brace: {server="a",address="b"} becomes
            // {server="a",address="b",map="m",name="n"}. Empty labels change nothing.
            series.insert(series.size() - 1, labels);
            out += QByteArray(family.name) + series + ' ' + value + '\n';
        }
    }
    return out;
}

} // namespace ot::watch
