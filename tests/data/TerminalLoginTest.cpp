// The terminal login of the headless tools, in a process of its own: the password comes
// from the environment and shows neither on the terminal nor in the statement trace.

#include "tests/support/ChildProcesses.h"
#include "tests/support/SiteFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString LoginCall = QStringLiteral(
    "{:RETURN_VALUE = CALL qvsp_Login (:UserName, :Password, :PasswordExpired, :ErrorMessage, :PrimaryLogin, "
    ":ModuleName, :ModuleVersion, :LoginSessionKey)}");

TEST(TerminalLoginTest, APasswordFromTheEnvironmentIsNeitherShownNorTraced) {
    const auto site = TTestSite::Shared().Copy();
    site->SetSiteSetting(QStringLiteral("UserAccess"), QStringLiteral("UseWindowsAuthentication"),
                         QStringLiteral("0"));
    // The run's own trace when there is one, so that the T-SQL check sees these statements too.
    const QTemporaryDir folder;
    const QString trace =
        qEnvironmentVariable("ZUDARUVU_SQL_TRACE", folder.filePath(QStringLiteral("trace")));
    const QString password = TTestSite::AdminPassword;

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUDARUVU_PASSWORD"), password.toLower());
    environment.insert(QStringLiteral("ZUDARUVU_SQL_TRACE"), trace);
    probe.setProcessEnvironment(environment);
    EndWithTest(probe);
    probe.start(QStringLiteral(ZUD_LOGIN_PROBE), {site->Folder()});
    ASSERT_TRUE(probe.waitForStarted());
    probe.write("admin\n");
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(60000));

    const QString shown = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 0) << shown.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(probe.readAllStandardOutput()), QStringLiteral("ADMIN\n"));
    EXPECT_TRUE(shown.contains(QStringLiteral("User Name: "))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(password, Qt::CaseInsensitive)) << shown.toStdString();

    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const QStringList statements = QString::fromUtf8(traced.readAll()).split(QChar(u'\0'));
    EXPECT_TRUE(statements.contains(LoginCall));
    for (const QString& statement : statements)
        ASSERT_FALSE(statement.contains(password, Qt::CaseInsensitive)) << statement.toStdString();
}

}  // namespace
