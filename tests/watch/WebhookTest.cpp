// SPDX-License-Identifier: GPL-3.0-or-later
// Webhook posts: their bodies, signatures and secrets, and the queue against
// a real HTTP receiver on 127.0.0.1 that fails when told to.
#include "LocalHttpsServer.h"
#include "support/TestSupport.h"
#include "watch/WebhookQueue.h"
#include "watch/WebhookReceiver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace ot::watch {
namespace {

using ot::test::Receiver;
using ot::test::WaitUntil;

// Stamped with the current time, so two calls with one name can give different bodies. Tests that
// compare bodies therefore keep the event they posted.
WatchEvent Joined(const QByteArray& name)
{
    WatchEvent e;
    e.kind = WatchEventKind::PlayerJoined;
    e.time = QDateTime::currentDateTimeUtc();
    e.server = {"Public", "203.0.113.5:27960"};
    e.player = history::SeenPlayer{name, -1, {}};
    return e;
}

// A mask to AND with a file's permissions: the result is empty only when neither group nor others
// may read or write.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther;

TEST(WebhookQueueTest, FailingReceiverStillGetsEveryEventOnceInOrderSigned)
{
    QTemporaryDir dir;
    Receiver receiver;
    // The first three attempts get 503 and the fourth is taken, so five events need 3 + 5 = 8
    // requests.
    receiver.failFirst = 3;
    WebhookConfig config{receiver.url(), WebhookFormat::Json, "s3cret",
                         WebhookSpoolPath(dir.path(), receiver.url(), WebhookFormat::Json)};
    WebhookQueue queue(config);
    // Short waits between attempts, so that three failures fit well within the test's time limit.
    queue.setBackoff(20, 80);
    QSignalSpy began(&queue, &WebhookQueue::outageBegan);
    QSignalSpy ended(&queue, &WebhookQueue::outageEnded);

    QList<WatchEvent> events;
    for (const char* name : {"one", "two", "three", "four", "five"}) {
        events.append(Joined(name));
        queue.post(events.last());
    }
    // Kept on disk for the owner alone while they wait; the name of the
    // file does not show the webhook's token.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(config.spoolPath); }));
    EXPECT_FALSE(QFileInfo(config.spoolPath).permissions() & kOthers);
    EXPECT_FALSE(config.spoolPath.contains(QStringLiteral("secret-token")));
    EXPECT_NE(config.spoolPath,
              WebhookSpoolPath(dir.path(), receiver.url(), WebhookFormat::Discord));

    // Both conditions are needed: the receiver stores a post before the queue has read the answer
    // that takes it off the list.
    ASSERT_TRUE(
        WaitUntil([&] { return receiver.accepted.size() == 5 && queue.waiting() == 0; }, 10000));
    test::RunFor(100); // nothing more arrives
    ASSERT_EQ(receiver.accepted.size(), 5);
    // Fewer than 8 would mean a failure that was never sent, more would mean an event sent again
    // after a 2xx.
    EXPECT_EQ(receiver.requests, 8);
    QSet<QByteArray> ids;
    for (int i = 0; i < 5; ++i) {
        const Receiver::Post& post = receiver.accepted[i];
        // Comparing by index checks the order as well as the content: a retried event must not be
        // overtaken by the ones behind it.
        EXPECT_EQ(post.body, EventJson(events[i])) << i;
        EXPECT_EQ(post.headers.value("content-type"), "application/json");
        // Computed over the bytes that arrived, so the signature has to cover exactly the body
        // sent and not another serialization of the event.
        const QByteArray mac =
            QMessageAuthenticationCode::hash(post.body, "s3cret", QCryptographicHash::Sha256);
        EXPECT_EQ(post.headers.value("x-signature-256"), "sha256=" + mac.toHex()) << i;
        ids.insert(post.headers.value("x-delivery-id"));
    }
    // The set folds equal ids together, so five entries prove that no two events shared one.
    EXPECT_EQ(ids.size(), 5);

    // Said once for the outage, with its count; the shown name keeps the
    // token out of the message.
    ASSERT_EQ(began.size(), 1);
    EXPECT_EQ(began[0][0].toString(), WebhookShownName(receiver.url()));
    EXPECT_FALSE(began[0][0].toString().contains(QStringLiteral("token")));
    EXPECT_EQ(began[0][1].toString(), QStringLiteral("HTTP 503"));
    ASSERT_EQ(ended.size(), 1);
    // The three 503 answers are the count of the outage; the next argument, the number of dropped
    // posts, is 0 because each event was delivered in the end.
    EXPECT_EQ(ended[0][1].toInt(), 3);
    EXPECT_EQ(ended[0][2].toInt(), 0);
    EXPECT_EQ(queue.failures(), 3u);
    // An emptied queue leaves no spool file behind.
    EXPECT_FALSE(QFile::exists(config.spoolPath));
}

TEST(WebhookQueueTest, QueueMadeAgainFromItsSpoolDeliversWhatWasLeft)
{
    QTemporaryDir dir;
    Receiver receiver;
    // Far more than the test can reach, so no post is taken while the first queue lives.
    receiver.failFirst = 1000;
    const WebhookConfig config{receiver.url(),
                               WebhookFormat::Json,
                               {},
                               WebhookSpoolPath(dir.path(), receiver.url(), WebhookFormat::Json)};
    QList<WatchEvent> events;
    {
        WebhookQueue queue(config);
        queue.setBackoff(20, 40);
        for (const char* name : {"a", "b", "c"}) {
            events.append(Joined(name));
            queue.post(events.last());
        }
        // Three failed attempts show that retries are running, and the count of 3 below that none
        // of them cost an event.
        ASSERT_TRUE(WaitUntil([&] { return receiver.requests >= 3; }));
        EXPECT_EQ(queue.waiting(), 3);
        // Destroyed with a post out, or between attempts: all three stay.
    }
    // Read only after the block has destroyed the first queue, so this is what a later queue will
    // find.
    QFile spool(config.spoolPath);
    ASSERT_TRUE(spool.open(QIODevice::ReadOnly));
    // The spool holds one line for each waiting event.
    EXPECT_EQ(spool.readAll().count('\n'), 3);
    EXPECT_FALSE(spool.permissions() & kOthers);

    // Requests are already past 0, so the next one gets `status`, which is still 200.
    receiver.failFirst = 0;
    WebhookQueue again(config);
    // The events are counted as soon as the queue is made. Nothing is posted to it: what it
    // delivers comes from the spool alone.
    EXPECT_EQ(again.waiting(), 3);
    ASSERT_TRUE(WaitUntil([&] { return receiver.accepted.size() == 3 && again.waiting() == 0; }));
    test::RunFor(100);
    ASSERT_EQ(receiver.accepted.size(), 3);
    // The bodies must equal those of the original events, time included, so the spool has to keep
    // each event without loss.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(receiver.accepted[i].body, EventJson(events[i])) << i;
    // The config has an empty secret, and then no signature header is sent.
    EXPECT_TRUE(receiver.accepted[0].headers.value("x-signature-256").isEmpty());
    EXPECT_FALSE(QFile::exists(config.spoolPath));
}

TEST(WebhookQueueTest, PostTheWebhookRefusesIsDroppedAndTheRestGoOn)
{
    QTemporaryDir dir;
    Receiver receiver;
    // Unlike the 503 of the other tests, a 400 is final for its post: the queue gives it up
    // instead of trying again.
    receiver.status = 400;
    WebhookQueue queue(
        {receiver.url(), WebhookFormat::Json, {}, dir.filePath(QStringLiteral("s"))});
    queue.setBackoff(20, 40);
    QSignalSpy began(&queue, &WebhookQueue::outageBegan);
    QSignalSpy ended(&queue, &WebhookQueue::outageEnded);
    queue.post(Joined("refused"));
    ASSERT_TRUE(WaitUntil([&] { return queue.waiting() == 0; }));
    // Any status from 200 to 299 makes the receiver keep the post, so 204 counts as delivered.
    receiver.status = 204;
    queue.post(Joined("taken"));
    // The receiver has it before the queue has the answer.
    ASSERT_TRUE(WaitUntil([&] { return receiver.accepted.size() == 1 && !ended.isEmpty(); }));
    EXPECT_EQ(receiver.requests, 2); // the refused one was not sent again
    ASSERT_EQ(began.size(), 1);
    EXPECT_TRUE(began[0][1].toString().startsWith(QStringLiteral("HTTP 400")));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][2].toInt(), 1); // dropped
}

TEST(WebhookQueueTest, HttpsPostsGoOnlyToACertificateTheSystemTrusts)
{
    // A receiver whose certificate (for 127.0.0.1) is self-signed.
    ot::test::LocalHttpsServer receiver;
    // Skipped, not failed, where the machine cannot offer TLS.
    if (!receiver.start())
        GTEST_SKIP() << "no TLS backend or no test certificate";
    receiver.setRoute("/hook", {});
    const QUrl url(receiver.baseUrl() + QStringLiteral("/hook"));
    {
        WebhookQueue queue({url, WebhookFormat::Json, {}, {}});
        QSignalSpy began(&queue, &WebhookQueue::outageBegan);
        queue.post(Joined("untrusted"));
        ASSERT_TRUE(WaitUntil([&] { return !began.isEmpty(); }));
        // The reason must name the SSL failure, and the check below keeps the path of the webhook
        // out of it, since the path can hold a token.
        EXPECT_TRUE(began[0][1].toString().contains(QStringLiteral("SSL")))
            << began[0][1].toString().toStdString();
        EXPECT_FALSE(began[0][1].toString().contains(QStringLiteral("/hook")));
        // The handshake fails before any HTTP is sent, so the event never reached the untrusted
        // server.
        EXPECT_TRUE(receiver.requests.isEmpty());
        EXPECT_EQ(queue.waiting(), 1); // kept for when the certificate is right
    }

    // The same receiver once its certificate is trusted: delivered.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(ot::test::LocalHttpsServer::certificate());
    // This default holds for the whole process, so it must be put back before the test ends or
    // later tests would trust the certificate too.
    QSslConfiguration::setDefaultConfiguration(trusting);
    WebhookQueue queue({url, WebhookFormat::Json, {}, {}});
    QSignalSpy delivered(&queue, &WebhookQueue::delivered);
    queue.post(Joined("trusted"));
    // EXPECT and not ASSERT: a timeout must not leave the test before the next line restores the
    // default configuration.
    EXPECT_TRUE(WaitUntil([&] { return !delivered.isEmpty(); }));
    QSslConfiguration::setDefaultConfiguration(before);
    ASSERT_EQ(receiver.requests.size(), 1);
    EXPECT_EQ(receiver.requests[0].method, "POST");
}

TEST(WebhookBodyTest, DiscordMessagesNeitherMentionNorFormat)
{
    struct Case
    {
        QString text;
        QString quoted;
    };
    // A zero-width space. After the "@" it breaks up the mention while the reader sees no
    // difference.
    const QChar zwsp(0x200B);
    // Punctuation gets a backslash, "@" also the zero-width space, and line feed and tab become
    // blanks. Letters, accented ones included, and plain blanks stay as they are.
    const Case cases[] = {
        {QStringLiteral("@everyone"), QStringLiteral("\\@") + zwsp + QStringLiteral("everyone")},
        {QStringLiteral("<@123>"), QStringLiteral("\\<\\@") + zwsp + QStringLiteral("123\\>")},
        {QStringLiteral("<@&9>"), QStringLiteral("\\<\\@") + zwsp + QStringLiteral("\\&9\\>")},
        {QStringLiteral("**b** _i_ `c` ~~s~~ ||x|| > q"),
         QStringLiteral("\\*\\*b\\*\\* \\_i\\_ \\`c\\` \\~\\~s\\~\\~ \\|\\|x\\|\\| \\> q")},
        {QStringLiteral("[l](https://x.test)"),
         QStringLiteral("\\[l\\]\\(https\\:\\/\\/x\\.test\\)")},
        {QStringLiteral("a\nb\tc\\"), QStringLiteral("a b c\\\\")},
        {QStringLiteral("Caf\u00e9 Plain"), QStringLiteral("Caf\u00e9 Plain")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiscordQuoted(c.text), c.quoted) << c.text.toStdString();

    // The name brings a colour code, a mention and bold marks at once. The expected text below has
    // lost the "^1" and quoted the rest.
    WatchEvent e = Joined("^1@everyone **hi**");
    e.server.name = "@here";
    const QJsonObject message =
        QJsonDocument::fromJson(WebhookBody(e, WebhookFormat::Discord)).object();
    // An empty "parse" list tells Discord to turn no text into a mention, a second guard beside
    // the quoting.
    EXPECT_EQ(message[QStringLiteral("allowed_mentions")].toObject()[QStringLiteral("parse")],
              QJsonArray());
    const QString content = message[QStringLiteral("content")].toString();
    // The unescaped "**" pairs are the message's own bold around the player and server names; all
    // that comes from the event, the address too, is quoted.
    EXPECT_EQ(content, QStringLiteral("**\\@") + zwsp +
                           QStringLiteral("everyone \\*\\*hi\\*\\*** joined **\\@") + zwsp +
                           QStringLiteral("here** (203\\.0\\.113\\.5\\:27960)"));
}

TEST(WebhookBodyTest, SecretFileMustBeTheOwnersAlone)
{
    QTemporaryDir dir;
    // Writes a file with the given bytes, readable by the group when `othersRead`, and returns its
    // path. The QFile closes at the return, so the bytes are on disk before the secret is read.
    const auto write = [&](const char* name, const QByteArray& bytes, bool othersRead) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                         (othersRead ? QFileDevice::ReadGroup : QFileDevice::Permissions()));
        return path;
    };
    QString error;
    // The line end is cut off but the blank inside the key stays.
    EXPECT_EQ(ReadWebhookSecret(write("ok", "key value\r\n", false), &error), "key value");
    struct Refused
    {
        QString path;
        const char* says;
    };
    // One file for each reason to refuse: group-readable, nothing left without the line end, and
    // never created.
    const Refused refused[] = {
        {write("shared", "key", true), "chmod 600"},
        {write("empty", "\n", false), "is empty"},
        {dir.filePath(QStringLiteral("missing")), "Cannot read"},
    };
    for (const Refused& r : refused) {
        // Cleared so that the message of the case before cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(ReadWebhookSecret(r.path, &error)) << r.says;
        EXPECT_TRUE(error.contains(QLatin1String(r.says))) << error.toStdString();
    }
}

} // namespace
} // namespace ot::watch
