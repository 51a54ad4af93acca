// Drills: zudaruvu-merge processes on copies of a small generated site, as administrators run
// them on a shared site: several racing on overlapping selections while another workstation
// reads, one killed at every disk flush of a duplicate's commit, one on a full disk, one with a
// damaged database file and one without tempdb. After each, the consistency check over every
// configured reference field (SiteConsistency.h).

#include "data/embedded/SqliteConnection.h"
#include "tests/drills/SiteConsistency.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <thread>

namespace {

using ::testing::IsEmpty;

const QString LockRefused = QStringLiteral("The requested lock could not be granted.");

class DrillsTest : public ::testing::Test {
protected:
    // A fresh copy of the site and its state before anything ran on it.
    void NewSite() {
        FSite = TTestSite::Shared().Copy();
        FBefore = TSiteState::Read(*FSite);
    }

    void SetUp() override { NewSite(); }

    QString Db(const QString& file = {}) const {
        return QDir(FSite->Folder()).filePath(QStringLiteral("db/") + file);
    }

    // The tool's command that merges records of a type (a tree caption) onto the first of them.
    static QStringList Merge(const QString& type, const QStringList& numbers) {
        return QStringList{
                   QStringLiteral(ZUDARUVU_MERGE_EXE), "--user", "ADMIN", "merge", "--type", type, "--main"} +
               numbers;
    }
    static QStringList MergePersons(const QStringList& numbers) {
        return Merge(QStringLiteral("Names"), numbers);
    }

    TToolRun Run(const QStringList& command) const {
        return RunTool(FSite->Folder(), command, TTestSite::AdminPassword);
    }

    // Records of a merge type planted as duplicates of each other, at least count of them.
    static QStringList Planted(const QString& mergeType, int count) {
        for (const TPlantedGroup& group : TTestSite::Shared().Planted()) {
            if (group.RecordType == mergeType && group.Kind == u"Duplicates" && group.Numbers.size() >= count)
                return group.Numbers.mid(0, count);
        }
        ADD_FAILURE() << "no planted group of " << count << " records of " << mergeType.toStdString();
        return {};
    }
    static QStringList PlantedPersons(int count) { return Planted(QStringLiteral("MNI"), count); }

    bool Exists(const QString& person) const {
        return FSite
                   ->Rows(QStringLiteral("MNI"),
                          QStringLiteral("SELECT COUNT(*) FROM MNI WHERE ECSOID = '%1'").arg(person))
                   .at(0)
                   .at(0) == u"1";
    }

    QStringList Problems() const { return TSiteState::Problems(FBefore, TSiteState::Read(*FSite)); }

    std::unique_ptr<TTestSite> FSite;
    TSiteState FBefore;
};

// Another workstation's view of the records being merged: reads them over and over and keeps
// the longest time a read took.
class TReader {
public:
    // reads: the statements of the view, each with its database.
    TReader(const TTestSite& site, std::vector<std::pair<QString, QString>> reads)
        : FThread([this, &site, reads] {
              std::vector<std::unique_ptr<TSqlSession>> sessions;
              for (const auto& read : reads)
                  sessions.push_back(site.Open(read.first));
              while (!FStop) {
                  for (size_t i = 0; i < reads.size(); ++i) {
                      QElapsedTimer timer;
                      timer.start();
                      sessions[i]->Execute(reads[i].second)->Next();
                      FLongest = std::max<qint64>(FLongest, timer.elapsed());
                  }
                  QThread::msleep(2);
              }
          }) {}
    ~TReader() { Stop(); }

    // The longest read in milliseconds.
    qint64 Stop() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        return FLongest;
    }

private:
    std::atomic<bool> FStop = false;
    std::atomic<qint64> FLongest = 0;
    std::thread FThread;
};

// Persons, whose merge reads the duplicate's row once it is locked, and vessels, whose merge
// would log a duplicate that is gone as merged if nothing kept another process from it.
TEST_F(DrillsTest, OverlappingMergesOfRacingProcessesMergeEachDuplicateOnceAndNeverBlockAReaderLong) {
    const struct {
        const char* Name;
        std::vector<std::vector<int>> Selections;  // one process each, the main record first
    } scenarios[] = {
        {"crossed", {{0, 1}, {1, 0}}},
        {"one duplicate into one main twice", {{0, 1}, {0, 1}}},
        {"one duplicate into two mains", {{0, 1}, {2, 1}}},
        {"cyclic", {{0, 1}, {1, 2}, {2, 0}, {0, 2}}},
        {"overlapping groups", {{0, 1, 2}, {1, 0}, {2, 0, 1}, {0, 2}}},
    };
    constexpr int Rounds = 2;
    const struct {
        const char* Type;
        const char* MergeType;
        const char* Database;  // of the master table
        const char* Master;    // the master rows being merged
        const char* Calls;     // the dispatch calls that refer to them
    } types[] = {{"Names", "MNI", "MNI", "SELECT COUNT(*) FROM MNI WHERE ECSOID IN %1",
                  "SELECT COUNT(*) FROM CallPerson WHERE MNINo IN %1"},
                 {"Vessels", "MHI", "VAZ", "SELECT COUNT(*) FROM MasterIndexes.Vessel WHERE MHINo IN %1",
                  "SELECT COUNT(*) FROM CallVessel WHERE MHINo IN %1"}};
    for (const auto& [type, mergeType, database, master, calls] : types) {
        const QStringList records = Planted(QLatin1String(mergeType), 3);
        ASSERT_EQ(records.size(), 3);
        const QString list = QStringLiteral("('%1')").arg(records.join(QStringLiteral("', '")));
        const std::vector<std::pair<QString, QString>> view = {
            {QLatin1String(database), QLatin1String(master).arg(list)},
            {QStringLiteral("CAD"), QLatin1String(calls).arg(list)}};
        for (const auto& scenario : scenarios) {
            int merged = 0;
            for (int round = 0; round < Rounds; ++round) {
                SCOPED_TRACE(std::string(type) + ", " + scenario.Name + ", round " +
                             std::to_string(round + 1));
                NewSite();
                std::vector<std::unique_ptr<TToolProcess>> processes;
                for (const std::vector<int>& selection : scenario.Selections) {
                    QStringList numbers;
                    for (const int record : selection)
                        numbers.append(records[record]);
                    processes.push_back(std::make_unique<TToolProcess>(
                        FSite->Folder(), Merge(QLatin1String(type), numbers), TTestSite::AdminPassword));
                }
                TReader reader(*FSite, view);
                for (const auto& process : processes)
                    process->Start();
                qint64 longestSuccess = 0;
                for (const auto& process : processes) {
                    const TToolRun run = process->Wait();
                    EXPECT_FALSE(run.Crashed);
                    // A record given that another process merged away before this one started is no
                    // selection.
                    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 1 ||
                                (run.ExitCode == 2 && run.Err.contains(QStringLiteral("Record not found: "))))
                        << run.Err.toStdString();
                    // Losing the race ends in a lock refusal or in a record that is gone, never in waiting.
                    EXPECT_FALSE(run.Err.contains(QStringLiteral("busy")) ||
                                 run.Err.contains(QStringLiteral("locked")))
                        << run.Err.toStdString();
                    if (run.ExitCode == 0)
                        longestSuccess = std::max(longestSuccess, run.Milliseconds);
                }
                const qint64 longestRead = reader.Stop();
                EXPECT_THAT(Problems(), IsEmpty());
                if (longestSuccess > 0) {
                    ++merged;
                    // A reader waits for a commit at most, never for a whole run of the tool (which holds
                    // one merge of a selection), nor for two programs that wait for each other.
                    EXPECT_LT(longestRead, longestSuccess) << "a read waited " << longestRead << " ms";
                }
            }
            EXPECT_GT(merged, 0) << type << ", " << scenario.Name << ": no round merged anything";
        }
    }
}

// The numbers of the disk flushes (fdatasync) of the first commit over several files in a traced
// run: from the flush of its super-journal to the flush of the folder that it is removed from.
std::pair<int, int> CommitFlushes(const QString& traceFile) {
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    static const QRegularExpression superJournal(QStringLiteral("\"([^\"]*-mj[0-9A-F]+)\""));
    int flush = 0, first = 0, last = 0;
    QString super;
    bool removed = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.contains(QStringLiteral("fdatasync("))) {
            ++flush;
            if (!super.isEmpty() && first == 0)
                first = flush;
            if (removed)
                return {first, flush};
            last = flush;
        } else if (super.isEmpty() && line.contains(QStringLiteral("openat("))) {
            if (const auto match = superJournal.match(line); match.hasMatch())
                super = match.captured(1);
        } else if (!super.isEmpty() && line.contains(QStringLiteral("unlink(\"") + super)) {
            removed = true;
        }
    }
    return {first, last};
}

// strace before a command, tracing the calls into file (with the files of their descriptors).
QStringList Traced(const QString& calls, const QString& file, const QStringList& command) {
    return QStringList{"strace", "-f", "-qq", "-y", "-o", file, "-e", "trace=" + calls} +
           EndingWithItsParent(command);
}

// strace before a command, killing it at its flush'th disk flush (fdatasync).
QStringList KilledAtFlush(int flush, const QStringList& command) {
    return QStringList{"strace",
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=fdatasync",
                       "-e",
                       QStringLiteral("inject=fdatasync:signal=KILL:when=%1").arg(flush)} +
           EndingWithItsParent(command);
}

// The files in folder that group or others may read or write.
QStringList FilesOpenToOthers(const QString& folder) {
    QStringList open;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.permissions() &
            (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
            open.append(file.fileName());
    }
    return open;
}

// The umask a test sets for the programs it runs, while it lives.
class TUmask {
public:
    explicit TUmask(mode_t mask) : FSaved(::umask(mask)) {}
    ~TUmask() { ::umask(FSaved); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FSaved;
};

TEST_F(DrillsTest, AMergeKilledAtEveryDiskFlushOfItsCommitLeavesTheDuplicateWholeOrMergedOnce) {
    // Whatever the umask, what the killed merge leaves in the site (its super-journal) is the owner's.
    const TUmask open(0);
    const QStringList persons = PlantedPersons(2);
    QTemporaryDir traces;
    const QString trace = traces.filePath(QStringLiteral("flushes"));
    const TToolRun traced =
        Run(Traced(QStringLiteral("fdatasync,openat,unlink"), trace, MergePersons(persons)));
    ASSERT_EQ(traced.ExitCode, 0) << traced.Err.toStdString();
    const auto [first, last] = CommitFlushes(trace);
    ASSERT_GT(first, 0) << "no commit over several files was found in the trace";
    ASSERT_GE(last, first + 4)
        << "the commit flushes its super-journal, the journals, the files and the folder";

    for (int flush = first; flush <= last; ++flush) {
        SCOPED_TRACE("killed at flush " + std::to_string(flush));
        NewSite();
        const TToolRun killed = Run(KilledAtFlush(flush, MergePersons(persons)));
        EXPECT_TRUE(killed.Crashed) << "the merge ran to its end: " << killed.Err.toStdString();
        EXPECT_THAT(FilesOpenToOthers(Db()), IsEmpty());
        EXPECT_THAT(Problems(), IsEmpty()) << "after the kill";
        // Run again, the merge either finds the duplicate merged or merges it now: once in all.
        const TToolRun again = Run(MergePersons(persons));
        EXPECT_FALSE(again.Err.contains(LockRefused))
            << "the killed merge left a lock: " << again.Err.toStdString();
        EXPECT_FALSE(Exists(persons[1]));
        EXPECT_THAT(Problems(), IsEmpty()) << "after the second run";
    }
}

// The number of disk flushes (fdatasync) in a traced run.
int Flushes(const QString& traceFile) {
    QFile file(traceFile);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("fdatasync(")) : 0;
}

// A person's current address and phones are chosen with the last duplicate of a group; no commit
// before it leaves two of them, so a run killed at any point, and run again, never leaves two.
TEST_F(DrillsTest, AnAutomaticMergeKilledAtEveryDiskFlushOfItsFirstGroupsLeavesOneCurrentAddressAndPhone) {
    const QStringList autoMerge = {
        QStringLiteral(ZUDARUVU_MERGE_EXE), "--user", "ADMIN", "auto", "--type", "Names"};
    // The groups up to the first of three persons (a commit between two of its duplicates), alone:
    // the others' first names go.
    const TToolRun listed =
        Run({QStringLiteral(ZUDARUVU_MERGE_EXE), "--user", "ADMIN", "groups", "--type", "Names"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err.toStdString();
    QStringList others;
    bool kept = false;
    for (const QString& line : listed.Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList group = line.split(u'\t');
        if (kept)
            others += group;
        kept = kept || group.size() >= 3;
    }
    ASSERT_TRUE(kept) << "no group of three persons";
    FSite->Run(QStringLiteral("MNI"), QStringLiteral("UPDATE MNI SET FNAME = '' WHERE ECSOID IN ('%1')")
                                          .arg(others.join(QStringLiteral("', '"))));
    const std::unique_ptr<TTestSite> firstGroups = std::move(FSite);

    FSite = firstGroups->Copy();
    FBefore = TSiteState::Read(*FSite);
    QTemporaryDir traces;
    const QString trace = traces.filePath(QStringLiteral("flushes"));
    const TToolRun traced = Run(Traced(QStringLiteral("fdatasync"), trace, autoMerge));
    ASSERT_EQ(traced.ExitCode, 0) << traced.Err.toStdString();
    EXPECT_THAT(Problems(), IsEmpty()) << "after a whole run";
    const int flushes = Flushes(trace);
    ASSERT_GE(flushes, 8) << "two duplicates' commits at least";

    for (int flush = 1; flush <= flushes; ++flush) {
        SCOPED_TRACE("killed at flush " + std::to_string(flush));
        FSite = firstGroups->Copy();
        FBefore = TSiteState::Read(*FSite);
        const TToolRun killed = Run(KilledAtFlush(flush, autoMerge));
        EXPECT_TRUE(killed.Crashed) << "the merge ran to its end: " << killed.Err.toStdString();
        EXPECT_THAT(Problems(), IsEmpty()) << "after the kill";
        const TToolRun again = Run(autoMerge);
        EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
        EXPECT_THAT(Problems(), IsEmpty()) << "after the second run";
    }
}

// A mount namespace of the command's own, where it may mount without changing the machine's mounts.
QStringList MountNamespace() {
    return ::geteuid() == 0 ? QStringList{"unshare", "--mount"}
                            : QStringList{"unshare", "--map-root-user", "--mount"};
}

// Runs command with the site's db folder on a disk of its own (a small tmpfs in a mount namespace
// of the process) that has free bytes left once the site's files are on it; the files come back
// to the site folder afterwards.
TToolRun RunOnAFullDisk(const TTestSite& site, qint64 free, const QStringList& command) {
    const QString script = QStringLiteral(
        "db=\"$1\"; stash=\"$2\"; free=\"$3\"; shift 3\n"
        "mount -t tmpfs -o size=32m tmpfs \"$db\" || exit 90\n"
        "cp -a \"$stash/.\" \"$db/\"\n"
        "room=$(( $(stat -f -c %a \"$db\") * $(stat -f -c %S \"$db\") - free ))\n"
        "[ $room -le 0 ] || fallocate -l $room \"$db/.filler\"\n"
        "status=0; \"$@\" || status=$?\n"
        "rm -f \"$db/.filler\" \"$stash\"/*\n"
        "cp -a \"$db/.\" \"$stash/\"\n"
        "exit $status\n");
    QTemporaryDir stash;
    const QString db = QDir(site.Folder()).filePath(QStringLiteral("db"));
    for (const QString& file : QDir(db).entryList(QDir::Files))
        QFile::copy(QDir(db).filePath(file), stash.filePath(file));
    const TToolRun run = RunTool(
        site.Folder(),
        MountNamespace() + QStringList{"sh", "-c", script, "drill", db, stash.path(), QString::number(free)} +
            EndingWithItsParent(command),
        TTestSite::AdminPassword);
    for (const QString& file : QDir(db).entryList(QDir::Files))
        QFile::remove(QDir(db).filePath(file));
    for (const QString& file : QDir(stash.path()).entryList(QDir::Files))
        QFile::copy(stash.filePath(file), QDir(db).filePath(file));
    return run;
}

TEST_F(DrillsTest, AFullDiskFailsTheDuplicateWithItsOwnMessageNamingTheFile) {
    if (RunTool(FSite->Folder(), MountNamespace() + QStringList{"true"}, {}).ExitCode != 0)
        GTEST_SKIP() << "this machine lets no process mount a disk of its own (unshare)";
    const QStringList persons = PlantedPersons(2);
    int full = 0;
    for (const qint64 free : {16 << 10, 64 << 10, 128 << 10, 256 << 10, 512 << 10}) {
        SCOPED_TRACE(std::to_string(free >> 10) + " KB free");
        NewSite();
        const TToolRun run = RunOnAFullDisk(*FSite, free, MergePersons(persons));
        ASSERT_NE(run.ExitCode, 90) << run.Err.toStdString();
        EXPECT_FALSE(run.Crashed);
        EXPECT_FALSE(run.Err.contains(LockRefused)) << run.Err.toStdString();
        EXPECT_THAT(Problems(), IsEmpty());
        if (run.Err.contains(QStringLiteral("the disk is full."))) {
            ++full;
            EXPECT_TRUE(run.Err.contains(QStringLiteral("Cannot write '") + Db())) << run.Err.toStdString();
            EXPECT_TRUE(Exists(persons[1]));
        }
    }
    EXPECT_GT(full, 0) << "no run met the full disk";
}

// Bytes of a file overwritten, as a damaged disk or a careless copy leaves them, and put back.
class TDamage {
public:
    TDamage(const QString& file, qint64 offset) : FFile(file), FOffset(offset) {
        if (!FFile.open(QIODevice::ReadWrite) || !FFile.seek(FOffset))
            throw std::runtime_error("cannot damage " + file.toStdString());
        FSaved = FFile.read(16);
        FFile.seek(FOffset);
        FFile.write(QByteArray(FSaved.size(), '\xff'));
        FFile.flush();
    }
    ~TDamage() {
        FFile.seek(FOffset);
        FFile.write(FSaved);
    }
    TDamage(const TDamage&) = delete;
    TDamage& operator=(const TDamage&) = delete;

private:
    QFile FFile;
    qint64 FOffset;
    QByteArray FSaved;
};

TEST_F(DrillsTest, ADamagedDatabaseFileOrABrokenTempdbFailsTheDuplicateNamingTheFile) {
    const QStringList persons = PlantedPersons(2);

    // The index by which the merge finds the duplicate's dispatch calls, and the header of the
    // file of the persons' links to vehicles (a schema of its own, attached as it is needed).
    const auto rootPage = FSite->Rows(
        QStringLiteral("CAD"), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                                              "tbl_name = 'CallPerson' AND sql LIKE '%MNINo%'"));
    ASSERT_FALSE(rootPage.empty());
    const struct {
        QString File;
        qint64 Offset;
    } damages[] = {{QStringLiteral("CAD.sqlite"), (rootPage[0][0].toLongLong() - 1) * 4096},
                   {QStringLiteral("VAZ.MasterIndexes.sqlite"), 0}};
    for (const auto& [file, offset] : damages) {
        SCOPED_TRACE(file.toStdString());
        TToolRun run;
        {
            const TDamage damage(Db(file), offset);
            run = Run(MergePersons(persons));
        }
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("The database file '%1' is damaged").arg(Db(file))))
            << run.Err.toStdString();
        EXPECT_TRUE(Exists(persons[1]));
        EXPECT_THAT(Problems(), IsEmpty());
    }

    ASSERT_TRUE(QFile::remove(Db(QStringLiteral("tempdb.sqlite"))));
    TToolRun run = Run(MergePersons(persons));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(
        QStringLiteral("Cannot open the database file '%1'").arg(Db(QStringLiteral("tempdb.sqlite")))))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains(LockRefused));
    EXPECT_TRUE(Exists(persons[1]));
    EXPECT_THAT(Problems(), IsEmpty());

    // A tempdb of another program, or of an older one.
    for (const char* left : {"tempdb.sqlite-wal", "tempdb.sqlite-shm"})
        QFile::remove(Db(QLatin1String(left)));
    TSqliteConnection(Db(QStringLiteral("tempdb.sqlite")), true)
        .Exec(QStringLiteral("CREATE TABLE qv_TempTables (TableName TEXT PRIMARY KEY, Owner INTEGER)"));
    run = Run(MergePersons(persons));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("The database file '%1' is no tempdb of this program")
                                     .arg(Db(QStringLiteral("tempdb.sqlite")))))
        << run.Err.toStdString();
    EXPECT_TRUE(Exists(persons[1]));
    EXPECT_THAT(Problems(), IsEmpty());
}

// Root may write anywhere; the site goes to another user, who then may not write into its db folder.
TEST_F(DrillsTest, ADbFolderWithoutTheRightToWriteIsNamed) {
    QStringList asOwner;
    if (::geteuid() == 0) {
        ASSERT_EQ(RunTool(FSite->Folder(), {"chown", "-R", "65534:65534", FSite->Folder()}, {}).ExitCode, 0);
        // The statement trace of the test run belongs to root.
        asOwner = {"setpriv", "--reuid=65534",     "--regid=65534", "--clear-groups", "env",
                   "-u",      "ZUDARUVU_SQL_TRACE"};
    }
    ASSERT_TRUE(QFile::setPermissions(Db(), QFile::ReadOwner | QFile::ExeOwner));
    const TToolRun run = Run(asOwner + MergePersons(PlantedPersons(2)));
    QFile::setPermissions(Db(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Cannot write '%1").arg(Db()))) << run.Err.toStdString();
}

}  // namespace
