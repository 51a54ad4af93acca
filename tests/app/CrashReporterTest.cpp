// The crash reporter on a copy of a generated site: which errors are plain messages and which
// make reports, what a report holds and what it must never hold, where and how it is saved,
// the top handler of the event loop, the merge engine's unexpected errors, and sending.

#include "ScriptedShellUI.h"
#include "TestReceivers.h"

#include "app/CrashReporter.h"
#include "app/Shell.h"
#include "app/ZudApplication.h"
#include "data/QuorvaneEurekaProcs7.h"
#include "data/dmSharedINI.h"
#include "data/embedded/SqliteConnection.h"
#include "merge/Merge.h"
#include "merge/MergeErrors.h"
#include "recordtypes/RecordTypes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"
#include "tests/support/Widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class EDerivedLockError : public EQvDBLockError {
public:
    EDerivedLockError() : EQvDBLockError(QStringLiteral("derived lock"), {}, {}, {}, {}, {}, {}, {}) {}
};

mode_t Mode(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class CrashReporterTest : public ::testing::Test {
protected:
    void WriteErrorReportingIni(const QString& text) const {
        QFile file(QDir(FSite->Folder()).filePath(QStringLiteral("Quorvane.Cfg/ErrorReporting.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[ErrorReporting]\n%1\n").arg(text).toUtf8());
    }

    template <typename TError>
    void Handle(TError error) {
        FReporter.HandleException(std::make_exception_ptr(std::move(error)));
    }

    static TZudApplication& Application() {
        return *qobject_cast<TZudApplication*>(QCoreApplication::instance());
    }

    QStringList Reports() const { return QDir(FLogFolder).entryList({QStringLiteral("*.log")}, QDir::Files); }

    const std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    const QString FLogFolder = QDir(FSite->Folder()).filePath(QStringLiteral("log"));
    TScriptedShellUI FUi;
    TCrashReporter FReporter{FUi, FSite->Environment()};
};

TEST_F(CrashReporterTest, OnlyTheExpectedClassesThemselvesAreShownAsPlainMessages) {
    // The shell lists the merge's expected failure when it is set up.
    const TShell shell(Application(), FUi, FSite->Environment());
    Handle(EQvDBLockError(QStringLiteral("Record locked by JDOE"), {}, {}, {}, {}, {}, {}, {}));
    Handle(EMNIMergeError(QStringLiteral("Merge stopped")));
    Handle(EDBEditError(QStringLiteral("Invalid input value")));
    EXPECT_EQ(FUi.Login.Messages, QStringList({"Error: Record locked by JDOE", "Error: Merge stopped",
                                               "Error: Invalid input value"}));
    EXPECT_TRUE(FUi.Reports.empty());

    Handle(EDerivedLockError());
    Handle(std::runtime_error("out of paper"));
    Handle(42);
    ASSERT_EQ(FUi.Reports.size(), 3u);
    EXPECT_EQ(FUi.Reports[0].Error.ExceptionClass,
              QStringLiteral("(anonymous namespace)::EDerivedLockError"));
    EXPECT_EQ(FUi.Reports[1].Error.Message, QStringLiteral("out of paper"));
    EXPECT_EQ(FUi.Reports[2].Error.ExceptionClass, QStringLiteral("int"));
    EXPECT_EQ(FUi.Reports[2].Error.Message, QStringLiteral("Unknown error"));
    EXPECT_EQ(FUi.Login.Messages.size(), 3) << "no plain message for a report";
    EXPECT_EQ(Reports().size(), 3);
}

TEST_F(CrashReporterTest, AReportIsSavedOwnerOnlyWithTheUserFactsAndWithoutPasswords) {
    QDir(FLogFolder).removeRecursively();
    FSite->SetSiteSetting(
        QStringLiteral("DataProvider"), QStringLiteral("ConnStr"),
        QStringLiteral(
            "Provider=SQLite;Data Source=../db;Initial Catalog=Cfg;Password=\"Site;Secret\"\"55\""));
    WriteErrorReportingIni(
        QStringLiteral("Method=4\nURL=http://127.0.0.1:9/\nWebUser=station\nWebPassword=WebSecret77"));
    TErrorReportContext& context = ErrorReportContext();
    const TErrorReportContext saved = context;
    context.CustomInfo.SetValue(QvUserNameField, QStringLiteral("JDOE"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Merge window"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitForActive(window));

    Handle(EQvError(QStringLiteral(
        "Cannot connect: Provider=SQLOLEDB.1;Password=\"Site;Secret\"\"55\";Data Source=db1")));
    Handle(std::runtime_error("the upload password WebSecret77 was refused"));
    // The site file's own password, as a driver may quote it.
    Handle(std::runtime_error("the login with Site;Secret\"55 was refused"));
    context = saved;

    ASSERT_EQ(FUi.Reports.size(), 3u);
    const TErrorReport& report = FUi.Reports[0];
    EXPECT_EQ(Mode(FLogFolder), 0700u) << "the folder is made owner-only";
    EXPECT_EQ(QFileInfo(report.FileName).absolutePath(), FLogFolder);
    EXPECT_TRUE(QFileInfo(report.FileName).fileName().startsWith(QStringLiteral("test_app_20")));
    EXPECT_EQ(Mode(report.FileName), 0600u);
    ASSERT_FALSE(report.ScreenshotFileName.isEmpty());
    EXPECT_EQ(Mode(report.ScreenshotFileName), 0600u);
    EXPECT_TRUE(Contents(report.ScreenshotFileName).startsWith("\x89PNG"));

    const QString text = QString::fromUtf8(Contents(report.FileName));
    EXPECT_EQ(text, report.Text);
    for (const char* part :
         {"Type:                  EQvError", "Password=***;Data Source=db1", "QVUserName=JDOE",
          "QVAgencyName=UNKNOWN", "Merge window", "Where the error was raised:", "CrashReporterTest.cpp",
          "Modules:", "test_app", "Process:"})
        EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
    EXPECT_TRUE(FUi.Reports[1].Text.contains(QStringLiteral("the upload password *** was refused")));
    EXPECT_TRUE(FUi.Reports[2].Text.contains(QStringLiteral("the login with *** was refused")));
    for (const QString& file : QDir(FLogFolder).entryList(QDir::Files)) {
        const QByteArray contents = Contents(QDir(FLogFolder).filePath(file));
        EXPECT_FALSE(contents.contains("Site;Secret")) << file.toStdString();
        EXPECT_FALSE(contents.contains("Secret\"55")) << file.toStdString();
        EXPECT_FALSE(contents.contains("WebSecret77")) << file.toStdString();
    }
}

TEST_F(CrashReporterTest, TheSameErrorIsSavedOnceAndTerminateIsOfferedFromTheSecondOn) {
    int terminated = 0;
    FReporter.OnTerminate = [&terminated] { ++terminated; };
    FUi.ReportAnswer.StepsToReproduce = QStringLiteral("  Merged two vehicles.  ");
    Handle(std::runtime_error("out of paper"));
    FUi.ReportAnswer.Terminate = true;
    Handle(std::runtime_error("out of paper"));

    ASSERT_EQ(FUi.Reports.size(), 2u);
    EXPECT_EQ(Reports().size(), 1);
    EXPECT_EQ(FUi.Reports[1].FileName, FUi.Reports[0].FileName);
    EXPECT_FALSE(FUi.ReportOptions[0].OfferTerminate);
    EXPECT_TRUE(FUi.ReportOptions[1].OfferTerminate);
    EXPECT_FALSE(FUi.ReportOptions[0].CanSend) << "without ErrorReporting.ini reports are only saved";
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(Contents(FUi.Reports[0].FileName).endsWith("\nSteps to reproduce:\nMerged two vehicles.\n"));
}

TEST_F(CrashReporterTest, AReportIsSentWhenTheUserChoosesTo) {
    THttpReceiver receiver;
    WriteErrorReportingIni(
        QStringLiteral("Method=4\nURL=http://127.0.0.1/upload\nWebPort=%1").arg(receiver.Port()));
    Handle(std::runtime_error("not sent"));
    EXPECT_TRUE(FUi.ReportOptions.back().CanSend);
    EXPECT_TRUE(receiver.Requests.isEmpty());

    FUi.ReportAnswer.Send = true;
    Handle(std::runtime_error("out of paper"));
    ASSERT_EQ(receiver.Requests.size(), 1);
    EXPECT_TRUE(receiver.Requests[0].contains(Contents(FUi.Reports.back().FileName)));

    // A failed sending is told; the report stays saved.
    WriteErrorReportingIni(QStringLiteral("Method=4\nURL=http://127.0.0.1/upload\nWebPort=1"));
    Handle(std::runtime_error("cannot be sent"));
    ASSERT_EQ(FUi.Login.Messages.size(), 1);
    EXPECT_TRUE(FUi.Login.Messages[0].startsWith(
        QStringLiteral("Warning: The report could not be sent to http://127.0.0.1:1/upload")))
        << FUi.Login.Messages[0].toStdString();
}

TEST_F(CrashReporterTest, AnErrorThatEscapesAnEventHandlerReachesTheReporter) {
    TShell shell(Application(), FUi, FSite->Environment());
    QTimer::singleShot(0, [] { throw EQvError(QStringLiteral("thrown in the event loop")); });
    QTimer::singleShot(0, [] { throw EMNIMergeError(QStringLiteral("Merge stopped")); });
    QTest::qWait(50);
    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_EQ(FUi.Reports[0].Error.Message, QStringLiteral("thrown in the event loop"));
    EXPECT_TRUE(FUi.Reports[0].Error.StackWhereRaised);
    EXPECT_EQ(FUi.Login.Messages, QStringList(QStringLiteral("Error: Merge stopped")));
}

TEST_F(CrashReporterTest, AMergesUnexpectedErrorGoesToTheReporter) {
    TShell shell(Application(), FUi, FSite->Environment());
    TSqliteConnection(QDir(FSite->Folder()).filePath(QStringLiteral("db/MBI.sqlite")), false)
        .Exec(QStringLiteral("CREATE TRIGGER KeepBusinesses BEFORE DELETE ON MBI BEGIN "
                             "SELECT RAISE(ABORT, 'disk on fire'); END;"));
    TdtmSharedINI settings(FUi, FSite->Environment());
    const std::unique_ptr<TMerge> merge = CreateRecordTypeMerge(
        QStringLiteral("Businesses"),
        [&settings](const QString& group, const QString& id, const QString& defaultValue) {
            return settings.GetStringValue(group, id, defaultValue);
        },
        FSite->Environment());
    merge->UserName = QStringLiteral("ADMIN");
    merge->Hooks = shell.MergeHooks();
    merge->LoadMergeTables();
    merge->PerformAutoMerge(true);

    ASSERT_EQ(FUi.Reports.size(), 1u);
    EXPECT_TRUE(FUi.Reports[0].Error.Message.contains(QStringLiteral("disk on fire")));
    EXPECT_EQ(Reports().size(), 1);
}

TEST(ReportCustomDataTest, EachFieldIsCutToItsLengthInItsOrder) {
    TQvCustomErrorInfo info;
    // Written without limits, so that the cut is the report's.
    info.SetFieldValue(QStringLiteral("qvstate"), QStringLiteral("FLA"), 0);
    info.SetFieldValue(QStringLiteral("QVUserName"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), 0);
    info.SetFieldValue(QStringLiteral("QVAgencyAbbrev"), QStringLiteral("CSOPD"), 0);
    info.SetFieldValue(QStringLiteral("QVPerNo"), QStringLiteral("1234567890123456789"), 0);
    info.SetFieldValue(QStringLiteral("QVOther"), QStringLiteral("left out"), 0);
    info.SetFieldValue(QStringLiteral("QVFullName"), QStringLiteral("%1 B").arg(QString(49, u'A')), 0);
    EXPECT_EQ(ReportCustomData(info),
              QStringList({"QVPerNo=123456789012345", "QVUserName=ABCDEFGHIJKLMNOPQRST",
                           "QVFullName=" + QString(49, u'A'), "QVAgencyAbbrev=CSOP", "QVState=FL"}));
}

TEST(RedactSecretsTest, ConnectionStringPasswordsAndKnownSecretsAreBlanked) {
    const struct {
        const char* Text;
        const char* Redacted;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=abc;Data Source=x", "Provider=SQLOLEDB.1;Password=***;Data Source=x"},
        {"DRIVER={FreeTDS};UID=sa;PWD={a;b};SERVER=db", "DRIVER={FreeTDS};UID=sa;PWD=***;SERVER=db"},
        {"DRIVER={FreeTDS};PWD={a;b}}c};SERVER=db", "DRIVER={FreeTDS};PWD=***;SERVER=db"},
        {"Provider=SQLOLEDB.1;Password=\"a;b\"\"c\";Data Source=x",
         "Provider=SQLOLEDB.1;Password=***;Data Source=x"},
        {"User ID=sa;Password='x;y''z'", "User ID=sa;Password=***"},
        {"password = hunter2", "password = ***"},
        {"the key K9secret went by", "the key *** went by"},
        {"nothing to hide", "nothing to hide"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(RedactSecrets(QLatin1String(testCase.Text), {QStringLiteral("K9secret")}),
                  QLatin1String(testCase.Redacted));
}

}  // namespace
