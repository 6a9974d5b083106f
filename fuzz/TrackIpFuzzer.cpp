// SPDX-License-Identifier: GPL-3.0-or-later
// The GeoIP service's lookup reply, as TrackIP shows it: its display text,
// the plain-text rule, the country code and the label's markup.
#include "FuzzSupport.h"

#include "ui/main/GeoIpReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot::ui;
    const QByteArray reply = ot::fuzz::Bytes(data, size);
    const QByteArray plain = GeoIpPlainText(GeoIpDisplayText(reply));
    const QByteArray code = GeoIpCountryCode(plain);
    ot::fuzz::Require(!code.contains("\r\n"), "the code is one line");
    for (char c : code)
        ot::fuzz::Require(c < 'A' || c > 'Z', "the code is in lower case");
    // Nothing from outside is rendered as markup but the line breaks.
    const QString html = GeoIpLabelHtml(plain);
    ot::fuzz::Require(!QString(html).remove(QStringLiteral("<br>")).contains(QLatin1Char('<')),
                      "no markup from the reply");
    return 0;
}
