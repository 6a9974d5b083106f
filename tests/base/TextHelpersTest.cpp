// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TextHelpers.h"
#include "base/IntegerConversion.h"
#include "base/StringManager.h"

#include <gtest/gtest.h>

using namespace ot;

namespace {

struct SplitCase
{
    QByteArray separator;
    QByteArray text;
    int limit;
    QByteArrayList expected;
};

TEST(SplitStringTest, Table)
{
    const SplitCase cases[] = {
        {"\\", "\\a\\b\\", 0, {"", "a", "b"}},             // empty first item, no empty last item
        {", ", "a, b, c", 2, {"a", "b, c"}},               // limit keeps the rest whole
        {",", "a,,b", 0, {"a", "", "b"}},                  // two separators in a row
        {",", "", 0, {}},                                  // empty text
        {",", "a,b", -1, {}},                              // negative limit
        {"", "a,b", 0, {"a,b"}},                           // empty separator
        {",", "a,b,c", 1, {"a,b,c"}},                      // limit 1: one item
        {",", "a,b", 5, {"a", "b"}},                       // limit above the count
        {"ab", "xabyab", 0, {"x", "y"}},                   // multi-character separator at the end
        {"\\", QByteArray("a\\b\0\\c", 6), 0, {"a", "b"}}, // ends at the first zero byte
        {"\\", "\\", 0, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitString(c.separator, c.text, c.limit), c.expected)
            << c.text.constData() << " limit " << c.limit;
}

TEST(SplitWordsTest, Table)
{
    const std::pair<QByteArray, QByteArrayList> cases[] = {
        {"0 48 \"Big Name\"", {"0", "48", "Big Name"}},
        {"  \t\n", {}},
        {"", {}},
        {"a\"b\" c", {"a\"b\"", "c"}}, // a quote inside a bare word stays
        {"\"x\"y", {"x", "y"}},        // a character after a closing quote starts a word
        {"\"a\"\"b\"", {"a\"b"}},      // doubled quotes stand for one
        {"\"\" z", {"", "z"}},         // empty quoted word
        {"\"open end", {"open en"}},   // no closing quote: last character dropped
        {"\"x", {""}},                 // a rest of one character gives an empty word
        {"\x01"
         "a\x1f"
         "b \xe9t\xe9",
         {"a", "b", "\xe9t\xe9"}}, // control bytes are blanks, high bytes are not
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitWords(text), expected) << text.constData();
}

TEST(IsPlayerLineTest, Table)
{
    const std::pair<QByteArray, bool> cases[] = {
        {"0 48 \"Name\"", true},
        {"12 999 \"Two Words\"", true},
        {"-1 48 \"Self Killer\"", true}, // negative score
        {"-12 0 \"x\"", true},
        {"--1 48 \"x\"", false}, // one sign only
        {"- 1 48 \"x\"", false},
        {"1 -48 \"x\"", false},     // no sign before the ping
        {"0  48 \"Name\"", false},  // two blanks between the numbers
        {" 0 48 \"Name\"", false},  // leading blank
        {"0 4 \"", false},          // five characters
        {"0 48 \"", true},          // the opening quote may be the closing one
        {"0 48 \"Name\"   ", true}, // trailing blanks are trimmed
        {"0 48 Name", false},       // no quotes
        {"0 48 \"Name\" x", false}, // the quoted part must end the line
        {"0 4a \"Name\"", false},
        {"0 48\"Name\"", false},
        {"0 \"Name\"", false}, // no ping
        {"0 4 \"  ", true},    // long enough before trimming
        {"0 48  \"", false},   // two blanks before the quote
        {"a 48 \"x\"", false},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(IsPlayerLine(line), expected) << line.constData();
}

TEST(FilterPlayerLinesTest, SplitsAtEveryBreakAndKeepsLinesUnchanged)
{
    const QByteArray text =
        "\\mapname\\x\r\n0 48 \"A\"\n5 12 \"B C\"  \r-1 0 \"D\"\n\rjunk\n 1 2 \"E\"\n";
    EXPECT_EQ(FilterPlayerLines(text),
              (QByteArrayList{"0 48 \"A\"", "5 12 \"B C\"  ", "-1 0 \"D\""}));
    EXPECT_TRUE(FilterPlayerLines("").isEmpty());
}

TEST(SplitLinesTest, Breaks)
{
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (QByteArrayList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\rb"), (QByteArrayList{"a", "", "b"})); // LF CR is two breaks
    EXPECT_EQ(SplitLines("a\n"), (QByteArrayList{"a"}));
    EXPECT_EQ(SplitLines("a\n\n"), (QByteArrayList{"a", ""}));
}

TEST(WordAfterTest, Table)
{
    struct Case
    {
        QByteArray key;
        QByteArray text;
        int n;
        QByteArray expected;
    };
    const Case cases[] = {
        {"sv_maxclients", "mapname x\r\nsv_maxclients", 1,
         "sv_maxclients is the last word of the string"},
        {"sv_maxclients", "mapname x", 1, "Not Found"},
        {"k", "k 1 k 2 k 3", 2, "2"},
        {"k", "k 1 k 2", 3, "Not Found"},
        {"k", "k 1", 0, "Not Found"},
        {"k", "k 1", -1, "Not Found"},
        {"K", "k 1", 1, "Not Found"},      // case-sensitive
        {"k", "k \"\" x", 1, "Not Found"}, // empty quoted word
        {"mapname", "mapname\r\n\"ut4 abbey\"", 1, "ut4 abbey"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordAfter(c.key, c.text, c.n), c.expected) << c.text.constData();
}

TEST(RemoveAllTest, Table)
{
    const QByteArrayList colourThenQuote{"^7", "\""};
    EXPECT_EQ(RemoveAll("^\"7", colourThenQuote), "^7"); // code forms only after its entry ran
    EXPECT_EQ(RemoveAll("^\"7", {"\"", "^7"}), "");      // in the other order it goes
    EXPECT_EQ(RemoveAll("^^77x", {"^7"}), "x");          // nested code disappears entirely
    EXPECT_EQ(RemoveAll("aaa", {"aa"}), "a");
    EXPECT_EQ(RemoveAll("abc", {""}), "abc");
    EXPECT_EQ(RemoveAll("", {"a"}), "");
    EXPECT_EQ(RemoveAll("xaabby", {"ab"}), "xy");
}

// What deleting the first occurrence again and again leaves: the rule
// RemoveAll keeps, written the slow and obvious way.
QByteArray RemoveFirstUntilNone(QByteArray text, const QByteArrayList& entries)
{
    for (const QByteArray& entry : entries) {
        if (entry.isEmpty())
            continue;
        for (qsizetype at; (at = text.indexOf(entry)) >= 0;)
            text.remove(at, entry.size());
    }
    return text;
}

TEST(RemoveAllTest, LeavesWhatRemovingTheFirstOccurrenceUntilNoneIsLeftLeaves)
{
    // Every text of up to six letters from a small alphabet, against
    // entries whose occurrences overlap and nest.
    const QByteArrayList entryLists[] = {{"ab"},       {"aba"},     {"aab"},     {"abab"},
                                         {"^7", "\""}, {"a", "ab"}, {"ba", "ab"}};
    const char alphabet[] = "ab^7\"";
    for (const QByteArrayList& entries : entryLists) {
        for (int length = 0; length <= 6; ++length) {
            int combinations = 1;
            for (int i = 0; i < length; ++i)
                combinations *= 5;
            for (int k = 0; k < combinations; ++k) {
                QByteArray text;
                for (int i = 0, rest = k; i < length; ++i, rest /= 5)
                    text.append(alphabet[rest % 5]);
                ASSERT_EQ(RemoveAll(text, entries), RemoveFirstUntilNone(text, entries))
                    << text.constData() << " without " << entries.join(',').constData();
            }
        }
    }
}

// Hostile answers of 4 MB: each is cleaned in one pass over it (the work, not
// a clock, is what these bound: cleaning by deleting one occurrence at a time
// moves the rest of the answer for each one and runs for minutes here).
TEST(RemoveAllTest, HostileAnswersOfFourMegabytes)
{
    constexpr qsizetype kSize = 4 * 1024 * 1024;
    const QByteArrayList colours{"^0", "^1", "^2", "^3", "^4", "^5", "^6", "^7", "^8", "^9"};

    // A quote after every letter: half of it goes.
    QByteArray quotes;
    quotes.reserve(kSize);
    while (quotes.size() < kSize)
        quotes.append("a\"");
    EXPECT_EQ(RemoveAll(quotes, {"\""}), QByteArray(kSize / 2, 'a'));

    // Colour codes nested two million deep: each one's removal makes the next.
    const QByteArray nested = QByteArray(kSize / 2, '^') + QByteArray(kSize / 2, '7') + "end";
    EXPECT_EQ(RemoveAll(nested, colours), "end");

    // Codes and quotes side by side, as a reply cleaning meets them.
    QByteArray mixed;
    mixed.reserve(kSize);
    for (int i = 0; mixed.size() < kSize; ++i)
        mixed.append("^").append(char('0' + i % 10)).append("x\"");
    QByteArrayList reply{"\""};
    reply += colours;
    EXPECT_EQ(RemoveAll(mixed, reply), QByteArray(kSize / 4, 'x'));
}

TEST(TextBetweenTest, Table)
{
    EXPECT_EQ(TextBetween("a[b]c", "[", "]"), "b");
    EXPECT_EQ(TextBetween("a[bc", "[", "]"), ""); // no end marker: empty, not the rest
    EXPECT_EQ(TextBetween("abc]", "[", "]"), "");
    EXPECT_EQ(TextBetween("]a[b]", "[", "]"), "b"); // end searched after the start
    EXPECT_EQ(TextBetween("[]", "[", "]"), "");
    EXPECT_EQ(TextBetween("a[b]", "", "]"), "");
    EXPECT_EQ(TextBetween("<v>1.2</v><v>3</v>", "<v>", "</v>"), "1.2");
}

TEST(IsValidIPv4Test, Table)
{
    for (const char* valid : {"0.0.0.0", "255.255.255.255", "010.001.000.009", "127.0.0.1"})
        EXPECT_TRUE(IsValidIPv4(valid)) << valid;
    for (const char* invalid :
         {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1..2.3", ".1.2.3", "1.2.3.", "1234.1.1.1", "1.2.3.4 ",
          " 1.2.3.4", "", "1.2.3.4:27960", "localhost", "-1.2.3.4", "1.2.3.0256"})
        EXPECT_FALSE(IsValidIPv4(invalid)) << invalid;
}

TEST(DottedQuadTest, GroupsAreDecimalWhateverTheirLeadingZeros)
{
    struct Case
    {
        QByteArray text;
        std::optional<quint32> address;
        QByteArray plain;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u, "127.0.0.1"},
        {"127.0.0.010", 0x7F00000Au, "127.0.0.10"}, // ten, not octal eight
        {"127.0.0.08", 0x7F000008u, "127.0.0.8"},   // no octal parse to fail on
        {"192.168.001.010", 0xC0A8010Au, "192.168.1.10"},
        {"000.000.000.000", 0u, "0.0.0.0"},
        {"255.255.255.255", 0xFFFFFFFFu, "255.255.255.255"},
        // Anything that is not a valid dotted quad is left alone.
        {"0x7f.0.0.1", std::nullopt, "0x7f.0.0.1"},
        {"127.1", std::nullopt, "127.1"},
        {"256.0.0.1", std::nullopt, "256.0.0.1"},
        {"game.example", std::nullopt, "game.example"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DottedQuadAddress(c.text), c.address) << c.text.constData();
        EXPECT_EQ(PlainAddressText(c.text), c.plain) << c.text.constData();
    }
}

TEST(StringManagerTest, PosFromAndMarkers)
{
    const TStringManager sm;
    EXPECT_EQ(sm.PosFrom("b", "abcb", 0), 2);
    EXPECT_EQ(sm.PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(sm.PosFrom("b", "abcb", 5), 0); // text shorter than start
    EXPECT_EQ(sm.PosFrom("", "abc", 1), 0);
    EXPECT_EQ(sm.PosFrom("x", "abc", 1), 0);
    EXPECT_EQ(sm.TextAfterMarker("=", "key=value=x", 0), "value=x");
    EXPECT_EQ(sm.TextAfterMarker("#", "key=value", 0), "");
    EXPECT_EQ(sm.TextBeforeNth(".", "192.168.1.20", 3), "192.168.1");
    EXPECT_EQ(sm.TextBeforeNth(".", "192.168", 3), "192.168");
    EXPECT_EQ(sm.TextBeforeNth(".", "1.2.3", 0), "1"); // n below 1 counts as 1
    EXPECT_EQ(sm.TextBeforeNth("..", "a..b..c", 2), "a..b");
}

TEST(IntegerConversionTest, Table)
{
    const std::pair<QByteArray, std::optional<int>> cases[] = {
        {"27960", 27960},
        {"  27960", 27960},
        {"+5", 5},
        {"-5", -5},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"007", 7},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"27960 ", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12a", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"- 5", std::nullopt},
        {"Not Found", std::nullopt},
        {"$100000000", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ConvertInteger(text), expected) << text.constData();
    EXPECT_EQ(NotAnIntegerMessage("Not Found"),
              QStringLiteral("'Not Found' is not a valid integer value"));
}

} // namespace
