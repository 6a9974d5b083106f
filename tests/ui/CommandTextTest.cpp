// SPDX-License-Identifier: GPL-3.0-or-later
// The plain rules behind the command box and the console tools: mask
// matching, the join arguments, the console search step and the reading of
// the GeoIP reply.
#include "ui/main/ConsoleSearch.h"
#include "ui/main/GeoIpReply.h"
#include "ui/main/JoinArguments.h"
#include "ui/main/MaskMatch.h"

#include <gtest/gtest.h>

using namespace ot::ui;

namespace {

TEST(MaskMatchTest, WholeTextAgainstWholeMask)
{
    struct Case
    {
        const char* text;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        // The hidden phrases: a case-insensitive comparison of the whole text.
        {"vimbo prang", "vimbo prang", true},
        {"VIMBO PRANG", "vimbo prang", true},
        {"Vimbo Prang", "vimbo prang", true},
        {" vimbo prang", "vimbo prang", false},
        {"vimbo prang ", "vimbo prang", false},
        {"vimbo  prang", "vimbo prang", false},
        // TrackIP: the word, a blank, then anything.
        {"TrackIP 1.2.3.4", "TrackIP *", true},
        {"TRACKIP 1.2.3.4", "TrackIP *", true},
        {"trackip ", "TrackIP *", true},
        {"trackip", "TrackIP *", false},
        {"trackip1.2.3.4", "TrackIP *", false},
        {" trackip 1.2.3.4", "TrackIP *", false},
        {"trackip\t1.2.3.4", "TrackIP *", false},
        // The rest of the mask language.
        {"", "", true},
        {"", "*", true},
        {"a", "", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abcbd", "a*b?", true},
        {"b", "[abc]", true},
        {"B", "[abc]", true},
        {"d", "[abc]", false},
        {"d", "[!abc]", true},
        {"a", "[!abc]", false},
        {"m", "[a-z]", true},
        {"M", "[a-z]", true},
        {"5", "[0-9]x", false},
        {"5x", "[0-9]x", true},
        {"[ab", "[ab", true},    // no closing bracket: ordinary characters
        {"\xE9", "\xC9", false}, // only A to Z fold
        {"x*y", "x*y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.text, c.mask), c.match) << '"' << c.text << "\" ~ " << c.mask;
}

TEST(JoinArgumentsTest, ConnectAndOptionalPassword)
{
    // The list the game is started with, one argument per entry.
    struct Case
    {
        const char* ip;
        std::optional<QString> password;
        QStringList expected;
    };
    const QString connect = QStringLiteral("+connect");
    const QString pass = QStringLiteral("+password");
    const Case cases[] = {
        {"10.0.0.5", std::nullopt, {connect, QStringLiteral("10.0.0.5:27960")}},
        {"10.0.0.5",
         QStringLiteral("pw"),
         {connect, QStringLiteral("10.0.0.5:27960"), pass, QStringLiteral("pw")}},
        // An empty password is still given; nothing is quoted or split.
        {"10.0.0.5", QString(), {connect, QStringLiteral("10.0.0.5:27960"), pass, QString()}},
        {"10.0.0.5",
         QStringLiteral("two words"),
         {connect, QStringLiteral("10.0.0.5:27960"), pass, QStringLiteral("two words")}},
        // A dotted quad is written in decimal, as the console reads it.
        {"192.168.001.010", std::nullopt, {connect, QStringLiteral("192.168.1.10:27960")}},
        {"game.example", std::nullopt, {connect, QStringLiteral("game.example:27960")}},
        // Digits and dots that are no dotted quad give the game nothing to read
        // in a short or octal form.
        {"127.1", QStringLiteral("pw"), {}},
        {"0177.0.0.1", std::nullopt, {}},
        {"127.0.0.0010", std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinArguments(QLatin1String(c.ip), QStringLiteral("27960"), c.password),
                  c.expected)
            << c.ip;
}

TEST(ConsoleSearchTest, ForwardFromTheLastMatch)
{
    const QString text = QStringLiteral("kick 1\nKick 2\nban");
    struct Case
    {
        const char* what;
        bool matchCase;
        int position;
        int found;
    };
    const Case cases[] = {
        {"KICK", false, 0, 1},  {"KICK", false, 1, 8}, {"KICK", false, 8, 0}, {"Kick", true, 0, 8},
        {"KICK", true, 0, 0},   {"ban", false, 0, 15}, {"ban", false, 15, 0}, {"", false, 0, 0},
        {"kick", false, 40, 0}, {"1\nK", false, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNextInConsole(text, QLatin1String(c.what), c.matchCase, c.position), c.found)
            << c.what << " from " << c.position;
    // Only a to z fold.
    EXPECT_EQ(FindNextInConsole(QStringLiteral("caf\u00e9"), QStringLiteral("CAF\u00c9"), false, 0),
              0);
    EXPECT_EQ(FindNextInConsole(QStringLiteral("caf\u00e9"), QStringLiteral("CAF"), false, 0), 1);
}

TEST(GeoIpReplyTest, PlainTextRules)
{
    struct Case
    {
        QByteArray display;
        QByteArray plain;
    };
    const Case cases[] = {
        {"a<BR>b<br>c<Br>d", "a\r\nb\r\nc\r\nd"},
        {"a<HR>b<hr>c", "a\r\nb\r\nc"},
        {"a<z>hidden</z>b<Z>also</Z>c", "abc"},
        {"a<z>mixed</Z>b", "ab"},
        {"<b>bold</b> <font color=red>x</font>", "bold x"},
        {"<br/>x<br />y", "xy"},
        {"a < b", "a < b"},
        {"a<z>never closed", "anever closed"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeoIpPlainText(c.display), c.plain) << c.display.constData();
}

// Replies of 4 MB of tags are read in one pass (the work bounds this, not a
// clock: searching the rest of the reply again for each tag runs for hours).
TEST(GeoIpReplyTest, HostileRepliesOfTagsAreReadInOnePass)
{
    constexpr qsizetype kSize = 4 * 1024 * 1024;
    const QByteArray tail = "Country Code: DE<BR>";
    struct Case
    {
        QByteArray unit;
        QByteArray plain; // what each unit leaves
    };
    const Case cases[] = {
        {"<z>", ""},           // never closed: each one searches for a close
        {"<Z>x</z>", ""},      // closed at once
        {"<br>", "\r\n"},      // breaks
        {"<b>", ""},           // other tags
        {"<z></z><zz>y", "y"}, // a hidden part, then a tag of another name
    };
    for (const Case& c : cases) {
        QByteArray reply;
        reply.reserve(kSize + tail.size());
        qsizetype units = 0;
        for (; reply.size() < kSize; ++units)
            reply += c.unit;
        reply += tail;
        const QByteArray plain = GeoIpPlainText(GeoIpDisplayText(reply));
        EXPECT_EQ(plain, c.plain.repeated(units) + "Country Code: DE\r\n") << c.unit.constData();
        EXPECT_EQ(GeoIpCountryCode(plain), "de") << c.unit.constData();
    }
}

TEST(GeoIpReplyTest, CountryCodeNeedsATagBreak)
{
    const QByteArray withTag = "Country: Germany<BR>\r\nCountry Code: DE<BR>\r\nCity: x";
    EXPECT_EQ(GeoIpDisplayText(withTag), "Country: Germany<BR>Country Code: DE<BR>City: x");
    EXPECT_EQ(GeoIpCountryCode(GeoIpPlainText(GeoIpDisplayText(withTag))), "de");
    const QByteArray hr = "Country Code: US<hr>";
    EXPECT_EQ(GeoIpCountryCode(GeoIpPlainText(GeoIpDisplayText(hr))), "us");
    const QByteArray lineBreakOnly = "Country Code: DE\r\nCity: x";
    EXPECT_EQ(GeoIpCountryCode(GeoIpPlainText(GeoIpDisplayText(lineBreakOnly))), "");
    // The joined lines run on to the next tag break.
    const QByteArray laterTag = "Country Code: DE\r\nCity: X<BR>";
    EXPECT_EQ(GeoIpCountryCode(GeoIpPlainText(GeoIpDisplayText(laterTag))), "decity: x");
    EXPECT_EQ(GeoIpCountryCode("nothing here\r\n"), "");
}

TEST(GeoIpReplyTest, LabelShowsEscapedPlainTextWithBreaks)
{
    EXPECT_EQ(GeoIpLabelHtml("Country: <Bosnia> & \"H\"\r\nCode: BA"),
              QStringLiteral("Country: &lt;Bosnia&gt; &amp; &quot;H&quot;<br>Code: BA"));
    EXPECT_EQ(GeoIpLabelHtml("caf\xE9"), QStringLiteral("caf\u00e9"));
}

TEST(GeoIpReplyTest, AddressesKeepTheirPartsInPlace)
{
    const QString endpoint = QStringLiteral("http://geo.example:8080");
    EXPECT_EQ(GeoIpLookupUrl(endpoint, "1.2.3.4").toString(QUrl::FullyEncoded),
              QStringLiteral("http://geo.example:8080/ostrelrcon/geoip/lookup.php?ip=1.2.3.4"));
    const QUrl tricky = GeoIpLookupUrl(endpoint, "1.2.3.4&x=1#frag");
    EXPECT_EQ(tricky.toString(QUrl::FullyEncoded),
              QStringLiteral(
                  "http://geo.example:8080/ostrelrcon/geoip/lookup.php?ip=1.2.3.4%26x%3D1%23frag"));
    EXPECT_TRUE(tricky.fragment().isEmpty());
    EXPECT_EQ(GeoIpLookupUrl(QStringLiteral("https://geo.example/"), "1.2.3.4").toString(),
              QStringLiteral("https://geo.example/ostrelrcon/geoip/lookup.php?ip=1.2.3.4"));
    EXPECT_EQ(GeoIpFlagUrl(endpoint, "de").toString(QUrl::FullyEncoded),
              QStringLiteral("http://geo.example:8080/ostrelrcon/geoip/country_flags/de.gif"));
    EXPECT_EQ(GeoIpFlagUrl(endpoint, "").path(),
              QStringLiteral("/ostrelrcon/geoip/country_flags/.gif"));
    EXPECT_EQ(GeoIpFlagUrl(endpoint, "blank").path(),
              QStringLiteral("/ostrelrcon/geoip/country_flags/blank.gif"));
    // A code from the reply stays one file name in the flag folder.
    const QUrl escaping = GeoIpFlagUrl(endpoint, "../../admin?x");
    EXPECT_EQ(
        escaping.toString(QUrl::FullyEncoded),
        QStringLiteral(
            "http://geo.example:8080/ostrelrcon/geoip/country_flags/..%2F..%2Fadmin%3Fx.gif"));
    EXPECT_TRUE(escaping.query().isEmpty());
}

} // namespace
