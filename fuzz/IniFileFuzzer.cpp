// SPDX-License-Identifier: GPL-3.0-or-later
// settings.ini as anyone may have edited it: reading keys, then writing one
// and reading it back, all in memory.
#include "FuzzSupport.h"

#include "base/IntegerConversion.h"
#include "storage/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const QByteArray value = fuzz::Bytes(input.ConsumeRandomLengthString(24));
    const QByteArray content = fuzz::Bytes(input.ConsumeRemainingBytesAsString());

    for (const char* key : {"Game Exe Path", "Receive Timeout", "Status On Connect"}) {
        const std::optional<QByteArray> text = IniFile::readFrom(content, "General", key);
        if (text) {
            fuzz::Require(text->size() <= kIniValueLimit, "values are cut");
            ConvertInteger(*text);
        }
    }

    // A plain value written into whatever the file holds reads back as
    // written, and the file written has no byte-order mark.
    QByteArray plain;
    for (char c : value)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            plain.append(c);
    const QByteArray written =
        IniFile::withEntries(content, {{"General", "Receive Timeout", plain}});
    fuzz::Require(!written.startsWith("\xEF\xBB\xBF"), "no byte-order mark is written");
    fuzz::Require(IniFile::readFrom(written, "General", "Receive Timeout") == plain,
                  "a written value reads back");
    return 0;
}
