// SPDX-License-Identifier: GPL-3.0-or-later
// settings.ini as anyone may have edited it: reading keys, then writing one
// and reading it back.
#include "FuzzSupport.h"

#include "storage/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const QByteArray value = fuzz::Bytes(input.ConsumeRandomLengthString(24));
    const QString path =
        fuzz::WriteScratchFile("settings.ini", fuzz::Bytes(input.ConsumeRemainingBytesAsString()));

    IniFile ini(path);
    for (const char* key : {"Game Exe Path", "Receive Timeout", "Status On Connect"}) {
        const std::optional<QByteArray> text = ini.read("General", key);
        if (text)
            fuzz::Require(text->size() <= kIniValueLimit, "values are cut");
        ini.readBool("General", key, false);
    }
    ini.readText("Colors", "Console BG Color", "$001A1A1A");

    // A plain value written into whatever the file holds reads back as written.
    QByteArray plain;
    for (char c : value)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            plain.append(c);
    fuzz::Require(ini.writeText("General", "Receive Timeout", plain).ok(), "the key writes");
    fuzz::Require(ini.readText("General", "Receive Timeout", "none") == plain,
                  "a written value reads back");
    return 0;
}
