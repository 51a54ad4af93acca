// The SQL Server backend without a server: connection-string translation, the
// parameter conversion, and connects that must fail quickly and clearly.

#include "data/QvErrors.h"
#include "data/odbc/OdbcConnectionString.h"
#include "data/odbc/OdbcSession.h"
#include "data/odbc/OdbcStatement.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TTranslationCase {
    const char* Input;
    const char* Expected;
    const char* Server;
    const char* Database;
    const char* Driver = "FreeTDS";
};

TEST(OdbcConnectionStringTest, TranslatesAdoStringsToTheDriversKeywords) {
    const TTranslationCase cases[] = {
        {"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=zud;Initial Catalog=MNI;"
         "Data Source=rms01",
         "Driver={FreeTDS};Server=rms01;Database=MNI;UID=zud;PWD=pw;TDS_Version=7.4", "rms01", "MNI"},
        {"Provider=SQLNCLI.1;Integrated Security=SSPI;User ID=ignored;Initial Catalog=Cfg;Data "
         "Source=rms01,1500",
         "Driver={FreeTDS};Server=rms01;Port=1500;Database=Cfg;Trusted_Connection=Yes;TDS_Version=7.4",
         "rms01,1500", "Cfg"},
        {"Provider=SQLNCLI11;Data Source=rms01\\RMS;Initial Catalog=VAZ;Application Name=ZUD Aruvu;"
         "Workstation ID=WS7;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096",
         "Driver={FreeTDS};Server=rms01\\RMS;Database=VAZ;APP=ZUD Aruvu;WSID=WS7;TDS_Version=7.4",
         "rms01\\RMS", "VAZ"},
        // an explicit port wins over the instance
        {"Provider=SQLOLEDB;Data Source=tcp:rms01\\RMS,1444;Initial Catalog=MNI",
         "Driver={FreeTDS};Server=rms01;Port=1444;Database=MNI;TDS_Version=7.4", "tcp:rms01\\RMS,1444",
         "MNI"},
        {"Data Source=(local);Initial Catalog=MNI;Trusted_Connection=yes;Encrypt=true",
         "Driver={FreeTDS};Server=localhost;Database=MNI;Trusted_Connection=Yes;Encryption=require;TDS_"
         "Version=7.4",
         "(local)", "MNI"},
        // values quoted the ADO way; FreeTDS reads a braced value literally up to its "};"
        {"Provider=SQLOLEDB.1;Data Source=rms01;User ID=zud;Password=\"a;b\"\"c}\"",
         "Driver={FreeTDS};Server=rms01;UID=zud;PWD={a;b\"c}};TDS_Version=7.4", "rms01", ""},
        {"Provider=SQLOLEDB.1;Data Source=rms01;User ID=zud;Password='x;y''z'",
         "Driver={FreeTDS};Server=rms01;UID=zud;PWD={x;y'z};TDS_Version=7.4", "rms01", ""},
        {"Provider=SQLOLEDB.1;Data Source=rms01;User ID=zud;Password=x}y",
         "Driver={FreeTDS};Server=rms01;UID=zud;PWD=x}y;TDS_Version=7.4", "rms01", ""},
        {"Provider=SQLOLEDB.1;Data Source=rms01;User ID=zud;Password={a;b}}c}",
         "Driver={FreeTDS};Server=rms01;UID=zud;PWD={a;b}c};TDS_Version=7.4", "rms01", ""},
        // another driver gets standard ODBC: the port with the server, "}" doubled in braces
        {"Provider=SQLOLEDB.1;Data Source=rms01,1500;Initial Catalog=Cfg;User "
         "ID=zud;Password=\"a;b}c\";Encrypt=yes",
         "Driver={ODBC Driver 18 for SQL "
         "Server};Server=rms01,1500;Database=Cfg;UID=zud;PWD={a;b}}c};Encrypt=yes",
         "rms01,1500", "Cfg", "ODBC Driver 18 for SQL Server"},
        // ODBC strings pass through unchanged
        {"Driver={ODBC Driver 18 for SQL Server};Server=rms01;Port=1500;Database=MNI;UID=zud;PWD=pw",
         "Driver={ODBC Driver 18 for SQL Server};Server=rms01;Port=1500;Database=MNI;UID=zud;PWD=pw",
         "rms01,1500", "MNI"},
        {"DSN=RMS;UID=zud;PWD=pw", "DSN=RMS;UID=zud;PWD=pw", "RMS", ""},
    };
    for (const TTranslationCase& c : cases) {
        SCOPED_TRACE(c.Input);
        const TOdbcConnectionString translated =
            ToOdbcConnectionString(QString::fromUtf8(c.Input), QString::fromUtf8(c.Driver));
        EXPECT_EQ(translated.Text.toStdString(), c.Expected);
        EXPECT_EQ(translated.Server.toStdString(), c.Server);
        EXPECT_EQ(translated.Database.toStdString(), c.Database);
    }
    EXPECT_EQ(ToOdbcConnectionString(QStringLiteral("Data Source=s;Connect Timeout=3")).LoginTimeoutSeconds,
              3);
    EXPECT_EQ(ToOdbcConnectionString(QStringLiteral("Data Source=s")).LoginTimeoutSeconds, 0);
}

TEST(OdbcConnectionStringTest, AValueThatFreeTdsCannotReadIsRefusedWithoutShowingIt) {
    try {
        ToOdbcConnectionString(QStringLiteral("Data Source=s;User ID=u;Password=\"Secret};9\""));
        ADD_FAILURE() << "the password cannot reach FreeTDS whole";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(u"PWD")) << e.what();
        EXPECT_FALSE(e.Message().contains(u"Secret")) << e.what();
    }
}

TEST(OdbcConnectionStringTest, RejectsForeignProvidersAndStringsWithoutServer) {
    try {
        ToOdbcConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb"));
        ADD_FAILURE() << "a foreign provider was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(u"Microsoft.Jet.OLEDB.4.0")) << e.what();
    }
    EXPECT_THROW(ToOdbcConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=MNI")),
                 EDatabaseError);
}

struct TStatementCase {
    const char* Input;
    const char* Expected;
    QStringList ParamNames;
    bool SingleSelect;
};

TEST(OdbcStatementTest, TurnsNamedParametersIntoPositionalMarkers) {
    const TStatementCase cases[] = {
        {"SELECT * FROM MNI WHERE LastName = :Name AND FirstName = :First OR Alias = :name",
         "SELECT * FROM MNI WHERE LastName = ? AND FirstName = ? OR Alias = ?",
         {"Name", "First", "name"},
         true},
        // strings, quoted names and comments keep their colons
        {"select ':A', [:B], \"x:C\" /* :D */ from T -- :E\nwhere F = :F;",
         "select ':A', [:B], \"x:C\" /* :D */ from T -- :E\nwhere F = ?;",
         {"F"},
         true},
        {"UPDATE T SET A = :A WHERE K = :K; SELECT @@ROWCOUNT AS Successful",
         "UPDATE T SET A = ? WHERE K = ?; SELECT @@ROWCOUNT AS Successful",
         {"A", "K"},
         false},
        {"{:RETURN_VALUE = CALL dbo.GetNextNumber (:Kind, :Next)}",
         "{? = CALL dbo.GetNextNumber (?, ?)}",
         {"RETURN_VALUE", "Kind", "Next"},
         false},
        {"{:RETURN_VALUE = CALL GetNextNumber;1 (:Kind, :Next)}",
         "{? = CALL GetNextNumber (?, ?)}",
         {"RETURN_VALUE", "Kind", "Next"},
         false},
        // another group is a different procedure
        {"{CALL Archive;2 (:Key)}", "{CALL Archive;2 (?)}", {"Key"}, false},
        {"EXEC sp_who", "EXEC sp_who", {}, false},
    };
    for (const TStatementCase& c : cases) {
        SCOPED_TRACE(c.Input);
        const TOdbcStatement statement = ToOdbcStatement(QString::fromUtf8(c.Input));
        EXPECT_EQ(statement.Sql.toStdString(), c.Expected);
        EXPECT_EQ(statement.ParamNames, c.ParamNames);
        EXPECT_EQ(statement.SingleSelect, c.SingleSelect);
    }
}

// The error of a connect that must fail; the test fails when it succeeds.
EDatabaseError ConnectError(const QString& connectionString, int loginTimeoutSeconds = 2) {
    TSessionOptions options;
    options.LoginTimeoutSeconds = loginTimeoutSeconds;
    try {
        OpenOdbcSession(connectionString, options);
    } catch (const EDatabaseError& e) {
        return e;
    }
    ADD_FAILURE() << "connected to " << connectionString.toStdString();
    return EDatabaseError({});
}

QString LocalServerString(quint16 port) {
    return QStringLiteral(
               "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=MNI;User ID=zud;"
               "Password=Secret9")
        .arg(port);
}

void ExpectNamesServerNotPassword(const EDatabaseError& error, quint16 port) {
    const QString& message = error.Message();
    EXPECT_TRUE(message.contains(QStringLiteral("'127.0.0.1,%1'").arg(port))) << error.what();
    EXPECT_TRUE(message.contains(u"'MNI'")) << error.what();
    EXPECT_FALSE(message.contains(u"Secret9")) << error.what();
    EXPECT_FALSE(message.contains(u"[FreeTDS]")) << error.what();
}

TEST(OdbcSessionTest, RefusedPortFailsNamingServerAndDatabase) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    const EDatabaseError error = ConnectError(LocalServerString(port));
    ExpectNamesServerNotPassword(error, port);
    EXPECT_EQ(error.NativeError(), 20009) << error.what();
}

TEST(OdbcSessionTest, SilentServerFailsAfterLoginTimeout) {
    // The kernel accepts the TCP connection; nobody ever answers the login.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    const EDatabaseError error = ConnectError(LocalServerString(silent.serverPort()), 2);
    ExpectNamesServerNotPassword(error, silent.serverPort());
    EXPECT_TRUE(error.Message().contains(u"Timeout expired")) << error.what();
}

TEST(OdbcSessionTest, TheConnectTimeoutOfTheStringIsHonoured) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QElapsedTimer timer;
    timer.start();
    const EDatabaseError error =
        ConnectError(LocalServerString(silent.serverPort()) + QStringLiteral(";Connect Timeout=1"), 60);
    EXPECT_TRUE(error.Message().contains(u"Timeout expired")) << error.what();
    EXPECT_LT(timer.elapsed(), 30000) << "the string's timeout wins over the connection's 60 seconds";
}

// Sets an environment variable for as long as it lives.
class TEnvironmentSetting {
public:
    TEnvironmentSetting(const char* name, const QByteArray& value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~TEnvironmentSetting() { FHad ? qputenv(FName, FOld) : qunsetenv(FName); }

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};

TEST(OdbcSessionTest, IntegratedSecurityWithoutKerberosSaysWhatIsMissing) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString trusted =
        QStringLiteral(
            "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=MNI;Integrated Security=SSPI")
            .arg(silent.serverPort());
    QTemporaryDir folder;
    {
        const TEnvironmentSetting noConfiguration("KRB5_CONFIG",
                                                  folder.filePath(QStringLiteral("krb5.conf")).toLocal8Bit());
        const EDatabaseError error = ConnectError(trusted);
        EXPECT_TRUE(error.Message().contains(u"no Kerberos configuration")) << error.what();
        EXPECT_TRUE(error.Message().contains(u"'MNI'")) << error.what();
    }
    QFile configuration(folder.filePath(QStringLiteral("krb5.conf")));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write("[libdefaults]\n default_realm = ZUDARUVU.TEST\n");
    configuration.close();
    const TEnvironmentSetting withConfiguration("KRB5_CONFIG", configuration.fileName().toLocal8Bit());
    const TEnvironmentSetting noTicket("KRB5CCNAME",
                                       "FILE:" + folder.filePath(QStringLiteral("no-ticket")).toLocal8Bit());
    const EDatabaseError error = ConnectError(trusted);
    EXPECT_TRUE(error.Message().contains(u"kinit")) << error.what();
}

TEST(OdbcSessionTest, UnknownDriverGivesClearError) {
    const EDatabaseError error =
        ConnectError(QStringLiteral("Driver={Zud No Such Driver};Server=127.0.0.1;Database=MNI;PWD=Secret9"));
    EXPECT_TRUE(error.Message().contains(u"Zud No Such Driver")) << error.what();
    EXPECT_TRUE(error.Message().contains(u"'MNI'")) << error.what();
    EXPECT_FALSE(error.Message().contains(u"Secret9")) << error.what();
}

}  // namespace
