// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

// Plain functions on 8-bit text, used to pick apart server answers, release
// descriptors and user input. Bytes are taken as they are; positions are
// 1-based where a function returns one.
namespace ot {

// Bytes 1..32 separate words and are trimmed.
constexpr bool IsBlankChar(char c) noexcept
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

constexpr bool IsDigitChar(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Splits at every occurrence of `separator`. A limit of k > 0 stops after k
// items, the last holding the rest of the text; 0 means no limit.
QByteArrayList SplitString(const QByteArray& separator, const QByteArray& text, int limit);

// Blank-separated words; a word starting with a double quote runs to its
// closing quote, with doubled quotes inside standing for one.
QByteArrayList SplitWords(const QByteArray& text);

// Splits at CR, LF or CR LF; a break at the very end adds no empty line.
QByteArrayList SplitLines(const QByteArray& text);

// A score, one blank, a ping, one blank and a double-quoted part to the end of
// the line. One minus sign before the score is accepted: real servers report
// negative scores.
bool IsPlayerLine(const QByteArray& line);

// The lines of `text` that are player lines, unchanged and in order.
QByteArrayList FilterPlayerLines(const QByteArray& text);

// The word after the n-th exact occurrence of `key` among the words of `text`;
// "Not Found" when there is none.
QByteArray WordAfter(const QByteArray& key, const QByteArray& text, int n);

// Removes every occurrence of each entry, entry by entry, until none is left.
QByteArray RemoveAll(const QByteArray& text, const QByteArrayList& entries);

// The text between the first start marker and the first end marker after it;
// empty when either is missing.
QByteArray TextBetween(const QByteArray& text, const QByteArray& startMarker,
                       const QByteArray& endMarker);

// Four dot-separated groups of 1 to 3 digits, each at most 255.
bool IsValidIPv4(const QByteArray& text);

// The IPv4 address of a valid dotted quad, every group read as a decimal
// number ("010" is ten, never octal eight); nothing for any other text.
std::optional<quint32> DottedQuadAddress(const QByteArray& text);

// A valid dotted quad written without leading zeros ("127.0.0.010" gives
// "127.0.0.10"); any other text comes back unchanged.
QByteArray PlainAddressText(const QByteArray& text);

// Server text made safe to show as one value: each control byte (0x00 to
// 0x1F, 0x7F to 0x9F) written as "\xNN" (two upper-case hex digits); with
// `keepLayout`, line feeds and tabs stay. Other bytes stay as they are.
QByteArray EscapeControlBytes(const QByteArray& bytes, bool keepLayout);

} // namespace ot
