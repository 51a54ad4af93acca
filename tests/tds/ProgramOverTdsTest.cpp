// The program on a site whose site file and ConnectLib point at the site's TDS endpoint,
// as a production site points at SQL Server: the login, the configuration, shared
// settings and next numbers, the merge tool on every record type, and record locks taken
// by racing processes.

#include "data/QvConfigInfo.h"
#include "data/dmAccess.h"
#include "data/dmMastCfg.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/LockingChild.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TdsEndpoint.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ProgramOverTdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSite = TTestSite::Shared().Copy();
        FSite->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                              QStringLiteral("0"));
        FEndpoint = std::make_unique<TTdsEndpoint>(FSite->Folder());
        ServeSiteThrough(*FSite, *FEndpoint);
    }

    QString Value(const QString& database, const QString& sql) const {
        const auto rows = FSite->Rows(database, sql);
        return rows.empty() ? QString() : rows.front().front();
    }

    std::unique_ptr<TTestSite> FSite;
    std::unique_ptr<TTdsEndpoint> FEndpoint;
    TScriptedLoginUI FUi;
};

TEST_F(ProgramOverTdsTest, TheLoginGetsItsSessionKeyAndErrorMessageWhole) {
    TdtmAccess access(FUi, FSite->Environment());
    FUi.LoginEntries = {{QStringLiteral("ADMIN"), QStringLiteral("WRONG12345"), false},
                        {QStringLiteral("ADMIN"), TTestSite::AdminPassword, false}};
    EXPECT_EQ(access.Login(QStringLiteral("ZUD ARUVU UTILITY"), true), QStringLiteral("ADMIN"));
    EXPECT_EQ(FUi.TimedMessages,
              QStringList{QStringLiteral("Invalid Login Attempt: Invalid user name or password. (5 s)")});
    EXPECT_TRUE(FUi.Errors.isEmpty()) << FUi.Errors.join(u'\n').toStdString();
    const QString key = access.LoginSessionKey();
    EXPECT_EQ(key.size(), 22) << key.toStdString();
    const QString openSession =
        QStringLiteral("SELECT COUNT(*) FROM LoginSessions WHERE UniqueKey = '%1' AND LogoutTime IS NULL")
            .arg(key);
    EXPECT_EQ(Value(QStringLiteral("EmpMast"), openSession), QStringLiteral("1"));
    EXPECT_EQ(access.GetAccessLevel(QStringLiteral("ADMIN"), QStringLiteral("VAZ"),
                                    QStringLiteral("ZUDARUVU"), QStringLiteral("MERGE")),
              QStringLiteral("FA"));
    access.Logout();
    EXPECT_EQ(Value(QStringLiteral("EmpMast"), openSession), QStringLiteral("0"));
}

TEST_F(ProgramOverTdsTest, ConfigurationSharedSettingsAndNextNumbersComeFromTheServer) {
    const TQvConfigInfo config(FSite->IniFile());
    EXPECT_EQ(config.GetConnectString(QStringLiteral("MNI")),
              FEndpoint->ConnectionString(QStringLiteral("MNI")));
    QStringList programs;
    for (const QStringList& row : FSite->Rows(
             QStringLiteral("Cfg"), QStringLiteral("SELECT ProgramID FROM ConnectLib ORDER BY ProgramID")))
        programs.append(row[0]);
    EXPECT_EQ(config.GetProgramList(), programs);

    TdtmMastCfg mastCfg(FUi, nullptr, FSite->Environment());
    mastCfg.SharedIniWriteString(QStringLiteral("TdsTest"), QStringLiteral("Setting"),
                                 QStringLiteral("served"));
    EXPECT_EQ(mastCfg.SharedIniReadString(QStringLiteral("TdsTest"), QStringLiteral("Setting"), {}),
              QStringLiteral("served"));
    const QString number = mastCfg.GetNextNumber(QStringLiteral("MNI"), {});
    EXPECT_TRUE(number.startsWith(QStringLiteral("ZCSO")) && number.size() == 15) << number.toStdString();
    EXPECT_EQ(mastCfg.GetNextNumber(QStringLiteral("MNI"), QStringLiteral("ZZZ")),
              QStringLiteral("ERRORERRORERROR"));
    ASSERT_EQ(FUi.Messages.size(), 1);
    EXPECT_TRUE(FUi.Messages[0].contains(QStringLiteral("\r\nCode: 2\r\n"))) << FUi.Messages[0].toStdString();
}

TEST_F(ProgramOverTdsTest, TheSiteFileNamesTheOdbcDriver) {
    FSite->SetSiteSetting(QStringLiteral("DataProvider"), QStringLiteral("OdbcDriver"),
                          QStringLiteral("Zud No Such Driver"));
    try {
        TQvConfigInfo(FSite->IniFile()).GetConnectString(QStringLiteral("MNI"));
        ADD_FAILURE() << "connected through a driver that does not exist";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains(u"Zud No Such Driver")) << error.what();
        EXPECT_FALSE(error.Message().contains(TTdsEndpoint::Password)) << error.what();
    }
    FSite->SetSiteSetting(QStringLiteral("DataProvider"), QStringLiteral("OdbcDriver"),
                          QStringLiteral("FreeTDS"));
    EXPECT_EQ(TQvConfigInfo(FSite->IniFile()).GetConnectString(QStringLiteral("MNI")),
              FEndpoint->ConnectionString(QStringLiteral("MNI")));
}

struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// The merge tool in siteFolder, as an administrator runs it.
TRun MergeTool(const QString& siteFolder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(siteFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUDARUVU_PASSWORD"), TTestSite::AdminPassword);
    process.setProcessEnvironment(environment);
    EndWithTest(process);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(ZUDARUVU_MERGE_EXE), QStringList{"--user", "ADMIN"} + arguments);
    process.waitForFinished(300000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// What a merge leaves: the master records of every type and the merge log.
std::vector<QStringList> MergeOutcome(const TTestSite& site) {
    std::vector<QStringList> outcome;
    for (const auto& [database, sql] : std::initializer_list<std::pair<const char*, const char*>>{
             {"MNI", "SELECT ECSOID FROM MNI ORDER BY ECSOID"},
             {"MBI", "SELECT ECSOBID FROM MBI ORDER BY ECSOBID"},
             {"VAZ", "SELECT MVINo FROM MasterIndexes.Vehicle ORDER BY MVINo"},
             {"VAZ", "SELECT MHINo FROM MasterIndexes.Vessel ORDER BY MHINo"},
             {"VAZ",
              "SELECT ReportNo, OldReportNo, ErrCode, ErrMessage, ModuleName, TableName, FieldName FROM "
              "ZudAruvuLog ORDER BY ReportNo, OldReportNo, ErrCode, ModuleName, TableName, FieldName"}}) {
        for (const QStringList& row : site.Rows(QString::fromLatin1(database), QString::fromLatin1(sql)))
            outcome.push_back(row);
    }
    return outcome;
}

TEST_F(ProgramOverTdsTest, TheMergeToolWorksEveryRecordTypeAsOnTheEmbeddedSite) {
    const auto embedded = TTestSite::Shared().Copy();
    const QStringList types = {"Names", "Businesses", "Vehicles", "Vessels"};
    for (const QString& type : types) {
        const TRun served = MergeTool(FSite->Folder(), {"groups", "--type", type});
        ASSERT_EQ(served.ExitCode, 0) << served.Err.toStdString();
        EXPECT_FALSE(served.Out.isEmpty()) << type.toStdString();
        EXPECT_EQ(served.Out, MergeTool(embedded->Folder(), {"groups", "--type", type}).Out)
            << type.toStdString();
    }
    const QStringList group =
        MergeTool(FSite->Folder(), {"groups", "--type", "Businesses"}).Out.section(u'\n', 0, 0).split(u'\t');
    for (const QString& folder : {FSite->Folder(), embedded->Folder()}) {
        const TRun merged = MergeTool(folder, QStringList{"merge", "--type", "Businesses", "--main"} + group);
        EXPECT_EQ(merged.ExitCode, 0) << merged.Err.toStdString();
    }
    for (const QString& type : types) {
        const TRun served = MergeTool(FSite->Folder(), {"auto", "--type", type});
        const TRun direct = MergeTool(embedded->Folder(), {"auto", "--type", type});
        EXPECT_EQ(served.ExitCode, direct.ExitCode) << type.toStdString() << '\n' << served.Err.toStdString();
    }
    EXPECT_EQ(MergeOutcome(*FSite), MergeOutcome(*embedded));
    EXPECT_GT(FEndpoint->LogLines(QStringLiteral("batch: CREATE TABLE [tempdb]")), 0)
        << "the merges took record locks";
}

TEST_F(ProgramOverTdsTest, OfTwoProcessesRacingForOneRecordLockExactlyOneWins) {
    const QString key = Value(QStringLiteral("MNI"),
                              QStringLiteral("SELECT TOP 1 UniqueKey FROM MNI_ADD ORDER BY UniqueKey"));
    const TLockingChild::TConnect connect = [this] {
        auto connection = std::make_unique<TQvSQLDatabase>();
        connection->SetConnectString(FEndpoint->ConnectionString(QStringLiteral("MNI")));
        return connection;
    };
    for (int race = 0; race < 10; ++race) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        TLockingChild first(connect, QStringLiteral("MNI_ADD"), key, start[0]);
        TLockingChild second(connect, QStringLiteral("MNI_ADD"), key, start[0]);
        ::close(start[0]);
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        ::close(start[1]);
        const QString results =
            QString(QChar::fromLatin1(first.Result())) + QChar::fromLatin1(second.Result());
        first.Release();
        second.Release();
        ASSERT_TRUE(results == u"WL" || results == u"LW") << "race " << race << ": " << results.toStdString();
    }

    // A client that dies holding the lock loses it with its connection.
    TLockingChild holder(connect, QStringLiteral("MNI_ADD"), key, -1);
    ASSERT_EQ(holder.Result(), 'W');
    const auto connection = connect();
    EXPECT_THROW(connection->LockRecord(QStringLiteral("MNI_ADD"), key), EQvDBLockError);
    const int departures = FEndpoint->Departures();
    holder.Kill();
    FEndpoint->WaitForDepartures(departures);
    EXPECT_TRUE(connection->LockRecord(QStringLiteral("MNI_ADD"), key));
    EXPECT_TRUE(connection->UnlockRecord(QString(), key));
}

}  // namespace
