// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at any moment leaves the old file or the new one, never a
// mix: a helper process saves two versions alternately and is killed with
// SIGKILL at random moments.
#include "FaultVersions.h"

#include "storage/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace ot;
using ot::test::Printable;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct KillCase
{
    const char* kind;     // the helper's mode
    const char* fileName; // as in the program folder
};

class KillDuringSaveTest : public ::testing::TestWithParam<KillCase>
{
protected:
    // The file as each version's save leaves it, starting from `start`.
    void prepare(const QString& path, const QByteArray& start)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(start);
        file.close();
        for (int version : {1, 0}) {
            save(path, version);
            versions[version] = ReadBytes(path);
        }
        ASSERT_NE(versions[0], versions[1]);
    }

    void save(const QString& path, int version)
    {
        if (QByteArray(GetParam().kind) == "servers")
            ASSERT_TRUE(WriteTableFile(path, faults::ServerRows(version)).ok());
        else
            ASSERT_TRUE(SaveProgramSettings(faults::Settings(version), path).ok());
    }

    QByteArray versions[2];
};

TEST_P(KillDuringSaveTest, FileIsAlwaysTheOldOrTheNewVersion)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QString::fromLatin1(GetParam().fileName));
    // Lines the program does not own must survive too.
    prepare(path, "; kept comment\r\n[Endpoints]\r\nUpdateEndpoint=\r\n");

    QRandomGenerator random(20261214);
    int newLeft = 0;
    for (int round = 0; round < 25; ++round) {
        QProcess helper;
        helper.start(QStringLiteral(OT_SAVE_LOOP_HELPER),
                     {QString::fromLatin1(GetParam().kind), path});
        ASSERT_TRUE(helper.waitForStarted(10000));
        ASSERT_TRUE(helper.waitForReadyRead(20000)) << "the helper never saved";
        QThread::usleep(random.bounded(0, 40000));
        helper.kill(); // SIGKILL: no handler, no flush
        ASSERT_TRUE(helper.waitForFinished(10000));
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);

        const QByteArray now = ReadBytes(path);
        ASSERT_TRUE(now == versions[0] || now == versions[1])
            << "round " << round << ": a mix of both versions:\n"
            << Printable(now.left(600)).toStdString();
        newLeft += now == versions[1];
    }
    RecordProperty("new_version_left", newLeft);

    // Whatever the kills left beside the file is never taken for it.
    const QStringList names = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_TRUE(names.contains(QString::fromLatin1(GetParam().fileName)));
}

INSTANTIATE_TEST_SUITE_P(Files, KillDuringSaveTest,
                         ::testing::Values(KillCase{"servers", "servers.db"},
                                           KillCase{"settings", "settings.ini"}),
                         [](const auto& info) { return std::string(info.param.kind); });

} // namespace
