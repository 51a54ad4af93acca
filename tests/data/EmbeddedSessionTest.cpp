// Connections to the embedded backend: what one connection leaves behind when it goes
// must not reach the next one, though the process keeps the SQLite connection for it.

#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "tests/support/TestDatabases.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

int Count(TQvSQLDatabase& connection) { return QueryValue(connection, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }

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
    databases.Run(QStringLiteral("Site"), QStringLiteral("CREATE TABLE T (V INT); INSERT INTO T VALUES (1), (2), (3)"));
    EXPECT_EQ(Count(*databases.Connect(QStringLiteral("Site"))), 3);
}

}  // namespace
