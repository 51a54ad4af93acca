// The embedded backend's statements, which a connection keeps for their next use.

#include "data/embedded/SqliteConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        FConnection.Exec(QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1), (2), (3)"));
    }

    QTemporaryDir FFolder;
    QString FFile = FFolder.filePath(QStringLiteral("site.sqlite"));
    TSqliteConnection FConnection{FFile, true};
};

TEST_F(SqliteStatementTest, TheSameTextRunsTwiceAtATimeEachWithItsOwnValuesAndRows) {
    const QString sql = QStringLiteral("SELECT A FROM T WHERE A >= ?1 ORDER BY A");
    for (int round = 0; round < 2; ++round) {
        TSqliteStatement outer(FConnection, sql);
        outer.Bind(QVariantList{2});
        ASSERT_TRUE(outer.Step());
        {
            TSqliteStatement inner(FConnection, sql);
            inner.Bind(QVariantList{1});
            ASSERT_TRUE(inner.Step());
            EXPECT_EQ(inner.Value(0).toInt(), 1);
            EXPECT_TRUE(FConnection.HasStatementsInUse());
        }
        EXPECT_EQ(outer.Value(0).toInt(), 2);
        ASSERT_TRUE(outer.Step());
        EXPECT_EQ(outer.Value(0).toInt(), 3) << "round " << round;
        EXPECT_FALSE(outer.Step());
    }
    EXPECT_FALSE(FConnection.HasStatementsInUse());
}

TEST_F(SqliteStatementTest, AKeptStatementSeesTheColumnsThatAnotherConnectionAddedMeanwhile) {
    const QString sql = QStringLiteral("SELECT * FROM T WHERE A = 1");
    {
        TSqliteStatement first(FConnection, sql);
        ASSERT_TRUE(first.Step());
    }
    TSqliteConnection(FFile, false).Exec(QStringLiteral("ALTER TABLE T ADD COLUMN B DATETIME"));
    FConnection.Exec(QStringLiteral("UPDATE T SET B = 45000.5"));
    TSqliteStatement again(FConnection, sql);
    ASSERT_TRUE(again.Step());
    ASSERT_EQ(again.Columns().size(), 2u);
    EXPECT_EQ(again.Columns()[1].DataType, TFieldType::DateTime);
    EXPECT_TRUE(again.Value(1).toDateTime().isValid());
}

TEST_F(SqliteStatementTest, AStatementMayEndAfterItsConnection) {
    auto connection = std::make_unique<TSqliteConnection>(FFile, false);
    auto statement = std::make_unique<TSqliteStatement>(*connection, QStringLiteral("SELECT A FROM T"));
    ASSERT_TRUE(statement->Step());
    connection.reset();
    statement.reset();
}

}  // namespace
