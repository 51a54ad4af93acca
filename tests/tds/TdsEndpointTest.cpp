// The site's TDS endpoint as SQL Server clients see it: FreeTDS's tsql and the program's
// own ODBC backend, through unixODBC and FreeTDS. The endpoint's password holds ";", "}",
// "'" and '"', so every login here shows that quoted values reach the server whole.

#include "data/QvErrors.h"
#include "data/odbc/OdbcSession.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TdsEndpoint.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

namespace {

struct TRows {
    std::vector<TColumnInfo> Columns;
    std::vector<std::vector<QVariant>> Values;
};

TRows ReadAll(TSqlSession& session, const QString& sql) {
    const auto result = session.Execute(sql);
    TRows rows{result->Columns(), {}};
    while (result->Next()) {
        std::vector<QVariant>& row = rows.Values.emplace_back();
        for (int i = 0; i < int(rows.Columns.size()); ++i)
            row.push_back(result->Value(i));
    }
    return rows;
}

// Equal as SQL Server would keep them: datetime values to its 1/300 of a second.
bool SameValue(const QVariant& odbc, const QVariant& embedded) {
    if (odbc.isNull() || embedded.isNull())
        return odbc.isNull() == embedded.isNull();
    if (embedded.typeId() == QMetaType::QDateTime)
        return std::abs(odbc.toDateTime().msecsTo(embedded.toDateTime())) <= 3;
    if (embedded.typeId() == QMetaType::Double)
        return qFuzzyCompare(odbc.toDouble(), embedded.toDouble());
    if (embedded.typeId() == QMetaType::QByteArray)
        return odbc.toByteArray() == embedded.toByteArray();
    return odbc.toString() == embedded.toString();
}

class TdsEndpointTest : public TServedSiteTest {
protected:
    static std::unique_ptr<TSqlSession> Open(const QString& database) {
        return OpenOdbcSession(FEndpoint->ConnectionString(database), {});
    }

    // The error that sql raises on session; the test fails when it raises none.
    static EDatabaseError ErrorOf(TSqlSession& session, const QString& sql) {
        try {
            TParams params;
            params.Add(QStringLiteral("A"), 1);
            session.Execute(sql, params);
        } catch (const EDatabaseError& error) {
            return error;
        }
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return EDatabaseError({});
    }
};

TEST_F(TdsEndpointTest, TsqlReadsRowsAndAWrongPasswordIsRefusedWithTheLoginError) {
    const auto tsql = [](const QString& password, const QString& input) {
        QProcess process;
        EndWithTest(process);
        process.start(QStringLiteral("tsql"), {"-H", "127.0.0.1", "-p", QString::number(FEndpoint->Port()),
                                               "-U", TTdsEndpoint::LoginName, "-P", password, "-D", "MNI"});
        process.write(input.toUtf8());
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    };
    const QString output = tsql(TTdsEndpoint::Password,
                                QStringLiteral("SELECT TOP 2 ECSOID, LNAME FROM MNI ORDER BY ECSOID\ngo\n"
                                               "SELECT N'Zo\u00eb' AS Name\ngo\nexit\n"));
    for (const QStringList& row : FSite->Rows(
             QStringLiteral("MNI"), QStringLiteral("SELECT TOP 2 ECSOID, LNAME FROM MNI ORDER BY ECSOID")))
        EXPECT_TRUE(output.contains(row.join(u'\t'))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(2 rows affected)"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Zo\u00eb"))) << output.toStdString();

    const QString refused = tsql(QStringLiteral("wrong"), QStringLiteral("exit\n"));
    EXPECT_TRUE(refused.contains(QStringLiteral("Msg 18456"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("Login failed for user 'zudaruvu'.")))
        << refused.toStdString();
}

TEST_F(TdsEndpointTest, ValuesArriveAsTheEmbeddedBackendGivesThem) {
    const struct {
        const char* Database;
        const char* Sql;
    } cases[] = {
        {"MNI", "SELECT TOP 25 * FROM MNI ORDER BY ECSOID"},  // text, dates, bits, smallints
        {"Cfg", "SELECT * FROM CFGAGNCY ORDER BY ORG_ABBREV"},
        {"Cfg", "SELECT * FROM CFGLOGO"},                                                     // an image
        {"VAZ", "SELECT TOP 25 * FROM MasterIndexes.Vessel ORDER BY MHINo"},                  // floats
        {"MNI", "SELECT COUNT(*) AS Persons, MAX(LNAME) AS Last, NULL AS Missing FROM MNI"},  // expressions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        const QString database = QString::fromLatin1(c.Database);
        const TRows odbc = ReadAll(*Open(database), QString::fromLatin1(c.Sql));
        const TRows embedded = ReadAll(*FSite->Open(database), QString::fromLatin1(c.Sql));
        ASSERT_EQ(odbc.Columns.size(), embedded.Columns.size());
        ASSERT_FALSE(embedded.Values.empty());
        ASSERT_EQ(odbc.Values.size(), embedded.Values.size());
        for (size_t column = 0; column < odbc.Columns.size(); ++column) {
            const TColumnInfo& expected = embedded.Columns[column];
            EXPECT_EQ(odbc.Columns[column].Name, expected.Name);
            if (expected.DataType != TFieldType::Unknown) {
                EXPECT_EQ(odbc.Columns[column].DataType, expected.DataType) << expected.Name.toStdString();
                EXPECT_EQ(odbc.Columns[column].Size, expected.Size) << expected.Name.toStdString();
            }
            for (size_t row = 0; row < odbc.Values.size(); ++row)
                EXPECT_TRUE(SameValue(odbc.Values[row][column], embedded.Values[row][column]))
                    << expected.Name.toStdString() << " row " << row << ": "
                    << odbc.Values[row][column].toString().toStdString() << " is not "
                    << embedded.Values[row][column].toString().toStdString();
        }
    }
}

TEST_F(TdsEndpointTest, AStatementIsPreparedOnceAndAsciiTextGoesAsVarchar) {
    const auto session = Open(QStringLiteral("MNI"));
    const QString sql = QStringLiteral("SELECT COUNT(*) AS Named FROM MNI WHERE LNAME = :Name");
    const int prepares = FEndpoint->LogLines(QStringLiteral("prepare: "));
    const int executions = FEndpoint->LogLines(QStringLiteral("call #12 "));
    TParams params;
    params.Add(QStringLiteral("Name"));
    for (const char* name : {"DUNN", "FLOYD", "WADE", "NOSUCHNAME"}) {
        params[0].Value = QString::fromLatin1(name);
        const auto result = session->Execute(sql, params);
        ASSERT_TRUE(result->Next());
        EXPECT_EQ(
            result->Value(0).toString(),
            FSite->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT COUNT(*) FROM MNI WHERE LNAME = '%1'")
                                                   .arg(QLatin1String(name)))[0][0]);
    }
    const QStringList prepared =
        FEndpoint->Log().split(u'\n').filter(QStringLiteral("prepare: ")).mid(prepares);
    ASSERT_EQ(prepared.size(), 1) << FEndpoint->Log().toStdString();
    EXPECT_TRUE(prepared[0].contains(QStringLiteral("@P1 VARCHAR(8000)"))) << prepared[0].toStdString();
    EXPECT_EQ(FEndpoint->LogLines(QStringLiteral("call #12 ")) - executions, 3);

    // Other text goes as nvarchar, and arrives whole in a varchar column and back.
    const QString key = FSite->Rows(QStringLiteral("MNI"),
                                    QStringLiteral("SELECT TOP 1 ECSOID FROM MNI ORDER BY ECSOID"))[0][0];
    TParams update;
    update.Add(QStringLiteral("Name"), QStringLiteral("ZO\u00cb \u00c4RGER"));
    update.Add(QStringLiteral("Key"), key);
    EXPECT_EQ(session->Execute(QStringLiteral("UPDATE MNI SET FNAME = :Name WHERE ECSOID = :Key"), update)
                  ->RowsAffected(),
              1);
    EXPECT_TRUE(FEndpoint->Log()
                    .split(u'\n')
                    .filter(QStringLiteral("prepare: "))
                    .last()
                    .contains(QStringLiteral("NVARCHAR(4000)")));
    EXPECT_EQ(FSite->Rows(QStringLiteral("MNI"),
                          QStringLiteral("SELECT FNAME FROM MNI WHERE ECSOID = '%1'").arg(key))[0][0],
              QStringLiteral("ZO\u00cb \u00c4RGER"));
    EXPECT_EQ(
        ReadAll(*session, QStringLiteral("SELECT FNAME FROM MNI WHERE ECSOID = '%1'").arg(key)).Values[0][0],
        QStringLiteral("ZO\u00cb \u00c4RGER"));
}

TEST_F(TdsEndpointTest, ErrorsCarrySqlServersNumbersAndLeaveTheConnectionUsable) {
    const auto session = Open(QStringLiteral("MNI"));
    const struct {
        const char* Sql;
        int Number;
    } cases[] = {
        {"{CALL qvsp_NoSuchProcedure (:A)}", 2812},
        {"SELECT * FROM NoSuchTable", 208},
        {"SELECT NoSuchColumn FROM MNI", 207},
        {"INSERT INTO MNI (ECSOID) VALUES (NULL)", 515},
    };
    for (const auto& c : cases) {
        const EDatabaseError error = ErrorOf(*session, QString::fromLatin1(c.Sql));
        EXPECT_EQ(error.NativeError(), c.Number) << c.Sql << ": " << error.what();
        EXPECT_FALSE(error.Message().contains(u"[FreeTDS]")) << error.what();
    }
    EXPECT_EQ(ReadAll(*session, QStringLiteral("SELECT COUNT(*) FROM MNI")).Values.size(), 1u);
}

TEST_F(TdsEndpointTest, ARecordLockLivesAndDiesWithTheConnectionThatTookIt) {
    const QString create = QStringLiteral(
        "CREATE TABLE [tempdb].[dbo].[##LOCK-MNI.MNI.TdsTest](DatabaseName VARCHAR(30), TimeLocked "
        "DateTime)");
    auto holder = Open(QStringLiteral("MNI"));
    holder->Execute(create);
    const auto other = Open(QStringLiteral("MNI"));
    EXPECT_EQ(ErrorOf(*other, create).NativeError(), 2714);
    const int departures = FEndpoint->Departures();
    holder.reset();  // a connection that holds a lock is closed, never kept for reuse
    FEndpoint->WaitForDepartures(departures);
    other->Execute(create);
    other->Execute(QStringLiteral("DROP TABLE [tempdb].[dbo].[##LOCK-MNI.MNI.TdsTest]"));
}

TEST_F(TdsEndpointTest, ClientsAreServedAtTheSameTime) {
    const QString expected =
        FSite->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT COUNT(*) FROM MNI"))[0][0];
    std::vector<std::thread> clients;
    std::atomic<int> answers = 0;
    for (int client = 0; client < 4; ++client) {
        clients.emplace_back([&] {
            const auto session = Open(QStringLiteral("MNI"));
            for (int i = 0; i < 25; ++i) {
                const auto result =
                    session->Execute(QStringLiteral("SELECT COUNT(*) FROM MNI WHERE ECSOID <> ''"));
                if (result->Next() && result->Value(0).toString() == expected)
                    ++answers;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answers, 100);
}

TEST_F(TdsEndpointTest, ACancelledResultLeavesTheConnectionUsable) {
    const auto session = Open(QStringLiteral("MNI"));
    const int cancels = FEndpoint->LogLines(QStringLiteral(": cancelled"));
    {
        // Far more rows than a packet holds; only the first is read.
        const auto rows = session->Execute(QStringLiteral("SELECT * FROM MNI"));
        ASSERT_TRUE(rows->Next());
    }
    const TRows count = ReadAll(*session, QStringLiteral("SELECT COUNT(*) FROM MNI"));
    EXPECT_EQ(count.Values[0][0].toString(),
              FSite->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT COUNT(*) FROM MNI"))[0][0]);
    EXPECT_EQ(FEndpoint->LogLines(QStringLiteral(": cancelled")) - cancels, 1)
        << FEndpoint->Log().toStdString();
}

TEST_F(TdsEndpointTest, TransactionsCommitAndRollBack) {
    const auto session = Open(QStringLiteral("Cfg"));
    const auto value = [] {
        return FSite->Rows(
            QStringLiteral("Cfg"),
            QStringLiteral("SELECT VariableValue FROM SHAREDINI WHERE VariableGroup = 'TdsTest'"));
    };
    session->StartTransaction();
    session->Execute(
        QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                       "VALUES ('TdsTest', 'A', 'rolled back', 'TdsTestKey000000000001')"));
    session->Rollback();
    EXPECT_TRUE(value().empty());
    session->StartTransaction();
    session->Execute(
        QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                       "VALUES ('TdsTest', 'A', 'committed', 'TdsTestKey000000000002')"));
    session->Commit();
    EXPECT_EQ(value(), (std::vector<QStringList>{{"committed"}}));
}

TEST_F(TdsEndpointTest, ASessionReusesTheConnectionThatTheLastOneLeft) {
    const int logins = FEndpoint->LogLines(QStringLiteral("logged in to EmpMast"));
    for (int i = 0; i < 5; ++i)
        ReadAll(*Open(QStringLiteral("EmpMast")), QStringLiteral("SELECT COUNT(*) FROM Users"));
    EXPECT_EQ(FEndpoint->LogLines(QStringLiteral("logged in to EmpMast")) - logins, 1);
}

TEST_F(TdsEndpointTest, AKeptConnectionThatTheServerClosedIsNotHandedOut) {
    TTdsEndpoint first(FSite->Folder());
    const QString connectionString = first.ConnectionString(QStringLiteral("Cfg"));
    ReadAll(*OpenOdbcSession(connectionString, {}), QStringLiteral("SELECT COUNT(*) FROM ConnectLib"));
    const quint16 port = first.Port();
    first.Stop();
    TTdsEndpoint second(FSite->Folder(), port);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(
        ReadAll(*OpenOdbcSession(connectionString, {}), QStringLiteral("SELECT COUNT(*) FROM ConnectLib"))
            .Values.size(),
        1u);
}

}  // namespace
