// SPDX-License-Identifier: GPL-3.0-or-later
// The tables shipped in data/: their format, what both readers make of them,
// and the real values of the calculator tables.
#include "calc/CalculatorRow.h"
#include "storage/Records.h"
#include "storage/TableFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;

namespace {

QString Shipped(const char* name)
{
    return QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(name);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Every line ends with CR LF, the last included; no other CR or LF; no
// byte-order mark.
void ExpectTableLines(const QByteArray& bytes, const char* name)
{
    ASSERT_TRUE(bytes.endsWith("\r\n")) << name;
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name;
    const QByteArray withoutCrLf = QByteArray(bytes).replace("\r\n", "");
    EXPECT_FALSE(withoutCrLf.contains('\r')) << name;
    EXPECT_FALSE(withoutCrLf.contains('\n')) << name;
}

// The list window saves a table with WriteTableFile: a shipped file is
// already in the form it would write, so a Save without edits changes nothing.
void ExpectWriterForm(const QString& path, const char* name)
{
    const TableReadResult table = ReadTableFile(path);
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QLatin1String(name));
    ASSERT_TRUE(WriteTableFile(copy, table.rows).ok());
    EXPECT_EQ(Bytes(copy), Bytes(path)) << name;
}

TEST(ShippedTables, CommandListsReadTheSameThroughBothReaders)
{
    for (const char* name : {"RconCmds.db", "ModCmds.db"}) {
        const QString path = Shipped(name);
        ExpectTableLines(Bytes(path), name);
        ExpectWriterForm(path, name);

        const TableReadResult table = ReadTableFile(path);
        ASSERT_TRUE(table.ok());
        ASSERT_GT(table.rows.size(), 1) << name;
        EXPECT_EQ(table.rows[0], CommandColumns()) << name;
        const CommandListResult list = ReadCommandList(path);
        ASSERT_TRUE(list.ok()) << list.error.toStdString();
        ASSERT_EQ(list.commands.size(), table.rows.size() - 1) << name;

        QSet<QByteArray> seen;
        for (qsizetype i = 0; i < list.commands.size(); ++i) {
            const QByteArrayList& cells = table.rows[i + 1];
            const CommandRecord& c = list.commands[i];
            ASSERT_EQ(cells.size(), 3) << name << " row " << i + 1;
            // Nothing is cut, trimmed or unquoted differently by the two readers.
            EXPECT_EQ(c.Command, cells[0]) << name;
            EXPECT_EQ(c.Description, cells[1]) << name;
            EXPECT_EQ(c.Example, cells[2]) << name;
            for (const QByteArray& value : cells) {
                EXPECT_FALSE(value.isEmpty()) << name << " row " << i + 1;
                EXPECT_LE(value.size(), kRecordValueLimit) << value.constData();
                EXPECT_EQ(value, value.trimmed()) << value.constData();
            }
            // The example uses the command it stands under.
            EXPECT_TRUE(c.Example == c.Command || c.Example.startsWith(c.Command + ' '))
                << c.Example.constData();
            EXPECT_FALSE(seen.contains(c.Command)) << "twice: " << c.Command.constData();
            seen.insert(c.Command);
        }
    }
}

TEST(ShippedTables, ModeratorListHoldsModeratorCommands)
{
    const CommandListResult mod = ReadCommandList(Shipped("ModCmds.db"));
    const CommandListResult rcon = ReadCommandList(Shipped("RconCmds.db"));
    QByteArrayList modNames;
    for (const CommandRecord& c : mod.commands)
        modNames.append(c.Command);
    for (const char* usual :
         {"status", "say", "tell", "bigtext", "mute", "slap", "kick", "forceteam", "veto"})
        EXPECT_TRUE(modNames.contains(usual)) << usual;
    // Nothing that only the server's own console may do (bans, configs).
    for (const char* adminOnly : {"addip", "banaddr", "exec", "writeconfig", "g_allowvote"})
        EXPECT_FALSE(modNames.contains(adminOnly)) << adminOnly;
    EXPECT_LT(mod.commands.size(), rcon.commands.size());
}

struct CalculatorTable
{
    const char* file;
    QByteArrayList names; // in value order: row i has the value 2^i
    qint32 allChecked;
};

const CalculatorTable kVoteTable{"VoteTypes.db",
                                 {"reload",
                                  "restart",
                                  "map",
                                  "nextmap",
                                  "kick / clientkick",
                                  "swapteams",
                                  "shuffleteams",
                                  "g_friendlyfire",
                                  "g_followstrict",
                                  "g_gametype",
                                  "g_waverespawns",
                                  "timelimit",
                                  "fraglimit",
                                  "capturelimit",
                                  "g_respawndelay",
                                  "g_redwaverespawndelay",
                                  "g_bluewaverespawndelay",
                                  "g_bombexplodetime",
                                  "g_bombdefusetime",
                                  "g_survivorroundtime",
                                  "g_capturescoretime",
                                  "g_warmup",
                                  "g_matchmode",
                                  "g_timeouts",
                                  "g_timeoutlength",
                                  "exec",
                                  "g_swaproles",
                                  "g_maxrounds",
                                  "g_gear",
                                  "cyclemap"},
                                 kAllowVoteMax};

const CalculatorTable kGearTable{
    "GearTypes.db",
    {"Grenades", "Sniper rifles", "SPAS shotgun", "Pistols", "Automatic weapons", "Negev"},
    kGearMax};

TEST(ShippedTables, CalculatorTablesHoldTheGameValues)
{
    for (const CalculatorTable& t : {kVoteTable, kGearTable}) {
        const QString path = Shipped(t.file);
        ExpectTableLines(Bytes(path), t.file);
        const TableReadResult table = ReadTableFile(path);
        ASSERT_TRUE(table.ok()) << table.error.toStdString();
        ASSERT_EQ(table.rows.size(), t.names.size() + 1) << t.file;
        const QByteArrayList header = table.rows[0];
        ASSERT_EQ(header.size(), 3) << t.file;
        for (const QByteArray& title : header)
            EXPECT_FALSE(title.isEmpty()) << t.file;

        const TableRows data = table.rows.mid(1);
        const CalculatorRowsResult all = CalculatorRows(data, QList<bool>(data.size(), true));
        ASSERT_TRUE(all.ok()) << all.error.toStdString();
        for (qsizetype i = 0; i < all.rows.size(); ++i) {
            EXPECT_EQ(all.rows[i].name, t.names[i]) << t.file;
            EXPECT_EQ(all.rows[i].value, qint32{1} << i) << t.names[i].constData();
            // The value cell is a plain decimal integer.
            EXPECT_EQ(data[i][2], QByteArray::number(qint32{1} << i));
        }
        EXPECT_EQ(AllowVoteValue(all.rows), t.allChecked) << t.file;

        // The other reader gives the same rows under the header's titles.
        const RecordTableResult records = ReadRecordTable(path, header);
        ASSERT_TRUE(records.ok()) << records.error.toStdString();
        ASSERT_EQ(records.records.size(), data.size());
        for (qsizetype i = 0; i < data.size(); ++i)
            EXPECT_EQ(records.records[i].values, data[i]) << t.file << " row " << i + 1;
    }
    // Every vote allowed is the top of the allow-vote box; every gear group
    // kept available leaves nothing taken away.
    const TableRows gear = ReadTableFile(Shipped("GearTypes.db")).rows.mid(1);
    EXPECT_EQ(GearValue(CalculatorRows(gear, QList<bool>(gear.size(), true)).rows), 0);
    EXPECT_EQ(GearValue(CalculatorRows(gear, QList<bool>(gear.size(), false)).rows), 63);
}

TEST(ShippedTables, ExampleAllowVoteValueFromTheGameConfigurations)
{
    // reload, restart, map, nextmap, kick, swapteams, shuffleteams and cyclemap.
    const TableRows data = ReadTableFile(Shipped("VoteTypes.db")).rows.mid(1);
    QList<bool> checked(data.size(), false);
    for (qsizetype i : {0, 1, 2, 3, 4, 5, 6, 29})
        checked[i] = true;
    EXPECT_EQ(AllowVoteValue(CalculatorRows(data, checked).rows), 536871039);
}

} // namespace
