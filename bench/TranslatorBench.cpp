// The translator's cost per statement as a share of what SQLite itself needs to
// prepare and run the translated statement, on a table of a few thousand rows. The
// program sends the same statements again and again with other literals, which the
// translator's cache serves; the first translation of a statement is shown as well.

#include "data/QvSQLDatabase.h"
#include "data/embedded/SiteCatalog.h"
#include "data/embedded/SqliteConnection.h"
#include "data/embedded/TsqlTranslator.h"
#include "tests/support/TestDatabases.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>

namespace {

using TClock = std::chrono::steady_clock;

template <typename TWork>
double MicrosecondsPerRun(TWork work) {
    for (int i = 0; i < 50; ++i)
        work();  // warm up
    int runs = 0;
    const auto start = TClock::now();
    auto elapsed = TClock::duration::zero();
    while (elapsed < std::chrono::milliseconds(300)) {
        work();
        ++runs;
        elapsed = TClock::now() - start;
    }
    return std::chrono::duration<double, std::micro>(elapsed).count() / runs;
}

struct TStatement {
    const char* Name;
    QString Tsql;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    TTestDatabases databases;
    QString rows;
    for (int i = 0; i < 5000; ++i) {
        rows += QStringLiteral("('P%1','LAST%2','FIRST%3','A','W','M',%4,'k%1'),")
                    .arg(i)
                    .arg(i % 700)
                    .arg(i % 50)
                    .arg(20000 + i % 900);
    }
    rows.chop(1);
    databases.Run(QStringLiteral("MNI"),
                  QStringLiteral("CREATE TABLE MNI (ECSOID VARCHAR(15) COLLATE CI_AS, LNAME VARCHAR(20) "
                                 "COLLATE CI_AS, FNAME VARCHAR(15) COLLATE CI_AS,"
                                 " MNAME VARCHAR(15) COLLATE CI_AS, RACE VARCHAR(1) COLLATE CI_AS, SEX "
                                 "VARCHAR(1) COLLATE CI_AS, DOB DATETIME,"
                                 " UNIQUEKEY VARCHAR(22) COLLATE CI_AS); CREATE INDEX MNI_ECSOID ON "
                                 "MNI(ECSOID); CREATE INDEX MNI_NAME ON MNI(LNAME, FNAME);"
                                 "INSERT INTO MNI VALUES ") +
                      rows + u';');
    databases.Run(QStringLiteral("OFFENSE"),
                  QStringLiteral("CREATE TABLE Suspect (MNINo VARCHAR(15) COLLATE CI_AS, UniqueKey "
                                 "VARCHAR(22)); CREATE INDEX S ON Suspect(MNINo);"));

    const std::vector<TStatement> statements = {
        {"point lookup", QStringLiteral("SELECT UniqueKey FROM MNI (READUNCOMMITTED) WHERE ECSOID = 'P42'")},
        {"find/replace", QStringLiteral("UPDATE OFFENSE..Suspect SET MNINo = 'P1' WHERE MNINo = 'P2'")},
        {"lock select", QStringLiteral("SELECT UniqueKey FROM OFFENSE..Suspect WHERE MNINo = 'P2'")},
        {"name search",
         QStringLiteral(
             "SELECT TOP 1000 * FROM (SELECT ECSOID, UPPER(LNAME) AS LNAME, FNAME, MNAME, DOB, UNIQUEKEY "
             "FROM MNI WHERE LNAME LIKE 'LAST1%' AND FNAME LIKE 'FIRST%') TEMP_TABLE "
             "ORDER BY LNAME, FNAME, MNAME, DOB, UNIQUEKEY")},
        {"duplicates",
         QStringLiteral(
             "SELECT DISTINCT ISNULL(M1.ECSOID, '') AS ECSOID, ISNULL(M1.LNAME, '') AS LNAME, M1.DOB "
             "FROM MNI M1 (READUNCOMMITTED) INNER JOIN MNI M2 (READUNCOMMITTED) ON "
             "M2.UNIQUEKEY <> M1.UNIQUEKEY AND ISNULL(M1.LNAME, '') = ISNULL(M2.LNAME, '') AND "
             "ISNULL(M1.FNAME, '') = ISNULL(M2.FNAME, '') AND ISNULL(M1.DOB, 0) = ISNULL(M2.DOB, 0) "
             "WHERE ISNULL(M1.LNAME, '') <> '' AND ISNULL(M1.DOB, 0) <> 0 "
             "ORDER BY IsNull(M1.LNAME, ''), M1.DOB")},
    };

    const TSiteCatalog catalog = TSiteCatalog::Scan(databases.Folder());
    TTsqlTranslator translator(catalog, QStringLiteral("MNI"));
    TSqliteConnection connection(QDir(databases.Folder()).filePath(QStringLiteral("MNI.sqlite")), false);
    connection.Exec(
        QStringLiteral("ATTACH DATABASE '%1' AS OFFENSE").arg(catalog.FileOf(QStringLiteral("OFFENSE"))));

    std::printf("%-14s %16s %14s %18s %8s\n", "statement", "first time (us)", "translate (us)",
                "sqlite run (us)", "ratio");
    double translateTotal = 0;
    double sqliteTotal = 0;
    for (const TStatement& statement : statements) {
        const QString sqlite = translator.Translate(statement.Tsql).front().Sql;
        const double firstTime = MicrosecondsPerRun(
            [&] { (void)TTsqlTranslator(catalog, QStringLiteral("MNI")).Translate(statement.Tsql); });
        const double translate = MicrosecondsPerRun([&] { (void)translator.Translate(statement.Tsql); });
        const double run = MicrosecondsPerRun([&] {
            TSqliteStatement prepared(connection, sqlite);
            while (prepared.Step()) {
            }
        });
        translateTotal += translate;
        sqliteTotal += run;
        std::printf("%-14s %16.2f %14.2f %18.2f %7.1f%%\n", statement.Name, firstTime, translate, run,
                    100.0 * translate / run);
    }
    std::printf("%-14s %16s %14.2f %18.2f %7.1f%%\n", "all", "", translateTotal, sqliteTotal,
                100.0 * translateTotal / sqliteTotal);
    return 0;
}
