// SPDX-License-Identifier: GPL-3.0-or-later
// The command box's Send: local commands (hidden phrases, TrackIP against a
// local GeoIP service) and everything else to the simulated server.
#include "ConnectedFixture.h"
#include "LocalHttpServer.h"

#include "ui/main/IpInfoPanel.h"
#include "ui/main/TrackIpClient.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTextCursor>

#include <utility>

using namespace ot;
using namespace ot::test;

namespace {

// These tests drive the main window's command box and check where each text ends up: as a packet
// at the simulated game server, as an HTTP lookup at a local GeoIP service, or as a signal inside
// the program. Tests that need GeoIP answers call startGeoIp before connectIn, so the endpoint is
// in the settings by the time the window exists. After typing, a test waits on a visible result
// and then compares the server's commands, the HTTP server's request record, the console text and
// the recorded dialogs. Checks that nothing was sent come after a wait as well.
QByteArray PngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Adds the local GeoIP service to the connected window. It starts only on request, so tests of
// plain server commands run without it.
class CommandDispatchTest : public ConnectedFixture
{
protected:
    // A GeoIP service that answers lookups with `lookupBody` and serves a
    // 16x11 flag for every country and a 1x1 blank flag.
    void startGeoIp(QByteArray lookupBody, int lookupStatus = 200, int lookupDelayMs = 0)
    {
        ASSERT_TRUE(m_http.start());
        // The handler runs after startGeoIp has returned, so it holds copies of the parameters;
        // references to them would dangle.
        m_http.handler = [lookupBody, lookupStatus, lookupDelayMs](const auto& request) {
            LocalHttpServer::Response r;
            if (request.target.startsWith("/ostrelrcon/geoip/lookup.php")) {
                r.status = lookupStatus;
                r.body = lookupBody;
                r.delayMs = lookupDelayMs;
            } else if (request.target == "/ostrelrcon/geoip/country_flags/blank.gif") {
                // The exact match must come before the folder's prefix match below, which this
                // path also meets. The widths of 1 and 16 pixels then tell a test which picture is
                // on show.
                r.body = PngBytes(1, 1);
                r.contentType = "image/gif";
            } else if (request.target.startsWith("/ostrelrcon/geoip/country_flags/")) {
                r.body = PngBytes(16, 11);
                // The body is PNG data under a GIF name and type, so a wait for the 16 pixel width
                // succeeds only if the picture is decoded by its content.
                r.contentType = "image/gif";
            } else {
                r.status = 404;
            }
            return r;
        };
        // Only the base address is configured; the /ostrelrcon/geoip/ paths matched above are
        // appended by the code under test.
        writeSettings("[Endpoints]\r\nGeoIpEndpoint=" + m_http.baseUrl().toLatin1() + "\r\n");
    }

    // Returns the first recorded lookup. With none recorded it returns a default Request, so a
    // test's comparison of the method fails instead of reading past the end of a list.
    LocalHttpServer::Request lookupRequest() const
    {
        for (const auto& r : m_http.requests)
            if (r.target.startsWith("/ostrelrcon/geoip/lookup.php"))
                return r;
        return {};
    }

    // Flag pictures are fetched from the same server, so counting raw requests would mix them with
    // lookups. This keeps only the lookups, in the order they were recorded.
    QByteArrayList lookupTargets() const
    {
        QByteArrayList out;
        for (const QByteArray& t : m_http.targets())
            if (t.startsWith("/ostrelrcon/geoip/lookup.php"))
                out.append(t);
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so the request record starts empty
    // every time.
    LocalHttpServer m_http;
};

TEST_F(CommandDispatchTest, EmptyBoxAndEnterOnEmptyBoxSendNothing)
{
    connectIn();
    typeAndSend(QString());
    QTest::keyClick(Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit(), Qt::Key_Return);
    // There is no event to wait for when nothing should happen, so the window is left to settle
    // before the empty results are checked.
    settle();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
}

TEST_F(CommandDispatchTest, TextIsSentExactlyAsTypedInTheConnectionsMode)
{
    struct Case
    {
        bool rcon;
        QString typed;
        // The mode's prefix, one blank, then the typed text untouched: three typed blanks give
        // "rcon secret" followed by four.
        QByteArray packet;
    };
    const Case cases[] = {
        {true, QStringLiteral("   "), "rcon secret    "},
        {true, QStringLiteral(" vimbo prang"), "rcon secret  vimbo prang"},
        {true, QStringLiteral("trackip1.2.3.4"), "rcon secret trackip1.2.3.4"},
        {false, QStringLiteral("TrackIP 1.2.3.4"), "mod modpass TrackIP 1.2.3.4"},
        {false, QStringLiteral("kick 3"), "mod modpass kick 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case needs its own login, as the mode is chosen when connecting. The old session is
        // taken down first, because the comparison below expects exactly one packet and a leftover
        // from the previous case would break it.
        m_server = nullptr;
        m_main.reset();
        m_connect.reset();
        connectInMode(c.rcon);
        typeAndSend(c.typed);
        ASSERT_TRUE(waitForCommands(1));
        EXPECT_EQ(commands(), QByteArrayList{c.packet});
        EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
    }
}

TEST_F(CommandDispatchTest, EnterInTheBoxSendsLikeTheButton)
{
    connectIn("Mod_Conn_Btn");
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("status"));
    QTest::keyClick(Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"mod modpass status"});
    EXPECT_TRUE(Console(*m_main).plainText().startsWith(QLatin1String("Command: status - ")));
}

TEST_F(CommandDispatchTest, BoxAndDialogFieldsRefuseTextOutsideEightBits)
{
    connectIn();
    // The typed text holds U+0142, U+00E9 and U+20AC. Only U+00E9 fits in eight bits, so the other
    // two are dropped while the text around them stays.
    const QString typed = QString::fromUtf8("say \xc5\x82\xc3\xa9\xe2\x82\xac!");
    const QString kept = QString::fromUtf8("say \xc3\xa9!");
    for (QLineEdit* edit : {Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit(),
                            m_cmds->PlayerNum_Edit, m_cmds->IPEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        TypeText(edit, typed);
        EXPECT_EQ(edit->text(), kept);
    }
    // What the box kept goes out byte for byte.
    QTest::keyClick(Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitForCommands(1));
    // The kept letter leaves as the single byte E9, not as the two bytes of its UTF-8 form.
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret say \xe9!"});
}

// A paste of several lines never lands in the box: the user chooses between
// one exchange per line, in order, and nothing at all.
TEST_F(CommandDispatchTest, PasteOfSeveralLinesAsksAndSendsEachLineOnItsOwn)
{
    connectIn();
    QLineEdit* box = Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit();
    // Mixes both kinds of line break with an empty line and a trailing break. Neither of the last
    // two counts as a command, which leaves the 3 lines named in the question.
    const QString pasted = QStringLiteral("say one\r\nsay two\n\nstatus\n");

    // An earlier record, whose highlights must outlive what follows.
    typeAndSend(QStringLiteral("status"));
    ASSERT_TRUE(waitForCommands(1));

    // No: nothing is sent and the box keeps what it held.
    box->setText(QStringLiteral("kick "));
    m_dialogs.questionAnswers = {false};
    QGuiApplication::clipboard()->setText(pasted);
    box->paste();
    ASSERT_TRUE(WaitUntil([&] { return m_dialogs.shown.size() == 1; }));
    settle();
    // The one command is the earlier "status", so the refused paste added nothing.
    EXPECT_EQ(commands().size(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("kick "));
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Send Several Commands"));
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(QLatin1String(
        "The pasted text holds 3 lines. Send them to the server as 3 separate commands")));

    // Yes: three exchanges, in order, each with its own record in the console.
    box->clear();
    m_dialogs.questionAnswers = {true};
    box->paste();
    // The count runs from the start of the test: one earlier "status" plus three pasted lines.
    ASSERT_TRUE(waitForCommands(4));
    EXPECT_EQ(commands(), (QByteArrayList{"rcon secret status", "rcon secret say one",
                                          "rcon secret say two", "rcon secret status"}));
    EXPECT_FALSE(box->text().contains(QLatin1Char('\n')));
    const QString console = Console(*m_main).plainText();
    const qsizetype one = console.indexOf(QLatin1String("Command: say one - "));
    const qsizetype two = console.indexOf(QLatin1String("Command: say two - "));
    // "status" was sent twice, so the search runs from the end. The first record stands before
    // "say one" and would fail the order check.
    const qsizetype status = console.lastIndexOf(QLatin1String("Command: status - "));
    EXPECT_TRUE(one >= 0 && one < two && two < status) << console.toStdString();
    // QTextCursor::charFormat describes the character before the cursor. Position 1 therefore
    // reads the "C" of "Command: ", expected in white, and position 10 the first letter after that
    // nine-character label, expected in yellow.
    for (const auto& [pos, colour] :
         {std::pair{1, QColor(255, 255, 255)}, {10, QColor(255, 255, 0)}}) {
        QTextCursor at(Console(*m_main).document());
        at.setPosition(pos);
        EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold) << pos;
        EXPECT_EQ(at.charFormat().foreground().color(), colour) << pos;
    }

    // A single line with its line break is taken into the box without asking.
    m_dialogs.shown.clear();
    box->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("map ut4_abbey\r\n"));
    box->paste();
    ASSERT_TRUE(WaitUntil([&] { return box->text() == QLatin1String("map ut4_abbey"); }));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(CommandDispatchTest, HiddenPhrasesInAnyCaseOpenTheirPageAndSendNothing)
{
    connectIn();
    QSignalSpy pages(m_main.get(), &ui::TMainForm::hiddenPhraseEntered);
    for (const char* phrase : {"VIMBO PRANG", "vimbo prang", "Dunfe Glorp", "DUNFE GLORP"}) {
        typeAndSend(QLatin1String(phrase));
        EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty()) << phrase;
    }
    // An assertion that ends the test, since the lines below index into the four recorded signals.
    // The signal's first argument is the page: 0 for the first phrase, 1 for the second, whatever
    // the case.
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0][0].toInt(), 0);
    EXPECT_EQ(pages[1][0].toInt(), 0);
    EXPECT_EQ(pages[2][0].toInt(), 1);
    EXPECT_EQ(pages[3][0].toInt(), 1);
    settle();
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(CommandDispatchTest, TrackIpLooksUpTheAddressAndShowsThePanel)
{
    // The 300 ms delay keeps the lookup pending while the locked state is checked. The reply also
    // carries a hidden z part and a bold tag to be stripped.
    startGeoIp("IP Address: 1.2.3.4<BR>\r\nCountry: Germany<BR>\r\nCountry Code: DE<BR>\r\n"
               "<z>internal note</z>Region: <b>Hesse</b>",
               200, 300);
    connectIn();
    typeAndSend(QStringLiteral("TRACKIP 1.2.3.4"));
    // During the lookup: the header line with an empty line after it, the
    // box in lower case and locked.
    EXPECT_EQ(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText(),
              QStringLiteral("trackip 1.2.3.4"));
    EXPECT_TRUE(
        Console(*m_main).plainText().startsWith(QLatin1String("Command: TRACKIP 1.2.3.4 - ")));
    EXPECT_TRUE(Console(*m_main).plainText().endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    EXPECT_TRUE(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isHidden());

    ASSERT_TRUE(
        WaitUntil([&] { return Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isVisible(); }));
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    // Each BR with the line break after it becomes one break, the z part vanishes with its
    // content, and the bold tag goes but its text stays.
    EXPECT_EQ(Control<QLabel>(*m_main, "IPInfo_Label")->text(),
              QStringLiteral("IP Address: 1.2.3.4<br>Country: Germany<br>Country Code: DE<br>"
                             "Region: Hesse"));
    EXPECT_EQ(lookupTargets(), QByteArrayList{"/ostrelrcon/geoip/lookup.php?ip=1.2.3.4"});
    EXPECT_EQ(lookupRequest().method, "GET");
    EXPECT_EQ(lookupRequest().headers.value("accept"), "text/html, */*");
    // The flag arrives separately from the panel. Width 16 means the country's flag has replaced
    // the 1 pixel blank one, so both requests are on record by then.
    ASSERT_TRUE(
        WaitUntil([&] { return Control<QLabel>(*m_main, "FlagImage")->pixmap().width() == 16; }));
    const QByteArrayList targets = m_http.targets();
    EXPECT_TRUE(targets.contains("/ostrelrcon/geoip/country_flags/blank.gif"));
    EXPECT_TRUE(targets.contains("/ostrelrcon/geoip/country_flags/de.gif"));
    EXPECT_EQ(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->size(), QSize(350, 121));
    EXPECT_TRUE(commands().isEmpty());

    // The close picture hides the panel.
    QTest::mouseClick(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->IPInfoClose_Image,
                      Qt::LeftButton);
    EXPECT_TRUE(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isHidden());
}

TEST_F(CommandDispatchTest, TrackIpQueryTakesTheFirstWordEncoded)
{
    startGeoIp("Country Code: FR<br>");
    connectIn();
    struct Case
    {
        const char* typed;
        QByteArray target;
    };
    // Extra blanks before the address are skipped and words after it ignored. The characters &, =
    // and # are percent-encoded, so they stay inside the ip value instead of starting a second
    // parameter or a fragment. With no word at all, a fixed sentence is sent whole as the value.
    const Case cases[] = {
        {"trackip 1.2.3.4 and more words", "/ostrelrcon/geoip/lookup.php?ip=1.2.3.4"},
        {"TrackIP   5.6.7.8", "/ostrelrcon/geoip/lookup.php?ip=5.6.7.8"},
        {"trackip 1.2.3.4&ip=9.9.9.9#x",
         "/ostrelrcon/geoip/lookup.php?ip=1.2.3.4%26ip%3D9.9.9.9%23x"},
        {"TrackIP ",
         "/ostrelrcon/geoip/lookup.php?ip=trackip%20is%20the%20last%20word%20of%20the%20string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const qsizetype before = lookupTargets().size();
        typeAndSend(QLatin1String(c.typed));
        // Send is locked during a lookup, so its return to enabled marks the end of this case's
        // request.
        ASSERT_TRUE(
            WaitUntil([&] { return Control<QPushButton>(*m_main, "SendBtn")->isEnabled(); }));
        ASSERT_EQ(lookupTargets().size(), before + 1);
        EXPECT_EQ(lookupTargets().last(), c.target);
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return m_http.targets().contains("/ostrelrcon/geoip/country_flags/fr.gif"); }));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(CommandDispatchTest, TrackIpCodeNeedsATagAfterItAndOutsideMarkupIsNotRendered)
{
    startGeoIp("Country: <img src=\"x\"><a href=\"http://e\">Click</a> & co\r\n"
               "Country Code: DE\r\nmore");
    connectIn();
    typeAndSend(QStringLiteral("trackip 8.8.8.8"));
    ASSERT_TRUE(
        WaitUntil([&] { return Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isVisible(); }));
    // The reply's own line break does not end the code: the flag address has
    // no code at all.
    ASSERT_TRUE(WaitUntil(
        [&] { return m_http.targets().contains("/ostrelrcon/geoip/country_flags/.gif"); }));
    // Tags are removed but their text stays, the ampersand is escaped for the label, and bare line
    // breaks vanish, which joins "co" to "Country" and "DE" to "more".
    EXPECT_EQ(Control<QLabel>(*m_main, "IPInfo_Label")->text(),
              QStringLiteral("Country: Click &amp; coCountry Code: DEmore"));
}

TEST_F(CommandDispatchTest, TrackIpHttpFailureIsReportedAndKeepsTheBox)
{
    startGeoIp("server exploded", 500);
    connectIn();
    typeAndSend(QStringLiteral("TrackIP 1.2.3.4"));
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Ostrel Tarvex"));
    EXPECT_FALSE(m_dialogs.shown[0].text.isEmpty());
    EXPECT_TRUE(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isHidden());
    // The text stays, in lower case, so the click on Send further down repeats the lookup without
    // retyping.
    EXPECT_EQ(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText(),
              QStringLiteral("trackip 1.2.3.4"));
    EXPECT_TRUE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    EXPECT_TRUE(Console(*m_main).plainText().startsWith(QLatin1String("Command: TrackIP 1.2.3.4")));

    // A service that is not there at all.
    QTcpServer gone;
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // connections are refused.
    ASSERT_TRUE(gone.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
    gone.close();
    writeSettings("[Endpoints]\r\nGeoIpEndpoint=" + closed.toLatin1() + "\r\n");
    // Without this the wait below would be satisfied at once by the dialog of the first failure.
    m_dialogs.shown.clear();
    QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(CommandDispatchTest, TrackIpReplyPastItsCapIsDroppedUnread)
{
    // A country code inside a reply too large to be a lookup's answer.
    startGeoIp("Country Code: DE<BR>" + QByteArray(ui::TrackIpClient::kMaxReplyBytes, '<'));
    // The reply is 20 bytes over the cap: the length of the country code line and its tag, placed
    // ahead of the filler.
    connectIn();
    typeAndSend(QStringLiteral("TrackIP 1.2.3.4"));
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(m_dialogs.shown[0].text,
              QStringLiteral("The GeoIP service's reply was larger than 64 KB; it was not read."));
    EXPECT_TRUE(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isHidden());
    EXPECT_TRUE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    // Leaves time for a flag request, which would show that the code in the oversized reply had
    // been read after all.
    test::RunFor(100);
    EXPECT_FALSE(m_http.targets().contains("/ostrelrcon/geoip/country_flags/de.gif"));
}

TEST_F(CommandDispatchTest, TrackIpWithoutAConfiguredServiceMakesNoRequest)
{
    // The service runs but its address is left out of the settings, so startGeoIp, which would
    // write it, is not used here.
    ASSERT_TRUE(m_http.start());
    writeSettings("[Endpoints]\r\nGeoIpEndpoint=\r\n");
    connectIn();
    typeAndSend(QStringLiteral("trackip 1.2.3.4"));
    settle();
    const QString console = Console(*m_main).plainText();
    EXPECT_TRUE(console.startsWith(QLatin1String("Command: trackip 1.2.3.4 - ")));
    EXPECT_TRUE(console.contains(QLatin1String("The GeoIP service is not configured")));
    EXPECT_TRUE(m_http.requests.isEmpty());
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_TRUE(Control<ui::IpInfoPanel>(*m_main, "IPInfo_Panel")->isHidden());
    // Unlike a failed lookup, a missing service empties the box and is reported in the console,
    // not in a dialog.
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

} // namespace
