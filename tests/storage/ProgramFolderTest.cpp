// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the program folder between a portable folder (marked beside
// the executable) and an installed program's per-user folder, and the seeding
// of the per-user folder with the shipped tables.
#include "storage/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ot;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file under a folder, with its contents.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDir root(folder);
    const QStringList names = root.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = root.filePath(name);
        if (QFileInfo(path).isDir()) {
            const auto inner = Snapshot(path);
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(name + QLatin1Char('/') + it.key(), it.value());
            files.insert(name + QLatin1Char('/'), {});
        } else {
            files.insert(name, ReadFile(path));
        }
    }
    return files;
}

// An installation laid out as the package lays it out (usr/bin beside
// usr/share/ostrel-tarvex) and a home whose data folder is the user's.
class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(bin()));
        ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/data/RconCmds.db"), "rcon v1\r\n"));
        ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/data/GearTypes.db"), "gear v1\r\n"));
        ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/help.html"), "<p>help</p>"));
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        SetProgramFolder(QString());
        SetExecutableFolder(bin());
    }

    void TearDown() override
    {
        SetExecutableFolder(QString());
        SetProgramFolder(QString());
        if (m_savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_savedDataHome);
    }

    QString bin() const { return m_root.filePath(QStringLiteral("usr/bin")); }
    QString shipped() const { return m_root.filePath(QStringLiteral("usr/share/ostrel-tarvex")); }
    QString dataHome() const { return m_root.filePath(QStringLiteral("home/.local/share")); }
    QString userFolder() const { return dataHome() + QStringLiteral("/ostrel-tarvex"); }
    void markPortable() const
    {
        ASSERT_TRUE(WriteFile(bin() + QLatin1Char('/') + QLatin1String(kPortableMarkerFile), "x"));
    }

    QTemporaryDir m_root;
    QByteArray m_savedDataHome;
};

TEST_F(ProgramFolderTest, TheMarkerAloneTellsPortableFromInstalled)
{
    // The executable's folder is writable in both cases (as it is to root):
    // only the marker makes it the program folder.
    ASSERT_TRUE(QFileInfo(bin()).isWritable());
    struct Case
    {
        const char* name;
        bool marker;
        QString override;
        QString program;
        QString shippedFrom;
        bool portable;
    };
    const QString chosen = m_root.filePath(QStringLiteral("chosen"));
    const Case cases[] = {
        {"installed", false, {}, userFolder(), shipped(), false},
        {"portable", true, {}, bin(), bin(), true},
        {"installed, folder set", false, chosen, chosen, chosen, true},
        {"portable, folder set", true, chosen, chosen, chosen, true},
    };
    for (const Case& c : cases) {
        QFile::remove(bin() + QLatin1Char('/') + QLatin1String(kPortableMarkerFile));
        if (c.marker)
            markPortable();
        SetProgramFolder(c.override);
        EXPECT_EQ(IsPortableProgram(), c.portable) << c.name;
        EXPECT_EQ(ProgramFolder(), c.program) << c.name;
        EXPECT_EQ(ShippedFolder(), c.shippedFrom) << c.name;
        EXPECT_EQ(DataFilePath(QLatin1String(kServersFile)),
                  c.program + QStringLiteral("/data/servers.db"))
            << c.name;
        EXPECT_EQ(SettingsFilePath(), c.program + QStringLiteral("/settings.ini")) << c.name;
#ifdef Q_OS_LINUX
        EXPECT_EQ(UpdatesComeFromPackageManager(), !c.portable) << c.name;
#endif
    }
}

TEST_F(ProgramFolderTest, FirstStartSeedsTheUserFolderAndNothingElse)
{
    const auto installedBefore = Snapshot(m_root.filePath(QStringLiteral("usr")));
    // A shipped table the system installed read-only stays writable for the
    // user once copied.
    QFile::setPermissions(shipped() + QStringLiteral("/data/GearTypes.db"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const FolderProblem problem = PrepareProgramFolder();
    ASSERT_TRUE(problem.ok()) << problem.message().toStdString();
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/RconCmds.db")), "rcon v1\r\n");
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/GearTypes.db")), "gear v1\r\n");
    // (By its mode: to root every file is writable.)
    EXPECT_TRUE(QFile::permissions(userFolder() + QStringLiteral("/data/GearTypes.db")) &
                QFileDevice::WriteOwner);
    // Settings and the server list are the program's to write later.
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/settings.ini")));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/data/servers.db")));
    // Nothing is written where the program is installed.
    EXPECT_EQ(Snapshot(m_root.filePath(QStringLiteral("usr"))), installedBefore);
}

TEST_F(ProgramFolderTest, ALaterReleaseNeverReplacesTheUsersTables)
{
    const FolderProblem problem = PrepareProgramFolder();
    ASSERT_TRUE(problem.ok()) << problem.message().toStdString();
    ASSERT_TRUE(WriteFile(userFolder() + QStringLiteral("/data/RconCmds.db"), "mine\r\n"));
    ASSERT_TRUE(WriteFile(userFolder() + QStringLiteral("/data/servers.db"), "servers\r\n"));
    QFile::remove(userFolder() + QStringLiteral("/data/GearTypes.db"));

    // The next package ships changed tables and a new one.
    ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/data/RconCmds.db"), "rcon v2\r\n"));
    ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/data/GearTypes.db"), "gear v2\r\n"));
    ASSERT_TRUE(WriteFile(shipped() + QStringLiteral("/data/VoteTypes.db"), "vote v2\r\n"));
    ASSERT_TRUE(PrepareProgramFolder().ok());
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/RconCmds.db")), "mine\r\n");
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/servers.db")), "servers\r\n");
    // Only what is missing is copied.
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/GearTypes.db")), "gear v2\r\n");
    EXPECT_EQ(ReadFile(userFolder() + QStringLiteral("/data/VoteTypes.db")), "vote v2\r\n");
}

TEST_F(ProgramFolderTest, PortableFolderIsLeftAsItIs)
{
    markPortable();
    const auto before = Snapshot(m_root.path());
    EXPECT_TRUE(PrepareProgramFolder().ok());
    EXPECT_EQ(Snapshot(m_root.path()), before);
}

// A folder the program cannot make or write in is named with the system's
// reason, and the message says what it means for the user: not that files are
// missing from the installation.
TEST_F(ProgramFolderTest, AFolderThatCannotBeMadeIsSaidWithTheSystemsReason)
{
    // The user's data folder is taken by a file: this fails for root too.
    ASSERT_TRUE(WriteFile(userFolder(), "not a folder"));
    const FolderProblem problem = PrepareProgramFolder();
    EXPECT_FALSE(problem.ok());
    EXPECT_TRUE(problem.fatal);
    EXPECT_EQ(problem.where, QDir::toNativeSeparators(userFolder()));
    EXPECT_EQ(problem.reason, QStringLiteral("Not a directory"));
    const QString text = problem.message();
    EXPECT_TRUE(
        text.contains(QDir::toNativeSeparators(userFolder()) + QStringLiteral(": Not a directory")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cannot keep servers or settings there")));
    EXPECT_FALSE(text.contains(QStringLiteral("reinstall"), Qt::CaseInsensitive));
    EXPECT_EQ(ReadFile(userFolder()), "not a folder");
}

TEST_F(ProgramFolderTest, AReadOnlyDataFolderIsSaidWithTheSystemsReason)
{
    // Permissions do not stop root: the file variant above covers that case.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, where a folder's mode does not stop writing";
    struct Case
    {
        const char* name;
        QString readOnly; // made read-only before the start
        bool seededBefore;
        QString where;
        bool fatal;
    };
    const Case cases[] = {
        // The data home cannot take the program's folder: nothing can run.
        {"first start", dataHome(), false, userFolder(), true},
        // Seeded earlier, read-only since: the tables are there, nothing stays.
        {"later start", userFolder() + QStringLiteral("/data"), true,
         userFolder() + QStringLiteral("/data"), false},
    };
    for (const Case& c : cases) {
        QDir(userFolder()).removeRecursively();
        QDir().mkpath(dataHome());
        if (c.seededBefore) {
            ASSERT_TRUE(PrepareProgramFolder().ok()) << c.name;
        }
        const auto mode = QFile::permissions(c.readOnly);
        ASSERT_TRUE(
            QFile::setPermissions(c.readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const FolderProblem problem = PrepareProgramFolder();
        QFile::setPermissions(c.readOnly, mode);
        EXPECT_EQ(problem.where, QDir::toNativeSeparators(c.where)) << c.name;
        EXPECT_EQ(problem.reason, QStringLiteral("Permission denied")) << c.name;
        EXPECT_EQ(problem.fatal, c.fatal) << c.name;
        EXPECT_TRUE(problem.message().contains(QDir::toNativeSeparators(c.where) +
                                               QStringLiteral(": Permission denied")))
            << c.name;
    }
}

} // namespace
