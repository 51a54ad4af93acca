// Connections to the embedded backend: what one connection leaves behind when it goes
// must not reach the next one, though the process keeps the SQLite connection for it.

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/embedded/SiteLock.h"
#include "data/embedded/SqliteConnection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDatabases.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

int Count(TQvSQLDatabase& connection) {
    return QueryValue(connection, QStringLiteral("SELECT COUNT(*) FROM T")).toInt();
}

TEST(EmbeddedSessionTest, AnOpenTransactionEndsWithItsConnection) {
    TTestDatabases databases;
    databases.Run(QStringLiteral("Site"), QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1)"));
    {
        auto connection = databases.Connect(QStringLiteral("Site"));
        connection->StartTransaction();
        connection->ExecSQL(QStringLiteral("INSERT INTO T VALUES (2)"));
    }
    auto next = databases.Connect(QStringLiteral("Site"));
    EXPECT_FALSE(next->InTransaction());
    EXPECT_EQ(Count(*next), 1) << "the insert was rolled back";
    next->StartTransaction();
    next->ExecSQL(QStringLiteral("INSERT INTO T VALUES (3)"));
    next->Commit();
    EXPECT_EQ(Count(*databases.Connect(QStringLiteral("Site"))), 2);
}

TEST(EmbeddedSessionTest, ASiteMadeAgainInTheSameFolderIsReadAfresh) {
    TTestDatabases databases;
    databases.Run(QStringLiteral("Site"), QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1)"));
    EXPECT_EQ(Count(*databases.Connect(QStringLiteral("Site"))), 1);

    ASSERT_TRUE(QDir(databases.Folder()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(databases.Folder()));
    databases.Run(QStringLiteral("Site"),
                  QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1), (2), (3)"));
    EXPECT_EQ(Count(*databases.Connect(QStringLiteral("Site"))), 3);
}

// A statement that reads one database and writes another (as a merge's log row does) holds the
// first file while it waits for the second; a transaction that wrote both must not wait for it
// in turn at its commit.
TEST(EmbeddedSessionTest, ATransactionAndAStatementOverTheSameTwoDatabasesNeverWaitForEachOther) {
    TTestDatabases databases;
    databases.Run(QStringLiteral("Site"), QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1)"));
    databases.Run(QStringLiteral("Log"), QStringLiteral("CREATE TABLE L (V INT)"));
    auto writer = databases.Connect(QStringLiteral("Site"));
    writer->StartTransaction();
    writer->ExecSQL(QStringLiteral("UPDATE T SET V = 2"));
    writer->ExecSQL(QStringLiteral("INSERT INTO Log..L VALUES (0)"));

    QString failure;
    std::thread other([&] {
        try {
            databases.Connect(QStringLiteral("Site"))
                ->ExecSQL(QStringLiteral("INSERT INTO Log..L SELECT V FROM T"));
        } catch (const EQvError& error) {
            failure = error.Message();
        }
    });
    QThread::msleep(200);
    writer->Commit();
    other.join();

    EXPECT_EQ(failure, QString());
    EXPECT_EQ(QueryValue(*writer, QStringLiteral("SELECT SUM(V) FROM Log..L")).toInt(), 2)
        << "the statement ran after the commit and read its value";
}

// A reader of several databases could hold one of them while it waits for a commit that holds
// another, and the commit wait for it in turn: the two never overlap. Readers of one database,
// and any reader while a transaction only runs (the merge's own lock connections among them),
// go on.
TEST(EmbeddedSessionTest, AReaderOfSeveralDatabasesAndACommitTakeTurns) {
    TTestDatabases databases;
    databases.Run(QStringLiteral("Site"), QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1)"));
    databases.Run(QStringLiteral("Log"), QStringLiteral("CREATE TABLE L (V INT); INSERT INTO L VALUES (10)"));
    const auto readBoth = [&] {
        return QueryValue(*databases.Connect(QStringLiteral("Log")),
                          QStringLiteral("SELECT L.V + T.V FROM L, Site..T"))
            .toInt();
    };
    auto writer = databases.Connect(QStringLiteral("Site"));
    writer->StartTransaction();
    writer->ExecSQL(QStringLiteral("UPDATE T SET V = 2"));
    writer->ExecSQL(QStringLiteral("UPDATE Log..L SET V = 20"));
    EXPECT_EQ(readBoth(), 11) << "read while the transaction runs";

    // A reader of both, under way.
    std::optional<TSiteLock> reading;
    reading.emplace(databases.Folder(), TSiteLock::TKind::Commit, TSiteLock::TMode::Shared);
    std::atomic<bool> committed = false;
    std::thread commit([&] {
        writer->Commit();
        committed = true;
    });
    QThread::msleep(200);
    EXPECT_FALSE(committed) << "committed under a reader of both";
    reading.reset();
    commit.join();

    // A commit, under way.
    std::optional<TSiteLock> committing;
    committing.emplace(databases.Folder(), TSiteLock::TKind::Commit, TSiteLock::TMode::Exclusive);
    std::atomic<int> readOfBoth = 0;
    std::thread reader([&] { readOfBoth = readBoth(); });
    EXPECT_EQ(
        QueryValue(*databases.Connect(QStringLiteral("Log")), QStringLiteral("SELECT V FROM L")).toInt(), 20);
    QThread::msleep(200);
    EXPECT_EQ(readOfBoth, 0) << "read both files during a commit";
    committing.reset();
    reader.join();
    EXPECT_EQ(readOfBoth, 22);
}

TEST(EmbeddedSessionTest, AFileWithAWriteAheadLogChangesOverToARollbackJournalWhenNoOneElseHasIt) {
    TTestDatabases databases;
    databases.Run(QStringLiteral("Site"),
                  QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE T (V INT)"));
    const QString file = QDir(databases.Folder()).filePath(QStringLiteral("Site.sqlite"));
    {
        TSqliteConnection other(file, false);
        TSqliteStatement(other, QStringLiteral("SELECT COUNT(*) FROM T")).Step();
        try {
            databases.Connect(QStringLiteral("Site"));
            FAIL() << "a file in use with its write-ahead log was taken";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.Message().startsWith(
                QStringLiteral("The database file '%1' keeps a write-ahead log").arg(file)))
                << error.what();
        }
    }
    EXPECT_EQ(Count(*databases.Connect(QStringLiteral("Site"))), 0);
    TSqliteConnection connection(file, false);
    TSqliteStatement mode(connection, QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Value(0).toString(), QStringLiteral("delete"));
}

}  // namespace
