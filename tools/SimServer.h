// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>
#include <optional>

class QUdpSocket;

namespace ot::sim {

struct SimPlayer
{
    int score = 0;
    int ping = 0;
    QByteArray name;
    // Its slot on the server (-1: its place in the list) and its team word.
    int slot = -1;
    QByteArray team = "FREE";
};

// A packet the server received, as it came.
struct ReceivedPacket
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
};

// A game server on loopback (127.0.0.1 unless told) that speaks the out-of-band protocol well
// enough to test a console against: getstatus, rcon and mod, plus the misbehaviour of real servers
// and networks (split answers, silence, delays, strangers).
class SimServer final : public QObject
{
    Q_OBJECT
public:
    using CommandHandler =
        std::function<QByteArray(const QByteArray& keyword, const QByteArray& command)>;

    explicit SimServer(QObject* parent = nullptr);
    ~SimServer() override;

    // Binds `address` at `port` (0: a free one). Returns false on failure.
    bool start(quint16 port = 0,
               const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const;
    QByteArray portText() const { return QByteArray::number(port()); }

    // --- what the server knows ---
    QList<QPair<QByteArray, QByteArray>> variables; // getstatus "\name\value" pairs in order
    QList<SimPlayer> players;
    QByteArray rconPassword = "secret";
    std::optional<QByteArray> modPassword = QByteArray("modpass"); // nullopt: no moderator system
    // Answer text for a command (without the print prefix); the default lists
    // players for "status" and echoes anything else.
    CommandHandler commandHandler;
    // The raw status answer to send instead of one built from the fields above.
    std::optional<QByteArray> rawStatusAnswer;

    // --- how it answers ---
    int chunkSize = 0; // split print answers into datagrams of this many text bytes (0: one)
    // Split print answers at line ends into datagrams of at most this many
    // text bytes, as the engine flushes its output buffer (0: off).
    int linePieceSize = 0;
    int statusChunkSize = 0; // cut the status answer into datagrams of this many bytes (0: one)
    bool trailingEmptyDatagram = false; // send a datagram without payload after the answer
    bool silent = false;                // answer nothing
    int delayMs = 0;                    // wait before answering
    int gapMs = 0;                      // pause between the datagrams of one answer
    bool fromOtherPort = false;         // answer from a second socket
    bool dropLastChunk = false;         // lose the last datagram of a split answer
    int answerEvery = 1;                // answer only every n-th query (1: all)
    int strangerDatagrams = 0;
    int dropStatusQueries = 0; // leave the first this many status queries unanswered
    // The engine's request limit: each client address gets a burst of 10
    // requests, then 1 a second (status, info, rcon and mod together), and
    // status and info are also capped server-wide at 10, then 10 a second.
    // Requests past it are dropped without a word (droppedByLimit()).
    bool rateLimit = false;
    int droppedByLimit() const { return m_droppedByLimit; }
    QList<QByteArray> afterAnswer; // raw datagrams sent right after each answer    // also send
                                   // this many datagrams from another port with each answer

    const QList<ReceivedPacket>& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Sends `payload` to the address and port that sent the last packet.
    void sendToLastSender(const QByteArray& payload);

    QByteArray buildStatusAnswer() const;
    // The engine's answer to "getinfo CHALLENGE": "infoResponse", a line feed
    // and "\\key\\value" pairs, the challenge echoed first.
    QByteArray buildInfoAnswer(const QByteArray& challenge) const;
    // The rcon answers that list the clients by slot: the engine's "status"
    // (ioquake3's layout) and Urban Terror's "players". With
    // `answersPlayers` off the server is an older one that does not know it.
    QByteArray engineStatusAnswer() const;
    QByteArray playersAnswer() const;
    bool answersPlayers = true;
    qsizetype longAnswerBytes = 0; // non-zero: the answer to other commands
    int slotOf(qsizetype index) const;
    QByteArray addressOf(qsizetype index) const;
    QByteArray defaultCommandReply(const QByteArray& keyword, const QByteArray& command) const;

    // Answer shapes of slow and long answers. Every command but status and
    // players is answered with LongAnswer() of the shape's size:
    // - Spaced: 8 KiB split at line ends into pieces of at most 1000 bytes,
    //   100 ms apart (a server busy between two flushes of its output);
    // - Large: 64 KiB in 40 datagrams, back to back.
    enum class AnswerShape
    {
        Plain,
        Spaced,
        Large
    };
    void useShape(AnswerShape shape);
    static constexpr int kSpacedGapMs = 100;
    static constexpr qsizetype kSpacedBytes = 8 * 1024;
    static constexpr qsizetype kLargeBytes = 64 * 1024;
    static constexpr int kLargeDatagrams = 40;
    // Lines of 64 bytes, numbered, `bytes` in all (a multiple of 64 is best).
    static QByteArray LongAnswer(qsizetype bytes);

signals:
    void packetReceived();

private:
    void onReadyRead();
    void handle(const ReceivedPacket& packet);
    void answer(const QList<QByteArray>& datagrams, const QHostAddress& to, quint16 port);
    QList<QByteArray> printDatagrams(const QByteArray& text) const;
    bool dropThisStatusQuery();
    bool overLimit(const QHostAddress& sender, bool statusOrInfo);

    // A token bucket: `tokens` at `stamp` (ms), refilled `perSecond`.
    struct Bucket
    {
        double tokens = 0;
        qint64 stamp = 0;
    };
    static bool Take(Bucket& bucket, qint64 now, double burst, double perSecond);

    QUdpSocket* m_socket = nullptr;
    QUdpSocket* m_otherSocket = nullptr;
    QList<ReceivedPacket> m_received;
    int m_queries = 0;
    int m_droppedStatusQueries = 0;
    QElapsedTimer m_clock;
    QHash<quint32, Bucket> m_perAddress;
    Bucket m_statusWide;
    bool m_statusWideStarted = false;
    int m_droppedByLimit = 0;
};

// Typical server variables for a test server.
QList<QPair<QByteArray, QByteArray>> DefaultVariables(const QByteArray& map = "ut4_turnpike",
                                                      int maxClients = 16, bool needPass = false);

} // namespace ot::sim
