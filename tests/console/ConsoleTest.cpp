// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/CommandReply.h"
#include "console/ConsoleDocument.h"
#include "console/ReadableColor.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Exercises how a command and its server reply become styled lines in a ConsoleDocument, and how
// highlight colours adapt to the background. Most tests build a CommandExchange with Exchange(),
// pass it to ShowCommandReply() with the fixed time kNoon, then check the plain text and, through
// FormatAt(), the style of single characters. The others drive appendText(), highlightAll() or the
// colour functions directly, one of them against a simple reference highlighter. Positions are
// offsets into the plain text, so changing the header wording or a sample text shifts the numbers
// used here.
const QByteArray kPrint = QByteArray(4, '\xFF') + "print\n";

// The outcome is derived from the reply by JudgeReply() instead of being passed in, so these tests
// cover the judging and the display together. The address and port are fixed because the expected
// error line in ErrorLinesByOutcomeAndMode spells them out.
CommandExchange Exchange(const QByteArray& command, const QByteArray& reply,
                         ConnectionMode mode = ConnectionMode::Rcon)
{
    CommandExchange e;
    e.mode = mode;
    e.command = command;
    e.ip = "127.0.0.1";
    e.port = "27960";
    e.reply = reply;
    e.outcome = JudgeReply(reply);
    return e;
}

// Returns the format of the character at pos. QTextCursor::charFormat() describes the character
// before the cursor, hence the step to pos + 1: for pos 0 the cursor stands at 1 and reports the
// first character. pos must be the offset of an existing character, so callers check the result of
// indexOf() first where it could be -1.
QTextCharFormat FormatAt(ConsoleDocument& console, int pos)
{
    QTextCursor c(console.document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

// A fixed time lets the expected header be built with TimestampText() from the same value,
// whatever the clock says.
const QDateTime kNoon(QDate(2026, 12, 14), QTime(12, 30, 5));

TEST(ShowCommandReplyTest, CompleteAnswerGetsHeaderCleanedTextAndEmptyLine)
{
    ConsoleDocument console;
    ShowCommandReply(console, Exchange("status", kPrint + "map: ^1ut4_\"abbey\"\n"), kNoon);
    EXPECT_EQ(console.plainText(), QStringLiteral("Command: status - ") + TimestampText(kNoon) +
                                       QStringLiteral("\nmap: ut4_abbey\n"));
    // The header, the map line, and the empty line that the reply's final line break leaves
    // behind.
    EXPECT_EQ(console.lineCount(), 3);

    // "Command" bold white 9 pt, the command bold yellow.
    const QTextCharFormat word = FormatAt(console, 0);
    EXPECT_EQ(word.foreground().color(), QColor(255, 255, 255));
    EXPECT_EQ(word.fontWeight(), QFont::Bold);
    EXPECT_EQ(word.fontPointSize(), 9);
    // "Command: " is nine characters long, so offset 9 is the first letter of the command itself.
    const QTextCharFormat cmd = FormatAt(console, 9);
    EXPECT_EQ(cmd.foreground().color(), QColor(255, 255, 0));
    EXPECT_EQ(cmd.fontWeight(), QFont::Bold);
    // The answer is unstyled until a later pass.
    EXPECT_EQ(FormatAt(console, static_cast<int>(console.plainText().indexOf(QLatin1String("map"))))
                  .fontWeight(),
              QFont::Normal);
}

TEST(ShowCommandReplyTest, CleaningOrderRemovesQuotesThenEveryColourCode)
{
    // The order matters in two cases. In ^^77 the inner ^7 goes first and the outer characters
    // then join into a new ^7, so one sweep is not enough. In ^"7 the code exists only once the
    // quote is gone, so quotes have to be removed before the codes. A caret followed by a letter
    // or a space is no code and stays.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {kPrint + "\"^1Big ^7Name\"\n", "Big Name\n"},
        {kPrint + "^^77nested\n", "nested\n"}, // a code inside a code
        {kPrint + "^\"7formed\n", "formed\n"}, // a code formed by removing a quote
        {kPrint + "^a stays ^^ too\n", "^a stays ^^ too\n"},
        {kPrint + "one" + kPrint + "two\n", "onetwo\n"}, // every print line goes
        {kPrint, ""},
    };
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(CleanReply(reply), expected) << expected.constData();
}

// A reply that is just the print line counts as answered, unlike a reply with no bytes: it gets
// the normal header and no error line. The cleaned text is empty, which leaves one empty line
// under the header, two lines in total.
TEST(ShowCommandReplyTest, EmptyReplyBlockIsOneEmptyLine)
{
    ConsoleDocument console;
    ShowCommandReply(console, Exchange("say hi", kPrint), kNoon);
    EXPECT_EQ(console.lineCount(), 2);
    EXPECT_TRUE(console.plainText().endsWith(QLatin1String(" - ") + TimestampText(kNoon) +
                                             QStringLiteral("\n")));
}

TEST(ShowCommandReplyTest, ErrorLinesByOutcomeAndMode)
{
    // Must match the address and port set in Exchange().
    const QString error =
        QStringLiteral("Error receiving information from server 127.0.0.1:27960 please try again.");
    struct Case
    {
        QByteArray reply;
        ConnectionMode mode;
        QString expected;
    };
    // "partial" lacks the final line break and is treated as incomplete: the error line takes the
    // place of the header, and the text that did arrive is still shown below it. With an empty
    // reply the error line is followed by an empty line.
    const Case cases[] = {
        {kPrint + "partial", ConnectionMode::Rcon, error + QStringLiteral("\npartial")},
        {kPrint + "partial", ConnectionMode::Moderator, error + QStringLiteral("\npartial")},
        {"", ConnectionMode::Moderator, error + QStringLiteral("\n")},
        {"", ConnectionMode::Rcon, error + QStringLiteral("\n")}, // said in both modes
    };
    for (const auto& c : cases) {
        ConsoleDocument console;
        // A fresh console per case puts the error line at offset 0, where its format is read
        // below.
        ShowCommandReply(console, Exchange("status", c.reply, c.mode), kNoon);
        EXPECT_EQ(console.plainText(), c.expected);
        if (!c.expected.isEmpty()) {
            const QTextCharFormat f = FormatAt(console, 0);
            EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
            EXPECT_EQ(f.fontWeight(), QFont::Bold);
            EXPECT_EQ(f.fontPointSize(), 9);
        }
    }
}

TEST(ShowCommandReplyTest, LaterPassesRespellAndRestyleEarlierAnswers)
{
    ConsoleDocument console;
    ShowCommandReply(console, Exchange("help", kPrint + "type a command, or kick Kick kicked\n"),
                     kNoon);
    // The second command is the same word in capitals. Its highlight pass runs over the whole
    // document, so it also rewrites the matches in the answer to the first command.
    ShowCommandReply(console, Exchange("KICK", kPrint + "ok\n"), kNoon);
    const QString text = console.plainText();
    // "command" in the first answer became "Command" in bold white.
    const int at = static_cast<int>(text.indexOf(QLatin1String("a Command,")));
    // Stops here when the phrase is missing, since -1 would make the offsets below meaningless.
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(FormatAt(console, at + 2).foreground().color(), QColor(255, 255, 255));
    // Every whole-word "kick" is now "KICK" in bold yellow; "kicked" is untouched.
    EXPECT_TRUE(text.contains(QLatin1String("or KICK KICK kicked"))) << text.toStdString();
    const int kick = static_cast<int>(text.indexOf(QLatin1String("KICK KICK")));
    // Within "KICK KICK kicked" the words start at offsets 0, 5 and 10, which is where the three
    // format checks look.
    EXPECT_EQ(FormatAt(console, kick).foreground().color(), QColor(255, 255, 0));
    EXPECT_EQ(FormatAt(console, kick + 5).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(console, kick + 10).fontWeight(), QFont::Normal);
    // A word inside another ("Commander") is not a whole word.
    ConsoleDocument other;
    other.appendText("Commander command");
    other.highlightAll("Command", HighlightStyle::BoldWhite);
    EXPECT_EQ(other.plainText(), QStringLiteral("Commander Command"));
}

TEST(ReadableColorTest, HighlightsStayOnDarkBackgroundsAndGetAReadableCounterpartOnLight)
{
    const QColor white(255, 255, 255), yellow(255, 255, 0), red(255, 0, 0);
    struct Case
    {
        QColor wanted;
        QColor background;
        bool kept;
    };
    // kept means that the wanted colour comes back unchanged. Red on white has a contrast of about
    // 4.0 and is kept, while navy on black has about 1.3 and must be replaced. Grey on the same
    // grey starts at 1.0, so a replacement has to be found with no hint from the pair whether to
    // go lighter or darker.
    const Case cases[] = {
        {white, QColor(0x1A, 0x1A, 0x1A), true}, // the default console
        {yellow, QColor(0x1A, 0x1A, 0x1A), true},
        {red, Qt::black, true},
        {yellow, QColor(0, 0, 128), true}, // navy
        {white, Qt::white, false},
        {yellow, Qt::white, false},
        {yellow, QColor(255, 255, 200), false}, // a light cream
        {white, QColor(200, 200, 200), false},  // light grey
        {red, Qt::white, true},                 // readable enough on white
        {QColor(0, 0, 128), Qt::black, false},  // dark on dark: made lighter
        {QColor(128, 128, 128), QColor(128, 128, 128), false},
    };
    for (const Case& c : cases) {
        // Adds the colour pair to failure messages, which would otherwise not tell which case of
        // the loop failed.
        SCOPED_TRACE(qPrintable(c.wanted.name() + QLatin1String(" on ") + c.background.name()));
        const QColor got = ReadableOn(c.wanted, c.background);
        if (c.kept) {
            EXPECT_EQ(got, c.wanted);
        } else {
            EXPECT_NE(got, c.wanted);
            // Two limits apply: a wanted colour may stay from 3.0 upwards, but a replacement has
            // to reach 4.5. Red on white, at about 4.0, would fail if the stricter limit were used
            // for kept colours too.
            EXPECT_GE(ContrastRatio(got, c.background), 4.5);
        }
        EXPECT_GE(ContrastRatio(got, c.background), 3.0);
    }
    // The two ends of the scale: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a colour
    // on itself gives 1.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(yellow, yellow), 1.0, 0.01);
}

TEST(ReadableColorTest, ConsoleRecoloursItsHighlightsForANewBackground)
{
    ConsoleDocument console;
    ShowCommandReply(console, Exchange("status", kPrint + "map: ut4_abbey\n"), kNoon);
    // These offsets are taken once and reused after the background changes. That works because
    // recolouring leaves the text alone and later output is added at the end.
    const int command = static_cast<int>(console.plainText().indexOf(QLatin1String("Command")));
    const int status = static_cast<int>(console.plainText().indexOf(QLatin1String("status")));
    ASSERT_GE(command, 0);
    ASSERT_GE(status, 0);
    EXPECT_EQ(FormatAt(console, command).foreground().color(), QColor(255, 255, 255));

    // A light background: what was shown, and what comes next, reads on it.
    console.setBackground(Qt::white);
    for (int at : {command, status})
        EXPECT_GE(ContrastRatio(FormatAt(console, at).foreground().color(), Qt::white), 4.5);
    EXPECT_EQ(FormatAt(console, command).fontWeight(), QFont::Bold);
    ShowCommandReply(console, Exchange("kick 3", kPrint + "ok\n"), kNoon);
    // Searches from the end to reach the header of the newest record.
    const int kick = static_cast<int>(console.plainText().lastIndexOf(QLatin1String("kick 3")));
    EXPECT_GE(ContrastRatio(FormatAt(console, kick).foreground().color(), Qt::white), 4.5);

    // Back to the dark default: the original colours return.
    console.setBackground(QColor(0x1A, 0x1A, 0x1A));
    EXPECT_EQ(FormatAt(console, command).foreground().color(), QColor(255, 255, 255));
    // This command was first shown on white, in an adapted colour, and still turns pure yellow
    // here. The console therefore has to work from the wanted colour of a highlight; adapting the
    // displayed colour again would not bring back the original.
    EXPECT_EQ(FormatAt(console, kick).foreground().color(), QColor(255, 255, 0));
}

TEST(ShowCommandReplyTest, PhraseIsOneUnitAndPlainYellowKeepsBoldness)
{
    ConsoleDocument console;
    console.appendText("kick 3 then kick 33 then KICK 3.");
    console.highlightAll("kick 3", HighlightStyle::BoldYellow);
    // "kick 33" is not matched because the phrase must end at a word boundary, while "KICK 3" is
    // matched regardless of case and takes the spelling of the search word.
    EXPECT_EQ(console.plainText(), QStringLiteral("kick 3 then kick 33 then kick 3."));
    console.highlightAll("kick", HighlightStyle::PlainYellow);
    const QTextCharFormat f = FormatAt(console, 0);
    EXPECT_EQ(f.fontWeight(), QFont::Bold); // unchanged by the plain style
    EXPECT_EQ(f.foreground().color(), QColor(255, 255, 0));
    // Offset 12 is the "kick" of "kick 33". The bold pass skipped it, and the plain pass that
    // followed may colour it but must not make it bold.
    EXPECT_EQ(FormatAt(console, 12).fontWeight(), QFont::Normal);
}

// The incremental highlighter must leave exactly what a plain pass over the
// whole document would: same text, same colour, weight and size everywhere.
void NaiveHighlight(QTextDocument& doc, const QString& word, HighlightStyle style)
{
    // Without FindCaseSensitively the search ignores case, so matches in another spelling are
    // found and replaced by word as written.
    QTextCursor found = doc.find(word, 0, QTextDocument::FindWholeWords);
    while (!found.isNull()) {
        const int p = found.selectionStart();
        QTextCursor probe(&doc);
        // Reads the format of the first matched character before the text is replaced. The whole
        // match then takes it over as its base, which matters for PlainYellow because weight and
        // size are kept from there.
        probe.setPosition(p + 1);
        QTextCharFormat fmt = probe.charFormat();
        // Pure colours are right for the comparison because the console under test keeps its
        // default dark background, on which they are not adapted.
        const QColor colour = style == HighlightStyle::BoldWhite ? QColor(255, 255, 255)
                              : style == HighlightStyle::BoldRed ? QColor(255, 0, 0)
                                                                 : QColor(255, 255, 0);
        fmt.setForeground(colour);
        if (style != HighlightStyle::PlainYellow) {
            fmt.setFontWeight(QFont::Bold);
            fmt.setFontItalic(false);
            fmt.setFontUnderline(false);
            fmt.setFontStrikeOut(false);
            fmt.setFontPointSize(9);
        }
        found.insertText(word, fmt);
        // Continues behind the inserted word. Searching from p again would find the replacement
        // itself and the loop would not end.
        found = doc.find(word, p + static_cast<int>(word.size()), QTextDocument::FindWholeWords);
    }
}

TEST(ConsoleDocumentTest, IncrementalPassesMatchFullPasses)
{
    // The words overlap on purpose: "kick", "KICK" and "Kick 3" respell and restyle one another,
    // and "3" matches inside the phrase. The result thus depends on the order of the passes, which
    // an incremental highlighter has to reproduce.
    const QByteArrayList words{"kick", "Kick 3", "status", "Command", "say", "3", "KICK"};
    const QByteArrayList lines{"kick 3 was kicked", "status: kick", "say Command kick 3",
                               "nothing here",      "KICK 3 kick",  "3 3 3",
                               "Command: say - now"};
    for (quint32 seed = 1; seed <= 20; ++seed) {
        // Seeding with the loop counter makes a failing sequence repeatable from the seed printed
        // in the message.
        QRandomGenerator rng(seed);
        ConsoleDocument console;
        QTextDocument reference;
        bool referenceEmpty = true;
        for (int step = 0; step < 60; ++step) {
            // About one step in three adds a line and the rest highlight, so passes meet both
            // fresh lines and lines that were already styled.
            if (rng.bounded(3) == 0) {
                const QByteArray line = lines[rng.bounded(lines.size())];
                console.appendText(line);
                QTextCursor c(&reference);
                c.movePosition(QTextCursor::End);
                // A new QTextDocument already holds one empty block. The first line goes into it;
                // a block inserted there too would put an extra empty line at the top.
                if (!referenceEmpty)
                    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
                // The empty format keeps a new line from inheriting the style of a highlighted
                // word at the end of the previous one.
                c.insertText(QString::fromLatin1(line), QTextCharFormat());
                referenceEmpty = false;
            } else {
                const QByteArray word = words[rng.bounded(words.size())];
                // Draws 0 to 3, so these values of HighlightStyle must stay styles that
                // NaiveHighlight() maps as the console does.
                const auto style = static_cast<HighlightStyle>(rng.bounded(4));
                console.highlightAll(word, style);
                NaiveHighlight(reference, QString::fromLatin1(word), style);
            }
        }
        // The text has to agree before formats are compared, because the loop below walks both
        // documents with offsets taken from the reference. The console's own plainText() and its
        // QTextDocument are checked separately so that the two cannot drift apart.
        ASSERT_EQ(console.plainText(), reference.toPlainText()) << "seed " << seed;
        ASSERT_EQ(console.document()->toPlainText(), reference.toPlainText());
        const int n = static_cast<int>(reference.toPlainText().size());
        for (int pos = 0; pos < n; ++pos) {
            QTextCursor a(console.document());
            a.setPosition(pos);
            a.setPosition(pos + 1, QTextCursor::KeepAnchor);
            QTextCursor b(&reference);
            b.setPosition(pos);
            b.setPosition(pos + 1, QTextCursor::KeepAnchor);
            const QTextCharFormat fa = a.charFormat();
            const QTextCharFormat fb = b.charFormat();
            ASSERT_EQ(fa.foreground().color(), fb.foreground().color())
                << "seed " << seed << " pos " << pos;
            ASSERT_EQ(fa.fontWeight(), fb.fontWeight()) << "seed " << seed << " pos " << pos;
            ASSERT_EQ(fa.fontPointSize(), fb.fontPointSize()) << "seed " << seed << " pos " << pos;
        }
    }
}

TEST(ConsoleDocumentTest, LineBreaksAndClear)
{
    ConsoleDocument console;
    // CRLF, a lone CR and a lone LF each count as one break, giving four lines. The empty append
    // adds a fifth, and the last append adds two more, its text and the empty line after its final
    // break: seven in total. The \xe9 bytes are read as Latin-1.
    console.appendText("a\r\nb\rc\nd");
    console.appendText("");
    console.appendText("\xe9t\xe9\n");
    EXPECT_EQ(console.plainText(), QStringLiteral("a\nb\nc\nd\n\n\u00e9t\u00e9\n"));
    EXPECT_EQ(console.lineCount(), 7);
    // Highlights before clearing so that clear() has state from a pass to forget; the pass after
    // it must still find and respell the new "b".
    console.highlightAll("b", HighlightStyle::BoldRed);
    console.clear();
    EXPECT_TRUE(console.plainText().isEmpty());
    console.appendText("b");
    console.highlightAll("B", HighlightStyle::BoldRed);
    EXPECT_EQ(console.plainText(), QStringLiteral("B"));
    EXPECT_EQ(console.document()->toPlainText(), QStringLiteral("B"));
}

} // namespace

// A command holding line breaks (a multi-line paste sent as one, or an
// answer's text) must not disturb what earlier passes styled: the console's
// lines are separate, and a word can only be found within one of them.
TEST(ConsoleDocumentTest, WordWithLineBreaksKeepsEarlierHighlights)
{
    // The breaks stand in the middle, at the end and at the start, as LF and as CRLF. Several
    // commands contain "status", which the first record also shows, so matching a command line by
    // line or across lines would touch that record.
    for (const QByteArray& command :
         {QByteArray("say a\nsay b"), QByteArray("say a\r\nsay b"), QByteArray("STATUS\nkick x"),
          QByteArray("status\n"), QByteArray("\nstatus")}) {
        ConsoleDocument console;
        ShowCommandReply(console, Exchange("status", kPrint + "map: ut4_abbey\nstatus ok\n"),
                         kNoon);
        const QString before = console.plainText();
        ShowCommandReply(console, Exchange(command, kPrint + "ok\n"), kNoon);
        // Compares the spelling too: with "STATUS\nkick x" the earlier "status" must not turn into
        // capitals.
        EXPECT_TRUE(console.plainText().startsWith(before)) << command.constData();
        // The first record's "Command" and command keep their styles.
        const QTextCharFormat word = FormatAt(console, 0);
        EXPECT_EQ(word.foreground().color(), QColor(255, 255, 255)) << command.constData();
        EXPECT_EQ(word.fontWeight(), QFont::Bold) << command.constData();
        const QTextCharFormat cmd = FormatAt(console, 9);
        EXPECT_EQ(cmd.fontWeight(), QFont::Bold) << command.constData();
        EXPECT_EQ(cmd.fontPointSize(), 9) << command.constData();
        // The document's lines are the console's lines.
        EXPECT_EQ(console.lineCount(),
                  static_cast<int>(console.plainText().count(QLatin1Char('\n'))) + 1)
            << command.constData();
    }
}
