// SPDX-License-Identifier: GPL-3.0-or-later
#include "StorageTestSupport.h"

#include "storage/Colors.h"
#include "storage/IniFile.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "support/TestSupport.h"
#include "ui/common/QtColors.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace ot;
using ot::test::Printable;
using ot::test::ReadBytes;
using ot::test::WriteBytes;

namespace {

// Checks the settings file from single key lookups up to whole saves and loads of the program's
// settings. Most tests put exact bytes at the ini() path, call a reader or writer, then compare
// the returned values or the file's new bytes, so line ends, key order and spelling are part of
// the contract. The first tests fix the raw text and write rules; the later ones build on them for
// booleans, timeouts, colours, window place and endpoints. Within a test the steps share one file,
// so each write or replacement decides what the next read sees.
class SettingsFileTest : public ot::test::StorageTest
{
protected:
    // The path is built again at each call and creates nothing. ProgramFolderPaths expects
    // SettingsFilePath() to give this same path once the program folder is set.
    QString ini() const { return programFolder() + QStringLiteral("/settings.ini"); }
};

// Lookup ignores the case of section and key, trims the spaces around names and values, and falls
// back to the caller's default only when the key, its section or the file is absent.
TEST_F(SettingsFileTest, ReadRules)
{
    // Line ends are mixed on purpose: LF, CR LF and, around "Other Section", a lone CR. Were a
    // lone CR not a line end, the header and its "dup=other" would run together and the lookup of
    // that section below would fail.
    WriteBytes(ini(), "; a comment\n"
                      "[general]\r\n"
                      "  Game Exe Path  =   \"C:\\Games\\UrT\\Quake3-UrT.exe\"  \r\n"
                      "single='quoted'\n"
                      "inner=\"a\" and \"b\"\n"
                      "mixed=\"open'\n"
                      "empty=\n"
                      "dup=first\n"
                      "dup=second\n"
                      "long=" +
                          QByteArray(3000, 'v') +
                          "\n"
                          "[ Other Section ]\r"
                          "dup=other\r"
                          "[General]\n"
                          "late=ignored, the first section counts\n");
    const IniFile file(ini());
    // Spaces inside the key name count, while those around it do not. The value loses its outer
    // spaces first and then its quotes; the backslashes stay as they are, with no escape handling.
    EXPECT_EQ(file.readText("GENERAL", "game exe path"), "C:\\Games\\UrT\\Quake3-UrT.exe");
    EXPECT_EQ(file.readText("General", "Single"), "quoted");
    // Quotes are judged by the first and last character alone, not by pairing them inside the
    // text. So "a" and "b" loses only its outermost two marks and becomes a" and "b.
    EXPECT_EQ(file.readText("General", "inner"), "a\" and \"b");
    // A double quote at the start and a single one at the end are no pair, so both stay.
    EXPECT_EQ(file.readText("General", "mixed"), "\"open'");
    // A key that is present but empty gives an empty text, not the default. Callers that want a
    // default for an empty value must handle that themselves.
    EXPECT_EQ(file.readText("General", "empty", "default"), "");
    EXPECT_EQ(file.readText("General", "dup"), "first");
    // The 3000 characters written are cut to kIniValueLimit; an overlong value is shortened, not
    // refused.
    EXPECT_EQ(file.readText("General", "long").size(), kIniValueLimit);
    EXPECT_EQ(file.readText("other section", "DUP"), "other");
    EXPECT_EQ(file.readText("General", "missing", "def"), "def");
    EXPECT_EQ(file.readText("Nowhere", "dup", "def"), "def");
    // A second section of the same name is not merged into the first. "late" stands only under the
    // second one, so it counts as missing.
    EXPECT_EQ(file.readText("General", "late", "def"), "def");
    EXPECT_EQ(file.readText("General", "; a comment", "def"), "def");
    EXPECT_EQ(IniFile(ini() + QStringLiteral(".missing")).readText("General", "dup", "d"), "d");
}

// A write changes or adds one key and leaves comments, unknown keys and the order of lines alone,
// but it puts CR LF at the end of every line.
TEST_F(SettingsFileTest, WritesInPlaceKeepingEverythingElse)
{
    WriteBytes(ini(), "; kept comment\n"
                      "[General]\n"
                      "Unknown Key=stays\n"
                      "game exe path=old.exe\n"
                      "\n"
                      "[Colors]\n"
                      "; colours below\n"
                      "Console BG Color=clBlack\n");
    // One object makes all five writes, so each must build on the result of those before it; a
    // stale copy of the file would lose the earlier keys.
    IniFile file(ini());
    // The existing line is found whatever its case and rewritten where it stands, with the
    // caller's spelling of the key: "game exe path=old.exe" becomes "Game Exe Path=new.exe". The
    // section header keeps the file's spelling, though GENERAL was asked for.
    ASSERT_TRUE(file.writeText("GENERAL", "Game Exe Path", "new.exe").ok());
    // A new key goes after the last filled line of its section, before the blank line that parts
    // it from the next one.
    ASSERT_TRUE(file.writeText("General", "Status On Connect", "1").ok());
    ASSERT_TRUE(file.writeText("Colors", "Console Font Color", "clWhite").ok());
    // A section that does not exist yet is added at the end of the file, with a blank line before
    // it.
    ASSERT_TRUE(file.writeText("Messages", "Show Vote Warning", "1").ok());
    // The value is cut at its first line break and the write still succeeds. Written whole, "line
    // two" would become a line of its own in the file.
    ASSERT_TRUE(file.writeText("General", "Multi", "line one\r\nline two").ok());
    EXPECT_EQ(ReadBytes(ini()), "; kept comment\r\n"
                                "[General]\r\n"
                                "Unknown Key=stays\r\n"
                                "Game Exe Path=new.exe\r\n"
                                "Status On Connect=1\r\n"
                                "Multi=line one\r\n"
                                "\r\n"
                                "[Colors]\r\n"
                                "; colours below\r\n"
                                "Console BG Color=clBlack\r\n"
                                "Console Font Color=clWhite\r\n"
                                "\r\n"
                                "[Messages]\r\n"
                                "Show Vote Warning=1\r\n");

    // The file is created by the first write; the folder never is.
    QFile::remove(ini());
    // An empty value is written as "Game Exe Path=" and does not remove the key, in keeping with
    // the reader's difference between empty and missing.
    ASSERT_TRUE(IniFile(ini()).writeText("General", "Game Exe Path", "").ok());
    EXPECT_EQ(ReadBytes(ini()), "[General]\r\nGame Exe Path=\r\n");
    const QString noFolder = m_root.filePath(QStringLiteral("gone/settings.ini"));
    EXPECT_FALSE(IniFile(noFolder).writeText("General", "Game Exe Path", "x").ok());
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("gone"))));
}

TEST_F(SettingsFileTest, FailedWriteSaysUnableToWriteAndKeepsTheFile)
{
    const QString impossible = impossiblePath(QStringLiteral("settings.ini"));
    const WriteResult result = IniFile(impossible).writeBool("General", "Status On Connect", true);
    // The message carries the absolute path with the platform's own separators, so the expected
    // text has to be built the same way.
    EXPECT_EQ(result.error, QStringLiteral("Unable to write to ") +
                                QDir::toNativeSeparators(QFileInfo(impossible).absoluteFilePath()));

    WriteBytes(ini(), "[General]\r\nGame Exe Path=keep.exe\r\n");
    WriteResult failed;
    {
        // The inner block confines the limit to this one write, so that the steps after it run
        // without it. The 4000 bytes of the value alone exceed the 1024 allowed, which makes the
        // write fail for want of room rather than for a bad path.
        ot::test::ScopedFileSizeLimit limit(1024);
        failed = IniFile(ini()).writeText("General", "Game Exe Path", QByteArray(4000, 'x'));
    }
    EXPECT_EQ(failed.error,
              QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(ini()));
    // The old bytes survive, so the file must not be emptied or overwritten before the new content
    // is complete.
    EXPECT_EQ(ReadBytes(ini()), "[General]\r\nGame Exe Path=keep.exe\r\n");
    // The listing also proves that the failed write leaves no partial or temporary file beside the
    // settings.
    EXPECT_EQ(Entries(programFolder()),
              (QStringList{QStringLiteral("data"), QStringLiteral("settings.ini")}));

    // A save stops at the first key that fails: nothing after it is written.
    ProgramSettings settings;
    // The path is the first key saved and is too long for the limit. The status key alone would
    // fit in 1024 bytes, so its absence afterwards shows that the save stopped, not that a second
    // write failed too.
    settings.gameExePath = QString(4000, QLatin1Char('x'));
    settings.statusOnConnect = true;
    {
        ot::test::ScopedFileSizeLimit limit(1024);
        EXPECT_FALSE(SaveProgramSettings(settings, ini()).ok());
    }
    EXPECT_EQ(ReadBytes(ini()), "[General]\r\nGame Exe Path=keep.exe\r\n");
}

TEST_F(SettingsFileTest, Booleans)
{
    // Two expected results are needed because unreadable text gives back whatever default the
    // caller passed: false and true differ for such text and agree for a readable number.
    struct Case
    {
        QByteArray stored;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    };
    // The text must be one whole integer, with spaces around it allowed and "$" or "0x" for
    // hexadecimal. Zero is false and any other number true: "-1" and "$10" are true, "0x0" is
    // false. Words, fractions, a lone "$" and 99999999999, which does not fit 32 bits, are
    // unreadable, so even "true" gives the default.
    const QList<Case> cases{
        {"1", true, true},     {"0", false, false}, {"2", true, true},
        {"-1", true, true},    {"$10", true, true}, {"0x0", false, false},
        {"0X1F", true, true},  {" 1 ", true, true}, {"yes", false, true},
        {"true", false, true}, {"", false, true},   {"1.0", false, true},
        {"1 2", false, true},  {"$", false, true},  {"99999999999", false, true},
    };
    for (const Case& c : cases) {
        WriteBytes(ini(), "[General]\r\nStatus On Connect=" + c.stored + "\r\n");
        const IniFile file(ini());
        EXPECT_EQ(file.readBool("General", "Status On Connect", false), c.whenDefaultFalse)
            << c.stored.toStdString();
        EXPECT_EQ(file.readBool("General", "Status On Connect", true), c.whenDefaultTrue)
            << c.stored.toStdString();
        // LoadProgramSettings reads this key with false as its default, so it must agree with the
        // first column.
        EXPECT_EQ(LoadProgramSettings(ini()).statusOnConnect, c.whenDefaultFalse);
    }
    EXPECT_TRUE(IniFile(ini()).readBool("General", "Missing", true));
    ASSERT_TRUE(IniFile(ini()).writeBool("General", "Status On Connect", true).ok());
    // Read as raw text, because readBool would accept many other spellings and not show that
    // exactly "1" was stored.
    EXPECT_EQ(IniFile(ini()).readText("General", "Status On Connect"), "1");
    ASSERT_TRUE(IniFile(ini()).writeBool("General", "Status On Connect", false).ok());
    EXPECT_EQ(IniFile(ini()).readText("General", "Status On Connect"), "0");
}

TEST_F(SettingsFileTest, ReceiveTimeoutDigitsRule)
{
    // The digits of the text are gathered, everything else is skipped, and the number is held to
    // 1500..5000. So "3.000" gives 3000, "-2000 ms" loses its sign, and "2,5 s" becomes 25 and is
    // raised to 1500. No digits at all also gives 1500, and a number too large to hold gives 5000.
    const QList<std::pair<QByteArray, int>> cases{
        {"2000 milliseconds", 2000},
        {"900 milliseconds", 1500},
        {"4950 milliseconds", 4950},
        {"9999 milliseconds", 5000},
        {"1500", 1500},
        {"-2000 ms", 2000},
        {"2,5 s", 1500},
        {"3.000", 3000},
        {"abc", 1500},
        {"", 1500},
        {"0", 1500},
        {"99999999999999999999", 5000},
    };
    for (const auto& [text, ms] : cases) {
        EXPECT_EQ(ReceiveTimeoutFromText(text), ms) << text.toStdString();
        WriteBytes(ini(), "[General]\r\nReceive Timeout=" + text + "\r\n");
        const ProgramSettings s = LoadProgramSettings(ini());
        EXPECT_EQ(s.receiveTimeoutMs, ms) << text.toStdString();
        // The text is kept as it stood in the file even where the number was changed: "900
        // milliseconds" stays beside 1500.
        EXPECT_EQ(s.receiveTimeoutText, text);
    }
    EXPECT_EQ(ReceiveTimeoutText(2500), "2500 milliseconds");
}

TEST_F(SettingsFileTest, ColourTexts)
{
    // Colour values hold red in the lowest byte and blue in the highest of the three, the reverse
    // of the usual RRGGBB: clRed is 0x0000FF and clBlue 0xFF0000.
    const QList<std::pair<QByteArray, ColorValue>> table{
        {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
        {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
        {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
        {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    };
    for (const auto& [name, value] : table) {
        EXPECT_EQ(TextToColor(name), value) << name.toStdString();
        EXPECT_EQ(TextToColor(name.toUpper()), value) << name.toStdString();
        // Writing prefers a name from this table and gives its exact spelling; a colour without a
        // name becomes "$00" and six hexadecimal digits.
        EXPECT_EQ(ColorToText(value), name);
    }
    EXPECT_EQ(TextToColor("ClWhite"), 0xFFFFFFu);
    EXPECT_EQ(ColorToText(RgbColor(255, 255, 255)), "clWhite");
    // Red 1, green 2 and blue 3 come out as 03 02 01, since blue is written first.
    EXPECT_EQ(ColorToText(RgbColor(1, 2, 3)), "$00030201");
    EXPECT_EQ(ColorToText(RgbColor(26, 26, 26)), "$001A1A1A");
    EXPECT_EQ(TextToColor("$00030201"), RgbColor(1, 2, 3));
    EXPECT_EQ(TextToColor("$001a1a1a"), 0x1A1A1Au);
    // Plain decimal is read too: 16777215 is 0xFFFFFF.
    EXPECT_EQ(TextToColor("16777215"), 0xFFFFFFu);
    EXPECT_EQ(TextToColor("clNone"), kColorNone);
    EXPECT_EQ(TextToColor("cldefault"), kColorDefault);
    EXPECT_EQ(ColorToText(kColorNone), "clNone");
    // The whole text must be readable, so "12abc" and "clWhite2" fail instead of giving their
    // leading part. Hexadecimal needs "$" here; the "0x" form that booleans accept is refused.
    for (const QByteArray bad : {"", "white", "#FFFFFF", "0x00FF00", "$", "12abc", "clWhite2"})
        EXPECT_FALSE(TextToColor(bad).has_value()) << bad.toStdString();

    // Every theme name the reader knows gives a plain colour.
    for (const char* theme :
         {"clBtnFace",       "clWindow",       "clWindowText",     "clHighlight",
          "clHighlightText", "clBtnText",      "clBtnShadow",      "clBtnHighlight",
          "clGrayText",      "clInfoBk",       "clInfoText",       "clMenu",
          "clMenuText",      "clScrollBar",    "clActiveCaption",  "clInactiveCaption",
          "clCaptionText",   "clActiveBorder", "clInactiveBorder", "clAppWorkSpace",
          "clBackground",    "clWindowFrame"}) {
        const std::optional<ColorValue> color = TextToColor(theme);
        // This has to stop the test on failure, because the next check dereferences the optional.
        ASSERT_TRUE(color.has_value()) << theme;
        EXPECT_TRUE(IsPlainColor(*color)) << theme;
    }
    EXPECT_EQ(TextToColor("clWindow"), 0xFFFFFFu);
    // A theme name does not survive a round trip: it is turned into a fixed colour on reading, and
    // the writer then finds that colour's own name.
    EXPECT_EQ(ColorToText(*TextToColor("clWindow")), "clWhite");

    EXPECT_EQ(ToQColor(RgbColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), RgbColor(1, 2, 3));
    // The two special values stay apart in Qt as well: none becomes a fully transparent colour,
    // default an invalid one.
    EXPECT_EQ(ToQColor(kColorNone).alpha(), 0);
    EXPECT_FALSE(ToQColor(kColorDefault).isValid());
}

TEST_F(SettingsFileTest, ProgramSettingsDefaultsAndRoundTrip)
{
    // No file, and a file without [Colors]: the defaults.
    for (const bool withFile : {false, true}) {
        // The first pass runs with no file at all, and the second with one that sets only the game
        // path; everything else must come out the same.
        if (withFile)
            WriteBytes(ini(), "[General]\r\nGame Exe Path=q3.exe\r\n");
        const ProgramSettings s = LoadProgramSettings(ini());
        EXPECT_EQ(s.consoleBgColor, RgbColor(26, 26, 26));
        EXPECT_EQ(s.consoleFontColor, RgbColor(255, 255, 255));
        EXPECT_EQ(ConsoleBgQColor(s), QColor(26, 26, 26));
        EXPECT_FALSE(s.statusOnConnect);
        EXPECT_EQ(s.receiveTimeoutMs, 1500);
        EXPECT_EQ(s.receiveTimeoutText, "1500 milliseconds");
        EXPECT_EQ(s.gameExePath, withFile ? QStringLiteral("q3.exe") : QString());
    }

    // Unreadable or non-plain colour texts give the key's default.
    WriteBytes(ini(),
               "[Colors]\r\nConsole BG Color=purple-ish\r\nConsole Font Color=clDefault\r\n");
    ProgramSettings s = LoadProgramSettings(ini());
    EXPECT_EQ(s.consoleBgColor, kDefaultConsoleBgColor);
    EXPECT_EQ(s.consoleFontColor, kDefaultConsoleFontColor);
    // The negative number has bits set above the 24 of a plain colour, so it falls back to the
    // default. clBtnFace is accepted, because the reader resolves it to a plain grey.
    WriteBytes(ini(), "[Colors]\r\nConsole BG Color=-16777201\r\nConsole Font Color=clBtnFace\r\n");
    s = LoadProgramSettings(ini());
    EXPECT_EQ(s.consoleBgColor, kDefaultConsoleBgColor);
    EXPECT_EQ(s.consoleFontColor, RgbColor(240, 240, 240));

    // Saved in order into a file with the user's own lines, and read back.
    WriteBytes(ini(), "; my settings\r\n[Endpoints]\r\nUpdateEndpoint=https://u.example/\r\n");
    // Starting from a fresh object gives the fields not set below their defaults, which is where
    // the Console, Player History and Overview values in the expected file come from.
    s = ProgramSettings{};
    s.gameExePath = QStringLiteral("/opt/urt/Quake3-UrT");
    s.statusOnConnect = true;
    // Only the number is set, and the file gets "2500 milliseconds", so the save builds its text
    // from receiveTimeoutMs and not from receiveTimeoutText.
    s.receiveTimeoutMs = 2500;
    s.consoleBgColor = RgbColor(1, 2, 3);
    s.consoleFontColor = RgbColor(255, 255, 255);
    s.playerSlots = false;
    s.answerSilenceMs = 300;
    ASSERT_TRUE(SaveProgramSettings(s, ini()).ok());
    // The whole file is compared, which fixes the order of sections and keys and shows that a save
    // writes defaults out too. The user's comment and [Endpoints] stay ahead of the new sections.
    EXPECT_EQ(ReadBytes(ini()), "; my settings\r\n"
                                "[Endpoints]\r\n"
                                "UpdateEndpoint=https://u.example/\r\n"
                                "\r\n"
                                "[General]\r\n"
                                "Game Exe Path=/opt/urt/Quake3-UrT\r\n"
                                "Status On Connect=1\r\n"
                                "Receive Timeout=2500 milliseconds\r\n"
                                "Player Slots=0\r\n"
                                "Answer Silence=300\r\n"
                                "\r\n"
                                "[Colors]\r\n"
                                "Console BG Color=$00030201\r\n"
                                "Console Font Color=clWhite\r\n"
                                "\r\n"
                                "[Console]\r\n"
                                "Command History=1\r\n"
                                "Session Log=1\r\n"
                                "\r\n"
                                "[Player History]\r\n"
                                "Record Players=1\r\n"
                                "Keep Days=90\r\n"
                                "Watchlist Sound=1\r\n"
                                "Max Size MB=500\r\n"
                                "\r\n"
                                "[Overview]\r\n"
                                "Poll Seconds=10\r\n");
    const ProgramSettings slotsBack = LoadProgramSettings(ini());
    EXPECT_FALSE(slotsBack.playerSlots);
    EXPECT_EQ(slotsBack.answerSilenceMs, 300);
    // Answer Silence: 0 or less is off, nonsense the default, the rest held to
    // 20..1000.
    for (const auto& [text, ms] : {std::pair<QByteArray, int>{"0", 0},
                                   {"abc", kDefaultAnswerSilenceMs},
                                   {"", kDefaultAnswerSilenceMs},
                                   {"-5", 0},
                                   {"5", 20},
                                   {"250", 250},
                                   {"1500", 1000}})
        EXPECT_EQ(AnswerSilenceFromText(text), ms) << text.constData();
    // Quick answers are on by default, also for a file of an earlier version
    // that had them off; that version's own silence is kept.
    for (const auto& [lines, ms] : {std::pair<QByteArray, int>{"", kDefaultAnswerSilenceMs},
                                    {"Quick Answer Silence=0\r\n", kDefaultAnswerSilenceMs},
                                    {"Quick Answer Silence=300\r\n", 300},
                                    {"Quick Answer Silence=300\r\nAnswer Silence=0\r\n", 0}}) {
        WriteBytes(ini(), "[General]\r\n" + lines);
        // "Answer Silence" decides whenever it is present, so its 0 beats an older 300 and means
        // off. The older key's own 0 does not mean off but gives the default.
        EXPECT_EQ(LoadProgramSettings(ini()).answerSilenceMs, ms) << lines.constData();
    }
    // s still holds the values set before the first save, while the file was replaced by the loop
    // above, so this save has to write them all again.
    ASSERT_TRUE(SaveProgramSettings(s, ini()).ok());
    const ProgramSettings back = LoadProgramSettings(ini());
    EXPECT_EQ(back.gameExePath, s.gameExePath);
    EXPECT_TRUE(back.statusOnConnect);
    EXPECT_EQ(back.receiveTimeoutMs, 2500);
    EXPECT_EQ(back.consoleBgColor, s.consoleBgColor);
    EXPECT_EQ(back.consoleFontColor, s.consoleFontColor);

    // The console's records are on unless a key says otherwise.
    EXPECT_TRUE(back.commandHistory && back.sessionLog);
    WriteBytes(ini(), "[Console]\r\nSession Log=0\r\n");
    // The file now holds nothing but "Session Log=0", so the command history and the player
    // history values checked below come from defaults.
    s = LoadProgramSettings(ini());
    EXPECT_TRUE(s.commandHistory);
    EXPECT_FALSE(s.sessionLog);

    // The player history records and keeps 90 days unless told otherwise;
    // a number of days out of range is held to 1..3650.
    EXPECT_TRUE(s.recordPlayers && s.watchlistSound);
    EXPECT_EQ(s.historyDays, 90);
    for (const auto& [text, days] :
         {std::pair<QByteArray, int>{"30", 30}, {"0", 1}, {"99999", 3650}, {"many", 90}}) {
        // The limits apply to numbers only: "0" is raised to 1 and does not turn the history off,
        // "99999" is lowered to 3650, and "many" is no number and gives 90.
        WriteBytes(ini(), "[Player History]\r\nRecord Players=0\r\nKeep Days=" + text +
                              "\r\nWatchlist Sound=0\r\n");
        s = LoadProgramSettings(ini());
        EXPECT_EQ(s.historyDays, days) << text.constData();
        EXPECT_FALSE(s.recordPlayers);
        EXPECT_FALSE(s.watchlistSound);
    }
    // Its size is bound to 500 MB unless told otherwise, held to 10..100000.
    EXPECT_EQ(ProgramSettings().historyMaxMb, 500);
    for (const auto& [text, mb] : {std::pair<QByteArray, int>{"2000", 2000},
                                   {"1", 10},
                                   {"9999999", 100000},
                                   {"lots", 500}}) {
        WriteBytes(ini(), "[Player History]\r\nMax Size MB=" + text + "\r\n");
        s = LoadProgramSettings(ini());
        EXPECT_EQ(s.historyMaxMb, mb) << text.constData();
        ASSERT_TRUE(SaveProgramSettings(s, ini()).ok());
        // A save stores the held number, not the user's text: "9999999" is replaced by 100000 and
        // "lots" by 500.
        EXPECT_TRUE(ReadBytes(ini()).contains("Max Size MB=" + QByteArray::number(mb) + "\r\n"));
    }
}

TEST_F(SettingsFileTest, MainWindowPlaceRoundTripAndEarlierFiles)
{
    // A file of an earlier version: nothing to restore, nothing else lost.
    WriteBytes(ini(), "[General]\r\nStatus On Connect=1\r\n");
    EXPECT_FALSE(ReadMainWindowPlace(ini()).has_value());

    MainWindowPlace place;
    // The negative left edge is deliberate: a window on a screen left of the main one has such a
    // position, so the sign must survive.
    place.geometry = QRect(-120, 40, 1400, 900);
    place.maximized = true;
    place.splitter = {420, 960};
    place.playerColumns = {40, 40, 170, 34, 72, 96};
    ASSERT_TRUE(WriteMainWindowPlace(place, ini()).ok());
    // The new section is added behind the existing lines, which stay byte for byte as they were.
    EXPECT_TRUE(ReadBytes(ini()).startsWith("[General]\r\nStatus On Connect=1\r\n"));
    EXPECT_TRUE(ReadBytes(ini()).contains("[Main Window]\r\nLeft=-120\r\nTop=40\r\n"
                                          "Width=1400\r\nHeight=900\r\nMaximized=1\r\n"
                                          "Splitter=420,960\r\n"
                                          "Player Columns=40,40,170,34,72,96\r\n"));
    const auto read = ReadMainWindowPlace(ini());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->geometry, place.geometry);
    EXPECT_TRUE(read->maximized);
    EXPECT_EQ(read->splitter, place.splitter);
    EXPECT_EQ(read->playerColumns, place.playerColumns);
    EXPECT_TRUE(LoadProgramSettings(ini()).statusOnConnect);

    // Unreadable parts: no place without a size; lists that cannot be read
    // are empty and the rest stays.
    const struct
    {
        QByteArray section;
        bool placeRead;
        QList<int> splitter;
    } cases[] = {
        {"[Main Window]\r\nLeft=1\r\nTop=2\r\nWidth=0\r\nHeight=600\r\n", false, {}},
        {"[Main Window]\r\nLeft=x\r\nTop=2\r\nWidth=900\r\nHeight=600\r\n", false, {}},
        {"[Main Window]\r\nLeft=1\r\nTop=2\r\nWidth=900\r\nHeight=600\r\n"
         "Splitter=10,-4\r\n",
         true,
         {}},
        {"[main window]\r\nleft=1\r\ntop=2\r\nwidth=900\r\nheight=600\r\n"
         "splitter= 300 , 590\r\n",
         true,
         {300, 590}},
    };
    // A width of 0 or an unreadable "Left" voids the whole place. A bad list costs only itself:
    // "10,-4" gives an empty splitter, without keeping the 10, while the geometry is still read.
    // The last case shows that lower-case names and spaces around list entries are accepted.
    for (const auto& c : cases) {
        WriteBytes(ini(), c.section);
        const auto got = ReadMainWindowPlace(ini());
        ASSERT_EQ(got.has_value(), c.placeRead) << c.section.constData();
        if (got) {
            EXPECT_EQ(got->splitter, c.splitter) << c.section.constData();
            // None of the cases has a "Player Columns" or "Maximized" key, so a readable place
            // must report no columns and not maximized.
            EXPECT_TRUE(got->playerColumns.isEmpty());
            EXPECT_FALSE(got->maximized);
        }
    }
}

TEST_F(SettingsFileTest, EndpointsAndVoteWarning)
{
    // No settings have been written yet, so this also covers the missing file: empty endpoints and
    // no vote warning, with no error to handle.
    Endpoints e = ReadEndpoints(ini());
    EXPECT_TRUE(e.updateEndpoint.isEmpty());
    EXPECT_TRUE(e.geoIpEndpoint.isEmpty());
    EXPECT_TRUE(e.supportAddress.isEmpty());
    EXPECT_FALSE(ReadShowVoteWarning(ini()));

    // The general text rules hold for endpoints as well: names in any case, spaces around "=", and
    // quotes taken off. A key with nothing behind it reads the same as a missing one.
    WriteBytes(ini(), "[endpoints]\nupdateendpoint = https://updates.example.org/ostrel/\n"
                      "GeoIpEndpoint=\"https://geoip.example.org/\"\nSupportAddress=\n");
    e = ReadEndpoints(ini());
    EXPECT_EQ(e.updateEndpoint, QStringLiteral("https://updates.example.org/ostrel/"));
    EXPECT_EQ(e.geoIpEndpoint, QStringLiteral("https://geoip.example.org/"));
    EXPECT_TRUE(e.supportAddress.isEmpty());

    ASSERT_TRUE(WriteShowVoteWarning(true, ini()).ok());
    EXPECT_TRUE(ReadShowVoteWarning(ini()));
    EXPECT_TRUE(ReadBytes(ini()).endsWith("[Messages]\r\nShow Vote Warning=1\r\n"));
}

TEST_F(SettingsFileTest, ProgramFolderPaths)
{
    // Without a folder set, the choice between the executable's folder and
    // the user's is the program's own (see ProgramFolderTest).
    const QString chosen = ProgramFolder();
    SetProgramFolder(programFolder());
    EXPECT_EQ(SettingsFilePath(), programFolder() + QStringLiteral("/settings.ini"));
    EXPECT_EQ(DataFilePath(QString::fromLatin1(kServersFile)),
              dataFile(QStringLiteral("servers.db")));
    // Called without a path, the write goes to SettingsFilePath(), so it must come after
    // SetProgramFolder; otherwise it would go to the program's own folder.
    ASSERT_TRUE(WriteShowVoteWarning(true).ok());
    EXPECT_TRUE(QFileInfo::exists(ini()));
    // An empty folder withdraws the override and brings back the earlier choice. The setting
    // outlives the calls above, so leaving it would keep pointing later calls at this test's
    // folder.
    SetProgramFolder(QString());
    EXPECT_EQ(ProgramFolder(), chosen);
}

} // namespace
