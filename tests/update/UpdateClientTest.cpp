// SPDX-License-Identifier: GPL-3.0-or-later
// The update client against local servers on 127.0.0.1: https only, the
// system's trust plus the test's certificate, the time-outs, the download.
#include "LocalHttpsServer.h"
#include "support/TestSupport.h"

#include "update/UpdateClient.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace ot;
using namespace ot::test;

namespace {

// Drives an UpdateClient against servers living in the same process and checks what its signals
// report. The fixture's lambdas store each outcome in an optional, and a test sets a route, starts
// the operation and then waits until one of them is filled. Client and servers both depend on the
// event loop, so nothing moves between the waits. A test that runs several operations has to reset
// the optionals in between, because an old result would end the next wait at once. Trust in the
// test certificate is static state of UpdateClient, set before each test and cleared after it.
const QByteArray kDescriptorPath = "/ostrelrcon/releases/latest.txt";
// startDownload gets this path as part of a full address, whereas fetchDescriptor gets only the
// base address and adds the descriptor path itself.
const QByteArray kInstallerPath = "/ostrelrcon/releases/Ostrel_Tarvex_Setup.exe";

class UpdateClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(m_server.start()) << "no test certificate (is openssl installed?)";
        UpdateClient::trustCertificatesForTests({LocalHttpsServer::certificate()});
        QObject::connect(&m_client, &UpdateClient::descriptorFetched,
                         [this](const QByteArray& text) { m_fetched = text; });
        QObject::connect(&m_client, &UpdateClient::descriptorFailed,
                         [this](const QString& error) { m_failed = error; });
        QObject::connect(&m_client, &UpdateClient::downloadFinished,
                         [this](const DownloadResult& r) { m_download = r; });
    }
    void TearDown() override { UpdateClient::trustCertificatesForTests({}); }

    // Ends on success or failure alike, so the caller must still check which one came. The 15
    // seconds exceed the default connect and read time-outs together, so a stalled fetch normally
    // shows up as a reported failure and not as an expired wait.
    bool fetchEnded()
    {
        return WaitUntil([&] { return m_fetched || m_failed; }, 15000);
    }

    LocalHttpsServer m_server;
    UpdateClient m_client;
    // Optionals tell "no signal yet" apart from a signal that carried an empty value.
    std::optional<QByteArray> m_fetched;
    std::optional<QString> m_failed;
    std::optional<DownloadResult> m_download;
};

TEST_F(UpdateClientTest, DefaultTimeoutsAreFiveSeconds)
{
    // A fresh client that no setTimeouts call has touched, so these are the built-in values.
    UpdateClient client;
    EXPECT_EQ(client.connectTimeoutMs(), 5000);
    EXPECT_EQ(client.readTimeoutMs(), 5000);
}

TEST_F(UpdateClientTest, FetchesTheDescriptorBodyAsItStands)
{
    // The byte E9 is not valid UTF-8 in this position, so decoding and encoding the body on the
    // way would change it, as would any treatment of the line breaks.
    const QByteArray body = "Version: 9.9.9.9\r\nRequired: Yes (x)\r\nReleased: \xE9t\xE9\r\n";
    m_server.setRoute(kDescriptorPath, {200, body});
    m_client.fetchDescriptor(m_server.baseUrl());
    // The fetch cannot have ended yet, since the event loop has not run since it began.
    EXPECT_TRUE(m_client.fetchRunning());
    ASSERT_TRUE(fetchEnded());
    // When m_fetched is empty here, fetchEnded has made sure that m_failed is set, so the message
    // may dereference it.
    ASSERT_TRUE(m_fetched) << m_failed->toStdString();
    EXPECT_EQ(*m_fetched, body);
    EXPECT_FALSE(m_client.fetchRunning());
    ASSERT_EQ(m_server.requests.size(), 1);
    EXPECT_EQ(m_server.requests[0].method, "GET");
    EXPECT_EQ(m_server.requests[0].path, kDescriptorPath);
}

TEST_F(UpdateClientTest, FetchFailuresCarryTheClientsErrorText)
{
    struct Case
    {
        const char* name;
        LocalHttpsServer::Route route;
        // Matches the reason phrase of the server's status line, not the body of the route.
        const char* errorPart;
    };
    const Case cases[] = {
        {"not found", {404, "gone"}, "Not Found"},
        {"server error", {500, "oops"}, "Internal Server Error"},
    };
    for (const Case& c : cases) {
        m_fetched.reset();
        m_failed.reset();
        m_server.setRoute(kDescriptorPath, c.route);
        m_client.fetchDescriptor(m_server.baseUrl());
        ASSERT_TRUE(fetchEnded()) << c.name;
        ASSERT_TRUE(m_failed) << c.name;
        EXPECT_TRUE(m_failed->contains(QLatin1String(c.errorPart))) << m_failed->toStdString();
    }
}

TEST_F(UpdateClientTest, AnEndpointThatIsNotHttpsIsRefusedWithoutAConnection)
{
    LocalHttpsServer plain(LocalHttpsServer::Mode::Plain);
    ASSERT_TRUE(plain.start());
    plain.setRoute(kDescriptorPath, {200, "Version: 9\n"});
    // In turn: plain http, another scheme, no scheme at all, and https without a host.
    const QString endpoints[] = {plain.baseUrl(), QStringLiteral("ftp://127.0.0.1:21"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("https://")};
    for (const QString& endpoint : endpoints) {
        m_failed.reset();
        EXPECT_FALSE(UpdateClient::endpointError(endpoint).isEmpty()) << endpoint.toStdString();
        m_client.fetchDescriptor(endpoint);
        ASSERT_TRUE(fetchEnded());
        ASSERT_TRUE(m_failed);
        EXPECT_TRUE(m_failed->contains(QLatin1String("https://"))) << m_failed->toStdString();
        EXPECT_FALSE(m_fetched);
    }
    // A connection is only counted when the server's event loop accepts it, so without this pause
    // the zero below would prove nothing.
    RunFor(100);
    EXPECT_EQ(plain.connections, 0);
    EXPECT_TRUE(UpdateClient::endpointError(m_server.baseUrl()).isEmpty());
    // The scheme is accepted in any letter case. This only checks the text; nothing is fetched.
    EXPECT_TRUE(UpdateClient::endpointError(QStringLiteral("HTTPS://example.org")).isEmpty());
}

TEST_F(UpdateClientTest, ACertificateTheSystemDoesNotTrustIsRefused)
{
    // Takes back the trust that SetUp gave, leaving the self-signed certificate unknown to the
    // client.
    UpdateClient::trustCertificatesForTests({});
    m_server.setRoute(kDescriptorPath, {200, "Version: 9\n"});
    m_client.fetchDescriptor(m_server.baseUrl());
    ASSERT_TRUE(fetchEnded());
    EXPECT_FALSE(m_fetched);
    ASSERT_TRUE(m_failed);
    EXPECT_TRUE(m_server.requests.isEmpty()); // the request never went out
}

TEST_F(UpdateClientTest, SilentPeersEndInTheTimeouts)
{
    // A peer that takes the connection but never completes the handshake, and
    // one that sends its headers and then nothing.
    LocalHttpsServer silent(LocalHttpsServer::Mode::Silent);
    ASSERT_TRUE(silent.start());
    // Only the connect limit is short, so it must be the one that ends the fetch. The TCP
    // connection does succeed here, which shows that this limit covers the TLS handshake as well.
    m_client.setTimeouts(300, 5000);
    m_client.fetchDescriptor(silent.baseUrl());
    ASSERT_TRUE(fetchEnded());
    ASSERT_TRUE(m_failed);
    EXPECT_EQ(*m_failed, QStringLiteral("Connect timed out."));

    // Without this reset the second wait would return immediately with the first error.
    m_failed.reset();
    LocalHttpsServer::Route stall{200, "Version: 9\n"};
    stall.stallAfterHeaders = true;
    m_server.setRoute(kDescriptorPath, stall);
    // The limits are now the other way round: the handshake gets plenty of time and the missing
    // body has to trip the read limit.
    m_client.setTimeouts(5000, 300);
    m_client.fetchDescriptor(m_server.baseUrl());
    ASSERT_TRUE(fetchEnded());
    ASSERT_TRUE(m_failed);
    EXPECT_EQ(*m_failed, QStringLiteral("Read timed out."));
}

TEST_F(UpdateClientTest, DownloadWritesTheBodyWithProgressAndStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Ostrel_Tarvex_Setup.exe"));
    // The pattern runs through all 256 byte values, CR, LF and zero among them, and repeats every
    // 256 bytes. The 100000-byte pieces are no multiple of that, so a lost piece or a changed line
    // break shows in the comparison.
    QByteArray body(300000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    struct Case
    {
        const char* name;
        LocalHttpsServer::Route route;
        int status;
    };
    // An HTTP error still counts as an answered download: its status is reported and its body is
    // written to the file. The three pieces 50 ms apart spread the large body over about 100 ms.
    const Case cases[] = {
        {"with length", {200, body, true, 3, 50}, 200},
        {"without length", {200, body, false, 3, 50}, 200},
        {"error status body is kept", {500, "partial"}, 500},
        {"not found", {404, "missing"}, 404},
    };
    for (const Case& c : cases) {
        m_download.reset();
        m_server.requests.clear();
        m_server.setRoute(kInstallerPath, c.route);
        // Created before the download starts, so that the first progress signal is caught, and
        // anew for each row.
        QSignalSpy progress(&m_client, &UpdateClient::downloadProgress);
        const QUrl url(m_server.baseUrl() + QLatin1String(kInstallerPath));
        // startDownload returns an error text, which is empty when the download has begun.
        ASSERT_TRUE(m_client.startDownload(url, file, "Ostrel Tarvex").isEmpty()) << c.name;
        EXPECT_TRUE(m_client.downloadRunning());
        // A second start is refused while one is running, and the checks below show that the first
        // carries on undisturbed.
        EXPECT_FALSE(m_client.startDownload(url, file, "Ostrel Tarvex").isEmpty());
        ASSERT_TRUE(WaitUntil([&] { return m_download.has_value(); }, 15000)) << c.name;
        EXPECT_TRUE(m_download->answered) << c.name << m_download->error.toStdString();
        EXPECT_EQ(m_download->status, c.status) << c.name;
        EXPECT_EQ(m_download->bytes, c.route.body.size()) << c.name;
        EXPECT_EQ(m_download->fileName, file);
        EXPECT_EQ(m_download->url, url);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The rows reuse one file, so the 7 bytes of "partial" must fully replace the 300000
        // written before them.
        EXPECT_EQ(f.readAll(), c.route.body) << c.name;
        ASSERT_FALSE(progress.isEmpty()) << c.name;
        EXPECT_EQ(progress.last().at(0).toLongLong(), c.route.body.size()) << c.name;
        // Without a length the total stays unknown until the end.
        EXPECT_EQ(progress.first().at(1).toLongLong(),
                  c.route.sendLength ? c.route.body.size() : -1)
            << c.name;
        ASSERT_EQ(m_server.requests.size(), 1);
        EXPECT_EQ(m_server.requests[0].userAgent, "Ostrel Tarvex");
    }
}

TEST_F(UpdateClientTest, DownloadWithoutAnyAnswerOrFileIsNotAnswered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("setup.exe"));

    // Nobody listens on the port any more.
    const QUrl url(m_server.baseUrl() + QLatin1String(kInstallerPath));
    // The address has to be built before this call, because a closed server reports port 0.
    m_server.close();
    // The start itself succeeds; the refused connection is reported later through
    // downloadFinished. A target that cannot be created is reported at once by the return value
    // instead.
    ASSERT_TRUE(m_client.startDownload(url, file, "Ostrel Tarvex").isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return m_download.has_value(); }, 15000));
    // This sets a dead connection apart from a 404, which counts as answered.
    EXPECT_FALSE(m_download->answered);
    EXPECT_FALSE(m_download->error.isEmpty());

    // A target that cannot be created starts nothing.
    const QString error = m_client.startDownload(
        url, dir.filePath(QStringLiteral("no/such/folder/setup.exe")), "Ostrel Tarvex");
    EXPECT_TRUE(error.contains(QLatin1String("Unable to create"))) << error.toStdString();
    EXPECT_FALSE(m_client.downloadRunning());

    // Nor does a plain http address.
    EXPECT_FALSE(
        m_client.startDownload(QUrl(QStringLiteral("http://127.0.0.1:1/x")), file, "A").isEmpty());
}

TEST_F(UpdateClientTest, AnAbortedDownloadReportsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Four pieces of 250 bytes go out at 0, 500, 1000 and 1500 ms, which leaves time to abort in
    // the middle of the body.
    m_server.setRoute(kInstallerPath, {200, QByteArray(1000, 'x'), true, 4, 500});
    ASSERT_TRUE(m_client
                    .startDownload(QUrl(m_server.baseUrl() + QLatin1String(kInstallerPath)),
                                   dir.filePath(QStringLiteral("f")), "Ostrel Tarvex")
                    .isEmpty());
    // Waits until the request has reached the server, so the abort hits a live transfer and not
    // one still connecting.
    ASSERT_TRUE(WaitUntil([&] { return !m_server.requests.isEmpty(); }));
    m_client.abortDownload();
    EXPECT_FALSE(m_client.downloadRunning());
    // Gives a late signal the chance to arrive before its absence is checked.
    RunFor(300);
    EXPECT_FALSE(m_download.has_value());
}

} // namespace
