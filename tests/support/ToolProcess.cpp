#include "tests/support/ToolProcess.h"

#include "tests/support/ChildProcesses.h"

TToolProcess::TToolProcess(const QString& folder, const QStringList& command, const QString& password)
    : FCommand(command) {
    EndWithTest(FProcess);
    FProcess.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZUDARUVU_PASSWORD"), password);
    FProcess.setProcessEnvironment(environment);
    FProcess.setStandardInputFile(QProcess::nullDevice());
}

void TToolProcess::Start() {
    FTimer.start();
    FProcess.start(FCommand.first(), FCommand.mid(1));
}

TToolRun TToolProcess::Wait() {
    FProcess.waitForFinished(300000);
    return {FProcess.exitCode(), FProcess.exitStatus() == QProcess::CrashExit,
            QString::fromUtf8(FProcess.readAllStandardOutput()),
            QString::fromUtf8(FProcess.readAllStandardError()), FTimer.elapsed()};
}

TToolRun RunTool(const QString& folder, const QStringList& command, const QString& password) {
    TToolProcess process(folder, command, password);
    process.Start();
    return process.Wait();
}
