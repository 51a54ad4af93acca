// The opt-in trace of the SQLite statements the embedded backend runs, with their values.

#include "data/QvSQLDatabase.h"
#include "tests/support/TestDatabases.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QStringList TraceRecords(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList records;
    for (const QByteArray& record : file.readAll().split('\0'))
        if (!record.isEmpty())
            records.append(QString::fromUtf8(record));
    return records;
}

TEST(SqliteTraceTest, WritesTheStatementsAsSqliteRunsThemWithTheirValuesButNoPasswordNorHash) {
    TTestDatabases databases;
    databases.Run(
        QStringLiteral("Site"),
        QStringLiteral("CREATE TABLE Person (Name TEXT, Age INT, Pin TEXT, EncryptedPassword TEXT)"));
    const QString trace = databases.Folder() + QStringLiteral("/statements.trace");
    {
        qputenv("ZUDARUVU_SQLITE_TRACE", trace.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("ZUDARUVU_SQLITE_TRACE"); });
        const auto site = databases.Connect(QStringLiteral("Site"));
        site->ExecSQL(QStringLiteral("INSERT INTO Person (Name, Age) VALUES (:Name, :Age)"),
                      {QStringLiteral("O'Neil"), 42});
        site->ExecSQL(QStringLiteral("UPDATE dbo.Person SET Pin = :NewPassword WHERE Name = :Name"),
                      {QStringLiteral("Secret-1"), QStringLiteral("O'Neil")});
        site->ExecSQL(QStringLiteral("UPDATE Person SET EncryptedPassword = :Hash WHERE Name = :Name"),
                      {QStringLiteral("$argon2id$v=19$secret"), QStringLiteral("O'Neil")});
    }

    QStringList records = TraceRecords(trace);
    // The connection's own settings come first.
    records.removeIf([](const QString& record) { return record.section(u'\t', 2).startsWith(u"PRAGMA"); });
    ASSERT_EQ(records.size(), 3);
    const QString connection = QStringLiteral("Site\t%1.").arg(::getpid());
    for (const QString& record : records) {
        EXPECT_TRUE(record.startsWith(connection)) << record.toStdString();
        EXPECT_EQ(record.section(u'\t', 1, 1), records[0].section(u'\t', 1, 1)) << "one connection";
    }
    EXPECT_EQ(records[0].section(u'\t', 2),
              QStringLiteral("INSERT INTO Person (Name, Age) VALUES ('O''Neil', 42)"));
    EXPECT_EQ(records[1].section(u'\t', 2),
              QStringLiteral("UPDATE Person SET Pin = :NewPassword WHERE Name = :Name"));
    EXPECT_EQ(records[2].section(u'\t', 2),
              QStringLiteral("UPDATE Person SET EncryptedPassword = :Hash WHERE Name = :Name"));
}

}  // namespace
