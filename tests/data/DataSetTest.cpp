// The datasets: reading, navigation, forward-only reading, the edit cycle against the
// database, parameters, macros, ORDER BY, stored procedures and the in-memory table.

#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "data/QvVirtualTable.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

namespace {

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDatabases.Run(QStringLiteral("Cfg"), QStringLiteral(R"(
CREATE TABLE CFGAGNCY (ORG_ABBREV VARCHAR(4) COLLATE NOCASE, ORG VARCHAR(50) COLLATE NOCASE, [PRIMARY] BIT,
  Founded DATETIME, Pop_Served INT, UNIQUEKEY VARCHAR(22) COLLATE NOCASE);
INSERT INTO CFGAGNCY VALUES ('SO', 'Sheriff''s Office   ', 1, 36526.5, 250000, 'a1'), ('PD', 'Police Department', 0, NULL, NULL, 'a2'),
  ('FD', 'Fire District', 0, NULL, 1200, 'a3');
)"));
        FConnection = FDatabases.Connect(QStringLiteral("Cfg"));
    }

    std::unique_ptr<TQvMSQuery> Query(const QString& sql) {
        auto query = FConnection->CreateDataSet();
        query->SetSQLText(sql);
        return query;
    }

    TTestDatabases FDatabases;
    std::unique_ptr<TQvSQLDatabase> FConnection;
};

TEST_F(DataSetTest, ReadsTypedValuesAndMovesThroughRows) {
    auto agencies = Query(QStringLiteral("SELECT * FROM CFGAGNCY ORDER BY ORG_ABBREV"));
    agencies->Open();
    ASSERT_EQ(agencies->RecordCount(), 3);
    EXPECT_TRUE(agencies->Bof());
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("org_abbrev")).AsString(), QStringLiteral("FD"));
    EXPECT_TRUE(agencies->FieldByName(QStringLiteral("Founded")).IsNull());
    agencies->Last();
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("ORG")).AsString(), QStringLiteral("Sheriff's Office"))
        << "trailing blanks trimmed";
    EXPECT_TRUE(agencies->FieldByName(QStringLiteral("PRIMARY")).AsBoolean());
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("Founded")).AsDateTime(),
              QDateTime(QDate(2000, 1, 3), QTime(12, 0)));
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("Pop_Served")).AsInteger(), 250000);
    agencies->Next();
    EXPECT_TRUE(agencies->Eof());
    agencies->Prior();
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("ORG_ABBREV")).AsString(), QStringLiteral("PD"));

    EXPECT_TRUE(agencies->Locate(QStringLiteral("ORG_ABBREV;PRIMARY"),
                                 QVariantList{QStringLiteral("so"), true}, {.CaseInsensitive = true}));
    EXPECT_EQ(agencies->RecNo(), 2);
    EXPECT_FALSE(agencies->Locate(QStringLiteral("ORG_ABBREV"), QStringLiteral("XX")));
    EXPECT_EQ(agencies->RecNo(), 2) << "a failed locate stays put";
    EXPECT_THROW(agencies->FieldByName(QStringLiteral("Nope")), EDatabaseError);
    EXPECT_THROW(agencies->FieldByName(QStringLiteral("ORG")).SetValue(QStringLiteral("x")), EDatabaseError)
        << "values change only while editing";
}

TEST_F(DataSetTest, ForwardOnlyReadingKeepsOneRow) {
    auto agencies = Query(QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY ORDER BY ORG_ABBREV"));
    agencies->SetUniDirectional(true);
    agencies->Open();
    EXPECT_EQ(agencies->RecordCount(), -1);
    QStringList seen;
    for (; !agencies->Eof(); agencies->Next())
        seen.append(agencies->Fields(0).AsString());
    EXPECT_EQ(seen, QStringList({"FD", "PD", "SO"}));
    EXPECT_THROW(agencies->Prior(), EDatabaseError);
    EXPECT_THROW(agencies->First(), EDatabaseError);
}

TEST_F(DataSetTest, PostAndDeleteWriteTheUpdateTable) {
    auto agencies = Query(QStringLiteral(
        "SELECT ORG_ABBREV, ORG, UNIQUEKEY FROM CFGAGNCY (READUNCOMMITTED) WHERE ORG_ABBREV <> :Skip"));
    agencies->ParamByName(QStringLiteral("Skip")).Value = QStringLiteral("FD");
    agencies->Open();
    ASSERT_EQ(agencies->RecordCount(), 2);
    agencies->Edit();
    agencies->FieldByName(QStringLiteral("ORG"))
        .SetValue(QStringLiteral("Sheriff's Office of O'Neil County"));
    agencies->Post();
    EXPECT_EQ(QueryValue(*FConnection, QStringLiteral("SELECT ORG FROM CFGAGNCY WHERE UNIQUEKEY = 'a1'"))
                  .toString(),
              QStringLiteral("Sheriff's Office of O'Neil County"));

    agencies->Append();
    agencies->FieldByName(QStringLiteral("ORG_ABBREV")).SetValue(QStringLiteral("EMS"));
    agencies->FieldByName(QStringLiteral("UNIQUEKEY")).SetValue(QStringLiteral("a4"));
    agencies->Post();
    EXPECT_EQ(agencies->RecordCount(), 3);
    agencies->Delete();
    EXPECT_EQ(QueryValue(*FConnection, QStringLiteral("SELECT COUNT(*) FROM CFGAGNCY")).toInt(), 3);

    // Another program changes the row between the read and the edit: the edit sees it.
    agencies->First();
    FConnection->ExecSQL(QStringLiteral("UPDATE CFGAGNCY SET ORG = 'Renamed' WHERE UNIQUEKEY = 'a1'"));
    agencies->Edit();
    EXPECT_EQ(agencies->FieldByName(QStringLiteral("ORG")).AsString(), QStringLiteral("Renamed"));
    agencies->Cancel();
    // ... or deletes it: the edit fails and takes no lock.
    FConnection->ExecSQL(QStringLiteral("DELETE FROM CFGAGNCY WHERE UNIQUEKEY = 'a1'"));
    EXPECT_THROW(agencies->Edit(), EDatabaseError);
    EXPECT_TRUE(agencies->LockTableName().isEmpty());
}

TEST_F(DataSetTest, MacrosOrderByAndTables) {
    auto agencies = Query(QStringLiteral("SELECT ORG_ABBREV FROM CFGAGNCY &Where\nORDER BY ORG_ABBREV"));
    agencies->SetMacro(QStringLiteral("Where"), QStringLiteral("WHERE Pop_Served > 1000"));
    agencies->Open();
    EXPECT_EQ(agencies->RecordCount(), 2);
    EXPECT_EQ(agencies->OrderBy(), QStringLiteral("ORG_ABBREV"));
    agencies->SetOrderBy(QStringLiteral("ORG_ABBREV DESC"));
    EXPECT_TRUE(agencies->Active()) << "an open query opens again";
    EXPECT_EQ(agencies->Fields(0).AsString(), QStringLiteral("SO"));

    TQvMSTable table;
    table.SetConnection(FConnection.get());
    table.SetTableName(QStringLiteral("CFGAGNCY"));
    table.SetOrderFields(QStringLiteral("\"PRIMARY\", ORG_ABBREV"));
    table.Open();
    EXPECT_EQ(table.FieldByName(QStringLiteral("ORG_ABBREV")).AsString(), QStringLiteral("FD"));
    table.Last();
    EXPECT_EQ(table.FieldByName(QStringLiteral("ORG_ABBREV")).AsString(), QStringLiteral("SO"));
}

TEST_F(DataSetTest, StoredProceduresPassParametersByPositionBothWays) {
    TEmbeddedRoutines::RegisterProcedure(
        {QStringLiteral("test_Next"),
         {"NumberType", "Agency", "NextNumber"},
         {},
         [](TEmbeddedDatabase&, TParams& params) {
             params.ParamByName(QStringLiteral("NextNumber")).Value =
                 params.ParamByName(QStringLiteral("Agency")).Value.toString() +
                 params.ParamByName(QStringLiteral("NumberType")).Value.toString() + u'7';
             return 0;
         }});
    TQvMSStoredProc procedure;
    procedure.SetConnection(FConnection.get());
    procedure.SetStoredProcName(QStringLiteral("test_Next;1"));
    procedure.Params().Add(QStringLiteral("RETURN_VALUE"), {}, TFieldType::Integer, TParamDirection::Result);
    procedure.Params().Add(QStringLiteral("Kind"), QStringLiteral("MNI"), TFieldType::String);
    procedure.Params().Add(QStringLiteral("Agency"), QStringLiteral("SO"), TFieldType::String);
    procedure.Params().Add(QStringLiteral("NextNumber"), {}, TFieldType::String, TParamDirection::InputOutput,
                           15);
    EXPECT_EQ(procedure.CallText(),
              QStringLiteral("{:RETURN_VALUE = CALL test_Next;1 (:Kind, :Agency, :NextNumber)}"));
    procedure.ExecProc();
    EXPECT_EQ(procedure.ParamByName(QStringLiteral("RETURN_VALUE")).Value.toInt(), 0);
    EXPECT_EQ(procedure.ParamByName(QStringLiteral("NextNumber")).Value.toString(), QStringLiteral("SOMNI7"));
}

TEST_F(DataSetTest, TheVirtualTableKeepsItsRowsInMemory) {
    auto agencies = Query(QStringLiteral("SELECT ORG_ABBREV, UNIQUEKEY FROM CFGAGNCY WHERE 1 = 0"));
    agencies->Open();
    TQvVirtualTable selection;
    selection.AssignStructure(*agencies);
    selection.AddField(QStringLiteral("Main"), TFieldType::Boolean);
    selection.Open();
    for (const char* key : {"a1", "a2"}) {
        selection.Append();
        selection.FieldByName(QStringLiteral("UNIQUEKEY")).SetValue(QString::fromLatin1(key));
        selection.Post();
    }
    ASSERT_TRUE(selection.Locate(QStringLiteral("UNIQUEKEY"), QStringLiteral("a1")));
    selection.Edit();
    selection.FieldByName(QStringLiteral("Main")).SetValue(true);
    selection.Post();
    selection.Close();
    selection.Open();
    ASSERT_EQ(selection.RecordCount(), 2);
    EXPECT_TRUE(selection.FieldByName(QStringLiteral("Main")).AsBoolean());
    EXPECT_EQ(QueryValue(*FConnection, QStringLiteral("SELECT COUNT(*) FROM CFGAGNCY")).toInt(), 3)
        << "nothing reaches the database";
    selection.Delete();
    EXPECT_EQ(selection.RecordCount(), 1);
    selection.Clear();
    EXPECT_TRUE(selection.IsEmpty());
}

}  // namespace
