// The site's TDS endpoint against hostile and broken clients: malformed packets and messages,
// values shorter than their types, unbalanced SQL, slow and idle clients, too many clients,
// no file descriptors left, cancels while a statement computes, and an independent client
// (tedious) for named arguments, batches without separators and cancel. The endpoint must
// neither crash nor drop anything silently, and every refusal must be readable.

#include "data/QvErrors.h"
#include "data/odbc/OdbcSession.h"
#include "site/tds/TdsTransport.h"
#include "site/tds/TdsWire.h"
#include "tests/support/TdsClientMessages.h"
#include "tests/support/TdsEndpoint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace TdsClient;

// The endpoint's login (a function: the names are statics of another file).
TLogin GoodLogin() {
    return {TTdsEndpoint::LoginName, TTdsEndpoint::Password};
}

// A count over a cross join that would take hours: only a cancel ends it.
const QString EndlessQuery =
    QStringLiteral("SELECT COUNT(*) FROM MNI a, MNI b, MNI c, MNI d, MNI e WHERE a.LNAME <> e.FNAME");

class TdsHostileInputTest : public TServedSiteTest {
protected:
    // Whether the endpoint still serves: a client logs in and reads a row.
    static bool StillServes() {
        TRawConnection client(FEndpoint->Port());
        const auto login = client.LogIn(GoodLogin());
        if (!login || !ErrorTexts(*login).isEmpty() ||
            !client.Send(Packet(TdsPacket::SqlBatch, SqlBatch("SELECT 1"))))
            return false;
        const auto answer = client.Receive();
        return answer && ErrorTexts(*answer).isEmpty();
    }

    // The errors of the answer to a batch of a logged-in client.
    static QStringList BatchErrors(const QString& sql) {
        TRawConnection client(FEndpoint->Port());
        client.LogIn(GoodLogin());
        client.Send(Packet(TdsPacket::SqlBatch, SqlBatch(sql)));
        const auto answer = client.Receive();
        return answer ? ErrorTexts(*answer) : QStringList{QStringLiteral("no answer")};
    }
};

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// An NVARCHAR(4000) parameter's TYPE_INFO and value.
QByteArray NVarChar(const QString& text) {
    TTdsWriter writer;
    writer.Byte(0xE7);
    writer.UShort(8000);
    writer.Bytes(QByteArray::fromHex("0904D00034"));
    writer.UShort(static_cast<quint16>(text.size() * 2));
    writer.Ucs2(text);
    return writer.Take();
}

TEST_F(TdsHostileInputTest, MalformedMessagesCloseTheirConnectionAtOnceAndTheServerGoesOn) {
    TLogin longPassword = GoodLogin();
    longPassword.Password = QString(65535, u'p');
    TLogin longName = GoodLogin();
    longName.UserName = QString(129, u'u');
    QByteArray pointsOutside = Login7(GoodLogin());
    qToLittleEndian<quint16>(0xFFF0, pointsOutside.data() + 36);  // the host name's offset
    const struct {
        const char* What;
        QByteArray Wire;
    } cases[] = {
        {"a packet shorter than its header", Bytes({0x12, 0x01, 0x00, 0x04, 0, 0, 1, 0})},
        {"a batch before the login", Packet(TdsPacket::SqlBatch, SqlBatch("SELECT 1"))},
        {"a message of an unknown type", Packet(0x42, "abc")},
        {"a pre-login larger than a login needs", Packets(TdsPacket::PreLogin, QByteArray(64 * 1024, 'x'))},
        {"a login with a password of 65535 characters",
         Packet(TdsPacket::PreLogin, PreLogin()) + Packets(TdsPacket::Login7, Login7(longPassword))},
        {"a login with a name of 129 characters",
         Packet(TdsPacket::PreLogin, PreLogin()) + Packet(TdsPacket::Login7, Login7(longName))},
        {"a login whose text lies outside it",
         Packet(TdsPacket::PreLogin, PreLogin()) + Packet(TdsPacket::Login7, pointsOutside)},
        {"a login cut short",
         Packet(TdsPacket::PreLogin, PreLogin()) + Packet(TdsPacket::Login7, Login7(GoodLogin()).left(40))},
    };
    for (const auto& test : cases) {
        TRawConnection client(FEndpoint->Port());
        client.Send(test.Wire);
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(client.ClosedWithin(3000)) << test.What;
        EXPECT_LT(waited.elapsed(), 500) << test.What;
        ASSERT_TRUE(FEndpoint->IsRunning()) << test.What << FEndpoint->Log().toStdString();
    }
    EXPECT_TRUE(StillServes()) << FEndpoint->Log().toStdString();
}

TEST_F(TdsHostileInputTest, AValueShorterThanItsTypeIsRefusedUnread) {
    const struct {
        const char* What;
        QByteArray TypeAndValue;
    } cases[] = {
        {"FLOATN(8) with 1 byte", Bytes({0x6D, 8, 1, 0x40})},
        {"DATETIME2N with 2 bytes", Bytes({0x2A, 7, 2, 1, 2})},
        {"DATETIMEOFFSETN with 1 byte", Bytes({0x2B, 7, 1, 1})},
        {"INTN(4) with 3 bytes", Bytes({0x26, 4, 3, 1, 2, 3})},
        {"DECIMALN with 2 bytes", Bytes({0x6A, 17, 38, 2, 2, 1, 5})},
        {"TIMEN with a scale of 9", Bytes({0x29, 9, 5, 1, 2, 3, 4, 5})},
    };
    for (const auto& test : cases) {
        TRawConnection client(FEndpoint->Port());
        ASSERT_TRUE(client.LogIn(GoodLogin())) << test.What;
        const QByteArray call = RpcStart(QStringLiteral("sp_executesql")) +
                                RpcParameter({}, NVarChar(QStringLiteral("SELECT @P1"))) +
                                RpcParameter({}, NVarChar(QStringLiteral("@P1 float"))) +
                                RpcParameter(QStringLiteral("@P1"), test.TypeAndValue);
        client.Send(Packet(TdsPacket::Rpc, call));
        EXPECT_TRUE(client.ClosedWithin(3000)) << test.What;
        EXPECT_TRUE(FEndpoint->Log().contains(QStringLiteral("connection ended"))) << test.What;
    }
    EXPECT_TRUE(StillServes());
}

TEST_F(TdsHostileInputTest, ArgumentsOfAProcedureAreBoundByNameAsOnSqlServer) {
    const QString procedure = QStringLiteral("qvsp_GetNextNumber");
    const struct {
        QByteArray Parameters;
        const char* Error;
    } cases[] = {
        {RpcParameter(QStringLiteral("@NumberType"), NVarChar(QStringLiteral("MNI"))) +
             RpcParameter({}, NVarChar(QStringLiteral("ZCSO"))),
         "Must pass parameter number 2 and subsequent parameters as '@name = value'"},
        {RpcParameter(QStringLiteral("@Agency"), NVarChar(QStringLiteral("ZCSO"))) +
             RpcParameter(QStringLiteral("@agency"), NVarChar(QStringLiteral("ZCSO"))),
         "Parameter '@agency' was supplied multiple times."},
        {RpcParameter({}, NVarChar(QStringLiteral("MNI"))) +
             RpcParameter({}, NVarChar(QStringLiteral("ZCSO"))) + RpcParameter({}, NVarChar({})) +
             RpcParameter({}, NVarChar({})) + RpcParameter({}, NVarChar({})),
         "Procedure or function qvsp_GetNextNumber has too many arguments specified."},
    };
    for (const auto& test : cases) {
        TRawConnection client(FEndpoint->Port());
        ASSERT_TRUE(client.LogIn(GoodLogin()));
        client.Send(Packet(TdsPacket::Rpc, RpcStart(procedure) + test.Parameters));
        const auto answer = client.Receive();
        ASSERT_TRUE(answer) << test.Error;
        const QStringList errors = ErrorTexts(*answer);
        ASSERT_EQ(errors.size(), 1) << test.Error;
        EXPECT_TRUE(errors[0].startsWith(QString::fromLatin1(test.Error))) << errors[0].toStdString();
    }
}

TEST_F(TdsHostileInputTest, UnbalancedAndNulBatchesAreAnsweredWithErrors) {
    const char* const batches[] = {
        "SELECT CAST(LNAME AS VARCHAR(10) FROM MNI",
        "SELECT 1 + (2",
        "SELECT ) + 1",
        "SELECT ISNULL(LNAME, 'x' FROM MNI",
        "SELECT COALESCE(LNAME",
        "ISNULL(",
        "SELECT ((((1)))",
    };
    for (const char* batch : batches) {
        const QStringList errors = BatchErrors(QString::fromLatin1(batch));
        ASSERT_EQ(errors.size(), 1) << batch;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("syntax"))) << batch << ": " << errors[0].toStdString();
    }
    for (const QString& batch :
         {QStringLiteral("\0SELECT 1"), QStringLiteral("SELECT 1\0; DELETE FROM MNI")}) {
        const QString sql(batch.constData(), batch == QStringLiteral("\0SELECT 1") ? 9 : 26);
        const QStringList errors = BatchErrors(sql);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("NUL"))) << errors[0].toStdString();
    }
    const QString deep = QStringLiteral("SELECT ") + QString(150, u'(') + u'1' + QString(150, u')');
    EXPECT_TRUE(BatchErrors(deep).value(0).contains(QStringLiteral("nested too deeply")));
    QStringList terms(16000, QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    const QString chainError = BatchErrors(QStringLiteral("SELECT ") + terms.join(u'+')).value(0);
    EXPECT_TRUE(chainError.contains(QStringLiteral("nested too deeply"))) << chainError.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(FEndpoint->IsRunning());
    EXPECT_EQ(FSite->Rows(QStringLiteral("MNI"), QStringLiteral("SELECT COUNT(*) FROM MNI")),
              TTestSite::Shared().Rows(QStringLiteral("MNI"), QStringLiteral("SELECT COUNT(*) FROM MNI")));
}

TEST_F(TdsHostileInputTest, ClientTextIsEscapedInTheLogAndTheTraceMasksLiterals) {
    TLogin forged = GoodLogin();
    forged.UserName = QStringLiteral("mallory\n2024-01-01T00:00:00 admin on host (app) logged in to Cfg");
    TRawConnection(FEndpoint->Port()).LogIn(forged);
    EXPECT_TRUE(BatchErrors(QStringLiteral("SELECT 'S3cret-Literal' AS A, 4711 AS B")).isEmpty());
    FEndpoint->WaitForDepartures(0);
    const QString log = FEndpoint->Log();
    EXPECT_FALSE(log.contains(QStringLiteral("\n2024-01-01T00:00:00 admin"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("mallory\\x0a2024"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("S3cret"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("4711"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("batch: SELECT '?' AS A, ? AS B"))) << log.toStdString();
}

// Sent by the raw client: the statement trace's T-SQL check wants ";" between statements.
TEST_F(TdsHostileInputTest, StatementsOnSeparateLinesEachRun) {
    EXPECT_EQ(
        BatchErrors(QStringLiteral(
            "SET NOCOUNT ON\nUPDATE SHAREDINI SET VariableValue = 'lines' WHERE VariableGroup = 'TdsLines'\n"
            "INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, UniqueKey)\n"
            "VALUES ('TdsLines', 'A', 'inserted', 'TdsLinesKey00000000001')")),
        QStringList());
    EXPECT_EQ(
        FSite->Rows(QStringLiteral("Cfg"),
                    QStringLiteral("SELECT VariableValue FROM SHAREDINI WHERE VariableGroup = 'TdsLines'")),
        (std::vector<QStringList>{{"inserted"}}));
    EXPECT_EQ(BatchErrors(QStringLiteral(
                  "UPDATE SHAREDINI SET VariableValue = 'updated'\nWHERE VariableGroup = 'TdsLines'")),
              QStringList());
    EXPECT_EQ(
        FSite->Rows(QStringLiteral("Cfg"),
                    QStringLiteral("SELECT VariableValue FROM SHAREDINI WHERE VariableGroup = 'TdsLines'")),
        (std::vector<QStringList>{{"updated"}}));
}

TEST_F(TdsHostileInputTest, ACancelStopsAComputingStatementAndIsAcknowledgedByAMessageOfItsOwn) {
    TRawConnection client(FEndpoint->Port());
    ASSERT_TRUE(client.LogIn({GoodLogin().UserName, GoodLogin().Password, QStringLiteral("MNI")}));
    client.Send(Packet(TdsPacket::SqlBatch, SqlBatch(EndlessQuery)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(client.Receive(0)) << "the statement is still computing";
    QElapsedTimer waited;
    waited.start();
    client.Send(Packet(TdsPacket::Attention, {}));
    std::optional<TMessage> message;
    while ((message = client.Receive(5000)) && !AcknowledgesAttention(*message))
        EXPECT_EQ(ErrorTexts(*message), QStringList());
    ASSERT_TRUE(message) << FEndpoint->Log().toStdString();
    EXPECT_LT(waited.elapsed(), 1000);
    EXPECT_EQ(message->Data.size(), 13) << "the acknowledgement is a message of its own";
    client.Send(Packet(TdsPacket::SqlBatch, SqlBatch("SELECT 1")));
    const auto next = client.Receive();
    ASSERT_TRUE(next);
    EXPECT_TRUE(ErrorTexts(*next).isEmpty());
}

TEST_F(TdsHostileInputTest, AClientThatLeavesMidStatementReleasesItsLocksWithinASecond) {
    {
        TRawConnection client(FEndpoint->Port());
        ASSERT_TRUE(client.LogIn({GoodLogin().UserName, GoodLogin().Password, QStringLiteral("MNI")}));
        client.Send(Packet(TdsPacket::SqlBatch, SqlBatch(EndlessQuery)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const int departures = FEndpoint->Departures();
    QElapsedTimer waited;
    waited.start();
    const auto session = OpenOdbcSession(FEndpoint->ConnectionString(QStringLiteral("MNI")), {});
    session->Execute(QStringLiteral("UPDATE MNI SET LNAME = LNAME WHERE ECSOID = 'none'"));
    EXPECT_LT(waited.elapsed(), 1500);
    EXPECT_GE(FEndpoint->Departures(), departures);
}

TEST(TdsLimitsTest, AClientMustLogInInTimeAndTheServerTakesOnlySoManyClients) {
    const auto site = TTestSite::Shared().Copy();
    TTdsEndpoint endpoint(site->Folder(), 0, {QStringLiteral("--max-connections"), QStringLiteral("2")});
    {
        TRawConnection silent(endpoint.Port());
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(silent.ClosedWithin(10000));
        EXPECT_GE(waited.elapsed(), 4500);
        EXPECT_LT(waited.elapsed(), 7000);
        EXPECT_TRUE(endpoint.Log().contains(QStringLiteral("did not log in within 5000 ms")))
            << endpoint.Log().toStdString();
    }
    const auto first = OpenOdbcSession(endpoint.ConnectionString(QStringLiteral("Cfg")), {});
    const auto second = OpenOdbcSession(endpoint.ConnectionString(QStringLiteral("Cfg")), {});
    try {
        OpenOdbcSession(endpoint.ConnectionString(QStringLiteral("Cfg")), {});
        ADD_FAILURE() << "a third client was served";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("maximum number of '2' user connections")))
            << error.Message().toStdString();
    }
    first->Execute(QStringLiteral("SELECT 1"));
}

// The endpoint with only a few file descriptors: more clients than it can take must not
// make it spin, and once they leave it serves again.
TEST(TdsLimitsTest, NoFileDescriptorsLeftMakesTheServerWaitNotSpin) {
    const auto site = TTestSite::Shared().Copy();
    TTdsEndpoint endpoint(site->Folder(), 0, {},
                          {QStringLiteral("prlimit"), QStringLiteral("--nofile=48"), QStringLiteral("--")});
    std::vector<std::unique_ptr<TRawConnection>> clients;
    for (int i = 0; i < 60; ++i)
        clients.push_back(std::make_unique<TRawConnection>(endpoint.Port()));
    const auto cpu = [&endpoint] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(endpoint.ProcessId()));
        stat.open(QIODevice::ReadOnly);
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.value(13).toLongLong() + fields.value(14).toLongLong();  // clock ticks
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const qint64 before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(cpu() - before, 40) << "ticks of CPU in 2 s";  // a spinning loop takes ~200
    EXPECT_TRUE(endpoint.Log().contains(QStringLiteral("out of file descriptors")))
        << endpoint.Log().toStdString();
    // Once they leave (the server takes a moment to see them go), it serves again.
    clients.clear();
    QElapsedTimer waited;
    waited.start();
    std::optional<TMessage> login;
    while (!login && waited.elapsed() < 10000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        login = TRawConnection(endpoint.Port()).LogIn(GoodLogin());
    }
    ASSERT_TRUE(login) << endpoint.Log().toStdString();
    EXPECT_TRUE(ErrorTexts(*login).isEmpty());
}

// tedious, a client independent of FreeTDS: arguments by name, several statements without
// separators, and a cancel that completes.
TEST_F(TdsHostileInputTest, AnIndependentClientBindsByNameSplitsBatchesAndCancels) {
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(ZUD_TEDIOUS_DIR "/node_modules"));
    node.setProcessEnvironment(environment);
    ASSERT_TRUE(QFile::exists(QStringLiteral(ZUD_TEDIOUS_DIR "/node_modules/tedious")))
        << "tedious is missing: scripts/test.sh installs it into " ZUD_TEDIOUS_DIR;
    node.start(QStringLiteral("node"),
               {QStringLiteral(ZUD_TEDIOUS_CLIENT), QString::number(FEndpoint->Port()),
                TTdsEndpoint::LoginName, TTdsEndpoint::Password});
    ASSERT_TRUE(node.waitForFinished(60000));
    const QString output = QString::fromUtf8(node.readAllStandardOutput() + node.readAllStandardError());
    std::map<QString, QString> found;
    for (const QString& line : output.split(u'\n'))
        found[line.section(QStringLiteral(": "), 0, 0)] = line.section(QStringLiteral(": "), 1);
    EXPECT_EQ(found["named.error"], QStringLiteral("none")) << output.toStdString();
    EXPECT_EQ(found["named.status"], QStringLiteral("0")) << output.toStdString();
    EXPECT_TRUE(found["named.NextNumber"].startsWith(QStringLiteral("ZCSO"))) << output.toStdString();
    EXPECT_TRUE(found["unknown.error"].startsWith(QStringLiteral("8145 @Bogus is not a parameter")))
        << output.toStdString();
    EXPECT_EQ(found["batch.error"], QStringLiteral("none")) << output.toStdString();
    EXPECT_EQ(found["batch.sets"], QStringLiteral(R"([[["1"]],[["2"]]])")) << output.toStdString();
    EXPECT_EQ(found["cancel.error"], QStringLiteral("ECANCEL")) << output.toStdString();
    EXPECT_LT(found["cancel.ms"].toInt(), 2000) << output.toStdString();
    EXPECT_EQ(found["after.sets"], QStringLiteral(R"([[["3"]]])")) << output.toStdString();
}

}  // namespace
