// The last resort, in processes of their own: an exception that reaches std::terminate and a
// crash on a fatal signal each leave an owner-only report in the site's log folder, and the
// program still ends as it would have.

#include "tests/support/ChildProcesses.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class FatalErrorsTest : public ::testing::Test {
protected:
    // Runs the probe; the text of the one report it left.
    QString RunProbe(const char* how, QProcess::ExitStatus& exitStatus) {
        QProcess probe;
        EndWithTest(probe);
        probe.start(QStringLiteral(CRASH_PROBE_EXE), {QLatin1String(how), FSite->Folder()});
        EXPECT_TRUE(probe.waitForFinished(60000));
        exitStatus = probe.exitStatus();
        FStdErr = QString::fromLocal8Bit(probe.readAllStandardError());
        const QDir log(QDir(FSite->Folder()).filePath(QStringLiteral("log")));
        const QStringList reports = log.entryList({QStringLiteral("*.log")}, QDir::Files);
        if (reports.size() != 1)
            return QStringLiteral("%1 reports").arg(reports.size());
        const QString path = log.filePath(reports.first());
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    const std::unique_ptr<TTestSite> FSite = TTestSite::Shared().Copy();
    QString FStdErr;
};

TEST_F(FatalErrorsTest, AnExceptionThatReachesTerminateIsReported) {
    QProcess::ExitStatus exitStatus;
    const QString report = RunProbe("terminate", exitStatus);
    EXPECT_EQ(exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(report.contains(QStringLiteral("Message:               nobody catches this")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("|CrashProbe.cpp|"))) << "the stack of the throw";
    EXPECT_TRUE(FStdErr.contains(QStringLiteral("nobody catches this")));
}

TEST_F(FatalErrorsTest, ACrashOnASignalIsReported) {
    QProcess::ExitStatus exitStatus;
    const QString report = RunProbe("segv", exitStatus);
    EXPECT_EQ(exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(report.contains(QStringLiteral("The program ended on the signal 11 SIGSEGV")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("crash_probe"))) << "the call stack names the program";
}

}  // namespace
