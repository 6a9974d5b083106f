// SPDX-License-Identifier: GPL-3.0-or-later
// The request of a later start to the running copy: heard with its
// activation token, answered with what came forward; odd requests and a copy
// that does not answer leave the later start to say that a copy runs.
#include "platform/SingleInstanceChannel.h"
#include "support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;

namespace {

TEST(SingleInstanceChannelTest, ALaterStartIsHeardWithItsTokenAndToldWhatCameForward)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("channel.socket"));
    SingleInstanceChannel channel;
    QList<QByteArray> tokens;
    QString shown = QStringLiteral("ConnectForm");
    channel.setHandler([&](const QByteArray& token) {
        tokens << token;
        return shown;
    });
    ASSERT_TRUE(channel.listen(name));

    EXPECT_EQ(SingleInstanceChannel::askToShow(name, 3000), QStringLiteral("ConnectForm"));
    EXPECT_EQ(SingleInstanceChannel::askToShow(name, 3000, "wayland-token_1.2"),
              QStringLiteral("ConnectForm"));
    // A token that no desktop makes is not passed on; the request goes on
    // without it.
    EXPECT_EQ(SingleInstanceChannel::askToShow(name, 3000, "bad token\nshow"),
              QStringLiteral("ConnectForm"));
    EXPECT_EQ(tokens, (QList<QByteArray>{QByteArray(), "wayland-token_1.2", QByteArray()}));
    // Nothing shown: an empty answer, and the later start says a copy runs.
    shown.clear();
    EXPECT_EQ(SingleInstanceChannel::askToShow(name, 3000), QString());

    // Not a request: answered with nothing shown, the handler not called.
    QLocalSocket odd;
    QByteArray oddAnswer;
    QObject::connect(&odd, &QLocalSocket::connected, [&] { odd.write("raise everything\n"); });
    QObject::connect(&odd, &QLocalSocket::readyRead, [&] { oddAnswer += odd.readAll(); });
    odd.connectToServer(name);
    ASSERT_TRUE(test::WaitUntil([&] { return !oddAnswer.isEmpty(); }, 3000));
    EXPECT_EQ(oddAnswer, QByteArray("\n"));
    EXPECT_EQ(tokens.size(), 4);

    // A socket left by a copy that died is taken over.
    SingleInstanceChannel next;
    next.setHandler([](const QByteArray&) { return QStringLiteral("MainForm"); });
    EXPECT_TRUE(next.listen(name));
    EXPECT_EQ(SingleInstanceChannel::askToShow(name, 3000), QStringLiteral("MainForm"));
}

TEST(SingleInstanceChannelTest, NoCopyOrASilentOneAnswersNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(SingleInstanceChannel::askToShow(dir.filePath(QStringLiteral("none")), 3000),
              QString());
    // Listens but never answers: the wait ends at its limit.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));
    EXPECT_EQ(SingleInstanceChannel::askToShow(silent.fullServerName(), 200), QString());
}

} // namespace
