// Connections named by program identifiers, resolved through ConnectLib of a real
// configuration database at every connect.

#include "data/QvConfigInfo.h"
#include "data/QvErrors.h"
#include "data/QvMSAccess.h"
#include "data/QvSQLDatabase.h"
#include "tests/support/TestDatabases.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ConnectLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDatabases.Run(QStringLiteral("Cfg"), QStringLiteral(R"(
CREATE TABLE ConnectLib (ProgramID VARCHAR(30) COLLATE NOCASE, ConnString TEXT, HelpFile TEXT, LogFile TEXT,
  UseInitial BIT, UniqueKey VARCHAR(22));
INSERT INTO ConnectLib VALUES
  ('Cfg', NULL, NULL, NULL, 1, 'c1'),
  ('MNI', 'Provider=SQLite;Data Source=../db;Initial Catalog=MNI', 'mni.chm', NULL, 0, 'c2'),
  ('Broken', 'Provider=SQLite;Data Source=../db;Initial Catalog=Nowhere', NULL, NULL, 0, 'c3');
)"));
        FDatabases.Run(
            QStringLiteral("MNI"),
            QStringLiteral("CREATE TABLE MNI (ECSOID VARCHAR(15)); INSERT INTO MNI VALUES ('P1');"));
        // The site file sits in Quorvane.Cfg beside the db folder and names it relatively.
        const QString configFolder = QDir(FDatabases.Folder()).filePath(QStringLiteral("../Quorvane.Cfg"));
        QDir().mkpath(configFolder);
        FIniFile = QDir(configFolder).filePath(QStringLiteral("Quorvane.ini"));
        WriteIni(
            QStringLiteral("[DataProvider]\nConnStr=Provider=SQLite;Data Source=../db;Initial Catalog=Cfg\n"
                           "[Paths]\nHelpPath=/help\nLogPath=/log\n"));
    }

    void WriteIni(const QString& text) {
        QFile file(FIniFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    TTestDatabases FDatabases;
    QString FIniFile;
};

TEST_F(ConnectLibTest, ProgramNamesResolveThroughConnectLibAtEveryConnect) {
    TQvConfigInfo config(FIniFile);
    EXPECT_EQ(config.GetConnectString(QStringLiteral("CFG")), config.ConnectionString()) << "UseInitial";
    EXPECT_EQ(config.GetConnectString(QStringLiteral("mni")),
              QStringLiteral("Provider=SQLite;Data Source=../db;Initial Catalog=MNI"));
    EXPECT_TRUE(config.GetConnectString(QStringLiteral("Unknown")).isEmpty());
    EXPECT_EQ(config.GetHelpPath(QStringLiteral("MNI")), QStringLiteral("mni.chm"));
    EXPECT_EQ(config.GetHelpPath(QStringLiteral("Cfg")), QStringLiteral("/help"))
        << "UseInitial gives the site's own";
    EXPECT_EQ(config.GetProgramList(), QStringList({"Broken", "Cfg", "MNI"}));

    TQvSQLDatabase connection;
    connection.SetQvConfigInfo(&config);
    connection.SetProgramName(QStringLiteral("MNI"));
    EXPECT_EQ(QueryValue(connection, QStringLiteral("SELECT ECSOID FROM MNI")).toString(),
              QStringLiteral("P1"));
    EXPECT_EQ(connection.Database(), QStringLiteral("MNI"));

    // A changed row is used by the next connect.
    connection.Disconnect();
    FDatabases.Connect(QStringLiteral("Cfg"))
        ->ExecSQL(QStringLiteral("UPDATE ConnectLib SET UseInitial = 1 WHERE ProgramID = 'MNI'"));
    connection.Connect();
    EXPECT_EQ(connection.Database(), QStringLiteral("Cfg"));
}

TEST_F(ConnectLibTest, ConnectingWithoutAUsableRowFailsClearly) {
    TQvConfigInfo config(FIniFile);
    TQvSQLDatabase connection;
    connection.SetQvConfigInfo(&config);
    connection.SetProgramName(QStringLiteral("OFFENSE"));
    try {
        connection.Connect();
        FAIL() << "connected without a ConnectLib row";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(
            error.Message(),
            QStringLiteral("The site configuration has no connection for program 'OFFENSE' (ConnectLib)."));
    }
    connection.SetProgramName(QStringLiteral("Broken"));
    try {
        connection.Connect();
        FAIL() << "connected to a missing database";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Database 'Nowhere' does not exist")))
            << error.what();
    }
    EXPECT_FALSE(connection.Connected());

    connection.SetQvConfigInfo(nullptr);
    connection.SetProgramName(QString());
    connection.SetConnectString(QStringLiteral("Provider=Mystery.1;Data Source=x;Initial Catalog=y"));
    try {
        connection.Connect();
        FAIL() << "connected through an unknown provider";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Mystery.1"))) << error.what();
    }
}

TEST_F(ConnectLibTest, AConfigurationDatabaseWithoutConnectLibFailsTheLookup) {
    WriteIni(
        QStringLiteral("[DataProvider]\nConnStr=Provider=SQLite;Data Source=../db;Initial Catalog=MNI\n"));
    TQvConfigInfo config(FIniFile);
    EXPECT_THROW(config.GetConnectString(QStringLiteral("MNI")), EDatabaseError);
}

}  // namespace
