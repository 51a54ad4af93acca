#include "app/CrashReporter.h"

#include "app/ReportSender.h"
#include "app/ShellUI.h"
#include "data/ConnectionString.h"
#include "data/OwnerOnlyFiles.h"
#include "data/QuorvaneCfg.h"
#include "data/QuorvaneEurekaProcs7.h"
#include "data/QvErrors.h"
#include "data/SystemFacts.h"
#include "data/WaitCursor.h"
#include "merge/MergeHooks.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace {

const QString ReportTimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
constexpr int MaxNumberedNames = 1000;

// What the site file tells the reporter.
struct TSiteFacts {
    QString LogFolder;  // empty when the site names none
    QStringList Secrets;
};

TSiteFacts ReadSiteFacts(const TSiteEnvironment& environment) {
    TSiteFacts facts;
    try {
        const TQuorvaneIni site(environment);
        if (!site.LogFilePath().isEmpty())
            facts.LogFolder =
                QDir::cleanPath(QDir(site.QuorvaneIniFolder()).absoluteFilePath(site.LogFilePath()));
        const TConnectionString connection(site.BaseConnectionString());
        for (const QString& name : {QStringLiteral("Password"), QStringLiteral("PWD")}) {
            if (const QString password = connection.Value(name); !password.isEmpty())
                facts.Secrets.append(password);
        }
    } catch (const std::exception&) {
        // No site: the report goes to the user's own folder.
    }
    return facts;
}

// The site's log folder, or, without one, the user's own.
QString ReportFolderOf(const TSiteFacts& site) {
    return site.LogFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                          QStringLiteral("/log")
                                    : site.LogFolder;
}

// Writes data to a new owner-only file named baseName + suffix in the folder, or baseName
// + "_2" + suffix, and so on, when the name is taken; never overwrites a file. Answers the
// file's full name; fails with EQvError.
QString WriteNewOwnerOnlyFile(const QString& folder, const QString& baseName, const QString& suffix,
                              const QByteArray& data) {
    for (int number = 1; number <= MaxNumberedNames; ++number) {
        const QString name =
            number == 1 ? baseName + suffix : QStringLiteral("%1_%2%3").arg(baseName).arg(number).arg(suffix);
        const QString path = QDir(folder).filePath(name);
        const int descriptor = OpenOwnerOnly(path, O_WRONLY | O_CREAT | O_EXCL);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        QFile file;
        if (descriptor < 0 || !file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (descriptor >= 0)
                ::close(descriptor);
            throw EQvError(QStringLiteral("Cannot create %1: %2").arg(path, qt_error_string(errno)));
        }
        if (file.write(data) != data.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            QFile::remove(path);
            throw EQvError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
        }
        return path;
    }
    throw EQvError(
        QStringLiteral("Cannot make a new file named after %1 in %2.").arg(baseName + suffix, folder));
}

void WriteToStdErr(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

TCrashReporter::TCrashReporter(IShellUI& ui, TSiteEnvironment environment)
    : FUi(ui), FEnvironment(std::move(environment)), FStarted(QDateTime::currentDateTime()) {}

QString TCrashReporter::ProgramBaseName() {
    return QFileInfo(ProgramFileName()).completeBaseName();
}

QString TCrashReporter::ReportFolder() const {
    return ReportFolderOf(ReadSiteFacts(FEnvironment));
}

void TCrashReporter::HandleException(std::exception_ptr error) {
    if (!error)
        return;
    if (!IsUnexpectedException(error)) {
        FUi.ShowMessage(TMessageKind::Error, ErrorMessage(error));
        return;
    }
    const TErrorReportSettings settings = ReadErrorReportSettings(FEnvironment, ProgramBaseName());
    const TErrorReport report = MakeReport(error, settings, true);
    if (FReporting) {
        // An error while a report is on screen: one dialog at a time; this one is kept.
        WriteToStdErr(QStringLiteral("%1 (report: %2)").arg(report.Error.Message, report.FileName));
        return;
    }
    FReporting = true;
    const auto done = qScopeGuard([this] { FReporting = false; });
    const TReportAnswer answer =
        FUi.ShowErrorReport(report, {settings.CanSend() && !report.FileName.isEmpty(), report.Number > 1});
    if (!answer.StepsToReproduce.trimmed().isEmpty() && !report.FileName.isEmpty()) {
        QFile file(report.FileName);
        if (file.open(QIODevice::Append))
            file.write(QStringLiteral("\nSteps to reproduce:\n%1\n")
                           .arg(answer.StepsToReproduce.trimmed())
                           .toUtf8());
    }
    if (answer.Send && settings.CanSend() && !report.FileName.isEmpty())
        Send(report, answer, settings);
    if (answer.Terminate && OnTerminate)
        OnTerminate();
}

TErrorReport TCrashReporter::MakeReport(std::exception_ptr error, const TErrorReportSettings& settings,
                                        bool withScreenshot) {
    const TSiteFacts site = ReadSiteFacts(FEnvironment);
    TErrorReport report;
    report.Number = ++FReportCount;
    report.Error = DescribeError(error);
    const TReportFacts facts{QDateTime::currentDateTime(), FStarted,
                             ReportCustomData(ErrorReportContext().CustomInfo),
                             site.Secrets + settings.Secrets()};
    report.Text = ErrorReportText(report.Error, facts);
    const QString signature = report.Error.ExceptionClass + u'\n' + report.Error.Message;
    if (const auto saved = FSaved.constFind(signature); saved != FSaved.constEnd()) {
        report.FileName = *saved;
        return report;
    }
    try {
        const QString folder = ReportFolderOf(site);
        MakeOwnerOnlyPath(folder);
        report.FileName =
            WriteNewOwnerOnlyFile(folder, ProgramBaseName() + u'_' + facts.Time.toString(ReportTimeFormat),
                                  QStringLiteral(".log"), report.Text.toUtf8());
        FSaved.insert(signature, report.FileName);
        if (withScreenshot)
            SaveScreenshot(report);
    } catch (const std::exception& problem) {
        report.SaveProblem = ErrorMessage(problem);
    }
    return report;
}

void TCrashReporter::SaveScreenshot(TErrorReport& report) const {
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !window->grab().save(&buffer, "PNG"))
        return;
    const QFileInfo reportFile(report.FileName);
    report.ScreenshotFileName = WriteNewOwnerOnlyFile(
        reportFile.absolutePath(), reportFile.completeBaseName(), QStringLiteral(".png"), png);
}

void TCrashReporter::Send(const TErrorReport& report, const TReportAnswer& answer,
                          const TErrorReportSettings& settings) {
    const TReportFiles files{report.FileName,
                             answer.AttachScreenshot ? report.ScreenshotFileName : QString()};
    try {
        const TWaitCursor waiting;
        RunWhileResponsive([&settings, &files] { SendErrorReport(settings, files); });
    } catch (const std::exception& problem) {
        FUi.ShowMessage(TMessageKind::Warning, RedactSecrets(ErrorMessage(problem), settings.Secrets()));
    }
}

void TCrashReporter::SaveFinalReport(std::exception_ptr error) noexcept {
    try {
        // Perhaps not on the thread of the windows: no screenshot.
        const TErrorReport report =
            MakeReport(error, ReadErrorReportSettings(FEnvironment, ProgramBaseName()), false);
        WriteToStdErr(
            QStringLiteral("The program ended on an unexpected error: %1\nIts report: %2")
                .arg(report.Error.Message, report.FileName.isEmpty() ? report.SaveProblem : report.FileName));
    } catch (...) {
        // Nothing more can be done for a program that is ending.
    }
}
