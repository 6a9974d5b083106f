// SPDX-License-Identifier: GPL-3.0-or-later
// The release descriptor's markers, the version comparison and the small
// rules of the download log.
#include "support/TestSupport.h"

#include "update/DownloadHelpers.h"
#include "update/ReleaseDescriptor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Checks the pure rules behind an update through tables of input and expected output: how a
// descriptor splits into fields, when a release counts as newer, and how sizes, percentages, file
// names and digests come out. Inside the loops the value checks are EXPECTs, so a wrong row is
// reported and the remaining rows still run. No test here needs a server or an event loop; only
// the MD5 test touches the disk, in a temporary folder. The digest rules join up across tests:
// ExpectedDigest supplies one side of the comparison and FileMd5Hex the other.
TEST(ReleaseDescriptorTest, FieldsFollowTheirMarkers)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        // Expected bytes exactly as parsed, with blanks and a stray CR kept. An empty value stands
        // for a field that was not found or not properly ended.
        QByteArray version, required, md5, released;
        // True only when required is " Yes " with both blanks; the row giving "Yes" expects false.
        bool isRequired;
    };
    const QByteArray digest = "0123456789ABCDEF0123456789ABCDEF";
    // Each field has its own end. Version runs to the LF, required to the opening parenthesis, and
    // released to the end of the text, later lines included. A missing end mark empties the field:
    // "Required: Yes" followed by a line break but no parenthesis gives nothing.
    const Case cases[] = {
        {"natural order",
         "Version: 1.5.2.0\nRequired: Yes (security fix)\nMD5: " + digest +
             "\nReleased: 2024-05-01\nNotes here\n",
         "1.5.2.0", " Yes ", digest, " 2024-05-01\nNotes here\n", true},
        {"No is not required",
         "Version: 1.5.2.0\nRequired: No (optional)\nReleased: x",
         "1.5.2.0",
         " No ",
         {},
         " x",
         false},
        {"Yes without its blanks", "Version: 1\nRequired:Yes(remark)\n", "1", "Yes", {}, {}, false},
        {"no parenthesis", "Required: Yes \nVersion: 2\n", "2", {}, {}, {}, false},
        {"CR LF keeps the CR in the version",
         "Version: 1.5.1.0\r\nMD5: " + digest + "\r\n",
         "1.5.1.0\r",
         {},
         digest,
         {},
         false},
        {"version without LF is empty", "Version: 1.5.2.0", {}, {}, {}, {}, false},
        {"markers are case-sensitive",
         "version: 1.5.2.0\nrequired: Yes (x)\nreleased: y",
         {},
         {},
         {},
         {},
         false},
        {"only the first occurrence counts",
         "Version: 1\nVersion: 2\nReleased: a\nReleased: b",
         "1",
         {},
         {},
         " a\nReleased: b",
         false},
        {"Version needs its blank", "Version:1.5.2.0\n", {}, {}, {}, {}, false},
        {"MD5 as the last line without a break", "MD5: " + digest, {}, {}, {}, {}, false},
        {"empty text", {}, {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        const ReleaseDescriptor d = ReleaseDescriptor::parse(c.text);
        EXPECT_EQ(d.version, c.version) << c.name;
        EXPECT_EQ(d.required, c.required) << c.name;
        EXPECT_EQ(d.md5, c.md5) << c.name;
        EXPECT_EQ(d.released, c.released) << c.name;
        EXPECT_EQ(d.isRequired(), c.isRequired) << c.name;
    }
}

TEST(ReleaseDescriptorTest, NewerIsAnOrdinalComparisonWithoutDots)
{
    struct Case
    {
        QByteArray installed, latest;
        bool newer;
    };
    const Case cases[] = {
        {"1.5.1.0", "1.5.2.0", true},
        {"1.5.1.0", "1.5.1.0", false},
        {"1.5.1.0", "1.6", true},
        {"1.5.1.0", "1.10.0.0", false},
        {"1.5.1.0", "1.5.1.0\r", true},
        {"1.5.1.0", "", false},
        {"1.5.1.0", "1.5.0.9", false},
        {"1.5.1.0", "151", false},
        {"", "0", true},
        // Bytes compare unsigned: a high byte sorts above every digit.
        {"1.5.1.0", "1.5.1.\xE9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerRelease(c.installed, c.latest), c.newer)
            << c.installed.constData() << " vs " << test::Printable(c.latest).toStdString();
}

TEST(ReleaseDescriptorTest, StoredTextHasCrLfAndYieldsTheExpectedDigest)
{
    struct Case
    {
        QByteArray text, normalised, digest;
    };
    // A lone CR or a lone LF becomes CR LF and an existing pair stays as it is, so CR CR LF turns
    // into two breaks, not three. The short digests show that ExpectedDigest checks no length and
    // keeps the letter case.
    const Case cases[] = {
        {"Version: 1\nMD5: ABC\nReleased:", "Version: 1\r\nMD5: ABC\r\nReleased:", "ABC"},
        {"MD5: ABC\r\nx", "MD5: ABC\r\nx", "ABC"},
        {"MD5: ABC\rx\r\r\n", "MD5: ABC\r\nx\r\n\r\n", "ABC"},
        {"MD5: ABC", "MD5: ABC", {}},           // no break after the last line
        {"Version: 1\n", "Version: 1\r\n", {}}, // no MD5 field
        {"MD5: abc\n", "MD5: abc\r\n", "abc"},
    };
    for (const Case& c : cases) {
        const QByteArray stored = NormaliseLineBreaks(c.text);
        EXPECT_EQ(stored, c.normalised) << test::Printable(c.text).toStdString();
        // The digest is taken from the normalised text, not from the raw input.
        EXPECT_EQ(ExpectedDigest(stored), c.digest) << test::Printable(c.text).toStdString();
    }
}

TEST(DownloadHelpersTest, FormatByteSizeUsesTheLargestUnitBelowTheCount)
{
    // Fixed locales keep the decimal sign independent of the machine that runs the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        qint64 bytes;
        const char* english;
        const char* german;
    };
    // A unit is used only when the count is above it, so 1024 stays in bytes and 1025 becomes 1
    // KB. At most two decimals are shown and trailing zeros are dropped: 1234567 / 1048576 is
    // 1.177, shown as 1.18, and 2147483647 rounds up to 2 GB.
    const Case cases[] = {
        {512, "512 bytes", "512 bytes"},    {0, "0 bytes", "0 bytes"},
        {1024, "1024 bytes", "1024 bytes"}, {1025, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},         {2048, "2 KB", "2 KB"},
        {1048576, "1024 KB", "1024 KB"},    {1048577, "1 MB", "1 MB"},
        {3407872, "3.25 MB", "3,25 MB"},    {1073741824, "1024 MB", "1024 MB"},
        {1073741825, "1 GB", "1 GB"},       {2147483647, "2 GB", "2 GB"},
        {1288490189, "1.2 GB", "1,2 GB"},   {1234567, "1.18 MB", "1,18 MB"},
        {10239999, "9.77 MB", "9,77 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes, english), QLatin1String(c.english)) << c.bytes;
        EXPECT_EQ(FormatByteSize(c.bytes, german), QLatin1String(c.german)) << c.bytes;
    }
}

TEST(DownloadHelpersTest, PercentIsRoundedHalfUpAndClamped)
{
    struct Case
    {
        qint64 received, total;
        int percent;
    };
    // 5 of 1000 is 0.5 % and rounds to 1, while 4 of 1000 rounds to 0. 999 of 1000 already gives
    // 100, so 100 does not prove that the transfer is complete. A total of zero or below, such as
    // the -1 of an unknown length, gives 0. The last row has counts beyond 32 bits.
    const Case cases[] = {
        {0, 0, 0},         {500, 0, 0},
        {500, -1, 0},      {0, 1000, 0},
        {450, 1000, 45},   {5, 1000, 1},
        {4, 1000, 0},      {1, 200, 1},
        {1, 201, 0},       {999, 1000, 100},
        {1000, 1000, 100}, {2000, 1000, 100},
        {-5, 1000, 0},     {1, 3, 33},
        {2, 3, 67},        {Q_INT64_C(3000000000), Q_INT64_C(4000000000), 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.total), c.percent)
            << c.received << " of " << c.total;
}

TEST(DownloadHelpersTest, UrlFileNameIsTheTextAfterTheLastSlash)
{
    EXPECT_EQ(UrlFileName(QStringLiteral(
                  "https://example.org/ostrelrcon/releases/Ostrel_Tarvex_Setup.exe")),
              QStringLiteral("Ostrel_Tarvex_Setup.exe"));
    EXPECT_EQ(UrlFileName(QStringLiteral("plain")), QStringLiteral("plain"));
    // An address ending in a slash has no file name, so a caller can get an empty result.
    EXPECT_EQ(UrlFileName(QStringLiteral("https://example.org/")), QString());
}

TEST(DownloadHelpersTest, FileMd5IsUpperCaseHexAndNeverMatchesWhenUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        QByteArray content;
        QByteArray md5;
    };
    // RFC 1321 test suite values.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    for (const Case& c : cases) {
        QFile f(path);
        // The rows share one path; truncating keeps an earlier row's bytes out of the next digest,
        // whatever the order of the rows.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closing flushes the buffered bytes; hashing before that could see an incomplete file.
        f.close();
        EXPECT_EQ(FileMd5Hex(path), c.md5) << c.content.constData();
        EXPECT_TRUE(DigestMatches(c.md5, FileMd5Hex(path)));
        // The comparison respects case, so a descriptor that gives its digest in lower case does
        // not match.
        EXPECT_FALSE(DigestMatches(c.md5.toLower(), FileMd5Hex(path)));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    EXPECT_TRUE(FileMd5Hex(missing).isEmpty());
    // A descriptor without a digest must not pass a file that cannot be read.
    EXPECT_FALSE(DigestMatches(QByteArray(), FileMd5Hex(missing)));
}

} // namespace
