// SPDX-License-Identifier: GPL-3.0-or-later
// A server or command list as the connect and main windows read it, from
// memory, line breaks of every kind included.
#include "FuzzSupport.h"

#include "storage/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    const QByteArray bytes = fuzz::Bytes(data, size);
    // The password columns are left out: they need the credential store.
    static const QByteArrayList serverColumns{"ServerName", "IP", "Port"};
    static const QByteArrayList commandColumns{"Command", "Description", "Example"};
    for (const QByteArrayList* columns : {&serverColumns, &commandColumns}) {
        const RecordTableResult result =
            ParseRecordTable(bytes, *columns, QStringLiteral("records.db"));
        if (!result.ok()) {
            fuzz::Require(result.records.isEmpty(), "an error gives no records");
            continue;
        }
        for (const TableRecord& record : result.records) {
            fuzz::Require(record.values.size() == columns->size(), "one value per column");
            for (const QByteArray& value : record.values) {
                fuzz::Require(value.size() <= kRecordValueLimit, "values are cut");
                fuzz::Require(!value.contains('\r') && !value.contains('\n'),
                              "no value holds a line break");
            }
        }
    }
    return 0;
}
