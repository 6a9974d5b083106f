// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics page over HTTP on 127.0.0.1: read line by line by the rules of
// the text format and by the Prometheus project's own parser.
#include "support/TestSupport.h"
#include "watch/MetricsEndpoint.h"
#include "watch/WatchMetrics.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>

namespace ot::watch {
namespace {

using ot::test::WaitUntil;

// The endpoint of the program's metrics module, as the watcher gets it.
std::unique_ptr<MetricsEndpoint> Endpoint(MetricsEndpoint::Source source)
{
    QString error;
    std::unique_ptr<MetricsEndpoint> endpoint = MakeMetricsEndpoint(std::move(source), &error);
    // This does not end the test, so a null endpoint can be returned; the callers assert on it
    // before they use it.
    EXPECT_TRUE(endpoint) << error.toStdString();
    return endpoint;
}

// One raw exchange: the request as given, the whole answer (the server
// closes or the answer's length is read).
QByteArray Exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray answer;
    // Each call adds what has arrived since the last, so an answer that comes in pieces is put
    // together. The outcome of the wait is not looked at: after a timeout the caller gets what
    // there is, and its own checks fail.
    WaitUntil([&] {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        // With no full header yet, the wait ends only when the connection is gone. A connection
        // closed unanswered therefore gives an empty result, which the tests of the limits look
        // for.
        if (end < 0)
            return socket.state() != QAbstractSocket::ConnectedState;
        // Header names may come in any case, and only the part before the blank line is searched,
        // so text in the body cannot pass for a length.
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                .match(QString::fromLatin1(answer.left(end)));
        // The 4 is the blank line's "\r\n\r\n". With the header ending at 100 and a length of 20,
        // the answer is whole at 124 bytes.
        return length.hasMatch() && answer.size() >= end + 4 + length.captured(1).toLongLong();
    });
    return answer;
}

QByteArray Body(const QByteArray& answer)
{
    // Meant for an answer whose header has come in full; the callers check the status line first.
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

// The rules of the text format, line by line: HELP and TYPE once per
// family, before its samples; metric and label names by their grammar;
// label values with only \\, \" and \n escapes; a number for each value.
void CheckTextFormat(const QByteArray& page)
{
    static const QRegularExpression help(
        QStringLiteral("^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) \\S.*$"));
    // Narrower than the format itself, which also has histograms and summaries: a page that starts
    // to use those needs this pattern widened.
    static const QRegularExpression type(
        QStringLiteral("^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|untyped)$"));
    // Captures the name, the label set with its braces (empty when there is none) and the value.
    // The value must end the line, so a timestamp after it is refused here.
    static const QRegularExpression sample(
        QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)"
                       "(\\{[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\""
                       "(?:,[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\")*\\})?"
                       " (-?[0-9.eE+-]+|NaN|[+-]Inf)$"));
    // The last newline is required by the format, and the loop relies on it: it is cut off before
    // the split, which would otherwise give an empty last line. A failed assert leaves this
    // function, not the test that called it.
    ASSERT_TRUE(page.endsWith('\n'));
    QSet<QString> families;
    QString helped;
    QString typed;
    QSet<QString> series;
    for (const QByteArray& bytes : page.chopped(1).split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 are replaced in decoding and do not come back the same, which
        // is what this comparison catches.
        ASSERT_EQ(line.toUtf8(), bytes) << "not UTF-8";
        if (const auto m = help.match(line); m.hasMatch()) {
            EXPECT_FALSE(families.contains(m.captured(1))) << line.toStdString();
            families.insert(m.captured(1));
            helped = m.captured(1);
        } else if (const auto t = type.match(line); t.hasMatch()) {
            // The TYPE line must name the family of the latest HELP line, so the two stand
            // together in that order.
            EXPECT_EQ(t.captured(1), helped) << line.toStdString();
            typed = t.captured(1);
            if (t.captured(2) == QLatin1String("counter")) {
                EXPECT_TRUE(typed.endsWith(QLatin1String("_total"))) << line.toStdString();
            }
        } else if (const auto s = sample.match(line); s.hasMatch()) {
            // A sample must belong to the family typed last, which keeps the samples of one family
            // in one block.
            EXPECT_EQ(s.captured(1), typed) << line.toStdString();
            // A series is its name and its labels as written; the same pair twice would be two
            // values for one series.
            EXPECT_FALSE(series.contains(s.captured(1) + s.captured(2))) << line.toStdString();
            series.insert(s.captured(1) + s.captured(2));
        } else {
            ADD_FAILURE() << "not a line of the text format: " << line.toStdString();
        }
    }
}

// The page read by prometheus_client's parser: family name -> samples.
QJsonObject ParsedByPrometheus(const QByteArray& page)
{
    // Reads standard input as bytes and decodes them as UTF-8 itself, so the locale of the machine
    // does not change the result.
    static const char* const script =
        "import json, sys\n"
        "from prometheus_client.parser import text_string_to_metric_families\n"
        "text = sys.stdin.buffer.read().decode('utf-8')\n"
        "print(json.dumps({f.name: {'type': f.type, 'samples': [{'name': s.name,\n"
        "  'labels': s.labels, 'value': s.value} for s in f.samples]}\n"
        "  for f in text_string_to_metric_families(text)}))\n";
    // Needs Python 3 at this path with the prometheus_client module; without them the test fails,
    // it is not skipped.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script)});
    EXPECT_TRUE(python.waitForStarted(5000));
    python.write(page);
    // The script reads to the end of its input, so it would not finish while this channel is open.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is no JSON gives an empty object, and the callers then fail on the sizes they
    // expect.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(MetricsServerTest, ServesAPageTheTextFormatReads)
{
    QList<WatchedServerMetrics> servers(2);
    // Holds what a label value has to escape: quotes and a backslash in the name, quotes and a
    // newline in the map, besides a Latin-1 byte and a control character.
    servers[0].status = {"Caf\xe9 \"A\"\\", "203.0.113.5:27960", true,      3, 16,
                         25000000,          "ut4_\"abbey\"\n",   "Line\x01"};
    // Set for the first server only; the second has never answered and must get no such series.
    servers[0].secondsSinceAnswer = 1.5;
    servers[1].status = {"down", "203.0.113.6:27960", false, 0, std::nullopt, -1, {}, {}};
    EventCounts counts;
    counts.count(WatchEventKind::PlayerJoined);
    counts.count(WatchEventKind::PlayerJoined);
    counts.count(WatchEventKind::WatchHit);
    int served = 0;
    // The page is made from these variables by reference. They are declared before the endpoint
    // and so outlive it.
    const auto server = Endpoint([&] {
        ++served;
        return WatchMetricsText(servers, counts, {4, 0});
    });
    QString error;
    // The parser refuses port 0, so the address is put together by hand below. There 0 lets the
    // system pick a free port, which port() then tells, and tests running side by side do not
    // collide.
    const std::optional<ListenAddress> where = ParseListenAddress(QStringLiteral("0"), &error);
    ASSERT_FALSE(where); // port 0 is no port to give
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->start({QHostAddress(QHostAddress::LocalHost), 0}, &error))
        << error.toStdString();

    const QByteArray answer =
        Exchange(server->port(), "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("text/plain; version=0.0.4")) << answer.toStdString();
    const QByteArray page = Body(answer);
    // One request makes the page once.
    EXPECT_EQ(served, 1);
    CheckTextFormat(page);

    const QJsonObject families = ParsedByPrometheus(page);
    // A family that is not on the page gives an empty array, so the size checks fail instead of a
    // read going wrong.
    const auto samples = [&](const char* name) {
        return families[QLatin1String(name)][QStringLiteral("samples")].toArray();
    };
    // The status run's series, the label values read back as they were.
    const QJsonArray info = samples("ostrel_server_info");
    ASSERT_EQ(info.size(), 1);
    const QJsonObject labels = info[0][QStringLiteral("labels")].toObject();
    EXPECT_EQ(labels[QStringLiteral("server")], QStringLiteral("Caf\u00e9 \"A\"\\"));
    // The newline does not come back as one: it was replaced by the four characters \x0A before
    // the label was escaped. The quotes, which were only escaped, come back unchanged.
    EXPECT_EQ(labels[QStringLiteral("map")], QStringLiteral("ut4_\"abbey\"\\x0A"));
    // A server that is down still has its "up" series, while the info series above is there for
    // the answering one alone.
    EXPECT_EQ(samples("ostrel_server_up").size(), 2);
    // The seconds since the last answer, for the server that answered.
    const QJsonArray last = samples("ostrel_server_last_answer_seconds");
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0][QStringLiteral("value")].toDouble(), 1.5);
    // Counters by kind (every kind), and of webhook failures by number.
    EXPECT_EQ(families[QStringLiteral("ostrel_watch_events")][QStringLiteral("type")],
              QStringLiteral("counter"));
    // The page's counter names end in _total, as CheckTextFormat demands, but the parser names a
    // counter's family without that ending. Hence "ostrel_watch_events" here.
    QHash<QString, double> byKind;
    for (const QJsonValue& s : samples("ostrel_watch_events"))
        byKind.insert(s[QStringLiteral("labels")][QStringLiteral("event")].toString(),
                      s[QStringLiteral("value")].toDouble());
    EXPECT_EQ(byKind.size(), 7);
    EXPECT_EQ(byKind.value(QStringLiteral("player_joined")), 2);
    EXPECT_EQ(byKind.value(QStringLiteral("watch_hit")), 1);
    // The default of -1 tells a kind that is missing from one written as 0. Kinds that have not
    // happened yet must be on the page too.
    EXPECT_EQ(byKind.value(QStringLiteral("server_down"), -1), 0);
    const QJsonArray failures = samples("ostrel_webhook_failures");
    // The list {4, 0} gives one series for each webhook, numbered from 1, and the one without
    // failures is not left out.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0][QStringLiteral("labels")][QStringLiteral("webhook")],
              QStringLiteral("1"));
    EXPECT_EQ(failures[0][QStringLiteral("value")].toDouble(), 4);
}

// Checks the path before all else: it must be /metrics exactly, though a query after it is
// ignored. Other methods on that path get 405, with or without a body.
TEST(MetricsServerTest, OnlyGetMetricsIsServed)
{
    const auto server = Endpoint([] { return QByteArray("# HELP x y\n# TYPE x gauge\nx 1\n"); });
    QString error;
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->start({QHostAddress(QHostAddress::LocalHost), 0}, &error));
    struct Case
    {
        QByteArray request;
        QByteArray status;
    };
    const Case cases[] = {
        {"GET /other HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404"},
        {"GET /metrics/x HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404"},
        {"POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 405"},
        {"DELETE /metrics HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 405"},
        {"GET /metrics?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        const QByteArray answer = Exchange(server->port(), c.request);
        EXPECT_TRUE(answer.startsWith(c.status)) << c.request.toStdString() << answer.toStdString();
        // HTTP asks that a 405 name the methods that are allowed.
        if (c.status.endsWith("405")) {
            EXPECT_TRUE(answer.contains("Allow: GET")) << answer.toStdString();
        }
    }
}

TEST(MetricsServerTest, RequestsAndConnectionsAreBounded)
{
    const auto server = Endpoint([] { return QByteArray("# HELP x y\n# TYPE x gauge\nx 1\n"); });
    QString error;
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->start({QHostAddress(QHostAddress::LocalHost), 0}, &error));
    const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: h\r\n\r\n";

    // A body past the bound closes the connection unanswered.
    const QByteArray big(4 * MetricsEndpoint::kMaxRequestBytes, 'x');
    // The stated length is true, so it is the size that is refused. The answer is empty, not an
    // error status.
    EXPECT_EQ(Exchange(server->port(), "POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                                           QByteArray::number(big.size()) + "\r\n\r\n" + big),
              QByteArray());

    // A connection that stays is answered again and again: the bound is
    // per request, not per connection.
    QTcpSocket kept;
    kept.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(kept.waitForConnected(5000));
    // Each request is a little over half the bound, so a count that ran on over the connection
    // would pass it at the second of the five.
    const QByteArray padded = "GET /metrics HTTP/1.1\r\nHost: h\r\nX-Pad: " +
                              QByteArray(MetricsEndpoint::kMaxRequestBytes / 2, 'p') + "\r\n\r\n";
    QByteArray answers;
    for (int i = 0; i < 5; ++i) {
        kept.write(padded);
        // The answers pile up in one buffer, so the count of status lines is compared with the
        // requests sent. Waiting for each before sending the next keeps two requests from being in
        // the buffer together.
        ASSERT_TRUE(WaitUntil([&] {
            answers += kept.readAll();
            return answers.count("HTTP/1.1 200") == i + 1;
        })) << i;
    }

    // Connections past the limit are closed at once; one that frees a
    // place lets the next in.
    QObject sockets;
    QList<QTcpSocket*> idle;
    // The connection kept from above still holds a place, so one less than the limit fills it.
    for (int i = 0; i < MetricsEndpoint::kMaxConnections - 1; ++i) {
        // Owned by the parent object, so they stay open until the test ends and are closed before
        // the endpoint goes.
        idle.append(new QTcpSocket(&sockets));
        idle.last()->connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(idle.last()->waitForConnected(5000));
    }
    // The system completes a connection before the server has taken it up. This gives the server
    // time to count them all, so that the next one is past the limit.
    test::RunFor(50);
    EXPECT_EQ(Exchange(server->port(), get), QByteArray());
    kept.disconnectFromHost();
    // The server has to see the closing before the place is free.
    test::RunFor(50);
    EXPECT_TRUE(Exchange(server->port(), get).startsWith("HTTP/1.1 200"));
}

TEST(MetricsServerTest, ListenAddresses)
{
    struct Case
    {
        const char* text;
        // When this is null the port is not compared.
        const char* address; // nullptr: refused
        quint16 port;
    };
    const Case cases[] = {
        {"9100", "127.0.0.1", 9100},           {":9100", "127.0.0.1", 9100},
        {"localhost:9100", "127.0.0.1", 9100}, {"0.0.0.0:9100", "0.0.0.0", 9100},
        {"[::1]:9100", "::1", 9100},           {"192.0.2.4:80", "192.0.2.4", 80},
        {"example.org:9100", nullptr, 0},      {"9100:x", nullptr, 0},
        {"127.0.0.1:70000", nullptr, 0},       {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<ListenAddress> got = ParseListenAddress(QLatin1String(c.text), &error);
        // Ends the test on a mismatch, so the branches below may rely on the table and the result
        // agreeing.
        ASSERT_EQ(got.has_value(), c.address != nullptr) << c.text;
        if (got) {
            EXPECT_EQ(got->address, QHostAddress(QLatin1String(c.address))) << c.text;
            EXPECT_EQ(got->port, c.port) << c.text;
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(c.text))) << c.text;
        }
    }
    // A port taken is said, not thrown.
    const auto first = Endpoint([] { return QByteArray(); });
    const auto second = Endpoint([] { return QByteArray(); });
    ASSERT_TRUE(first && second);
    QString error;
    // Keeps its port for the rest of the test, so the second endpoint asks for one that is surely
    // in use.
    ASSERT_TRUE(first->start({QHostAddress(QHostAddress::LocalHost), 0}, &error));
    EXPECT_FALSE(second->start({QHostAddress(QHostAddress::LocalHost), first->port()}, &error));
    EXPECT_TRUE(error.contains(QString::number(first->port()))) << error.toStdString();
}

} // namespace
} // namespace ot::watch
