// Files and folders that only their owner can open, whatever the umask of the process, and
// SQLite's journals, which take the mode of their database.

#include "data/OwnerOnlyFiles.h"
#include "data/QvErrors.h"
#include "data/embedded/SqliteConnection.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The process's umask for as long as it lives.
class TUmask {
public:
    explicit TUmask(mode_t mask) : FSaved(::umask(mask)) {}
    ~TUmask() { ::umask(FSaved); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FSaved;
};

mode_t Mode(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 0777;
}

TEST(OwnerOnlyFilesTest, MakesFilesAndFoldersForTheOwnerAloneWhateverTheUmask) {
    // Nothing taken away, and the owner's own rights taken away.
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const QTemporaryDir work;
        const TUmask umask(mask);

        const QString created = work.filePath(QStringLiteral("created"));
        const int fd = OpenOwnerOnly(created, O_WRONLY | O_CREAT | O_APPEND);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        EXPECT_EQ(Mode(created), 0600u);

        QFile report(work.filePath(QStringLiteral("report.txt")));
        OpenOwnerOnly(report, QIODevice::WriteOnly | QIODevice::Text);
        EXPECT_EQ(report.write("facts\n"), 6);
        report.close();
        EXPECT_EQ(Mode(report.fileName()), 0600u);

        const QString folder = work.filePath(QStringLiteral("log"));
        MakeOwnerOnlyFolder(folder);
        EXPECT_EQ(Mode(folder), 0700u);

        // Every missing level of a path; one that is there is left alone.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
        MakeOwnerOnlyPath(folder + QStringLiteral("/reports/2024"));
        EXPECT_EQ(Mode(folder), 0750u);
        EXPECT_EQ(Mode(folder + QStringLiteral("/reports")), 0700u);
        EXPECT_EQ(Mode(folder + QStringLiteral("/reports/2024")), 0700u);
    }
}

TEST(OwnerOnlyFilesTest, AnExistingFileKeepsItsModeAndContentUnlessAskedOtherwise) {
    const QTemporaryDir work;
    const QString trace = work.filePath(QStringLiteral("trace"));
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("first\n");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(trace).constData(), 0644), 0);

    // The administrator's own file, appended to.
    OpenOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append);
    file.write("second\n");
    file.close();
    EXPECT_EQ(Mode(trace), 0644u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "first\nsecond\n");
    file.close();

    OpenOwnerOnly(file, QIODevice::WriteOnly);
    file.close();
    EXPECT_EQ(file.size(), 0) << "writing without appending starts the file afresh";

    QFile missing(work.filePath(QStringLiteral("missing/file")));
    try {
        OpenOwnerOnly(missing, QIODevice::WriteOnly);
        ADD_FAILURE() << "a file in a missing folder was opened";
    } catch (const EQvError& error) {
        EXPECT_TRUE(error.Message().contains(missing.fileName())) << error.Message().toStdString();
    }

    // A folder that anyone could look into is closed.
    const QString open = work.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    MakeOwnerOnlyFolder(open);
    EXPECT_EQ(Mode(open), 0700u);
    EXPECT_THROW(MakeOwnerOnlyFolder(trace), EQvError);
}

TEST(OwnerOnlyFilesTest, ANewDatabaseAndItsJournalsAreForTheOwnerAlone) {
    const QTemporaryDir work;
    const TUmask umask(0);
    // Write-ahead logging keeps its log and shared memory while the connection is open; a
    // persistent rollback journal stays after the commit.
    const std::pair<const char*, QStringList> modes[] = {{"WAL", {"-wal", "-shm"}},
                                                         {"PERSIST", {"-journal"}}};
    for (const auto& [journalMode, journals] : modes) {
        SCOPED_TRACE(journalMode);
        const QString file = work.filePath(QLatin1String(journalMode) + QStringLiteral(".sqlite"));
        TSqliteConnection db(file, true);
        db.Exec(QStringLiteral("PRAGMA journal_mode = %1; CREATE TABLE T (X); INSERT INTO T VALUES (1);")
                    .arg(QLatin1String(journalMode)));
        EXPECT_EQ(Mode(file), 0600u);
        for (const QString& journal : journals)
            EXPECT_EQ(Mode(file + journal), 0600u) << journal.toStdString();
    }
}

}  // namespace
