// SPDX-License-Identifier: GPL-3.0-or-later
// A table file as the list window and the calculators read it, and what
// WriteTableFile makes of the rows: it must read back identically.
#include "FuzzSupport.h"

#include "storage/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    const QString path = fuzz::WriteScratchFile("table.db", fuzz::Bytes(data, size));
    const TableReadResult read = ReadTableFile(path);
    fuzz::Require(read.ok(), "an existing file reads");
    for (const QByteArrayList& row : read.rows)
        fuzz::Require(row.size() == read.rows.first().size(), "every row has the same width");

    const QString copy = fuzz::ScratchPath("copy.db");
    fuzz::Require(WriteTableFile(copy, read.rows).ok(), "the rows write");
    const TableReadResult again = ReadTableFile(copy);
    fuzz::Require(again.ok() && again.rows == read.rows, "written rows read back the same");
    return 0;
}
