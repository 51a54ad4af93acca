#include "tests/merge/MergeTestSite.h"

#include "data/QvMSAccess.h"
#include "data/SqlDateTime.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "data/embedded/SqliteConnection.h"

#include <QDir>
#include <QFile>

namespace {

const char* const ConfigSchema = R"(
CREATE TABLE ConnectLib (ProgramID VARCHAR(30) COLLATE NOCASE, ConnString VARCHAR(250), HelpFile VARCHAR(250),
  LogFile VARCHAR(250), UseInitial BIT, UniqueKey VARCHAR(22));
INSERT INTO ConnectLib VALUES
  ('Cfg', NULL, NULL, NULL, 1, 'c1'),
  ('MNI', 'Provider=SQLite;Data Source=../db;Initial Catalog=MNI', NULL, NULL, 0, 'c2'),
  ('CAD', 'Provider=SQLite;Data Source=../db;Initial Catalog=CAD', NULL, NULL, 0, 'c3'),
  ('OFFENSE', 'Provider=SQLite;Data Source=../db;Initial Catalog=OFFENSE', NULL, NULL, 0, 'c4'),
  ('VAZ', 'Provider=SQLite;Data Source=../db;Initial Catalog=VAZ', NULL, NULL, 0, 'c5');
CREATE TABLE CfgMergeFields (DatabaseName VARCHAR(30) COLLATE NOCASE, TableName VARCHAR(60) COLLATE NOCASE,
  FieldName VARCHAR(60) COLLATE NOCASE, MergeType VARCHAR(5) COLLATE NOCASE, Include BIT, UniqueKey VARCHAR(22));
INSERT INTO CfgMergeFields VALUES
  ('OFFENSE', 'OFFPERS', 'MNINO', 'TST', 1, 'f1'),
  ('CAD', 'CADPERS', 'WITNESS_ECSOID', 'TST', 1, 'f2'),
  ('CAD', 'CADPERS', 'ECSOID', 'TST', 1, 'f3'),
  ('CAD', 'CADPERS', 'CALLNO', 'TST', 0, 'f4'),
  ('CAD', 'CADNOTE', 'ECSOID', 'OTHER', 1, 'f5');
)";

// Every update and delete of a referring or master row notes whether the row's lock was held then.
const char* const MasterSchema = R"(
CREATE TABLE MNI (ECSOID VARCHAR(15) COLLATE NOCASE, MNINO VARCHAR(15) COLLATE NOCASE, LNAME VARCHAR(30) COLLATE NOCASE,
  FNAME VARCHAR(30) COLLATE NOCASE, DOB DATETIME, WEIGHT INT, JUVENILE BIT, NOTES NVARCHAR(50) COLLATE NOCASE,
  UNIQUEKEY VARCHAR(22));
CREATE TABLE LOCKSEEN (Tbl VARCHAR(30), UniqueKey VARCHAR(22), Held INT);
CREATE TRIGGER MNI_UPDATED AFTER UPDATE ON MNI BEGIN
  INSERT INTO LOCKSEEN VALUES ('MNI', NEW.UNIQUEKEY, test_lock_held('MNI.MNI.' || NEW.UNIQUEKEY)); END;
CREATE TRIGGER MNI_DELETED BEFORE DELETE ON MNI BEGIN
  INSERT INTO LOCKSEEN VALUES ('MNI', OLD.UNIQUEKEY, test_lock_held('MNI.MNI.' || OLD.UNIQUEKEY)); END;
)";

const char* const CadSchema = R"(
CREATE TABLE CADPERS (CALLNO VARCHAR(15) COLLATE NOCASE, ECSOID VARCHAR(15) COLLATE NOCASE,
  WITNESS_ECSOID VARCHAR(15) COLLATE NOCASE, UniqueKey VARCHAR(22));
CREATE INDEX CADPERS_ECSOID ON CADPERS (ECSOID);
CREATE TABLE CADNOTE (ECSOID VARCHAR(15) COLLATE NOCASE, UniqueKey VARCHAR(22));
CREATE TABLE LOCKSEEN (Tbl VARCHAR(30), UniqueKey VARCHAR(22), Held INT);
CREATE TRIGGER CADPERS_UPDATED AFTER UPDATE ON CADPERS BEGIN
  INSERT INTO LOCKSEEN VALUES ('CADPERS', NEW.UniqueKey, test_lock_held('CAD.CADPERS.' || NEW.UniqueKey)); END;
)";

const char* const OffenseSchema = R"(
CREATE TABLE OFFPERS (REPORTNO VARCHAR(15) COLLATE NOCASE, MNINO VARCHAR(15) COLLATE NOCASE, UniqueKey VARCHAR(22));
CREATE TABLE LOCKSEEN (Tbl VARCHAR(30), UniqueKey VARCHAR(22), Held INT);
CREATE TRIGGER OFFPERS_UPDATED AFTER UPDATE ON OFFPERS BEGIN
  INSERT INTO LOCKSEEN VALUES ('OFFPERS', NEW.UniqueKey, test_lock_held('OFFENSE.OFFPERS.' || NEW.UniqueKey)); END;
)";

const char* const LogSchema = R"(
CREATE TABLE ZudAruvuLog (LogDate DATETIME, UserName VARCHAR(30) COLLATE NOCASE, ErrCode INT,
  ErrMessage VARCHAR(2000) COLLATE NOCASE, CallStack TEXT, ModuleName VARCHAR(30) COLLATE NOCASE,
  TableName VARCHAR(60) COLLATE NOCASE, FieldName VARCHAR(60) COLLATE NOCASE, ReportNo VARCHAR(15) COLLATE NOCASE,
  OldReportNo VARCHAR(15) COLLATE NOCASE, CurrentDatabase VARCHAR(30) COLLATE NOCASE, Comment TEXT,
  UniqueKey VARCHAR(22));
)";

// The db folder of the site whose lock tables the trigger function looks at.
QString& LockSiteFolder() {
    static QString folder;
    return folder;
}

void RegisterLockProbe() {
    static const bool registered = [] {
        TEmbeddedRoutines::RegisterFunction(
            {QStringLiteral("test_lock_held"),
             1,
             false,
             {},
             [](TEmbeddedDatabase&, const QVariantList& arguments) -> QVariant {
                 const QString name = QStringLiteral("##LOCK-") + arguments[0].toString();
                 return RecordLocksIn(LockSiteFolder()).contains(name, Qt::CaseInsensitive) ? 1 : 0;
             }});
        return true;
    }();
    (void)registered;
}

}  // namespace

TMergeTestSite::TMergeTestSite() {
    RegisterLockProbe();
    LockSiteFolder() = Databases.Folder();
    Run(QStringLiteral("Cfg"), QString::fromUtf8(ConfigSchema));
    Run(QStringLiteral("MNI"), QString::fromUtf8(MasterSchema));
    Run(QStringLiteral("CAD"), QString::fromUtf8(CadSchema));
    Run(QStringLiteral("OFFENSE"), QString::fromUtf8(OffenseSchema));
    Run(QStringLiteral("VAZ"), QString::fromUtf8(LogSchema));
    const QString configFolder = QDir(Databases.Folder()).filePath(QStringLiteral("../Quorvane.Cfg"));
    QDir().mkpath(configFolder);
    FIniFile = QDir(configFolder).filePath(QStringLiteral("Quorvane.ini"));
    WriteSiteFile();
}

TSiteEnvironment TMergeTestSite::Environment() const {
    return {QDir::cleanPath(Databases.Folder() + QStringLiteral("/../Quorvane.App/Bin")) + u'/',
            [] { return std::vector<TMountedVolume>{}; }};
}

void TMergeTestSite::WriteSiteFile(const QString& extraLines) {
    QFile file(FIniFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the site file");
    file.write(
        QStringLiteral("[DataProvider]\nConnStr=Provider=SQLite;Data Source=../db;Initial Catalog=Cfg\n%1\n")
            .arg(extraLines)
            .toUtf8());
}

QVariant TMergeTestSite::Value(const QString& database, const QString& sql) const {
    return QueryValue(*Databases.Connect(database), sql);
}

QStringList TMergeTestSite::Column(const QString& database, const QString& sql) const {
    const auto connection = Databases.Connect(database);
    auto rows = connection->CreateDataSet();
    rows->SetSQLText(sql);
    rows->Open();
    QStringList values;
    for (; !rows->Eof(); rows->Next())
        values.append(rows->Fields(0).AsString());
    return values;
}

std::vector<TLogRow> TMergeTestSite::LogRows() const {
    // Read in the order of writing, which the log's columns cannot tell within one millisecond.
    TSqliteConnection connection(QDir(Databases.Folder()).filePath(QStringLiteral("VAZ.sqlite")), false);
    TSqliteStatement rows(connection, QStringLiteral("SELECT * FROM ZudAruvuLog ORDER BY rowid"));
    std::vector<TLogRow> log;
    while (rows.Step()) {
        const auto text = [&](int column) { return rows.Value(column).toString(); };
        const QVariant date = rows.Value(0);
        log.push_back(
            {date.typeId() == QMetaType::QDateTime ? date.toDateTime() : DayNumberToDateTime(date.toDouble()),
             text(1), rows.Value(2).toInt(), text(3), text(4), text(5), text(6), text(7), text(8), text(9),
             text(10), text(11), text(12)});
    }
    return log;
}

QStringList TMergeTestSite::LockTables() const {
    return RecordLocksIn(Databases.Folder());
}

int TMergeTestSite::UpdatesSeen(bool locked) const {
    int count = 0;
    for (const char* database : {"MNI", "CAD", "OFFENSE"})
        count += Value(QString::fromLatin1(database),
                       QStringLiteral("SELECT COUNT(*) FROM LOCKSEEN WHERE Held = %1").arg(locked ? 1 : 0))
                     .toInt();
    return count;
}

// ---- the record type ----

TTestMerge::TTestMerge(const TMergeTestSite& site) : TMerge(site.Environment()) {
    MergeData().ProgramName = QStringLiteral("Test Merge");
    SavedSearchProgramName = QStringLiteral("TestMerge");
    MergeData().SetDatabaseFieldName(QStringLiteral("ECSOID"));
    MergeData().CurrentDatabase = QStringLiteral("MNI");
    MergeData().MainTableName = QStringLiteral("MNI");
    InitializeStatements();
}

void TTestMerge::InitializeStatements() {
    MergeData().CommentXML =
        QStringLiteral("SELECT LName, FName FROM  MNI..MNI AS MergeComment WHERE  ECSOID = %s FOR XML AUTO");
    MergeData().dbMerge().SetProgramName(QStringLiteral("MNI"));
    MergeData().dbTemp().SetProgramName(QStringLiteral("MNI"));
    FSearchStatement =
        QStringLiteral("SELECT MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.WEIGHT, MNI.UNIQUEKEY FROM MNI");
    FDuplicatesSelectClause = QStringLiteral(
        "SELECT ECSOID, LNAME FROM MNI (READUNCOMMITTED)\r\n"
        "WHERE LNAME IN (SELECT LNAME FROM MNI (READUNCOMMITTED) GROUP BY LNAME HAVING COUNT(*) > 1)");
    FDuplicatesOrderClause = QStringLiteral("ORDER BY LNAME, ECSOID");
    TMerge::InitializeStatements();
    LoadIncludeFields();
    LoadIgnoreFields();
    LoadCompareFields();
}

QString TTestMerge::GetStartCondition() {
    return QStringLiteral("AND LNAME >= ") +
           QuotedStr(MergeData().SearchDataSet().FieldByName(QStringLiteral("LNAME")).AsString());
}

void TTestMerge::MergeRecords(const QStringList& group) {
    const QString main = group.first();
    const int stepsPerGroup = static_cast<int>(group.size() - 1) * (MergeSettings().ModuleCount() + 5) + 1;
    FProgressMax = stepsPerGroup * FGroupCount;
    FProgressPosition = stepsPerGroup * FGroupIndex;
    for (const QString& dup : group.mid(1)) {
        ProgressStep(QStringLiteral("Caching log data"));
        MergeDuplicate(dup, main, [&] {
            CacheLogData(dup, main);
            ProgressStep(QStringLiteral("Find/Replace ECSOID"));
            FindReplace(dup, main);
            ProgressStep(QStringLiteral("Merge record"));
            MergeRecord(dup, main);
            ProgressStep(QStringLiteral("Write Log Record"));
            WriteMergeLog();
            ProgressStep(QStringLiteral("Delete old record"));
            DeleteRecord(dup);
        });
        RemoveFromSelection(dup);
    }
    RemoveFromSelection(main);
    FMergeLogRec.ReportNo.clear();
    FMergeLogRec.OldReportNo.clear();
    ProgressStep(QStringLiteral("Done"));
}

void TTestMerge::LoadSelection() {
    KeyFieldName = QStringLiteral("ECSOID");
    TMerge::LoadSelection();
}

void TTestMerge::LoadCompareFields() {
    MergeData().Compare(QStringLiteral("ECSOID"));
    MergeData().Compare(QStringLiteral("LNAME"));
}

void TTestMerge::LoadIncludeFields() {
    MergeData().Include({QStringLiteral("ECSOID"), QStringLiteral("MNI Number")});
    MergeData().Include({QStringLiteral("LNAME"), QStringLiteral("Last Name")});
}

void TTestMerge::LoadIgnoreFields() {
    for (const char* field : {"ECSOID", "MNINO", "UNIQUEKEY"})
        MergeData().Ignore(QString::fromLatin1(field));
}

void TTestMerge::LoadMergeTables() {
    MergeSettings().LoadFromTable(MergeData().dbMerge(), QStringLiteral("TST"));
    TMerge::LoadMergeTables();
}

void SelectAll(TMerge& merge, const QString& main) {
    TMergeData& data = merge.MergeData();
    data.OpenSearch(
        QStringLiteral("SELECT MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.WEIGHT, MNI.UNIQUEKEY FROM MNI"),
        QStringLiteral("1=1"));
    data.AddAllToSelection();
    if (!data.SelectionDataSet().Locate(QStringLiteral("ECSOID"), main))
        return;
    data.SelectionDataSet().Edit();
    data.SelectionDataSet().FieldByName(data.MainColumnName()).SetValue(true);
    data.UpdateMainRecord();
}
