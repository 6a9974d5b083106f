// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The GeoIP service's addresses and the reading of its lookup reply.
namespace ot::ui {

inline constexpr char kGeoIpLookupPath[] = "/ostrelrcon/geoip/lookup.php?ip=";
inline constexpr char kGeoIpFlagPath[] = "/ostrelrcon/geoip/country_flags/";

// The endpoint (a slash at its end dropped) followed by the lookup path and the address,
// percent-encoded so that no character of it can change the query.
QUrl GeoIpLookupUrl(const QString& endpoint, const QByteArray& address);

// The endpoint followed by the flag folder, the code (percent-encoded, so it
// stays one file name) and ".gif". The empty flag is the code "blank".
QUrl GeoIpFlagUrl(const QString& endpoint, const QByteArray& code);

// The reply's lines joined with nothing between them: its own line breaks are
// lost, only tags break lines.
QByteArray GeoIpDisplayText(const QByteArray& reply);

// The display text as plain text: every <BR> and <HR> (any letter case)
// becomes CR LF, whatever lies between <z> and </z> is left out, and every
// other tag, from "<" to the next ">", is removed.
QByteArray GeoIpPlainText(const QByteArray& display);

// The text between "Country Code: " and the next CR LF, in lower case; empty
// when either is missing.
QByteArray GeoIpCountryCode(const QByteArray& plain);

// What the information label shows: the plain text, escaped, with its line
// breaks as <br>. The reply comes from outside, so none of its markup is
// rendered beyond those breaks.
QString GeoIpLabelHtml(const QByteArray& plain);

} // namespace ot::ui
