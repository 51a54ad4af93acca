#pragma once
// The statement trace: when the environment variable ZUDARUVU_SQL_TRACE names a
// file, every statement the program sends to a database is appended to it, as the
// T-SQL text before any translation, followed by a NUL byte. Parameter values are
// never written, only their placeholders. Several processes may append at once.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

void TraceStatement(const QString& sql);

// The statements this process has sent so far, traced or not: tests and measurements
// see with it how many statements reach the databases.
quint64 StatementsSent();

// The file that the environment variable names, opened for appending; -1 when the
// variable is not set or the file cannot be opened.
int OpenTraceFile(const char* variable);
// Appends the record and a NUL byte in one locked write, so that several processes can share the file.
void AppendTraceRecord(int fd, QByteArray record);

// Keeps every statement that this process sends while the recorder lives, as the trace
// writes it: tests see with it which statements one step sent, whether the trace is on or not.
class TStatementRecorder {
public:
    TStatementRecorder();
    ~TStatementRecorder();
    TStatementRecorder(const TStatementRecorder&) = delete;
    TStatementRecorder& operator=(const TStatementRecorder&) = delete;

    QStringList Statements() const;

private:
    QStringList FStatements;
};
