// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications against a notification service of the test's own on
// a private session bus: what the service is sent.
#include "platform/DesktopNotifier.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Plays the desktop's notification service on a dbus-daemon started for the suite, and checks what
// ShowDesktopNotification sends to it. The suite's set-up points DBUS_SESSION_BUS_ADDRESS at that
// daemon, which has to happen before the program first uses its session bus. SetUp then registers
// the fake on a separate connection to the same bus, so a notification travels over the bus and
// back into this process. The fake answers with the capabilities a test gave it and keeps what it
// was sent, which the test reads after waiting.
class FakeNotifications final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString appName, icon, summary, body;
        QVariantMap hints;
    };
    QStringList capabilities;
    QList<Shown> shown;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
    // The parameter types make up the D-Bus signature a caller has to match, so the arguments the
    // tests do not look at stay in the list unnamed.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint, const QString& icon,
                             const QString& summary, const QString& body, const QStringList&,
                             const QVariantMap& hints, int)
    {
        shown.append({appName, icon, summary, body, hints});
        // The size after the append serves as the id, so ids begin at 1; the notification protocol
        // does not use 0 as an id.
        return uint(shown.size());
    }
};

class DesktopNotifierTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Leaves s_daemon null, which SetUp takes as the sign to skip.
        if (daemon.isEmpty())
            return;
        s_folder = new QTemporaryDir;
        s_address = QStringLiteral("unix:path=") + s_folder->filePath(QStringLiteral("bus"));
        s_daemon = new QProcess;
        s_daemon->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--address=") + s_address});
        // A started process may not be listening yet, so the wait goes on until its socket file
        // appears.
        if (!s_daemon->waitForStarted() || !test::WaitUntil([] {
                return QFile::exists(s_folder->filePath(QStringLiteral("bus")));
            }))
            return;
        // The program's own session bus is this one from its first use on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_address.toLocal8Bit());
    }

    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        if (s_daemon) {
            s_daemon->kill();
            s_daemon->waitForFinished();
        }
        // Either pointer may still be null after an early return above, and delete then does
        // nothing. The folder goes last because the daemon's socket lies in it.
        delete s_daemon;
        delete s_folder;
    }

    void SetUp() override
    {
        if (!s_daemon || s_daemon->state() != QProcess::Running)
            GTEST_SKIP() << "no dbus-daemon to run a session bus";
        QGuiApplication::setDesktopFileName(QStringLiteral("org.ostreltarvex.OstrelTarvex"));
        m_bus = QDBusConnection::connectToBus(s_address, QStringLiteral("service"));
        ASSERT_TRUE(m_bus.isConnected());
        // The object is registered before the service name, so whoever finds the name also finds
        // the object. ExportScriptableSlots exports only the slots marked Q_SCRIPTABLE.
        ASSERT_TRUE(m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_fake,
                                         QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(m_bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    // The connection stays open until the suite ends, but m_fake goes with its test, so both
    // registrations are undone here.
    void TearDown() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    static inline QTemporaryDir* s_folder = nullptr;
    static inline QProcess* s_daemon = nullptr;
    static inline QString s_address;
    FakeNotifications m_fake;
    QDBusConnection m_bus{QString()};
};

// A player's name is text, never markup: escaped for a service that reads
// markup, left as it is for one that does not. Either way the notification
// names the program's icon and desktop entry.
TEST_F(DesktopNotifierTest, BodyIsPlainTextWithTheProgramsIconAndEntry)
{
    const QString name = QStringLiteral("<span size='xx-large'>SERVER SHUTDOWN</span> & <b>");
    const struct
    {
        bool markup;
        QString body;
    } cases[] = {
        {true, QStringLiteral("&lt;span size='xx-large'&gt;SERVER SHUTDOWN&lt;/span&gt; &amp; "
                              "&lt;b&gt;")},
        {false, name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        m_fake.capabilities =
            c.markup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                     : QStringList{QStringLiteral("body")};
        // Drops the previous case's notification, so that first() below is this case's own.
        m_fake.shown.clear();
        bool unavailable = false;
        ShowDesktopNotification(QStringLiteral("Watched <player>"), name,
                                [&] { unavailable = true; });
        // Waits for either outcome, so a missing service ends the wait at once and fails on the
        // next line, before first() is called on an empty list.
        ASSERT_TRUE(test::WaitUntil([&] { return !m_fake.shown.isEmpty() || unavailable; }));
        ASSERT_FALSE(unavailable);
        const FakeNotifications::Shown& shown = m_fake.shown.first();
        EXPECT_EQ(shown.body, c.body);
        EXPECT_EQ(shown.summary, QStringLiteral("Watched <player>")); // the summary is plain text
        EXPECT_EQ(shown.icon, QStringLiteral("org.ostreltarvex.OstrelTarvex"));
        EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("org.ostreltarvex.OstrelTarvex"));
    }
}

TEST_F(DesktopNotifierTest, NoServiceIsSaidToTheCaller)
{
    // Only the name is given up; the object stays registered, so the empty list below shows that
    // no call reached it without the name.
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bool unavailable = false;
    ShowDesktopNotification(QStringLiteral("Watched player"), QStringLiteral("x"),
                            [&] { unavailable = true; });
    EXPECT_TRUE(test::WaitUntil([&] { return unavailable; }));
    EXPECT_TRUE(m_fake.shown.isEmpty());
}

} // namespace

#include "DesktopNotifierTest.moc"
