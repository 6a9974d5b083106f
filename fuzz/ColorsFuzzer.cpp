// SPDX-License-Identifier: GPL-3.0-or-later
// Colour texts of settings.ini: any text reads or fails cleanly, and every
// colour number written reads back as the same number.
#include "FuzzSupport.h"

#include "storage/Colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const ColorValue number = input.ConsumeIntegral<ColorValue>();
    const QByteArray text = fuzz::Bytes(input.ConsumeRemainingBytesAsString());

    TextToPlainColor(text, RgbColor(26, 26, 26));
    if (const std::optional<ColorValue> color = TextToColor(text); color && IsPlainColor(*color))
        fuzz::Require(TextToColor(ColorToText(*color)) == color, "a read colour writes back");
    fuzz::Require(TextToColor(ColorToText(number)) == number, "a written colour reads back");
    return 0;
}
