// SPDX-License-Identifier: GPL-3.0-or-later
// A server or command list as the connect and main windows read it.
#include "FuzzSupport.h"

#include "storage/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    const QString path = fuzz::WriteScratchFile("records.db", fuzz::Bytes(data, size));
    // The password columns are left out: they need the credential store.
    static const QByteArrayList serverColumns{"ServerName", "IP", "Port"};
    static const QByteArrayList commandColumns{"Command", "Description", "Example"};
    for (const QByteArrayList* columns : {&serverColumns, &commandColumns}) {
        const RecordTableResult result = ReadRecordTable(path, *columns);
        if (!result.ok()) {
            fuzz::Require(result.records.isEmpty(), "an error gives no records");
            continue;
        }
        for (const TableRecord& record : result.records) {
            fuzz::Require(record.values.size() == columns->size(), "one value per column");
            for (const QByteArray& value : record.values)
                fuzz::Require(value.size() <= kRecordValueLimit, "values are cut");
        }
    }
    return 0;
}
