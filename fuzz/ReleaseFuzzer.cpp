// SPDX-License-Identifier: GPL-3.0-or-later
// The release descriptor from the update endpoint and the version comparison.
#include "FuzzSupport.h"

#include "update/ReleaseDescriptor.h"

// Splits the input into an installed version of up to 24 bytes and a descriptor text. The text is
// parsed for its release version, and separately normalised and searched for a digest. The two
// versions are then compared in both directions, whatever bytes they hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const QByteArray installed = fuzz::Bytes(input.ConsumeRandomLengthString(24));
    const QByteArray text = fuzz::Bytes(input.ConsumeRemainingBytesAsString());

    const ReleaseDescriptor release = ReleaseDescriptor::parse(text);
    fuzz::Require(!release.version.contains('\n'), "the version ends at its line feed");

    const QByteArray normal = NormaliseLineBreaks(text);
    fuzz::Require(NormaliseLineBreaks(normal) == normal, "normalising twice changes nothing");
    for (qsizetype i = 0; i < normal.size(); ++i) {
        // Together the two checks leave CR LF as the only break: "\r\r\n" would fail at its first
        // CR.
        if (normal[i] == '\r')
            fuzz::Require(i + 1 < normal.size() && normal[i + 1] == '\n', "no lone CR");
        if (normal[i] == '\n')
            fuzz::Require(i > 0 && normal[i - 1] == '\r', "no lone LF");
    }
    fuzz::Require(!ExpectedDigest(normal).contains("\r\n"), "the digest is one line");

    fuzz::Require(!IsNewerRelease(installed, installed), "a version is not newer than itself");
    // Neither being newer is allowed, as for equal versions.
    fuzz::Require(
        !(IsNewerRelease(installed, release.version) && IsNewerRelease(release.version, installed)),
        "never newer both ways");
    return 0;
}
