#pragma once
// A command-line tool of the program run as a process, as an administrator runs it: in a site
// folder, the password in the environment, no terminal.

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

struct TToolRun {
    int ExitCode = -1;
    bool Crashed = false;  // ended by a signal
    QString Out;
    QString Err;
    qint64 Milliseconds = 0;
};

class TToolProcess {
public:
    // command is the program and its arguments (the tool, or a wrapper such as strace before it).
    TToolProcess(const QString& folder, const QStringList& command, const QString& password);
    void Start();
    // Waits for the end, at most five minutes.
    TToolRun Wait();

private:
    QProcess FProcess;
    QStringList FCommand;
    QElapsedTimer FTimer;
};

// Runs command to its end.
TToolRun RunTool(const QString& folder, const QStringList& command, const QString& password);
