#pragma once
// The SQLite trace, for measurement: when the environment variable ZUDARUVU_SQLITE_TRACE
// names a file, every SQLite statement that a connection of the embedded backend runs is
// appended to it as SQLite runs it, with its bound values written in, as the record
// "<database>\t<connection>\t<sql>" and a NUL byte; <database> is the name of the
// connection's own file ("MNI", "VAZ.MasterIndexes", "tempdb"), <connection> tells the
// connections apart ("<process id>.<number of the connection in the process>"). A statement
// that names a password (a parameter or a column, such as the users' password hashes) is
// written with its placeholders only. Never on unless asked for.

#include <QByteArray>
#include <QString>

struct sqlite3;

class TSqliteTrace {
public:
    // Traces the statements of db, whose own file is fileName, when the variable is set.
    TSqliteTrace(sqlite3* db, const QString& fileName);
    // Only after the connection is closed.
    ~TSqliteTrace();
    TSqliteTrace(const TSqliteTrace&) = delete;
    TSqliteTrace& operator=(const TSqliteTrace&) = delete;

private:
    static int OnStatement(unsigned type, void* self, void* statement, void* text);

    int FFile = -1;
    QByteArray FPrefix;  // "<database>\t<connection>\t"
};
