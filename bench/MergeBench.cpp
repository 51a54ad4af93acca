// The cost of one duplicate's find/replace as a function of the number of configured
// fields, as a ratio to running the same UPDATE statements without record locks on the
// same connection, with a breakdown of where the time goes. Four modules of five tables
// of 50,000 rows each, every configured field indexed; a person is referred to by about
// 2.5 rows of every field.

#include "merge/Merge.h"
#include "tests/support/TestDatabases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int ModuleCount = 4;
constexpr int TablesPerModule = 5;
constexpr int FieldsPerTable = 4;
constexpr int RowsPerTable = 50000;
constexpr int People = 20000;
constexpr int DuplicatesPerRun = 8;

QString Module(int m) {
    return QStringLiteral("M%1").arg(m + 1);
}
QString Table(int t) {
    return QStringLiteral("T%1").arg(t + 1);
}
QString Field(int f) {
    return QStringLiteral("F%1").arg(f + 1);
}
QString Person(int p) {
    return QStringLiteral("P%1").arg(p);
}

struct TConfiguredField {
    QString Module, Table, Field;
};

// The first count fields, spread over the modules and tables before a table gets a second one.
std::vector<TConfiguredField> ConfiguredFields(int count) {
    std::vector<TConfiguredField> fields;
    for (int f = 0; f < FieldsPerTable; ++f)
        for (int t = 0; t < TablesPerModule; ++t)
            for (int m = 0; m < ModuleCount; ++m)
                if (static_cast<int>(fields.size()) < count)
                    fields.push_back({Module(m), Table(t), Field(f)});
    return fields;
}

class TBenchSite {
public:
    TBenchSite() {
        QString connectLib = QStringLiteral("('Cfg', NULL, 1, 'c0')");
        for (const QString& database : {QStringLiteral("MNI"), Module(0), Module(1), Module(2), Module(3)})
            connectLib +=
                QStringLiteral(", ('%1', 'Provider=SQLite;Data Source=../db;Initial Catalog=%1', 0, 'c%1')")
                    .arg(database);
        QString mergeFields;
        for (int count : {5, 20, 80}) {
            for (const TConfiguredField& field : ConfiguredFields(count))
                mergeFields += QStringLiteral("('%1', '%2', '%3', 'B%4', 1, 'x'),")
                                   .arg(field.Module, field.Table, field.Field)
                                   .arg(count);
        }
        mergeFields.chop(1);
        Databases.Run(QStringLiteral("Cfg"),
                      QStringLiteral("CREATE TABLE ConnectLib (ProgramID VARCHAR(30) COLLATE NOCASE, "
                                     "ConnString VARCHAR(250), UseInitial BIT,"
                                     " UniqueKey VARCHAR(22));"
                                     "INSERT INTO ConnectLib VALUES %1;"
                                     "CREATE TABLE CfgMergeFields (DatabaseName VARCHAR(30), TableName "
                                     "VARCHAR(60), FieldName VARCHAR(60),"
                                     " MergeType VARCHAR(5), Include BIT, UniqueKey VARCHAR(22));"
                                     "INSERT INTO CfgMergeFields VALUES %2;")
                          .arg(connectLib, mergeFields));

        QString people;
        for (int p = 0; p < People; ++p)
            people += QStringLiteral("('%1', 'k%1'),").arg(Person(p));
        people.chop(1);
        Databases.Run(
            QStringLiteral("MNI"),
            QStringLiteral("CREATE TABLE MNI (ECSOID VARCHAR(15) COLLATE NOCASE, UNIQUEKEY VARCHAR(22));"
                           "CREATE UNIQUE INDEX MNI_ECSOID ON MNI (ECSOID); INSERT INTO MNI VALUES ") +
                people + u';');

        QRandomGenerator random(42);
        for (int m = 0; m < ModuleCount; ++m) {
            QString script = QStringLiteral("BEGIN;");
            for (int t = 0; t < TablesPerModule; ++t) {
                script += QStringLiteral(
                              "CREATE TABLE %1 (ID INT, F1 VARCHAR(15) COLLATE NOCASE, F2 VARCHAR(15) "
                              "COLLATE NOCASE,"
                              " F3 VARCHAR(15) COLLATE NOCASE, F4 VARCHAR(15) COLLATE NOCASE, UniqueKey "
                              "VARCHAR(22));")
                              .arg(Table(t));
                QString rows;
                for (int r = 0; r < RowsPerTable; ++r) {
                    rows += QStringLiteral("(%1, '%2', '%3', '%4', '%5', '%6-%7-%1'),")
                                .arg(r)
                                .arg(Person(random.bounded(People)), Person(random.bounded(People)),
                                     Person(random.bounded(People)), Person(random.bounded(People)),
                                     Module(m), Table(t));
                    if (r % 5000 == 4999) {
                        rows.chop(1);
                        script += QStringLiteral("INSERT INTO %1 VALUES ").arg(Table(t)) + rows + u';';
                        rows.clear();
                    }
                }
                script += QStringLiteral("CREATE UNIQUE INDEX %1_KEY ON %1 (UniqueKey);").arg(Table(t));
                for (int f = 0; f < FieldsPerTable; ++f)
                    script += QStringLiteral("CREATE INDEX %1_%2 ON %1 (%2);").arg(Table(t), Field(f));
            }
            Databases.Run(Module(m), script + QStringLiteral("COMMIT;"));
        }

        const QString configFolder = QDir(Databases.Folder()).filePath(QStringLiteral("../Quorvane.Cfg"));
        QDir().mkpath(configFolder);
        QFile ini(QDir(configFolder).filePath(QStringLiteral("Quorvane.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the site file");
        ini.write("[DataProvider]\nConnStr=Provider=SQLite;Data Source=../db;Initial Catalog=Cfg\n");
    }

    TSiteEnvironment Environment() const {
        return {QDir::cleanPath(Databases.Folder() + QStringLiteral("/../Quorvane.App")) + u'/',
                [] { return std::vector<TMountedVolume>{}; }};
    }

    TTestDatabases Databases;
};

// A record type that only runs find/replace.
class TBenchMerge : public TMerge {
public:
    explicit TBenchMerge(const TBenchSite& site) : TMerge(site.Environment()) {
        MergeData().SetDatabaseFieldName(QStringLiteral("ECSOID"));
        MergeData().MainTableName = QStringLiteral("MNI");
        MergeData().dbMerge().SetProgramName(QStringLiteral("MNI"));
    }
    using TMerge::FindReplace;
    QString GetAutoMergeCondition() override { return {}; }
    QString GetStartCondition() override { return {}; }
    void BeforeFindReplace(const QString&, const QString&) override {}
    void MergeRecords(const QStringList&) override {}
    void LoadCompareFields() override {}
    void LoadIncludeFields() override {}
    void LoadIgnoreFields() override {}
    void ViewRecordExecute() override {}
};

// Milliseconds per duplicate of work(dup) over the next DuplicatesPerRun people.
template <typename TWork>
double MillisecondsPerDuplicate(int& nextPerson, TWork work) {
    const auto start = TClock::now();
    for (int i = 0; i < DuplicatesPerRun; ++i)
        work(Person(nextPerson++));
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count() / DuplicatesPerRun;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::printf("Building the site (4 modules x 5 tables x 50,000 rows)...\n");
    const TBenchSite site;
    TBenchMerge merge(site);
    TQvSQLDatabase& dbMerge = merge.MergeData().dbMerge();
    TQvSQLDatabase& dbTemp = merge.MergeData().dbTemp();
    int nextPerson = 100;  // each measured duplicate is a person not touched before
    const QString main = Person(1);

    std::printf("\n%6s %9s %10s %9s %7s | %9s %10s %11s %8s %9s\n", "fields", "rows/dup", "locked ms",
                "plain ms", "ratio", "reconnect", "lock query", "lock tables", "updates", "ms/lock");
    for (int count : {5, 20, 80}) {
        merge.MergeSettings().LoadFromTable(dbMerge, QStringLiteral("B%1").arg(count));
        // In the order find/replace walks them: module by module.
        std::vector<TConfiguredField> fields = ConfiguredFields(count);
        std::stable_sort(
            fields.begin(), fields.end(),
            [](const TConfiguredField& a, const TConfiguredField& b) { return a.Module < b.Module; });
        const auto condition = [](const TConfiguredField& field, const QString& dup) {
            return field.Field + QStringLiteral(" = '") + dup + u'\'';
        };
        const auto qualified = [](const TConfiguredField& field) {
            return field.Module + QStringLiteral("..") + field.Table;
        };

        // Rows one duplicate's references take, counted on people never merged.
        double rows = 0;
        for (int i = 0; i < DuplicatesPerRun; ++i) {
            for (const TConfiguredField& field : fields)
                rows += QueryValue(dbMerge, QStringLiteral("SELECT COUNT(*) FROM ") + qualified(field) +
                                                QStringLiteral(" WHERE ") +
                                                condition(field, Person(People - 1 - i)))
                            .toDouble();
        }
        rows /= DuplicatesPerRun;

        const double locked =
            MillisecondsPerDuplicate(nextPerson, [&](const QString& dup) { merge.FindReplace(dup, main); });
        const double plain = MillisecondsPerDuplicate(nextPerson, [&](const QString& dup) {
            for (const TConfiguredField& field : fields)
                dbMerge.ExecSQL(QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE %4")
                                    .arg(qualified(field), field.Field, main, condition(field, dup)));
        });

        // The parts of the locked find/replace, on people whose rows they leave unchanged.
        QStringList modules;
        for (const TConfiguredField& field : fields)
            if (!modules.contains(field.Module))
                modules.append(field.Module);
        const double reconnect = MillisecondsPerDuplicate(nextPerson, [&](const QString&) {
            for (const QString& module : modules) {
                dbTemp.Disconnect();
                dbTemp.SetProgramName(module);
                dbTemp.Connect();
            }
        });
        const auto onModule = [&](const QString& module) {
            if (dbTemp.ProgramName() == module)
                return;
            dbTemp.Disconnect();
            dbTemp.SetProgramName(module);
            dbTemp.Connect();
        };
        // Both walks switch modules as find/replace does; the query's share is taken without that.
        int queryPerson = nextPerson;
        const double lockQuery = MillisecondsPerDuplicate(queryPerson, [&](const QString& dup) {
            for (const TConfiguredField& field : fields) {
                onModule(field.Module);
                auto keys = dbTemp.CreateDataSet();
                keys->SetRecordLocksMake(false);
                keys->SetSQLText(QStringLiteral("SELECT UniqueKey FROM ") + qualified(field) +
                                 QStringLiteral(" WHERE ") + condition(field, dup));
                keys->Open();
            }
        });
        const double lockAll = MillisecondsPerDuplicate(nextPerson, [&](const QString& dup) {
            for (const TConfiguredField& field : fields) {
                onModule(field.Module);
                QStringList keys;
                dbTemp.LockRecords(qualified(field), condition(field, dup), &keys);
                dbTemp.UnlockRecords(qualified(field), keys);
            }
        });
        const double lockTables = lockAll - lockQuery;
        std::printf("%6d %9.1f %10.2f %9.2f %6.1fx | %9.2f %10.2f %11.2f %8.2f %9.2f\n", count, rows, locked,
                    plain, locked / plain, reconnect, std::max(0.0, lockQuery - reconnect), lockTables, plain,
                    lockTables / rows);
    }
    std::printf(
        "\nms per duplicate. lock tables: per locked row a re-read by key, CREATE TABLE and INSERT of its\n"
        "##LOCK table in tempdb, and its DROP. plain: the same UPDATE statements without locks.\n");
    return 0;
}
