// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimServer.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace ot::sim {

namespace {

// The count comes first in this constructor: four bytes of 0xFF, the mark of a connectionless
// packet.
const QByteArray kPrefix(4, '\xFF');

// A connectionless request's words, split at white space as the engine
// splits them ("getinfo\n" is the request "getinfo").
QByteArrayList RequestWords(const QByteArray& body)
{
    // An empty body still gives one empty word, so words.first() in handle() always has an element
    // to return.
    return body.simplified().split(' ');
}

} // namespace

// A list of pairs and not a hash, because the status answer writes the variables in this order.
QList<QPair<QByteArray, QByteArray>> DefaultVariables(const QByteArray& map, int maxClients,
                                                      bool needPass)
{
    return {
        {"sv_hostname", "^1Sim ^7Server"},
        {"mapname", map},
        {"g_needpass", needPass ? "1" : "0"},
        {"sv_maxclients", QByteArray::number(maxClients)},
        {"g_gametype", "4"},
        {"version", "ioq3 1.36 linux-x86_64"},
    };
}

SimServer::SimServer(QObject* parent) : QObject(parent)
{
    variables = DefaultVariables();
}

SimServer::~SimServer() = default;

// Binds two sockets: the one clients talk to and a second on a free port, for answers and
// strangers from elsewhere. Either failing makes the start fail.
bool SimServer::start(quint16 port, const QHostAddress& address)
{
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port))
        return false;
    m_otherSocket = new QUdpSocket(this);
    if (!m_otherSocket->bind(address, 0))
        return false;
    // Connected last, so no packet is handled before both sockets are bound.
    connect(m_socket, &QUdpSocket::readyRead, this, &SimServer::onReadyRead);
    return true;
}

quint16 SimServer::port() const
{
    // 0 before start(); afterwards the real port, also when start() was asked for port 0.
    return m_socket ? m_socket->localPort() : 0;
}

void SimServer::onReadyRead()
{
    // One signal can stand for several datagrams, so all that wait are read here.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        ReceivedPacket packet{d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort())};
        // Recorded before it is handled, so received() also shows packets that silence, the limit
        // or a drop leaves unanswered.
        m_received.append(packet);
        handle(packet);
        // Comes after handle(): an answer without delay or gap has already been written when
        // listeners run.
        emit packetReceived();
    }
}

QByteArray SimServer::buildStatusAnswer() const
{
    // Sent exactly as given: no prefix is added, so a test can send a malformed answer.
    if (rawStatusAnswer)
        return *rawStatusAnswer;
    QByteArray out = kPrefix + "statusResponse\n";
    // The pairs run on in one line; the line feed after the loop ends them, and each player then
    // has a line such as 5 48 "name".
    for (const auto& [name, value] : variables)
        out += '\\' + name + '\\' + value;
    out += '\n';
    for (const SimPlayer& p : players)
        out += QByteArray::number(p.score) + ' ' + QByteArray::number(p.ping) + " \"" + p.name +
               "\"\n";
    return out;
}

QByteArray SimServer::buildInfoAnswer(const QByteArray& challenge) const
{
    // Looks a variable up by name, the first match winning, so a test that removes one gets the
    // fallback in the info answer.
    const auto value = [this](const QByteArray& name, const QByteArray& fallback) {
        for (const auto& [n, v] : variables)
            if (n == name)
                return v;
        return fallback;
    };
    // Used for both counts below: each player is taken for a human.
    const QByteArray clients = QByteArray::number(players.size());
    const QList<QPair<QByteArray, QByteArray>> info = {
        {"challenge", challenge},
        {"protocol", "68"},
        {"hostname", value("sv_hostname", "noname")},
        {"mapname", value("mapname", "nomap")},
        {"clients", clients},
        {"g_humanplayers", clients},
        {"sv_maxclients", value("sv_maxclients", "8")},
        {"gametype", value("g_gametype", "0")},
        {"pure", "0"},
    };
    QByteArray out = kPrefix + "infoResponse\n";
    for (const auto& [name, v] : info)
        out += '\\' + name + '\\' + v;
    return out;
}

bool SimServer::dropThisStatusQuery()
{
    // With dropStatusQueries at 2 the first two queries are dropped and the third is answered. The
    // count is never reset, so raising the limit to 5 later drops three more.
    if (m_droppedStatusQueries >= dropStatusQueries)
        return false;
    ++m_droppedStatusQueries;
    return true;
}

// Refills the bucket for the time since its stamp, up to `burst`, then takes one token. At 1 a
// second, 0.5 tokens become 0.75 after 250 ms and the request is refused; after 500 ms they reach
// 1.0 and it passes. A refusal keeps the fraction, so waiting still counts.
bool SimServer::Take(Bucket& bucket, qint64 now, double burst, double perSecond)
{
    bucket.tokens = std::min(burst, bucket.tokens + (now - bucket.stamp) * perSecond / 1000.0);
    bucket.stamp = now;
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

// Charges one request to its buckets and tells whether to drop it. When the server-wide bucket
// refuses, the client's own is not touched; when the client's own refuses, the server-wide token
// is already spent.
bool SimServer::overLimit(const QHostAddress& sender, bool statusOrInfo)
{
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    const quint32 key = sender.toIPv4Address();
    auto it = m_perAddress.find(key);
    // A new address starts with a full bucket, so its first ten requests can come at once.
    if (it == m_perAddress.end())
        it = m_perAddress.insert(key, Bucket{10.0, now});
    if (!m_statusWideStarted) {
        m_statusWide = Bucket{10.0, now};
        m_statusWideStarted = true;
    }
    // The engine checks the server-wide cap of status and info first.
    if ((statusOrInfo && !Take(m_statusWide, now, 10.0, 10.0)) || !Take(*it, now, 10.0, 1.0)) {
        ++m_droppedByLimit;
        return true;
    }
    return false;
}

QByteArray SimServer::defaultCommandReply(const QByteArray& keyword,
                                          const QByteArray& command) const
{
    // Only the exact words count, and they are tested before longAnswerBytes, so the player lists
    // stay readable in the long shapes.
    if (command == "status")
        return engineStatusAnswer();
    if (command == "players")
        return answersPlayers ? playersAnswer() : QByteArray("unknown command: players\n");
    if (longAnswerBytes > 0)
        return LongAnswer(longAnswerBytes);
    return keyword + " ok: " + command + '\n';
}

QByteArray SimServer::LongAnswer(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes);
    for (int line = 0; out.size() < bytes; ++line) {
        QByteArray text = "line " + QByteArray::number(line).rightJustified(5, '0') +
                          " of a long answer, cvar \"value\" ^3colour";
        // The text is padded to 63 bytes, 64 with its line feed. The last line is cut to fit: 100
        // bytes give one full line and 36 bytes of the next.
        text = text.leftJustified(63, '.') + '\n';
        out += text.left(bytes - out.size());
    }
    return out;
}

void SimServer::useShape(AnswerShape shape)
{
    // Cleared first so that nothing of an earlier shape remains; settings outside these four are
    // left alone.
    chunkSize = 0;
    linePieceSize = 0;
    gapMs = 0;
    longAnswerBytes = 0;
    switch (shape) {
    case AnswerShape::Plain:
        return;
    case AnswerShape::Spaced:
        // The 8192 bytes are 128 lines of 64. A piece holds 15 of them (960 bytes), which makes 9
        // datagrams, the last one 800 ms after the first.
        linePieceSize = 1000;
        gapMs = kSpacedGapMs;
        longAnswerBytes = kSpacedBytes;
        return;
    case AnswerShape::Large:
        longAnswerBytes = kLargeBytes;
        // Rounded up: 65575 / 40 gives 1639 bytes, so 39 full datagrams and one of 1615. Rounded
        // down, 1638 would leave 16 bytes for a 41st.
        chunkSize = static_cast<int>((kLargeBytes + kLargeDatagrams - 1) / kLargeDatagrams);
        return;
    }
}

int SimServer::slotOf(qsizetype index) const
{
    const int slot = players[index].slot;
    return slot >= 0 ? slot : static_cast<int>(index);
}

QByteArray SimServer::addressOf(qsizetype index) const
{
    return "127.0.0." + QByteArray::number(10 + slotOf(index)) + ":27960";
}

QByteArray SimServer::engineStatusAnswer() const
{
    QByteArray map = "unknown";
    for (const auto& [name, value] : variables)
        if (name == "mapname")
            map = value;
    QByteArray out =
        "map: " + map +
        "\ncl score ping name            address                                 rate \n"
        "-- ----- ---- --------------- --------------------------------------- -----\n";
    for (qsizetype i = 0; i < players.size(); ++i) {
        const SimPlayer& p = players[i];
        // The engine pads the name to 16 characters, then resets the colour
        // in front of the address.
        out += QByteArray::number(slotOf(i)).rightJustified(2) + ' ' +
               QByteArray::number(p.score).rightJustified(5) + ' ' +
               QByteArray::number(p.ping).rightJustified(4) + ' ' + p.name +
               QByteArray(std::max<qsizetype>(1, 16 - p.name.size()), ' ') + "^7" +
               addressOf(i).leftJustified(39) + ' ' + QByteArray::number(25000).rightJustified(5) +
               '\n';
    }
    // The blank line closes the list.
    return out + '\n';
}

QByteArray SimServer::playersAnswer() const
{
    QByteArray map = "unknown";
    for (const auto& [name, value] : variables)
        if (name == "mapname")
            map = value;
    QByteArray out = "Map: " + map + "\nPlayers: " + QByteArray::number(players.size()) +
                     "\nGameType: TS\nScores: R:0 B:0\nMatchMode: OFF\nWarmupPhase: NO\n"
                     "GameTime: 00:04:12\n";
    for (qsizetype i = 0; i < players.size(); ++i) {
        const SimPlayer& p = players[i];
        // The score stands in as the kills; deaths, assists and the login are fixed.
        out += QByteArray::number(slotOf(i)) + ':' + p.name + " TEAM:" + p.team +
               " KILLS:" + QByteArray::number(p.score) +
               " DEATHS:0 ASSISTS:0 PING:" + QByteArray::number(p.ping) +
               " AUTH:--- IP:" + addressOf(i) + '\n';
    }
    return out;
}

// Cuts an answer text into datagrams, each with its own "print" prefix. linePieceSize wins over
// chunkSize, and an empty text still gives one datagram, so the client always hears something.
// Both sizes count text only; the prefix adds 10 bytes.
QList<QByteArray> SimServer::printDatagrams(const QByteArray& text) const
{
    QList<QByteArray> out;
    if (linePieceSize > 0 && !text.isEmpty()) {
        QByteArray piece;
        for (qsizetype from = 0; from < text.size();) {
            qsizetype end = text.indexOf('\n', from);
            // Takes the line feed along; a last line without one runs to the end of the text.
            end = end < 0 ? text.size() : end + 1;
            const QByteArray line = text.mid(from, end - from);
            // Sends what has gathered when the next line would not fit. A line longer than the
            // limit is not cut but becomes a piece of its own.
            if (!piece.isEmpty() && piece.size() + line.size() > linePieceSize) {
                out.append(kPrefix + "print\n" + piece);
                piece.clear();
            }
            piece += line;
            from = end;
        }
        out.append(kPrefix + "print\n" + piece);
        return out;
    }
    if (chunkSize <= 0 || text.isEmpty()) {
        out.append(kPrefix + "print\n" + text);
        return out;
    }
    // 2500 bytes at a chunkSize of 1000 give 1000, 1000 and 500.
    for (qsizetype i = 0; i < text.size(); i += chunkSize)
        out.append(kPrefix + "print\n" + text.mid(i, chunkSize));
    // An answer in one datagram is kept, since losing it would be silence and not a gap.
    if (dropLastChunk && out.size() > 1)
        out.removeLast();
    return out;
}

void SimServer::handle(const ReceivedPacket& packet)
{
    if (silent || !packet.data.startsWith(kPrefix))
        return;
    // With 3, queries 1, 4 and 7 are answered. Packets stopped by the line above are not counted.
    if (answerEvery > 1 && (m_queries++ % answerEvery) != 0)
        return;
    const QByteArray body = packet.data.mid(4);
    QList<QByteArray> datagrams;
    const QByteArrayList words = RequestWords(body);
    // Charged before the request is looked at further, so unknown requests use up the client's
    // tokens too.
    if (rateLimit &&
        overLimit(packet.sender, words.first() == "getstatus" || words.first() == "getinfo"))
        return;
    if (words.first() == "getstatus") {
        // A query the limit has refused never gets here and does not use up one of the drops.
        if (dropThisStatusQuery())
            return;
        const QByteArray status = buildStatusAnswer();
        // Cut as raw bytes, so only the first piece carries the prefix. An empty raw answer makes
        // this 0, but then the loop does not run.
        const qsizetype piece = statusChunkSize > 0 ? statusChunkSize : status.size();
        for (qsizetype i = 0; i < status.size(); i += piece)
            datagrams.append(status.mid(i, piece));
    } else if (words.first() == "getinfo") {
        // value(1) is empty when the request has no challenge, and the answer then echoes an empty
        // one.
        datagrams.append(buildInfoAnswer(words.value(1)));
    } else if (body.startsWith("rcon ") || body.startsWith("mod ")) {
        const bool isRcon = body.startsWith("rcon ");
        const QByteArray keyword = isRcon ? "rcon" : "mod";
        // Taken from the body and not from the words, so blanks inside the command survive. "rcon
        // secret map x" gives the password "secret" and the command "map x"; without a second
        // blank all of it is the password and the command is empty.
        const QByteArray rest = body.mid(keyword.size() + 1);
        const qsizetype blank = rest.indexOf(' ');
        const QByteArray password = blank < 0 ? rest : rest.left(blank);
        const QByteArray command = blank < 0 ? QByteArray() : rest.mid(blank + 1);
        // Must come before modPassword is dereferenced below. A server without moderators does not
        // answer at all.
        if (!isRcon && !modPassword)
            return;
        const QByteArray& expected = isRcon ? rconPassword : *modPassword;
        QByteArray text;
        // With an empty password set, every request is refused, even one that sends an empty
        // password.
        if (password != expected || expected.isEmpty())
            text = isRcon ? "Bad rconpassword.\n" : "Bad modpassword.\n";
        else
            text = commandHandler ? commandHandler(keyword, command)
                                  : defaultCommandReply(keyword, command);
        datagrams = printDatagrams(text);
    } else {
        return;
    }
    // Applies to status and info answers too, and comes before the afterAnswer datagrams.
    if (trailingEmptyDatagram)
        datagrams.append(QByteArray());
    datagrams += afterAnswer;
    const QHostAddress to = packet.sender;
    const quint16 port = packet.senderPort;
    // The lambda holds copies, because the packet is gone when the timer fires. With `this` as
    // context the timer does nothing once the server is destroyed.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this,
                           [this, datagrams, to, port] { answer(datagrams, to, port); });
    else
        answer(datagrams, to, port);
}

void SimServer::answer(const QList<QByteArray>& datagrams, const QHostAddress& to, quint16 port)
{
    QUdpSocket* from = fromOtherPort ? m_otherSocket : m_socket;
    // Sent ahead of the answer and always from the second socket, so a client has to tell them
    // apart by port.
    for (int i = 0; i < strangerDatagrams; ++i)
        m_otherSocket->writeDatagram(kPrefix + "print\nstranger " + QByteArray::number(i) + '\n',
                                     to, port);
    if (gapMs <= 0) {
        for (const QByteArray& d : datagrams)
            from->writeDatagram(d, to, port);
        return;
    }
    for (qsizetype i = 0; i < datagrams.size(); ++i) {
        const QByteArray d = datagrams[i];
        // All timers start now, at 0, 1, 2 times gapMs, and each holds its own copy of the
        // datagram.
        QTimer::singleShot(static_cast<int>(i) * gapMs, this,
                           [from, d, to, port] { from->writeDatagram(d, to, port); });
    }
}

void SimServer::sendToLastSender(const QByteArray& payload)
{
    // Also the case after clearReceived(): there is nobody to send to until another packet comes.
    if (m_received.isEmpty())
        return;
    const ReceivedPacket& last = m_received.last();
    m_socket->writeDatagram(payload, last.sender, last.senderPort);
}

} // namespace ot::sim
