#pragma once
// A small embedded records system for the merge engine's tests: a configuration database
// with ConnectLib and CfgMergeFields, a site file that leads to it, the master table MNI,
// referring tables in two modules (CAD and OFFENSE) whose updates record whether their
// rows were locked, the merge log in VAZ, and a record type defined on them.

#include "merge/Merge.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDatabases.h"

#include <QDateTime>

#include <functional>

// One row of VAZ..ZudAruvuLog.
struct TLogRow {
    QDateTime LogDate;
    QString UserName;
    int ErrCode = 0;
    QString ErrMessage, CallStack, ModuleName, TableName, FieldName, ReportNo, OldReportNo, CurrentDatabase,
        Comment, UniqueKey;
};

class TMergeTestSite {
public:
    TMergeTestSite();

    // Where the program looks for the site file: a program folder below Quorvane.App.
    TSiteEnvironment Environment() const;
    // Rewrites the site file with extra lines after its connection string.
    void WriteSiteFile(const QString& extraLines = {});

    // Runs SQLite statements on a database of the site.
    void Run(const QString& database, const QString& sqliteSql) { Databases.Run(database, sqliteSql); }
    // A value read through the program's own connection (T-SQL).
    QVariant Value(const QString& database, const QString& sql) const;
    QStringList Column(const QString& database, const QString& sql) const;
    std::vector<TLogRow> LogRows() const;
    // The lock tables that exist now, as every process sees them.
    QStringList LockTables() const;
    // Updates and deletes of referring and master rows made with (or without) the row's record lock.
    int UpdatesSeen(bool locked) const;

    TTestDatabases Databases;

private:
    QString FIniFile;
};

// A record type of the test site: persons of MNI, grouped by last name.
class TTestMerge : public TMerge {
public:
    explicit TTestMerge(const TMergeTestSite& site);

    // Runs before the find/replace of each duplicate; tests make it fail.
    std::function<void(const QString& dup)> OnBeforeFindReplace;

    using TMerge::FDuplicatesOrderClause;
    using TMerge::FDuplicatesSelectClause;
    using TMerge::FindReplace;
    using TMerge::MergeGroups;
    using TMerge::MergeRecord;

    QString GetAutoMergeCondition() override { return QStringLiteral("AND ECSOID <> ''"); }
    QString GetStartCondition() override;
    void BeforeFindReplace(const QString& dup, const QString&) override {
        if (OnBeforeFindReplace)
            OnBeforeFindReplace(dup);
    }
    void MergeRecords(const QStringList& group) override;
    void LoadSelection() override;
    void LoadCompareFields() override;
    void LoadIncludeFields() override;
    void LoadIgnoreFields() override;
    void InitializeStatements() override;
    void LoadMergeTables() override;
    void ViewRecordExecute() override {}
};

// Puts every row of the search into the selection and marks the row of main as the main record.
void SelectAll(TMerge& merge, const QString& main);
